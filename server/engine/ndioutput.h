#pragma once
// The NDI source of one line: its sender, the idle picture shown while no publisher is on
// the line, and the ring of picture buffers that the line's stream manager hands its
// pictures' blocks into just before each send; the preview reads the newest of them.

#include "ffmpegptr.h"
#include "ndiruntime.h"
#include "picturegeometry.h"

#include <QImage>
#include <QSize>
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
    // The preview's size unless the caller asks for another.
    static constexpr int kPreviewWidth = 640;
    static constexpr int kPreviewHeight = 360;
    // No side of a preview is made longer than this, whatever is asked.
    static constexpr int kPreviewMaxSide = 4096;

    NdiOutput() = default;
    ~NdiOutput();
    NdiOutput(const NdiOutput&) = delete;
    NdiOutput& operator=(const NdiOutput&) = delete;

    // Who keeps the pictures' pace: a line's pacing, which sends each picture at its deadline
    // (a clocking sender would start its own cadence from any late picture and hold every
    // later one back), or the sender's clock, for callers that just send as fast as they can.
    enum class VideoClock { ByCaller, BySender };

    // Opens the source "Korvel <instance>-<lineLabel>", which shows `idlePicture` while no
    // publisher is on it, or the bare colour bars when that is null. Called once, before the
    // output is handed to a stream manager: the name and idle picture are only read afterwards.
    bool create(const QString& instance, const QString& lineLabel, const QImage& idlePicture = QImage(),
                VideoClock clock = VideoClock::ByCaller);
    // The colour bars an idle source shows, as BGRA.
    static QImage colourBars();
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

    // Sized once per connection from its first picture, as the pool's blocks are.
    void allocBuffers(int blockSize);
    // The picture's block, of `capacity` bytes, becomes the ring's next buffer and then the
    // current one; `block` and `capacity` get the buffer it replaces in exchange, whatever its
    // size, so that the ring follows a change of picture size without a copy. The preview only
    // ever reads a buffer that is complete. Only the sending thread calls it.
    uint8_t* handOverNextBuffer(std::unique_ptr<uint8_t[]>& block, int32_t& capacity, const PictureGeometry& picture);
    int currentBufferIndex() const;
    // The geometry of the current buffer's picture; its layout is AV_PIX_FMT_NONE while there is none.
    PictureGeometry currentPicture() const;

    // A view of the current picture scaled to `size` (each side within 1..kPreviewMaxSide;
    // an empty size gives none), as QImage::Format_RGB32, which a painter draws without
    // converting. The caller chooses the aspect: the picture fills `size`. The view points into
    // a frame owned here, which the next call overwrites. Scaling is cheap (fast bilinear): a
    // thumbnail, not a picture to watch at full size.
    bool getPreview(QImage& out, const QSize& size = QSize(kPreviewWidth, kPreviewHeight));

private:
    void sendIdleFrame();
    void clearBuffers();
    // With the lock held: the ring holds no picture to show.
    void forgetCurrentPicture();
    void setUpScaler(const QSize& size);
    bool scaleCurrentPicture(QImage& out);

    std::atomic<NDIlib_send_instance_t> m_sender{nullptr};
    // The runtime keeps pointing at the name for as long as the sender lives.
    std::array<char, 256> m_name{};
    QImage m_idlePicture;

    std::atomic<bool> m_active{false};

    mutable std::mutex m_lock;
    std::array<std::unique_ptr<uint8_t[]>, kBufferCount> m_buffers;
    std::array<int32_t, kBufferCount> m_capacities{};
    int m_current = -1;
    PictureGeometry m_picture;  // of the current buffer
    PictureGeometry m_scaled;   // what the scaler was made for
    QSize m_scaledTo;           // and the preview's size it makes
    ff::SwsContextPtr m_scaler;
    ff::FramePtr m_preview;
};
