#pragma once
// An RTMP publisher written by hand that replays the tags of an FLV file at their own pace, with
// whatever stamps it is told to put on them: the timestamps no encoder program sends on purpose
// (an encoder that restarts without reconnecting, FLV's 32-bit wrap).

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

class FlvReplayPublisher
{
public:
    // The stamp to send on a tag that the file stamps `fileMs`; FLV keeps its low 32 bits.
    using Stamper = std::function<int64_t(int64_t fileMs)>;

    FlvReplayPublisher(const QString& flvPath, const QString& streamName, Stamper stamper);
    ~FlvReplayPublisher();
    FlvReplayPublisher(const FlvReplayPublisher&) = delete;
    FlvReplayPublisher& operator=(const FlvReplayPublisher&) = delete;

    // False when the file holds no tags.
    bool start(quint16 port);
    // Keeps the caller's event loop turning meanwhile; true once every tag went out.
    bool waitForFinished(int ms);

private:
    struct Tag
    {
        int type = 0;
        int64_t fileMs = 0;
        QByteArray data;
    };

    static std::vector<Tag> readTags(const QString& path);
    void run(quint16 port);

    std::vector<Tag> m_tags;
    const QString m_streamName;
    const Stamper m_stamper;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_allSent{false};
};
