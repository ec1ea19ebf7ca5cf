#include "recordingndiruntime.h"

#include "ndiruntime.h"
#include "ndistandin.h"

#include <mutex>

namespace {
// The runtime's functions take no context: what they record lives here.
std::mutex lock;
std::vector<RecordingNdiRuntime::Picture> recorded;

struct Plane
{
    int offset;
    int stride;
    int rowBytes;
    int rows;
};

// How a receiver reads each plane of a picture of that FourCC; none for one we do not know.
std::vector<Plane> planesOf(const NDIlib_video_frame_v2_t& frame)
{
    const int w = frame.xres;
    const int h = frame.yres;
    switch (frame.FourCC) {
    case NDIlib_FourCC_video_type_UYVY: {
        const int stride = frame.line_stride_in_bytes > 0 ? frame.line_stride_in_bytes : w * 2;
        // UYVY is one packed plane of two bytes a pixel: 1920 wide gives 3840 visible bytes a row.
        // Without a declared stride, rows are taken as packed.
        return {{0, stride, w * 2, h}};
    }
    case NDIlib_FourCC_video_type_NV12: {
        const int stride = frame.line_stride_in_bytes > 0 ? frame.line_stride_in_bytes : w;
        // NV12's interleaved chroma plane follows the luma rows at the same stride, with half the
        // rows.
        return {{0, stride, w, h}, {stride * h, stride, w, h / 2}};
    }
    case NDIlib_FourCC_video_type_YV12: {
        const int stride = frame.line_stride_in_bytes > 0 ? frame.line_stride_in_bytes : w;
        // YV12's two chroma planes have half the stride and half the rows each. The second follows
        // luma and the first: with stride 8 and height 4, it starts at 32 + 4 * 2 = 40.
        const int chroma = stride * h + (stride / 2) * (h / 2);
        return {{0, stride, w, h}, {stride * h, stride / 2, w / 2, h / 2}, {chroma, stride / 2, w / 2, h / 2}};
    }
    default:
        return {};
    }
}

void sendVideo(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame)
{
    if (frame && frame->p_data) {
        const std::vector<Plane> planes = planesOf(*frame);
        if (!planes.empty()) {
            RecordingNdiRuntime::Picture picture{frame->xres, frame->yres, frame->line_stride_in_bytes, frame->FourCC, {}};
            for (const Plane& plane : planes) {
                for (int row = 0; row < plane.rows; ++row) {
                    const auto* bytes = reinterpret_cast<const char*>(frame->p_data + plane.offset + row * plane.stride);
                    picture.visible.append(bytes, plane.rowBytes);
                }
            }
            std::lock_guard<std::mutex> guard(lock);
            // QByteArray is implicitly shared, so assigning the previous picture's equal array
            // shares its data, and repeated pictures cost little memory.
            if (!recorded.empty() && recorded.back().visible == picture.visible)
                picture.visible = recorded.back().visible;
            recorded.push_back(std::move(picture));
        }
    }
    ndistandin::runtime().functions.send_send_video_v2(sender, frame);
}

const NdiRuntime& recordingRuntime()
{
    static const NdiRuntime runtime = [] {
        NdiRuntime recording = ndistandin::runtime();
        recording.functions.send_send_video_v2 = sendVideo;
        return recording;
    }();
    return runtime;
}
}

RecordingNdiRuntime::RecordingNdiRuntime()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        recorded.clear();
    }
    ndi::use(recordingRuntime());
}

RecordingNdiRuntime::~RecordingNdiRuntime()
{
    ndi::use(ndistandin::runtime());
    std::lock_guard<std::mutex> guard(lock);
    recorded.clear();
}

std::vector<RecordingNdiRuntime::Picture> RecordingNdiRuntime::pictures() const
{
    std::lock_guard<std::mutex> guard(lock);
    return recorded;
}
