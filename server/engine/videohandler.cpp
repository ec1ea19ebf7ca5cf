/*
 * Turns decoded pictures into pool entries. The first picture that has a usable rate sets up the
 * picture path: layout, optional conversion, pool blocks, output buffers and frame duration; later
 * pictures redo only the path, and only when their decoded format changes. Each picture, converted
 * or as decoded, is timed from the stream's start and pushed to the pool unless it is already too
 * late.
 */
#include "videohandler.h"

#include "framerate.h"

#include "frmarray.h"
#include "monotonicclock.h"
#include "ndioutput.h"
#include "receivercolours.h"
#include "streamtiming.h"

#include <QDebug>
#include <algorithm>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
constexpr int kPoolBlocks = 10;
// Widest row padding the converter's frame pool uses.
constexpr int kConverterAlign = 64;

// Bytes a converted picture needs in the stored layout.
int convertedPictureBytes(AVPixelFormat format, int width, int height)
{
    // Example: UYVY 1918 wide gives a 3836-byte row, padded to 3840; 1080 rows need 4,147,200
    // bytes. Any other format counts as a full first plane plus half as much again.
    const int stride = FFALIGN(av_image_get_linesize(format, width, 0), kConverterAlign);
    return int(height * stride * (format == AV_PIX_FMT_UYVY422 ? 1.0 : 1.5));
}
}

VideoHandler::VideoHandler(FRMArray& pool, StreamTiming& timing) : m_pool(pool), m_timing(timing) {}

void VideoHandler::configure(bool forceUyvy, AVRational rateInUse, AVRational timeBase, NdiOutput* output,
                             std::function<void()> onInitialised)
{
    m_forceUyvy = forceUyvy;
    m_rateInUse = rateInUse;
    m_timeBase = timeBase;
    m_output = output;
    m_onInitialised = std::move(onInitialised);
}

void VideoHandler::handleVideoFrame(AVFrame* frame, AVRational frameRate)
{
    if (!isInitialised()) {
        // Without the line's rate or a reported one the picture is dropped, and the next picture
        // tries again.
        if (!FrameRate::isUsable(m_rateInUse) && (frameRate.num == 0 || frameRate.den == 0)) {
            qDebug() << "BAD FPS";
            return;
        }
        initVideoHandler(frame);
        qDebug() << "call initVideoHandler";
    } else {
        followFormatChange(frame);
    }

    AVFrame* picture = frame;
    if (m_convert) {
        // A failed conversion drops only this picture.
        if (m_converter.convert(frame, m_filtered.get()) < 0) {
            av_log(nullptr, AV_LOG_ERROR, "Error while feeding the filtergraph\n");
            qDebug() << "Error while feeding the filtergraph\n";
            return;
        }
        picture = m_filtered.get();
    }

    queuePicture(picture);
    // Unreferencing leaves the filtered frame empty for the next conversion.
    if (m_convert)
        av_frame_unref(m_filtered.get());
}

void VideoHandler::queuePicture(const AVFrame* picture)
{
    // A picture without a time cannot be placed in the buffer.
    if (!StreamTiming::hasTime(picture->pts))
        return;
    const int64_t t = m_timing.sinceStart(picture->pts, m_timeBase);
    const double duration = m_frameDuration.load();
    // Pictures more than two frame durations behind the clock are dropped: clock 1000 ms at 40 ms
    // per frame keeps only times above 920.
    if (double(t) > double(m_timing.clock.load()) - 2 * duration) {
        // Arrival and last time are recorded only when the pool took the picture.
        if (m_pool.push(picture, t, duration)) {
            m_timing.lastVideoArrivalNs.store(monotonicNs());
            m_timing.lastVideoTime.store(t);
        }
    }
}

PictureLayout VideoHandler::setUpPicturePath(const AVFrame* frame)
{
    // Stored so that followFormatChange can compare later pictures against it.
    m_decoded = DecodedFormat::of(frame);
    const auto decoded = AVPixelFormat(frame->format);
    const std::string recolour = receiverColourFilter(frame);
    const PictureLayout layout = PictureLayout::choose(decoded, m_forceUyvy, !recolour.empty());
    m_convert = layout.convert;
    if (!recolour.empty())
        qDebug() << "COLORS TO BT.709:" << recolour.c_str();
    if (m_convert) {
        const int ret = m_converter.init(layout.poolFormat, frame, m_timeBase, recolour.empty() ? "null" : recolour);
        qDebug() << (m_forceUyvy ? "WILL USE COLOR-CONVERSION FILTER TO UYVY. Init filter:"
                                 : "WILL USE COLOR-CONVERSION FILTER. Init filter:")
                 << ret;
    } else {
        qDebug() << "WITHOUT color conversion.";
    }

    m_width.store(frame->width);
    m_height.store(frame->height);
    qDebug() << "FRAME INFO:" << frame->width << frame->height << frame->linesize[0] << frame->linesize[1]
             << frame->linesize[2];

    // The decoder's first-plane stride times the layout's bytes per pixel, for every row.
    int blockSize = int(frame->height * frame->linesize[0] * layout.bytesPerPixel);
    // The converter may pad its rows more than the decoder did.
    if (m_convert)
        blockSize = std::max(blockSize, convertedPictureBytes(layout.poolFormat, frame->width, frame->height));
    // Runs again on each format change, so the pool is sized for the new picture.
    m_pool.allocate(kPoolBlocks, blockSize);
    return layout;
}

void VideoHandler::initVideoHandler(const AVFrame* frame)
{
    const PictureLayout layout = setUpPicturePath(frame);
    // The output's buffers match the pool's blocks, since sendVideo trades one for the other.
    if (m_output)
        m_output->allocBuffers(m_pool.blockSize());

    m_frameDuration.store(FrameRate::frameMs(m_rateInUse));
    // The callback runs after the frame duration is stored but before the FourCC is.
    if (m_onInitialised)
        m_onInitialised();
    m_fourCC.store(layout.fourCC);
    qDebug() << " ---- end initVideoHandelr";
}

void VideoHandler::followFormatChange(const AVFrame* frame)
{
    const DecodedFormat format = DecodedFormat::of(frame);
    if (format == m_decoded)
        return;
    qDebug().noquote() << "PICTURE FORMAT CHANGE:" << m_decoded.text() << "->" << format.text();
    // A format change resets only the picture path and pool; output buffers and frame duration
    // stay as first set.
    m_fourCC.store(setUpPicturePath(frame).fourCC);
}
