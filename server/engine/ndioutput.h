#pragma once
// The NDI source of one line: its sender, the idle picture shown while no publisher is on
// the line, and the ring of picture buffers that the line's stream manager fills just
// before each send.

#include "ffmpegptr.h"
#include "ndiruntime.h"

#include <QImage>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class NdiOutput
{
public:
    static constexpr int kBufferCount = 4;
    static constexpr int kPreviewWidth = 640;
    static constexpr int kPreviewHeight = 360;

    NdiOutput() = default;
    ~NdiOutput();
    NdiOutput(const NdiOutput&) = delete;
    NdiOutput& operator=(const NdiOutput&) = delete;

    // Who keeps the pictures' pace: a line's pacing, which sends each picture at its deadline
    // (a clocking sender would start its own cadence from any late picture and hold every
    // later one back), or the sender's clock, for callers that just send as fast as they can.
    enum class VideoClock { ByCaller, BySender };

    // Opens the source "Korvel <instance>-<lineLabel>". Called once, before the output is
    // handed to a stream manager: the name and idle picture are only read afterwards.
    bool create(const QString& instance, const QString& lineLabel, const QString& caption,
                VideoClock clock = VideoClock::ByCaller);
    // Null when create() failed or was never called; every send is then skipped.
    NDIlib_send_instance_t sender() const { return m_sender.load(); }
    const QImage& idlePicture() const { return m_idlePicture; }
    // What the network makes of the source, polled without waiting: receivers connected now,
    // and whether a mixer has it on program or preview. For the tile; never on the picture path.
    int receiverCount() const;
    NDIlib_tally_t tally() const;

    // Shows the idle picture, unless a publisher is on the line.
    void sendNoSignal();
    void setActive(bool active, bool sendIdlePicture);
    bool isActive() const { return m_active.load(); }

    // Sized once per connection from its first picture; `layout` is the stored pixel format.
    void allocBuffers(int width, int height, int blockSize, int layout);
    // Copies a stored picture into the next buffer of the ring, which then becomes the current
    // one; the preview only ever reads a buffer that is complete. Only the sending thread calls it.
    uint8_t* writeNextBuffer(const uint8_t* picture, size_t size);
    // The same without the copy: a picture block of `blockCapacity` bytes, the ring's size,
    // becomes the next buffer and `block` gets the ring's old one in exchange. A block of
    // another size is copied. Only the sending thread calls it.
    uint8_t* handOverNextBuffer(std::unique_ptr<uint8_t[]>& block, size_t size, int blockCapacity);
    int currentBufferIndex() const;

    // A 640x360 RGB view of the current picture. It points into a frame owned here, which
    // the next call overwrites.
    bool getPreview(QImage& out);

    void setLineStride(int stride) { m_lineStride.store(stride); }
    int lineStride() const { return m_lineStride.load(); }
    int width() const;
    int height() const;
    int layout() const;
    int blockSize() const;

private:
    void sendIdleFrame();
    void clearBuffers();
    void setUpScaler();
    bool scaleCurrentPicture(QImage& out);

    std::atomic<NDIlib_send_instance_t> m_sender{nullptr};
    // The runtime keeps pointing at the name for as long as the sender lives.
    std::array<char, 256> m_name{};
    QImage m_idlePicture;

    std::atomic<int> m_lineStride{0};
    std::atomic<bool> m_active{false};

    mutable std::mutex m_lock;
    std::array<std::unique_ptr<uint8_t[]>, kBufferCount> m_buffers;
    int m_current = -1;
    int m_width = 0;
    int m_height = 0;
    int m_layout = -1;
    int m_blockSize = 0;
    bool m_scalerNeedsSetUp = true;
    ff::SwsContextPtr m_scaler;
    ff::FramePtr m_preview;
};
