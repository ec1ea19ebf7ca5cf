#pragma once
// Takes decoded pictures of one connection, fixes the picture layout on the first one,
// converts when needed, stamps them and queues them in the video pool.

#include "colorconverter.h"
#include "ffmpegptr.h"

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

    // Per connection, before the first picture. `onInitialised` runs once the layout is fixed.
    void configure(bool forceUyvy, AVRational rateInUse, AVRational timeBase, NdiOutput* output,
                   std::function<void()> onInitialised);

    void handleVideoFrame(AVFrame* frame, AVRational frameRate);

    bool isInitialised() const { return m_fourCC.load() != -1; }
    int64_t fourCC() const { return m_fourCC.load(); }
    int width() const { return m_width.load(); }
    int height() const { return m_height.load(); }
    double frameDuration() const { return m_frameDuration.load(); }
    // Bytes in each of the pool's picture blocks.
    int blockSize() const;

private:
    void initVideoHandler(const AVFrame* frame);
    // Stamps the picture and queues it unless pacing has already passed its time.
    void queuePicture(const AVFrame* picture);

    FRMArray& m_pool;
    StreamTiming& m_timing;

    bool m_forceUyvy = false;
    AVRational m_rateInUse{0, 1};
    AVRational m_timeBase{0, 1};
    NdiOutput* m_output = nullptr;
    std::function<void()> m_onInitialised;

    bool m_convert = false;
    ColorConverter m_converter;
    ff::FramePtr m_filtered = ff::makeFrame();

    std::atomic<int64_t> m_fourCC{-1};
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<double> m_frameDuration{0.0};
};
