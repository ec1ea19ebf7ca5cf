#pragma once
// Pixel-format conversion through a filter graph: a pass-through "null" graph whose sink
// accepts only the target format, so FFmpeg inserts the scaler.

#include "ffmpegptr.h"

class ColorConverter
{
public:
    // Builds the graph for pictures like `frame`; returns an FFmpeg error code (>= 0 on success).
    int init(AVPixelFormat target, const AVFrame* frame, AVRational timeBase);
    // Feeds `in` (keeping the caller's reference) and takes the converted picture into `out`.
    int convert(AVFrame* in, AVFrame* out);
    bool isReady() const { return m_source && m_sink; }

private:
    ff::FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;  // owned by the graph
    AVFilterContext* m_sink = nullptr;    // owned by the graph
};
