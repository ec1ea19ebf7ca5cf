// A line without its tile: proposed keys, options through the store, the status record, and
// what a stream manager's end and the actions do without one.

#include "line.h"
#include "streammanager.h"
#include "testlines.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

class TestLine : public QObject
{
    Q_OBJECT
private slots:
    // Every test writes its own ini file in this directory, so the stores do not share values.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void freshStoreProposesKeys();
    void optionsRoundTripThroughStore();
    void unboundStatusRecord();
    void endOfReleasedManagerIsIgnored();
    void actionsWithoutManagerDoNothing();

private:
    QTemporaryDir m_dir;
};

void TestLine::freshStoreProposesKeys()
{
    // The file does not exist yet, so every value comes from the defaults.
    QSettings store(m_dir.filePath("fresh.ini"), QSettings::IniFormat);
    QStringList keys;
    for (int i = 0; i < 4; ++i) {
        Line line(i + 1);
        line.loadOptions(store, i);
        keys << line.options().key;
        // Apart from the key, a fresh line has input rate 0, audio kept, delays of 100 and 1000,
        // and no recording.
        compareOptions(line.options(), LineOptions{keys.last(), 0, false, 100, 1000, false});
        // compareOptions reports a failure without leaving this function, so the loop stops here.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(keys[0], QString("streamkey1ABC"));
    for (int i = 1; i < 4; ++i)
        QVERIFY2(QRegularExpression(QString("^streamkey%1[A-HJ-NP-Z]{3}$").arg(i + 1)).match(keys[i]).hasMatch(),
                 qPrintable(keys[i]));
    // A proposed key reaches the store only when the line is saved.
    QVERIFY(!store.contains("LINE_1_key"));

    // A stored empty key is kept, not replaced by a proposal.
    store.setValue("LINE_2_key", "");
    Line line(2);
    line.loadOptions(store, 1);
    QCOMPARE(line.options().key, QString());
}

void TestLine::optionsRoundTripThroughStore()
{
    QSettings store(m_dir.filePath("roundtrip.ini"), QSettings::IniFormat);
    store.setValue("LINE_3_key", " spaced key ");
    // Index 4 is loaded as 60 fps.
    store.setValue("LINE_3_fpsindex", 4);
    store.setValue("LINE_3_ignore_audio", true);
    store.setValue("LINE_3_start_delay", 3000);
    store.setValue("LINE_3_max_delay", 0);
    store.setValue("LINE_3_need_rec", true);
    Line line(3);
    line.loadOptions(store, 2);
    compareOptions(line.options(), LineOptions{" spaced key ", 60, true, 3000, 0, true});
    if (QTest::currentTestFailed())
        return;

    QSettings copy(m_dir.filePath("copy.ini"), QSettings::IniFormat);
    line.saveOptions(copy, 2);
    const QStringList suffixes{"key", "fpsindex", "ignore_audio", "start_delay", "max_delay", "need_rec"};
    // Saving writes exactly the line's six keys, each with the text it was loaded from, including
    // index 4 for the 60 fps.
    QCOMPARE(copy.allKeys().size(), suffixes.size());
    for (const QString& suffix : suffixes)
        QCOMPARE(copy.value("LINE_3_" + suffix).toString(), store.value("LINE_3_" + suffix).toString());
}

void TestLine::unboundStatusRecord()
{
    QSettings store(m_dir.filePath("unbound.ini"), QSettings::IniFormat);
    Line line(2);
    line.loadOptions(store, 1);
    LineOptions options = line.options();
    options.key = "key2";
    options.inputFps = 50;
    options.maxDelay = 0;
    line.setOptions(options);
    line.setState(LineState::Wait);
    const QJsonObject record = line.statusRecord();
    // Without a manager, all stream figures are 0 and the decoder is empty. The key, the rate and
    // the delays come from the options: start_buffer 100 is the default and max_buffer 0 was set
    // above.
    const QJsonObject expected{
        {"bitrate", 0},         {"decode_fps", 0},       {"decoder_type", ""},  {"frame_height", 0},
        {"frame_width", 0},     {"ignore_audio", false}, {"in_buffer_ams", 0},  {"in_buffer_vms", 0},
        {"in_drops", 0},        {"line", 2},             {"line_title", " # 2 "}, {"max_buffer", 0},
        {"record", false},      {"source_fps", 50},      {"start_buffer", 100}, {"state", "WAIT"},
        {"stream_key", "key2"},
    };
    QCOMPARE(record, expected);
    QCOMPARE(record.size(), 17);
}

// A manager's end may already be queued when the server lets the line go (Stop): the line
// must stay as the server left it.
void TestLine::endOfReleasedManagerIsIgnored()
{
    Line line(1);
    StreamManager manager(nullptr);
    line.setStreamManager(&manager);
    // The signal is emitted from another thread, so it is delivered later and only after the line
    // has already let the manager go.
    std::thread ending([&manager] { emit manager.stopHandle(); });
    ending.join();
    line.setStreamManager(nullptr);
    line.setState(LineState::NotActive);
    // Delivers the queued end, which must leave the line NotActive.
    QCoreApplication::processEvents();
    QCOMPARE(line.state(), LineState::NotActive);
}

void TestLine::actionsWithoutManagerDoNothing()
{
    Line line(1);
    line.setState(LineState::Wait);
    QSignalSpy statistics(&line, &Line::statisticsChanged);
    line.disconnectPublisher();
    line.resetBuffer();
    line.setNdiOff(true);
    QVERIFY(!line.hasStreamManager());
    QCOMPARE(line.state(), LineState::Wait);
    QCOMPARE(line.status().decodeFps, 0);
    // No action may emit statisticsChanged when the line holds no manager.
    QCOMPARE(statistics.count(), 0);
}

QTEST_GUILESS_MAIN(TestLine)
#include "tst_line.moc"
