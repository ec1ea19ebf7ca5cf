#pragma once
// A real NDI receiver on one of our sources, driven from a Qt test: it keeps the test's event
// loop turning between captures, since the server under test lives on it.

#include "ndifinder.h"
#include "ndireceiver.h"
#include "receivestatistics.h"

#include <QImage>
#include <functional>
#include <memory>

class NdiWatcher
{
public:
    NdiWatcher(const NdiFunctions& ndi, const NdiSourceName& source);

    // Receives until `done` holds or `timeoutMs` passes; returns whether `done` held.
    bool receiveUntil(const std::function<bool()>& done, int timeoutMs);
    // Forgets what was measured so far, for figures of a settled stream.
    void restartStatistics() { m_statistics = ReceiveStatistics(); }
    // Receives until pictures of `size` arrive, then `settling` more, and restarts the statistics
    // there; returns whether that took less than `timeoutMs`.
    bool settleOn(QSize size, uint64_t settling, int timeoutMs);

    ReceiveReport report() const { return m_statistics.report(); }
    // The latest picture, as the receiver decoded it to BGRX.
    const QImage& picture() const { return m_picture; }

    // The source whose sender named itself `senderName`, looked for on loopback.
    static std::optional<NdiSourceName> find(const NdiFunctions& ndi, const QString& senderName, int timeoutMs);

private:
    NdiReceiver m_receiver;
    ReceiveStatistics m_statistics;
    QImage m_picture;
};
