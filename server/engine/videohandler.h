#pragma once
// Takes decoded pictures of one connection, sets up the picture path on the first one and
// again whenever the pictures change size or format, converts when needed, stamps them and
// queues them in the video pool.

#include "colorconverter.h"
#include "decodedformat.h"
#include "ffmpegptr.h"
#include "picturelayout.h"

#include <atomic>
#include <cstdint>
#include <functional>

class FRMArray;
class NdiOutput;
struct StreamTiming;

class VideoHandler
{
public:
    VideoHandler(FRMArray& pool, StreamTiming& timing);

    // Per connection, before the first picture. `onInitialised` runs once, when the first
    // picture has set up the picture path.
    void configure(bool forceUyvy, AVRational rateInUse, AVRational timeBase, NdiOutput* output,
                   std::function<void()> onInitialised);

    void handleVideoFrame(AVFrame* frame, AVRational frameRate);

    bool isInitialised() const { return m_fourCC.load() != -1; }
    // Of the pictures decoded now; each queued picture carries its own.
    int64_t fourCC() const { return m_fourCC.load(); }
    int width() const { return m_width.load(); }
    int height() const { return m_height.load(); }
    double frameDuration() const { return m_frameDuration.load(); }

private:
    void initVideoHandler(const AVFrame* frame);
    // A picture of another size or format than the ones before sets up the path anew; what is
    // queued already keeps its own geometry, and pacing goes on.
    void followFormatChange(const AVFrame* frame);
    // Layout, converter and pool blocks for pictures like `frame`.
    PictureLayout setUpPicturePath(const AVFrame* frame);
    // Stamps the picture and queues it unless pacing has already passed its time.
    void queuePicture(const AVFrame* picture);

    FRMArray& m_pool;
    StreamTiming& m_timing;

    bool m_forceUyvy = false;
    AVRational m_rateInUse{0, 1};
    AVRational m_timeBase{0, 1};
    NdiOutput* m_output = nullptr;
    std::function<void()> m_onInitialised;

    // Decoding thread only.
    DecodedFormat m_decoded;  // what the picture path is set up for
    bool m_convert = false;
    ColorConverter m_converter;
    ff::FramePtr m_filtered = ff::makeFrame();

    std::atomic<int64_t> m_fourCC{-1};
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<double> m_frameDuration{0.0};
};
