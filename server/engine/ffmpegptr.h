/*
 * Gives each FFmpeg object type a std::unique_ptr whose deleter calls the matching FFmpeg free
 * function. Ownership then moves with the handle, and the object is freed when the handle goes out
 * of scope. Deleters whose FFmpeg function takes a pointer to a pointer pass a local copy, which
 * FFmpeg may null; the unique_ptr lets go of its own pointer either way. makePacket and makeFrame
 * allocate through FFmpeg, and they give an empty handle when allocation fails.
 */
#pragma once
// Owning handles for FFmpeg objects, so that no return path can leak one.

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace ff {

struct PacketDeleter { void operator()(AVPacket* p) const { av_packet_free(&p); } };
struct FrameDeleter { void operator()(AVFrame* f) const { av_frame_free(&f); } };
struct CodecContextDeleter { void operator()(AVCodecContext* c) const { avcodec_free_context(&c); } };
struct InputContextDeleter { void operator()(AVFormatContext* c) const { avformat_close_input(&c); } };
// Closes the output file too, when the muxer has one open.
struct OutputContextDeleter
{
    void operator()(AVFormatContext* c) const
    {
        // Muxers flagged AVFMT_NOFILE have no I/O context of their own, so only the others get pb
        // closed. Because c->oformat is read here, this deleter is for contexts built with an
        // output format.
        if (!(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        // avformat_free_context frees the streams and the context but not the I/O context, which
        // is why pb is closed first.
        avformat_free_context(c);
    }
};
struct FilterGraphDeleter { void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); } };
struct FilterInOutDeleter { void operator()(AVFilterInOut* io) const { avfilter_inout_free(&io); } };
struct BufferRefDeleter { void operator()(AVBufferRef* b) const { av_buffer_unref(&b); } };
struct DictionaryDeleter { void operator()(AVDictionary* d) const { av_dict_free(&d); } };
// sws_freeContext takes the pointer itself rather than its address, so nothing is nulled.
struct SwsContextDeleter { void operator()(SwsContext* c) const { sws_freeContext(c); } };
struct SwrContextDeleter { void operator()(SwrContext* c) const { swr_free(&c); } };

using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphDeleter>;
using FilterInOutPtr = std::unique_ptr<AVFilterInOut, FilterInOutDeleter>;
using BufferRefPtr = std::unique_ptr<AVBufferRef, BufferRefDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

// av_packet_alloc returns null on failure, which leaves the handle empty.
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }
inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }

} // namespace ff
