#include "streamdumper.h"

#include "recordfile.h"

#include <QDebug>
#include <QFile>
#include <cstdio>
#include <new>

namespace {
// Every this many packets the muxer's buffer goes to disk, so that a crash or a pulled
// power cord loses at most the last few seconds of the recording.
constexpr int64_t kFlushEvery = 300;
// Declared for a picture whose size the stream did not tell.
constexpr int kFakeSize = 100;
}

StreamDumper::StreamDumper(QObject* parent) : QObject(parent) {}

StreamDumper::~StreamDumper()
{
    if (m_output)
        close();
}

bool StreamDumper::open(const QString& path, const AVFormatContext* input)
{
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext* context = nullptr;
    const int ret = avformat_alloc_output_context2(&context, nullptr, nullptr, name.constData());
    qDebug() << "ALLOC OUTPUT CONTEXT:" << ret << (context == nullptr);
    if (!context)
        return false;
    m_output.reset(context);
    m_format = context->oformat;

    if (!mapStreams(input)) {
        m_output.reset();
        return false;
    }
    av_dump_format(context, 0, name.constData(), 1);
    if (!(m_format->flags & AVFMT_NOFILE) && !openFile(path)) {
        m_output.reset();
        return false;
    }
    if (avformat_write_header(context, nullptr) < 0) {
        fprintf(stderr, "Error occurred when opening output file\n");
        m_output.reset();
        // The file holds no recording: it would only be mistaken for one.
        QFile::remove(m_path);
        m_path.clear();
        return false;
    }
    qDebug() << "DUMP INIT SUCCESSFULL" << m_path;
    return true;
}

bool StreamDumper::mapStreams(const AVFormatContext* input)
{
    try {
        m_streamMap.assign(input->nb_streams, 0);
        m_inputTimeBases.assign(input->nb_streams, AVRational{0, 1});
    } catch (const std::bad_alloc&) {
        qDebug() << "ERROR m_stream_mapping";
        return false;
    }
    int32_t next = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* in = input->streams[i];
        const AVMediaType type = in->codecpar->codec_type;
        m_inputTimeBases[i] = in->time_base;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE) {
            m_streamMap[i] = -1;
            continue;
        }
        m_streamMap[i] = next++;
        AVStream* out = avformat_new_stream(m_output.get(), nullptr);
        if (!out) {
            fprintf(stderr, "Failed allocating output stream\n");
            return false;
        }
        if (avcodec_parameters_copy(out->codecpar, in->codecpar) < 0) {
            fprintf(stderr, "Failed to copy codec parameters\n");
            return false;
        }
        // The muxer picks its own tag for the codec.
        out->codecpar->codec_tag = 0;
        if (type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (out->codecpar->width == 0) {
            qDebug() << "FAKE WIDTH FOR DUMP";
            out->codecpar->width = kFakeSize;
        }
        if (out->codecpar->height == 0) {
            qDebug() << "FAKE HEIGHT FOR DUMP";
            out->codecpar->height = kFakeSize;
        }
    }
    return true;
}

bool StreamDumper::openFile(const QString& path)
{
    const QString claimed = claimRecordFile(path);
    if (claimed.isEmpty() || avio_open(&m_output->pb, QFile::encodeName(claimed).constData(), AVIO_FLAG_WRITE) < 0) {
        fprintf(stderr, "Could not open output file '%s'\n", QFile::encodeName(path).constData());
        if (!claimed.isEmpty())
            QFile::remove(claimed);
        return false;
    }
    m_path = claimed;
    return true;
}

void StreamDumper::write(AVPacket* packet)
{
    if (!m_output)
        return;
    ++m_packetCount;
    const int inputIndex = packet->stream_index;
    // A stream that appeared after open has no place in the file's header.
    if (inputIndex < 0 || size_t(inputIndex) >= m_streamMap.size() || m_streamMap[size_t(inputIndex)] < 0)
        return;
    if (m_packetCount % kFlushEvery == 0)
        flush();

    // Handed back unchanged: the stream manager decodes it next.
    const int64_t pts = packet->pts;
    const int64_t dts = packet->dts;
    const int64_t duration = packet->duration;
    packet->stream_index = m_streamMap[size_t(inputIndex)];
    // The same time base for what RTMP delivers; other inputs are carried over to the file's.
    av_packet_rescale_ts(packet, m_inputTimeBases[size_t(inputIndex)],
                         m_output->streams[packet->stream_index]->time_base);
    const int ret = av_write_frame(m_output.get(), packet);
    if (ret < 0)
        qDebug() << "Error muxing packet" << ret;
    packet->stream_index = inputIndex;
    packet->pts = pts;
    packet->dts = dts;
    packet->duration = duration;
}

void StreamDumper::flush()
{
    av_write_frame(m_output.get(), nullptr);
    // The FLV muxer keeps nothing of its own to flush; the file's buffer is what holds back.
    if (m_output->pb)
        avio_flush(m_output->pb);
}

void StreamDumper::close()
{
    qDebug() << "REC CLOSE";
    if (!m_output)
        return;
    if (av_write_trailer(m_output.get()) < 0)
        qDebug() << "Error writing trailer";
    m_output.reset();
}
