/*
 * Binds incoming stream keys to lines for tests. Each key in the table owns one NdiOutput, and a
 * key is handed out only while its line is unbound.
 */
#include "testbinder.h"

#include "streammanager.h"

#include <mutex>

TestBinder::TestBinder(QStringList keys, StreamSettings settings)
    : m_keys(std::move(keys)), m_settings(std::move(settings)), m_bound(size_t(m_keys.size()), false)
{
    for (int i = 0; i < m_keys.size(); ++i)
        m_outputs.push_back(std::make_unique<NdiOutput>());
}

NdiOutput* TestBinder::bindStreamKey(StreamManager* manager, const QString& key)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (int line = 0; line < m_keys.size(); ++line) {
        // The first free line with a matching key wins, so a key listed twice can be bound twice;
        // when no such line is free the result is nullptr.
        if (m_bound[size_t(line)] || m_keys[line] != key)
            continue;
        m_bound[size_t(line)] = true;
        // Every successful bind is appended, so a line freed by unbind and bound again shows its
        // key twice.
        m_boundKeys << key;
        StreamSettings settings = m_settings;
        // The manager gets the shared settings, but with this line's zero-based index.
        settings.lineIndex = line;
        manager->configure(settings);
        m_outputs[size_t(line)]->setActive(true, true);
        return m_outputs[size_t(line)].get();
    }
    return nullptr;
}

void TestBinder::createOutputs(const QString& instance)
{
    for (size_t line = 0; line < m_outputs.size(); ++line)
        m_outputs[line]->create(instance, QString("Line %1").arg(line + 1));
}

QStringList TestBinder::boundKeys() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_boundKeys;
}

void TestBinder::unbind(int line)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bound[size_t(line)] = false;
}
