#pragma once
// Records a signal that may be emitted on another thread. Unlike QSignalSpy it guards what it
// records, so the test thread can read it while the emitting thread goes on.

#include "unsharedtext.h"

#include <QObject>
#include <QStringList>
#include <mutex>

class SignalRecorder : public QObject
{
public:
    template <typename Sender, typename... Args>
    SignalRecorder(Sender* sender, void (Sender::*signal)(Args...))
    {
        connect(sender, signal, this, [this](Args... args) { record(QStringList{unshared(args)...}); },
                Qt::DirectConnection);
    }

    int count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.size();
    }

    // The arguments of one emission, as text.
    QStringList at(int i) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.at(i);
    }

private:
    void record(const QStringList& args)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.append(args);
    }

    mutable std::mutex m_lock;
    QList<QStringList> m_calls;
};
