/*
 * Wraps one runtime finder. The constructor creates it only when the runtime can receive.
 * sources() waits and then copies the runtime's current list into owned strings. find() repeats
 * sources() until a full or sender name matches or the deadline passes. Without a finder every
 * query returns nothing.
 */
#include "ndifinder.h"

#include <algorithm>
#include <chrono>

std::string NdiSourceName::senderName() const
{
    const size_t open = name.find('(');
    const size_t close = name.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return name;
    return name.substr(open + 1, close - open - 1);
}

NdiFinder::NdiFinder(const NdiFunctions& ndi, const std::string& extraIps) : m_ndi(ndi), m_extraIps(extraIps)
{
    if (!m_ndi.canReceive())
        return;
    // An empty extraIps is passed as null; otherwise the pointer is into m_extraIps, which lives
    // as long as the finder.
    const NDIlib_find_create_t create{true, nullptr, m_extraIps.empty() ? nullptr : m_extraIps.c_str()};
    m_finder = m_ndi.find_create_v2(&create);
}

NdiFinder::~NdiFinder()
{
    if (m_finder)
        m_ndi.find_destroy(m_finder);
}

std::vector<NdiSourceName> NdiFinder::sources(uint32_t timeoutMs)
{
    std::vector<NdiSourceName> found;
    if (!m_finder)
        return found;
    m_ndi.find_wait_for_sources(m_finder, timeoutMs);
    uint32_t count = 0;
    const NDIlib_source_t* list = m_ndi.find_get_current_sources(m_finder, &count);
    for (uint32_t i = 0; list && i < count; ++i)
        found.push_back({list[i].p_ndi_name ? list[i].p_ndi_name : "", list[i].p_url_address ? list[i].p_url_address : ""});
    return found;
}

std::optional<NdiSourceName> NdiFinder::find(const std::string& name, uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
        // Each pass waits only for the time that is left. The loop runs at least once, so a
        // timeout of 0 still checks the current list.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        for (const NdiSourceName& source : sources(uint32_t(std::max<long long>(left, 0))))
            if (source.name == name || source.senderName() == name)
                return source;
    } while (Clock::now() < deadline);
    return std::nullopt;
}
