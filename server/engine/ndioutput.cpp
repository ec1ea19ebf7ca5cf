#include "ndioutput.h"

#include <QDebug>
#include <mutex>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
}

// The idle picture is compiled into the engine's static library, whose resources are only
// reachable once registered; Q_INIT_RESOURCE must be used outside any namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {
// Where sws finds each plane of a stored picture, as offsets into its buffer.
struct StoredPlanes
{
    int count = 1;
    int64_t offsets[4] = {};
    int strides[4] = {}; // sws reads four entries
    int64_t end = 0; // one past the last byte sws reads
};

StoredPlanes storedPlanes(int layout, int stride, int height)
{
    StoredPlanes planes;
    planes.strides[0] = stride;
    const int64_t luma = int64_t(stride) * height;
    const int chromaRows = (height + 1) / 2; // sws rounds odd heights up
    if (layout == AV_PIX_FMT_YUV420P) {
        // Stored as YV12 (V before U); sws takes Y, U, V.
        const int half = stride / 2;
        planes.count = 3;
        planes.offsets[1] = luma + int64_t(half) * (height / 2);
        planes.offsets[2] = luma;
        planes.strides[1] = planes.strides[2] = half;
        planes.end = planes.offsets[1] + int64_t(half) * chromaRows;
    } else if (layout == AV_PIX_FMT_NV12) {
        planes.count = 2;
        planes.offsets[1] = luma;
        planes.strides[1] = stride;
        planes.end = luma + int64_t(stride) * chromaRows;
    } else {
        planes.end = luma; // UYVY: one packed plane
    }
    return planes;
}
}

NdiOutput::~NdiOutput()
{
    if (NDIlib_send_instance_t sender = m_sender.load())
        ndi::api().send_destroy(sender);
}

QImage NdiOutput::colourBars()
{
    static std::once_flag resourcesRegistered;
    std::call_once(resourcesRegistered, registerResources);
    // ARGB32 is B, G, R, A in memory here: the BGRA the idle frame declares.
    return QImage(QStringLiteral(":COLOR_BAR")).convertToFormat(QImage::Format_ARGB32);
}

bool NdiOutput::create(const QString& instance, const QString& lineLabel, const QImage& idlePicture, VideoClock clock)
{
    if (!ndi::api().initialize())
        return false;
    const QString name = QStringLiteral("Korvel %1-").arg(instance) + lineLabel;
    qDebug() << "NDI NAME:" << name;
    qstrncpy(m_name.data(), name.toLocal8Bit().constData(), uint(m_name.size()));
    const NDIlib_send_create_t settings{m_name.data(), nullptr, clock == VideoClock::BySender, false};
    m_sender.store(ndi::api().send_create(&settings));
    if (!m_sender.load())
        return false;

    m_idlePicture = idlePicture.isNull() ? colourBars() : idlePicture.convertToFormat(QImage::Format_ARGB32);
    clearBuffers();
    return true;
}

int NdiOutput::receiverCount() const
{
    const NDIlib_send_instance_t sender = m_sender.load();
    return sender ? ndi::api().send_get_no_connections(sender, 0) : 0;
}

NDIlib_tally_t NdiOutput::tally() const
{
    NDIlib_tally_t tally{false, false};
    if (const NDIlib_send_instance_t sender = m_sender.load())
        ndi::api().send_get_tally(sender, &tally, 0);
    return tally;
}

void NdiOutput::sendNoSignal()
{
    if (m_active.load())
        return;
    sendIdleFrame();
}

void NdiOutput::setActive(bool active, bool sendIdlePicture)
{
    m_active.store(active);
    if (active)
        return;
    if (sendIdlePicture) {
        sendIdleFrame();
        // A publisher admitted meanwhile owns the buffers now.
        if (m_active.load())
            return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    forgetCurrentPicture();
}

void NdiOutput::sendIdleFrame()
{
    NDIlib_send_instance_t sender = m_sender.load();
    if (!sender)
        return;
    qDebug() << "SEND NO SIGNAL";
    // The last stream picture may still be held by an async send.
    ndi::api().send_send_video_async_v2(sender, nullptr);
    NDIlib_video_frame_v2_t frame{};
    frame.xres = m_idlePicture.width();
    frame.yres = m_idlePicture.height();
    frame.FourCC = NDIlib_FourCC_video_type_BGRA;
    frame.frame_format_type = NDIlib_frame_format_type_progressive;
    frame.timecode = NDIlib_send_timecode_synthesize;
    // The runtime only reads the picture; constBits() keeps the shared image from detaching.
    frame.p_data = const_cast<uint8_t*>(m_idlePicture.constBits());
    ndi::api().send_send_video_v2(sender, &frame);
}

void NdiOutput::clearBuffers()
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (auto& buffer : m_buffers)
        buffer.reset();
    m_capacities.fill(0);
    forgetCurrentPicture();
}

void NdiOutput::forgetCurrentPicture()
{
    m_current = -1;
    m_picture = PictureGeometry{};
}

void NdiOutput::allocBuffers(int blockSize)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        if (m_buffers[i])
            qDebug() << "-- FREE BUFF " << m_capacities[i] << blockSize;
        m_buffers[i].reset(new uint8_t[size_t(blockSize)]);
        m_capacities[i] = blockSize;
    }
    forgetCurrentPicture();
}

uint8_t* NdiOutput::handOverNextBuffer(std::unique_ptr<uint8_t[]>& block, int32_t& capacity,
                                       const PictureGeometry& picture)
{
    if (!block)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    // The preview only reads the current buffer, never the next one.
    const auto next = size_t((m_current + 1) % kBufferCount);
    m_buffers[next].swap(block);
    std::swap(m_capacities[next], capacity);
    m_current = int(next);
    m_picture = picture;
    return m_buffers[next].get();
}

int NdiOutput::currentBufferIndex() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_current;
}

bool NdiOutput::getPreview(QImage& out, const QSize& size)
{
    if (size.width() < 1 || size.height() < 1 || size.width() > kPreviewMaxSide || size.height() > kPreviewMaxSide)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // Until the first picture of a connection is handed over, the buffers hold nothing to show.
    if (m_current < 0)
        return false;
    if (!m_scaled.sameFormat(m_picture) || m_scaledTo != size)
        setUpScaler(size);
    return m_scaler && m_preview && scaleCurrentPicture(out);
}

void NdiOutput::setUpScaler(const QSize& size)
{
    m_scaled = m_picture;
    m_scaledTo = size;
    // Straight to the size and layout the preview is painted at: the native-endian 0xAARRGGBB
    // of AV_PIX_FMT_RGB32 is QImage::Format_RGB32, alpha 255. Fast bilinear: a thumbnail reads
    // as well as with a finer filter, at a fraction of the cost.
    m_scaler.reset(sws_getContext(m_picture.width, m_picture.height, m_picture.layout, size.width(), size.height(),
                                  AV_PIX_FMT_RGB32, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    // Stored pictures are BT.709 in limited range, as the receivers decode them: the preview
    // reads them the same way.
    if (m_scaler) {
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(m_scaler.get(), bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
    }
    // One frame of the preview's size serves every connection until the size changes.
    if (m_preview && m_preview->width == size.width() && m_preview->height == size.height())
        return;
    m_preview.reset();
    ff::FramePtr preview = ff::makeFrame();
    if (!preview)
        return;
    preview->width = size.width();
    preview->height = size.height();
    preview->format = AV_PIX_FMT_RGB32;
    if (av_frame_get_buffer(preview.get(), 0) == 0)
        m_preview = std::move(preview);
}

bool NdiOutput::scaleCurrentPicture(QImage& out)
{
    const PictureGeometry& picture = m_picture;
    const StoredPlanes planes = storedPlanes(picture.layout, picture.lineStride, picture.height);
    // A picture declared wider than its rows, or longer than its buffer, is not read.
    if (picture.lineStride < av_image_get_linesize(picture.layout, picture.width, 0)
        || planes.end > m_capacities[size_t(m_current)])
        return false;

    const uint8_t* buffer = m_buffers[size_t(m_current)].get();
    const uint8_t* source[4] = {};
    for (int i = 0; i < planes.count; ++i)
        source[i] = buffer + planes.offsets[i];
    const int rows = sws_scale(m_scaler.get(), source, planes.strides, 0, picture.height, m_preview->data,
                               m_preview->linesize);
    if (rows < m_preview->height) {
        qDebug() << "scaled failed" << rows;
        return false;
    }
    out = QImage(m_preview->data[0], m_preview->width, m_preview->height, m_preview->linesize[0],
                 QImage::Format_RGB32);
    return true;
}

PictureGeometry NdiOutput::currentPicture() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_picture;
}
