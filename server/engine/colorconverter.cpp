/*
 * Builds a filter graph from a buffer source that describes the incoming pictures, the given
 * filter text and a buffer sink limited to one pixel format, then pushes single frames through it.
 * init has to succeed before convert. isReady turns true only after the whole graph has been
 * configured.
 */
#include "colorconverter.h"

#include <QDebug>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

int ColorConverter::init(AVPixelFormat target, const AVFrame* frame, AVRational timeBase, const std::string& filters)
{
    // Cleared first, so any failure below leaves isReady() false.
    m_source = nullptr;
    m_sink = nullptr;
    const AVFilter* bufferSrc = avfilter_get_by_name("buffer");
    const AVFilter* bufferSink = avfilter_get_by_name("buffersink");
    ff::FilterInOutPtr outputs(avfilter_inout_alloc());
    ff::FilterInOutPtr inputs(avfilter_inout_alloc());
    m_graph.reset(avfilter_graph_alloc());
    if (!bufferSrc || !bufferSink || !outputs || !inputs || !m_graph)
        return AVERROR(ENOMEM);

    char args[512];
    // The source is told the frame's size, pixel format (as its number), time base and pixel
    // aspect, so it accepts exactly such pictures.
    snprintf(args, sizeof(args), "video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d",
             frame->width, frame->height, frame->format, timeBase.num, timeBase.den,
             frame->sample_aspect_ratio.num, frame->sample_aspect_ratio.den);

    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    int ret = avfilter_graph_create_filter(&source, bufferSrc, "in", args, nullptr, m_graph.get());
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Cannot create buffer source\n");
        return ret;
    }
    ret = avfilter_graph_create_filter(&sink, bufferSink, "out", nullptr, nullptr, m_graph.get());
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Cannot create buffer sink\n");
        return ret;
    }
    const AVPixelFormat formats[] = {target, AV_PIX_FMT_NONE};
    ret = av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN);
    if (ret < 0) {
        av_log(nullptr, AV_LOG_ERROR, "Cannot set output pixel format\n");
        return ret;
    }

    // outputs names the source's free output and inputs the sink's free input; parsing links the
    // filter text between them.
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;

    // Parsing may consume or change the lists, so they are handed over raw and whatever remains is
    // taken back to be freed.
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    ret = avfilter_graph_parse_ptr(m_graph.get(), filters.c_str(), &in, &out, nullptr);
    ff::FilterInOutPtr inputsLeft(in);
    ff::FilterInOutPtr outputsLeft(out);
    if (ret >= 0)
        ret = avfilter_graph_config(m_graph.get(), nullptr);
    if (ret >= 0) {
        char* dump = avfilter_graph_dump(m_graph.get(), nullptr);
        qDebug().noquote() << "FILTER GRAPH:" << dump;
        av_free(dump);
        m_source = source;
        m_sink = sink;
    }
    return ret;
}

int ColorConverter::convert(AVFrame* in, AVFrame* out)
{
    if (!isReady())
        return AVERROR(EINVAL);
    // KEEP_REF leaves the caller's reference in `in`; the graph takes a reference of its own.
    int ret = av_buffersrc_add_frame_flags(m_source, in, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (ret < 0)
        return ret;
    // A filter that holds pictures back can make this return AVERROR(EAGAIN) instead of a frame.
    return av_buffersink_get_frame(m_sink, out);
}
