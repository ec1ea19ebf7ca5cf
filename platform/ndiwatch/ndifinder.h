#pragma once
// The NDI sources on the network, as a finder of the real runtime sees them.

#include "ndiruntime.h"

#include <optional>
#include <string>
#include <vector>

struct NdiSourceName
{
    std::string name;    // "HOST (Korvel A-Line 1)"
    std::string address; // where the runtime reaches it

    // The part in parentheses: the name the sender gave itself.
    std::string senderName() const;
};

class NdiFinder
{
public:
    // `extraIps`: comma-separated addresses to ask directly, for networks without discovery.
    NdiFinder(const NdiFunctions& ndi, const std::string& extraIps);
    ~NdiFinder();
    NdiFinder(const NdiFinder&) = delete;
    NdiFinder& operator=(const NdiFinder&) = delete;

    bool isValid() const { return m_finder != nullptr; }
    // The sources known after waiting up to `timeoutMs` for a change.
    std::vector<NdiSourceName> sources(uint32_t timeoutMs);
    // Waits up to `timeoutMs` for the source whose full or sender name is `name`.
    std::optional<NdiSourceName> find(const std::string& name, uint32_t timeoutMs);

private:
    const NdiFunctions& m_ndi;
    const std::string m_extraIps; // the runtime may read it for the finder's whole life
    NDIlib_find_instance_t m_finder = nullptr;
};
