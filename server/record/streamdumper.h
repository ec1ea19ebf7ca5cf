#pragma once
// Records one publishing connection: copies the compressed packets the stream manager reads,
// unchanged, into an FLV file. Used only from the manager's reading thread.

#include "ffmpegptr.h"
#include "packetrecorder.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

class StreamDumper : public QObject, public PacketRecorder
{
    Q_OBJECT
public:
    explicit StreamDumper(QObject* parent = nullptr);
    // Finishes a file that was not closed.
    ~StreamDumper() override;

    // Prepares the file for the streams of the opened input; the format follows the extension.
    // A failure is told on standard error and leaves the recorder closed.
    bool open(const QString& path, const AVFormatContext* input) override;
    // Records one packet as read, before it is decoded; the packet is handed back as it came.
    void write(AVPacket* packet) override;
    // Writes the trailer; the file is complete and playable afterwards.
    void close() override;

    bool isOpen() const { return m_output != nullptr; }
    // The file being written: the path given, or the name it took when that was taken.
    QString path() const { return m_path; }
    int64_t packetCount() const { return m_packetCount; }

private:
    bool mapStreams(const AVFormatContext* input);
    bool openFile(const QString& path);
    void flush();

    const AVOutputFormat* m_format = nullptr;
    ff::OutputContextPtr m_output;
    std::vector<int32_t> m_streamMap;  // output index per input stream, -1 = not recorded
    std::vector<AVRational> m_inputTimeBases;
    int64_t m_packetCount = 0;
    QString m_path;
};
