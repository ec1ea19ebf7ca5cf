/*
 * Wraps a BGRX NDI receiver. Its capture loop feeds each video frame to the statistics and keeps a
 * copy of the latest picture, while audio frames only count. The Qt event loop gets a short turn
 * between captures. settleOn builds on receiveUntil in two stages with a statistics reset after
 * each. find polls a loopback finder until the name shows up.
 */
#include "ndiwatcher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

NdiWatcher::NdiWatcher(const NdiFunctions& ndi, const NdiSourceName& source)
    : m_receiver(ndi, source, NDIlib_recv_color_format_BGRX_BGRA)
{
}

bool NdiWatcher::receiveUntil(const std::function<bool()>& done, int timeoutMs)
{
    const NdiReceiver::Handlers handlers{
        [this](const NDIlib_video_frame_v2_t& frame) {
            m_statistics.addVideo(frame, ReceiveStatistics::Clock::now());
            // BGRX in memory is what QImage calls RGB32 here; copied, as the frame goes back.
            m_picture = QImage(frame.p_data, frame.xres, frame.yres, frame.line_stride_in_bytes,
                               QImage::Format_RGB32)
                            .copy();
        },
        [this](const NDIlib_audio_frame_v2_t& frame) { m_statistics.addAudio(frame, ReceiveStatistics::Clock::now()); }};
    QDeadlineTimer deadline(timeoutMs);
    // done is checked before each capture, so one that already holds returns true at once, even
    // with a zero timeout.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        m_receiver.capture(10, handlers);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool NdiWatcher::settleOn(QSize size, uint64_t settling, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (!receiveUntil([&] { return m_picture.size() == size; }, timeoutMs))
        return false;
    // The first frames of a connection come in a burst.
    restartStatistics();
    // The second stage gets only what is left of the whole timeout: after 800 ms of 1000 ms,
    // settling has 200 ms.
    if (!receiveUntil([&] { return report().pictures >= settling; }, int(deadline.remainingTime())))
        return false;
    restartStatistics();
    return true;
}

std::optional<NdiSourceName> NdiWatcher::find(const NdiFunctions& ndi, const QString& senderName, int timeoutMs)
{
    NdiFinder finder(ndi, "127.0.0.1");
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (auto source = finder.find(senderName.toStdString(), 100))
            return source;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return std::nullopt;
}
