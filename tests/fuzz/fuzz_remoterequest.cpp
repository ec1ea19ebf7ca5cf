// libFuzzer target: the remote-control API's signature check and line numbers on arbitrary
// request sequences.

#include "fuzzentry.h"
#include "remoterequestcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return abortOnFault(remoteRequestFault(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size))));
}
