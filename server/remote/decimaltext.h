#pragma once
// Numbers in the remote-control API's texts: decimal digits and nothing else.

#include <charconv>
#include <string>

// The whole text as a decimal number, or false.
template <typename Number>
bool parseDecimal(const std::string& text, Number& number)
{
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, number);
    return parsed.ec == std::errc() && parsed.ptr == end;
}
