/*
 * Tests the recorder that copies an already demuxed input into a file. Inputs are made once by
 * running the ffmpeg program; each test then opens one with InputFile, which opens and discovers
 * it the way the stream manager does. It feeds the packets through a Recording into StreamDumper.
 * Recording owns the input, a scratch folder and the dumper, and its open must come before
 * recordAll, because the dumper is opened against the input's discovered context. Results are
 * checked by probing the written file with RecordProbe and by the dumper's log lines caught with
 * LogCapture, so the log texts asserted here must match what the dumper prints, spelling included.
 */
#include "ffmpegptr.h"
#include "logcapture.h"
#include "recordprobe.h"
#include "scratchfolder.h"
#include "stderrcapture.h"
#include "streamdumper.h"

#include <QtTest>

namespace {
// Time limit for each ffmpeg run in makeInput, in milliseconds.
constexpr int kProgramMs = 60000;

// A real input, opened and discovered as the stream manager opens its RTMP input.
class InputFile
{
public:
    // If opening or stream discovery fails, the context stays null and context() returns null.
    // Tests check this first, because read and firstVideo dereference it without a check.
    explicit InputFile(const QString& path)
    {
        // avformat_open_input takes the pointer's address so it can allocate the context and set
        // it; on failure it is left null and nothing is owned yet.
        AVFormatContext* context = nullptr;
        if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
            return;
        // The context is owned from here, so a failed discovery below frees it through reset.
        m_context.reset(context);
        if (avformat_find_stream_info(context, nullptr) < 0)
            m_context.reset();
    }
    AVFormatContext* context() const { return m_context.get(); }
    // A negative return from av_read_frame means end of file or an error; either one ends the
    // caller's read loop.
    bool read(AVPacket* packet) { return av_read_frame(m_context.get(), packet) >= 0; }
    // The parameters are handed out writable, so a test can change the stream info the dumper
    // reads at open. The result is null when the input has no video stream.
    AVCodecParameters* firstVideo() const
    {
        for (unsigned i = 0; i < m_context->nb_streams; ++i) {
            if (m_context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                return m_context->streams[i]->codecpar;
        }
        return nullptr;
    }

private:
    // Holds the opened input; null when opening or discovery failed.
    ff::InputContextPtr m_context;
};

// One input and a recorder for it, with a fresh folder for the file.
struct Recording
{
    // Members are initialized in declaration order: in, then folder, then path. So folder already
    // exists when path is built from it.
    explicit Recording(const QString& inputPath, const QString& name = "Line_1_2024_03_05_14_07_09.flv")
        : in(inputPath), path(folder.filePath(name))
    {
    }
    bool open() { return dumper.open(path, in.context()); }

    // Hands every packet of the input to the recorder, checking that each comes back as it
    // went. Returns how many packets each input stream had; none when a packet came back changed.
    QList<int> recordAll()
    {
        // One counter per input stream, data streams included, indexed by the packet's
        // stream_index.
        QList<int> perStream;
        for (unsigned i = 0; i < in.context()->nb_streams; ++i)
            perStream << 0;
        ff::PacketPtr packet = ff::makePacket();
        while (in.read(packet.get())) {
            // These are saved before the write, so the comparison after it shows whether the
            // dumper changed the caller's packet, for example by rescaling its times to the
            // output's time base or by remapping its index.
            const int index = packet->stream_index;
            const int64_t pts = packet->pts;
            const int64_t dts = packet->dts;
            const int64_t duration = packet->duration;
            dumper.write(packet.get());
            // An empty list means a packet came back changed; callers test isEmpty.
            if (packet->stream_index != index || packet->pts != pts || packet->dts != dts || packet->duration != duration)
                return {};
            ++perStream[index];
            // The same packet is filled again by the next av_read_frame, so its reference is
            // dropped after each write.
            av_packet_unref(packet.get());
        }
        return perStream;
    }

    InputFile in;
    ScratchFolder folder;
    const QString path;
    StreamDumper dumper;
};

// The output path goes last and -y overwrites an old file. The result is true only when the
// program finished within kProgramMs, exited normally and returned 0; a program that is missing or
// times out gives false.
bool makeInput(const QString& path, const QStringList& encode)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + encode + QStringList{path});
    return ffmpeg.waitForFinished(kProgramMs) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Input 0 is the video test picture and input 1 the tone, both cut to 3 seconds; the -map options
// in initTestCase rely on this numbering.
const QStringList kPictureAndTone{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=30", "-f", "lavfi",
                                  "-i", "sine=frequency=1000:sample_rate=48000", "-t", "3"};
// At the source's 30 frames per second, -g 30 puts a keyframe every second.
const QStringList kH264Aac{"-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-c:a", "aac", "-ac", "2"};
}

class TestStreamDumper : public QObject
{
    Q_OBJECT

private slots:
    // Builds every input once into m_inputs; the test functions find them by name through input().
    void initTestCase()
    {
        QVERIFY(m_inputs.isValid());
        // What RTMP delivers: FLV, video then audio.
        QVERIFY(makeInput(input("video-audio.flv"), kPictureAndTone + kH264Aac + QStringList{"-f", "flv"}));
        // Other orders, and a data stream (a QuickTime timecode track), need another container.
        QVERIFY(makeInput(input("audio-video.mov"), kPictureAndTone + kH264Aac + QStringList{"-map", "1:a", "-map", "0:v"}));
        // The default stream order here is video, audio, then the timecode track. The next input
        // reuses this file, so it must be made first.
        QVERIFY(makeInput(input("video-audio-data.mov"), kPictureAndTone + kH264Aac + QStringList{"-timecode", "01:00:00:00"}));
        // -c copy only reorders the streams, putting the data stream first without encoding again.
        QVERIFY(makeInput(input("data-video-audio.mov"), {"-i", input("video-audio-data.mov"), "-map", "0:d", "-map", "0:v",
                                                           "-map", "0:a", "-c", "copy"}));
        // Silence at a low rate: small packets, far more than the file buffer holds back.
        QVERIFY(makeInput(input("silence.flv"), {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-t", "20", "-c:a",
                                                  "aac", "-b:a", "16k", "-f", "flv"}));
        // Codecs that FLV cannot hold.
        QVERIFY(makeInput(input("mpeg2.ts"), kPictureAndTone + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2"}));
    }

    // types and codecs give the streams expected in the recording, in order; data streams never
    // appear in them.
    void recordsStreamsInInputOrder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QStringList>("codecs");
        QTest::newRow("video, audio") << "video-audio.flv" << QStringList{"video", "audio"} << QStringList{"h264", "aac"};
        QTest::newRow("audio, video") << "audio-video.mov" << QStringList{"audio", "video"} << QStringList{"aac", "h264"};
        QTest::newRow("video, audio, data left out")
            << "video-audio-data.mov" << QStringList{"video", "audio"} << QStringList{"h264", "aac"};
        QTest::newRow("data left out before video, audio")
            << "data-video-audio.mov" << QStringList{"video", "audio"} << QStringList{"h264", "aac"};
    }

    void recordsStreamsInInputOrder()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, types);
        QFETCH(QStringList, codecs);
        Recording r(input(file));
        QVERIFY(r.in.context());
        // Created before open so that the init line is caught.
        LogCapture log;
        QVERIFY(r.open());
        QVERIFY(r.dumper.isOpen());
        QCOMPARE(r.dumper.path(), r.path);
        QVERIFY(log.contains("DUMP INIT SUCCESSFULL"));

        const QList<int> perStream = r.recordAll();
        QVERIFY2(!perStream.isEmpty(), "a packet came back changed");
        r.dumper.close();
        QVERIFY(!r.dumper.isOpen());
        // Exactly one close line, so close must log once and nothing else may log it.
        QCOMPARE(log.count("REC CLOSE"), 1);

        const ProbedFile recorded = RecordProbe::probe(r.path);
        QVERIFY(recorded.readable);
        QCOMPARE(recorded.types(), types);
        // expectedPackets takes the input's counts with data streams dropped, in input order.
        // allPackets counts every packet handed to the dumper, data included, because packetCount
        // is compared with it. With 90 video, 140 audio and 1 data packet, for example,
        // expectedPackets is {90, 140} and allPackets is 231.
        QList<int> expectedPackets;
        int allPackets = 0;
        for (unsigned i = 0; i < r.in.context()->nb_streams; ++i) {
            allPackets += perStream[int(i)];
            if (r.in.context()->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_DATA)
                expectedPackets << perStream[int(i)];
        }
        QList<int> recordedPackets;
        QStringList recordedCodecs;
        for (const ProbedStream& s : recorded.streams) {
            recordedPackets << s.packets;
            recordedCodecs << s.codec;
        }
        QCOMPARE(recordedCodecs, codecs);
        QCOMPARE(recordedPackets, expectedPackets);
        QCOMPARE(r.dumper.packetCount(), int64_t(allPackets));
        // Times carried over whatever the input's time base: the file lasts as long as the input.
        QVERIFY2(std::abs(recorded.duration - RecordProbe::probe(input(file)).duration) < 0.1,
                 qPrintable(QString::number(recorded.duration)));
        QVERIFY(RecordProbe::isFinished(r.path));
        QVERIFY(RecordProbe::decodesCleanly(r.path));
    }

    // A zero dimension is declared as 100 and a known one is kept: 0 by 120 gives 100 by 120.
    void declaresSizeOfUnsizedVideo_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("declaredWidth");
        QTest::addColumn<int>("declaredHeight");
        QTest::newRow("0 by 0") << 0 << 0 << 100 << 100;
        QTest::newRow("width 0") << 0 << 120 << 100 << 120;
        QTest::newRow("height 0") << 160 << 0 << 160 << 100;
        QTest::newRow("size known") << 160 << 120 << 160 << 120;
    }

    void declaresSizeOfUnsizedVideo()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, declaredWidth);
        QFETCH(int, declaredHeight);
        Recording r(input("video-audio.flv"));
        QVERIFY(r.in.context());
        // As the stream info gives it when discovery saw no picture.
        r.in.firstVideo()->width = width;
        r.in.firstVideo()->height = height;
        LogCapture log;
        QVERIFY(r.open());
        QVERIFY(!r.recordAll().isEmpty());
        r.dumper.close();

        // One log line per dimension that was zero, none when it was known.
        QCOMPARE(log.count("FAKE WIDTH FOR DUMP"), width == 0 ? 1 : 0);
        QCOMPARE(log.count("FAKE HEIGHT FOR DUMP"), height == 0 ? 1 : 0);
        QCOMPARE(RecordProbe::metaNumber(r.path, "width"), double(declaredWidth));
        QCOMPARE(RecordProbe::metaNumber(r.path, "height"), double(declaredHeight));
        // The input is left as it was.
        QCOMPARE(r.in.firstVideo()->width, width);
        QCOMPARE(RecordProbe::probe(r.path).types(), (QStringList{"video", "audio"}));
    }

    // What reaches the disk at each packet: nothing more until packet 300, then everything
    // before it, and so on at 600 and 900.
    void flushesBeforeEvery300thPacket()
    {
        Recording r(input("silence.flv"));
        QVERIFY(r.in.context());
        QVERIFY(r.open());
        // Index 0 is a placeholder, so sizeAfter[n] is the size on disk after packet n.
        QList<qint64> sizeAfter{0};  // by packet number, from 1
        ff::PacketPtr packet = ff::makePacket();
        while (r.in.read(packet.get())) {
            r.dumper.write(packet.get());
            av_packet_unref(packet.get());
            sizeAfter << QFileInfo(r.path).size();
        }
        r.dumper.close();
        const QList<qint64> starts = RecordProbe::packetPositions(r.path);
        // One start position per written packet, so the file holds every packet of the input.
        QCOMPARE(starts.size(), sizeAfter.size() - 1);
        // More than 900 packets, so the flushes at 300, 600 and 900 are all reached.
        QVERIFY2(starts.size() > 900, qPrintable(QString::number(starts.size())));
        // If the file grew past this buffer size, a full buffer would be written on its own and
        // the sizes would no longer show only the flushes.
        QVERIFY2(starts.back() < 256 * 1024, "the input must stay below the file buffer");

        for (int n = 1; n < sizeAfter.size(); ++n) {
            // For example, packets 1 to 299 give 0, packet 300 gives 300 and packet 650 gives 600.
            const int flushed = n - n % 300;  // the latest packet preceded by a flush
            // Until the first flush, the size stays what it was after packet 1. After that it
            // equals the start of packet flushed, which is starts[flushed - 1] counting from 0. So
            // the flush comes before packet 300 is written: everything before it is on disk, and
            // packet 300 itself is not.
            const qint64 expected = flushed == 0 ? sizeAfter[1] : starts[flushed - 1];
            QVERIFY2(sizeAfter[n] == expected,
                     qPrintable(QString("after packet %1: %2 bytes on disk, expected %3").arg(n).arg(sizeAfter[n]).arg(expected)));
        }
    }

    // A stream the input announces after discovery has no place in the file's header.
    void leavesOutStreamsThatAppearLater()
    {
        Recording r(input("video-audio.flv"));
        QVERIFY(r.in.context());
        QVERIFY(r.open());
        const QList<int> perStream = r.recordAll();
        QVERIFY(!perStream.isEmpty());

        ff::PacketPtr late = ff::makePacket();
        // A 16-byte payload, so the write has data to work on.
        QVERIFY(av_new_packet(late.get(), 16) == 0);
        // One past the last discovered stream, the index that a stream added after discovery would
        // get.
        late->stream_index = int(r.in.context()->nb_streams);
        late->pts = late->dts = 3100;
        r.dumper.write(late.get());
        // The dumper leaves the caller's index as it was given.
        QCOMPARE(late->stream_index, int(r.in.context()->nb_streams));
        r.dumper.close();

        // Only the two discovered streams' packets are in the file; the late packet was dropped.
        QCOMPARE(RecordProbe::probe(r.path).packets(), perStream[0] + perStream[1]);
        QVERIFY(RecordProbe::decodesCleanly(r.path));
    }

    void failedOpenRecordsNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stderrText");
        QTest::addColumn<QString>("logText");
        // The log tells whether the output context is missing.
        const QString couldNotOpen = "Could not open output file '%1'\n";
        // The last column is the end of the ALLOC OUTPUT CONTEXT log line: " false" when a context
        // was allocated but opening failed, and " true" when no format fits the name, so no
        // context exists.
        QTest::newRow("folder missing") << "video-audio.flv" << "missing/Line_1.flv" << couldNotOpen << " false";
        // Uses the scratch folder's existing entry "plain" as a folder in the path.
        QTest::newRow("folder is a file") << "video-audio.flv" << "plain/Line_1.flv" << couldNotOpen << " false";
        QTest::newRow("codecs FLV cannot hold")
            << "mpeg2.ts" << "Line_1.flv" << "Error occurred when opening output file\n" << " false";
        // FFmpeg says so itself, in its own words.
        QTest::newRow("extension of no format") << "video-audio.flv" << "Line_1.nosuchformat" << QString() << " true";
    }

    void failedOpenRecordsNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, stderrText);
        QFETCH(QString, logText);
        Recording r(input(file), name);
        QVERIFY(r.in.context());
        LogCapture log;
        StderrCapture errors;

        QVERIFY(!r.open());
        QVERIFY(!r.dumper.isOpen());
        QCOMPARE(r.dumper.path(), QString());
        // Writes after a failed open still must not change packets, and they are not counted.
        QVERIFY(!r.recordAll().isEmpty());
        QCOMPARE(r.dumper.packetCount(), int64_t(0));
        r.dumper.close();

        // Only texts containing %1 get the path filled in.
        const QString expected = stderrText.contains("%1") ? stderrText.arg(r.path) : stderrText;
        QVERIFY2(errors.text().contains(expected.toLocal8Bit()), errors.text().constData());
        // If no such line was logged, value(0) is empty and endsWith fails.
        QVERIFY(log.lines().filter("ALLOC OUTPUT CONTEXT:").value(0).endsWith(logText));
        QVERIFY(!log.contains("DUMP INIT SUCCESSFULL"));
        QCOMPARE(log.count("REC CLOSE"), 1);
        // Nothing is left that could pass for a recording.
        QCOMPARE(r.folder.entries(), QStringList{"plain"});
    }

private:
    QString input(const QString& name) const { return m_inputs.filePath(name); }

    // Holds the inputs made in initTestCase for the whole run.
    QTemporaryDir m_inputs;
};

QTEST_GUILESS_MAIN(TestStreamDumper)
#include "tst_streamdumper.moc"
