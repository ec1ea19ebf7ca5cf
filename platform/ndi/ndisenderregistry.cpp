/*
 * Keeps raw pointers to live senders, in the order they were added, behind one mutex, and each
 * lookup holds that mutex for its whole run. stats() also takes the sender's own lock inside it,
 * so the lock order is registry first, then sender.
 */
#include "ndisenderregistry.h"

#include "ndisender.h"

#include <algorithm>

namespace ndistandin {

SenderRegistry& SenderRegistry::instance()
{
    static SenderRegistry registry;
    return registry;
}

void SenderRegistry::add(Sender* sender)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_senders.push_back(sender);
}

void SenderRegistry::remove(Sender* sender)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Erases every copy, so a sender added twice is fully gone after one call; the others keep
    // their order.
    m_senders.erase(std::remove(m_senders.begin(), m_senders.end(), sender), m_senders.end());
}

std::optional<SenderStats> SenderRegistry::stats(const void* handle) const
{
    // Reading under the registry lock keeps the sender from being deleted meanwhile.
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Sender* sender : m_senders) {
        // Compares addresses only, so a handle is matched without being dereferenced.
        if (sender == handle)
            return sender->stats();
    }
    return std::nullopt;
}

Sender* SenderRegistry::find(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const auto found = std::find_if(m_senders.begin(), m_senders.end(),
                                    [&name](const Sender* sender) { return sender->name() == name; });
    return found == m_senders.end() ? nullptr : *found;
}

std::vector<std::string> SenderRegistry::names() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> names;
    for (const Sender* sender : m_senders)
        names.push_back(sender->name());
    return names;
}

} // namespace ndistandin
