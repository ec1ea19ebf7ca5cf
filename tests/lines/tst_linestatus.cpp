/*
 * Table-driven checks of a line's status text and record, and of the frame-rate watchdog. Each
 * data function lists rows, and the matching test builds a fresh LineStatus or FpsWatchdog from
 * one row and compares a single output. The statistics text shows drops only when there are some
 * and adds a no-sound line for each sound problem; the JSON record must keep seventeen members in
 * a fixed order. The watchdog rows show where its alert falls for steady, slow and recovering
 * rates.
 */
#include "fpswatchdog.h"
#include "linestatus.h"

#include <QJsonDocument>
#include <QtTest>

// Lets SoundProblem be a QTest data column.
Q_DECLARE_METATYPE(SoundProblem)

class TestLineStatus : public QObject
{
    Q_OBJECT
private slots:
    void statisticsText_data();
    void statisticsText();
    void statisticsTellWhySoundIsMissing_data();
    void statisticsTellWhySoundIsMissing();
    void processingParameters_data();
    void processingParameters();
    void recordHasSeventeenMembersInOrder();
    void watchdog_data();
    void watchdog();
};

void TestLineStatus::statisticsText_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<qint64>("drops");
    QTest::addColumn<QString>("expected");
    // The drops part appears only when drops is not 0.
    QTest::newRow("with drops") << 25 << 200 << 180 << 3500 << qint64(3)
                                << "<b><center>Processing info</center></b><br/>decoded fps: 25<br/>"
                                   "a/v buffers: 200 ms, 180 ms <br/>bitrate: 3500 Kbs  drops: 3";
    QTest::newRow("no drops") << 0 << 0 << 0 << 0 << qint64(0)
                              << "<b><center>Processing info</center></b><br/>decoded fps: 0<br/>"
                                 "a/v buffers: 0 ms, 0 ms <br/>bitrate: 0 Kbs";
    // Drops above the 32-bit range must be printed in full.
    QTest::newRow("64-bit drops") << 60 << 1 << 2 << 3 << qint64(5000000000)
                                  << "<b><center>Processing info</center></b><br/>decoded fps: 60<br/>"
                                     "a/v buffers: 1 ms, 2 ms <br/>bitrate: 3 Kbs  drops: 5000000000";
}

void TestLineStatus::statisticsText()
{
    QFETCH(int, fps);
    QFETCH(int, audio);
    QFETCH(int, video);
    QFETCH(int, bitrate);
    QFETCH(qint64, drops);
    QFETCH(QString, expected);
    LineStatus status;
    status.decodeFps = fps;
    status.audioBufferMs = audio;
    status.videoBufferMs = video;
    status.bitrate = bitrate;
    status.drops = drops;
    QCOMPARE(status.statisticsText(), expected);
}

void TestLineStatus::statisticsTellWhySoundIsMissing_data()
{
    QTest::addColumn<SoundProblem>("problem");
    QTest::addColumn<QString>("line");
    QTest::newRow("sound plays") << SoundProblem::None << "";
    QTest::newRow("no decoder") << SoundProblem::NoDecoder << "<br/>no sound: unsupported";
    QTest::newRow("decoder failed") << SoundProblem::DecoderFailed << "<br/>no sound: decoder failed";
    QTest::newRow("cannot convert") << SoundProblem::CannotConvert << "<br/>no sound: cannot convert";
    QTest::newRow("nothing decoded") << SoundProblem::NothingDecoded << "<br/>no sound: none decodable";
}

// Below the figures; the status record stays as it is.
void TestLineStatus::statisticsTellWhySoundIsMissing()
{
    QFETCH(SoundProblem, problem);
    QFETCH(QString, line);
    LineStatus status;
    status.decodeFps = 25;
    status.soundProblem = problem;
    QCOMPARE(status.statisticsText(), "<b><center>Processing info</center></b><br/>decoded fps: 25<br/>"
                                      "a/v buffers: 0 ms, 0 ms <br/>bitrate: 0 Kbs"
                                          + line);
    LineStatus without = status;
    without.soundProblem = SoundProblem::None;
    // The sound problem changes only the text, never the JSON record.
    QCOMPARE(status.toJson(), without.toJson());
}

void TestLineStatus::processingParameters_data()
{
    QTest::addColumn<QString>("sourceRate");
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<int>("startDelay");
    QTest::addColumn<int>("maxDelay");
    QTest::addColumn<bool>("ignoreAudio");
    QTest::addColumn<bool>("record");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all on") << "30" << "HW" << 100 << 1000 << true << true
                            << "\ninput fps: 30  decoder: HW\ndelay:100-1000, ignore audio\nrec:on";
    // With the flags off, the ignore-audio and rec parts are left out, and a maximum delay of 0 is
    // printed as it is.
    QTest::newRow("unbound") << "0" << "" << 100 << 0 << false << false << "\ninput fps: 0  decoder: \ndelay:100-0";
    QTest::newRow("record only") << "25" << "SW" << 3000 << 3400 << false << true
                                 << "\ninput fps: 25  decoder: SW\ndelay:3000-3400\nrec:on";
    // The source rate is kept as text, so 29.97 is not rounded.
    QTest::newRow("NTSC rate as it is") << "29.97" << "SW" << 100 << 1000 << false << false
                                        << "\ninput fps: 29.97  decoder: SW\ndelay:100-1000";
}

void TestLineStatus::processingParameters()
{
    QFETCH(QString, sourceRate);
    QFETCH(QString, decoder);
    QFETCH(int, startDelay);
    QFETCH(int, maxDelay);
    QFETCH(bool, ignoreAudio);
    QFETCH(bool, record);
    QFETCH(QString, expected);
    LineStatus status;
    status.sourceRate = sourceRate;
    status.decoderType = decoder;
    status.startDelay = startDelay;
    status.maxDelay = maxDelay;
    status.ignoreAudio = ignoreAudio;
    status.record = record;
    QCOMPARE(status.processingParameters(), expected);
}

void TestLineStatus::recordHasSeventeenMembersInOrder()
{
    LineStatus status;
    status.line = 2;
    status.lineTitle = " # 2 ";
    status.streamKey = "key";
    status.state = "CONNECTED";
    status.drops = 5000000000;
    status.frameWidth = 1920;
    const QJsonObject record = status.toJson();
    const QStringList order{"bitrate",       "decode_fps",    "decoder_type", "frame_height", "frame_width",
                            "ignore_audio",  "in_buffer_ams", "in_buffer_vms", "in_drops",    "line",
                            "line_title",    "max_buffer",    "record",        "source_fps",  "start_buffer",
                            "state",         "stream_key"};
    // QJsonObject keeps its keys sorted, so the expected order is alphabetical.
    QCOMPARE(record.keys(), order);
    // The serialised text keeps that order too.
    const QByteArray text = QJsonDocument(record).toJson();
    int last = -1;
    for (const QString& member : order) {
        // Each quoted member name must appear after the one before it in the serialised text.
        const int at = text.indexOf("\"" + member.toUtf8() + "\"");
        QVERIFY2(at > last, qPrintable(member));
        last = at;
    }
    // 5000000000 must come back whole as a 64-bit integer.
    QCOMPARE(record["in_drops"].toVariant().toLongLong(), 5000000000LL);
    QCOMPARE(record["line_title"].toString(), QString(" # 2 "));
    QVERIFY(record["ignore_audio"].isBool());
    QVERIFY(record["decoder_type"].isString());
}

void TestLineStatus::watchdog_data()
{
    QTest::addColumn<QList<int>>("fpsPerTick");
    QTest::addColumn<int>("alertAt");  // tick index, -1 = never
    // The alert comes on the fifth tick in a row below 5 fps, here at index 4; a rate of 5 never
    // raises one.
    QTest::newRow("4 fps: fifth tick") << QList<int>{4, 4, 4, 4, 4, 4} << 4;
    QTest::newRow("5 fps: never") << QList<int>{5, 5, 5, 5, 5, 5, 5} << -1;
    QTest::newRow("stalled 4 ticks, recovers") << QList<int>{0, 0, 0, 0, 25, 0, 0, 0, 0} << -1;
    // The ticks at indexes 0 to 3 count four, the 5 at index 4 resets the count, and ticks 5 to 9
    // make five in a row, so the alert is at 9.
    QTest::newRow("recovers then stalls 5") << QList<int>{0, 0, 0, 0, 5, 0, 0, 0, 0, 0} << 9;
    QTest::newRow("first ticks slow") << QList<int>{0, 1, 2, 3, 4} << 4;
}

void TestLineStatus::watchdog()
{
    QFETCH(QList<int>, fpsPerTick);
    QFETCH(int, alertAt);
    FpsWatchdog watchdog;
    int alert = -1;
    // The loop stops at the first alert, so the result is the index of the earliest one.
    for (int i = 0; i < fpsPerTick.size() && alert < 0; ++i) {
        if (watchdog.tick(fpsPerTick[i]))
            alert = i;
    }
    QCOMPARE(alert, alertAt);
}

QTEST_GUILESS_MAIN(TestLineStatus)
#include "tst_linestatus.moc"
