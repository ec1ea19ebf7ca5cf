#pragma once
// Pixel-format conversion through a filter graph whose sink accepts only the target format,
// so FFmpeg inserts the scaler after the given filters ("null": nothing but the scaler).

#include "ffmpegptr.h"

#include <string>

class ColorConverter
{
public:
    // Builds the graph for pictures like `frame`; returns an FFmpeg error code (>= 0 on success).
    int init(AVPixelFormat target, const AVFrame* frame, AVRational timeBase, const std::string& filters = "null");
    // Feeds `in` (keeping the caller's reference) and takes the converted picture into `out`.
    int convert(AVFrame* in, AVFrame* out);
    bool isReady() const { return m_source && m_sink; }

private:
    ff::FilterGraphPtr m_graph;
    AVFilterContext* m_source = nullptr;  // owned by the graph
    AVFilterContext* m_sink = nullptr;    // owned by the graph
};
