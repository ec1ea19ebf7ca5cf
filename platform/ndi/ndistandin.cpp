/*
 * Forwards the query functions to the registry singleton and builds status file names.
 */
#include "ndistandin.h"

#include "ndisenderregistry.h"

#include <cstring>

namespace ndistandin {

std::optional<SenderStats> stats(NDIlib_send_instance_t sender)
{
    return SenderRegistry::instance().stats(sender);
}

NDIlib_send_instance_t findSender(const std::string& name)
{
    return SenderRegistry::instance().find(name);
}

std::vector<std::string> senderNames()
{
    return SenderRegistry::instance().names();
}

std::string statusFileName(const std::string& name)
{
    std::string fileName = name;
    for (char& c : fileName) {
        // The control characters include '\0', so strchr's match on its own terminator is never
        // reached. Bytes from 0x80 up are kept; for example, "cam/1:a" becomes "cam_1_a.json".
        if (static_cast<unsigned char>(c) < 0x20 || std::strchr("/\\:*?\"<>|", c))
            c = '_';
    }
    return fileName + ".json";
}

} // namespace ndistandin
