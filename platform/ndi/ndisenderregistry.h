#pragma once
// The live senders of this process, so tests can find them by handle or by source name.

#include "ndistandin.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ndistandin {

class Sender;

class SenderRegistry
{
public:
    static SenderRegistry& instance();

    void add(Sender* sender);
    // After this, lookups no longer reach the sender, so it may be deleted.
    void remove(Sender* sender);

    std::optional<SenderStats> stats(const void* handle) const;
    Sender* find(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    mutable std::mutex m_lock;
    std::vector<Sender*> m_senders;
};

} // namespace ndistandin
