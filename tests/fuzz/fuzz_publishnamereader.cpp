// libFuzzer target: the publish name reader on arbitrary client bytes, whole and in pieces.

#include "fuzzentry.h"
#include "publishnamereadercheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return abortOnFault(publishNameReaderFault(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size))));
}
