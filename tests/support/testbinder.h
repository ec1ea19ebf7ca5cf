#pragma once
// Stands in for the listener's key binding: a table of line keys, each with its output.

#include "ndioutput.h"
#include "streamkeybinder.h"
#include "streamsettings.h"

#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

class TestBinder : public StreamKeyBinder
{
public:
    explicit TestBinder(QStringList keys, StreamSettings settings = {});

    NdiOutput* bindStreamKey(StreamManager* manager, const QString& key) override;

    NdiOutput& output(int line) { return *m_outputs[size_t(line)]; }
    // Opens each line's NDI source, "Korvel <instance>-Line <n>", as the listener does.
    void createOutputs(const QString& instance);
    QStringList boundKeys() const;
    // Frees the line again, as the listener does when its stream ends.
    void unbind(int line);

private:
    const QStringList m_keys;
    const StreamSettings m_settings;
    std::vector<std::unique_ptr<NdiOutput>> m_outputs;
    mutable std::mutex m_lock;
    std::vector<bool> m_bound;
    QStringList m_boundKeys;
};
