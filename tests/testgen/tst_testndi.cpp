// The Test NDI Generator as an operator drives it: its lists, the pictures the NDI runtime
// receives (bands, frame count, scrolling caption, rotating buffers), the rate it sends at and
// the rate it shows, NDI OFF, restarting at another size, closing, and its German texts.

#include "logcapture.h"
#include "ndistandin.h"
#include "testndi.h"
#include "testpicture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTranslator>
#include <QtTest>
#include <algorithm>
#include <chrono>

namespace {

using namespace std::chrono_literals;
using namespace testpicture;

const std::string kSourceName = "Korvel A-Test NDI Stream";
const QColor kGreen(0, 255, 0);

ndistandin::SenderStats sourceStats()
{
    const auto stats = ndistandin::stats(ndistandin::findSender(kSourceName));
    // Until the generator has created its sender, this gives default stats: no held buffer and no
    // frames.
    return stats ? *stats : ndistandin::SenderStats{};
}

QString textOf(TestNDI& dialog, const char* widget)
{
    // The status fields are labels, while cmdStart and cmdNDIOff are buttons.
    if (auto* label = dialog.findChild<QLabel*>(widget))
        return label->text();
    return dialog.findChild<QPushButton*>(widget)->text();
}

void choose(TestNDI& dialog, int sizeIndex, int rateIndex)
{
    // The new choice takes effect on the next Start; while the generator runs, both lists are
    // disabled (see restartAtAnotherSize).
    dialog.findChild<QComboBox*>("cmbSize")->setCurrentIndex(sizeIndex);
    dialog.findChild<QComboBox*>("cmbFPS")->setCurrentIndex(rateIndex);
}

void click(TestNDI& dialog, const char* button)
{
    dialog.findChild<QPushButton*>(button)->click();
}

// Ticks by hand, so no timer tick comes in between.
void tick(TestNDI& dialog, int frames = 1)
{
    // Calls the slot by name, so it must stay invokable through the meta-object system; a renamed
    // slot shows up here as a failed QVERIFY.
    for (int i = 0; i < frames; ++i)
        QVERIFY(QMetaObject::invokeMethod(&dialog, "processOneTick"));
}

void statTick(TestNDI& dialog)
{
    // Stands in for the statistics timer, so a test decides exactly which frames fall into one
    // rate figure.
    QVERIFY(QMetaObject::invokeMethod(&dialog, "onStatTick"));
}

int activeTimers(TestNDI& dialog)
{
    // Only the dialog's own timers count; closingStopsTheGenerator expects two while it runs and
    // none after it closes.
    const QList<QTimer*> timers = dialog.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    return int(std::count_if(timers.begin(), timers.end(), [](QTimer* timer) { return timer->isActive(); }));
}

// The picture of the latest send, as the runtime would read it: BGRA, rows packed.
QImage sentPicture()
{
    const ndistandin::SenderStats stats = sourceStats();
    if (!stats.held_buffer)
        return QImage();
    // The stride is xres × 4 because the sender sends a line_stride of 0, which framesAsSent
    // checks. copy() detaches the image from the runtime's buffer, which the generator later draws
    // over.
    return QImage(stats.held_buffer, stats.xres, stats.yres, stats.xres * 4, QImage::Format_RGB32).copy();
}

} // namespace

class TestTestNDI : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void form();
    void lists_data();
    void lists();
    void framesAsSent_data();
    void framesAsSent();
    void pictureAsSent_data();
    void pictureAsSent();
    void buffersRotate();
    void sendsAtTheChosenRate_data();
    void sendsAtTheChosenRate();
    void measuredRate_data();
    void measuredRate();
    void ndiOffKeepsCounting();
    void restartAtAnotherSize();
    void captionReentersFromTheRight();
    void closingStopsTheGenerator();
    void germanTexts();
};

void TestTestNDI::initTestCase()
{
    // Registers the resources that hold the ":COLOR_BAR" image that colourBars loads.
    Q_INIT_RESOURCE(resources);
}

void TestTestNDI::form()
{
    // Created before the dialog, so the log written while it is built, including the NDI version
    // line, is caught.
    LogCapture log;
    TestNDI dialog("A");
    QCOMPARE(dialog.windowTitle(), QString("Test NDI Generator"));
    // An exact size, so any change to the form's layout shows up here.
    QCOMPARE(dialog.size(), QSize(412, 116));
    QVERIFY(log.contains("NDI VERSION: Vantorel NDI stand-in 1.0"));
    QCOMPARE(textOf(dialog, "cmdStart"), QString("Start"));
    QCOMPARE(textOf(dialog, "lblFrames"), QString("--"));
    QCOMPARE(textOf(dialog, "lblRealFPS"), QString("--"));
    auto* ndiOff = dialog.findChild<QPushButton*>("cmdNDIOff");
    QCOMPARE(ndiOff->text(), QString("NDI OFF"));
    QVERIFY(ndiOff->isCheckable());
    QVERIFY(!ndiOff->isChecked());

    auto* help = dialog.findChild<QLabel*>("lblHelp");
    QVERIFY(help->openExternalLinks());
    QCOMPARE(help->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QVERIFY(help->text().contains("color:white"));
    QVERIFY(help->text().contains("help &raquo;"));
    // Any http or https host is accepted; only the path is fixed.
    QVERIFY(help->text().contains(QRegularExpression("href=\"https?://[^/\"]+/vantorel/help/testndi\"")));
}

void TestTestNDI::lists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    QTest::newRow("size 1") << "cmbSize" << 0 << "HD (1280x720)";
    QTest::newRow("size 2") << "cmbSize" << 1 << "FullHD (1920x1080)";
    QTest::newRow("size 3") << "cmbSize" << 2 << "4K (3840x2160)";
    QTest::newRow("rate 1") << "cmbFPS" << 0 << "25 fps";
    QTest::newRow("rate 2") << "cmbFPS" << 1 << "30 fps";
    QTest::newRow("rate 3") << "cmbFPS" << 2 << "50 fps";
    QTest::newRow("rate 4") << "cmbFPS" << 3 << "60 fps";
}

void TestTestNDI::lists()
{
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(QString, text);

    TestNDI dialog("A");
    auto* combo = dialog.findChild<QComboBox*>(list);
    // Three sizes and four rates; both lists start on their first entry.
    QCOMPARE(combo->count(), list == "cmbSize" ? 3 : 4);
    QCOMPARE(combo->itemText(index), text);
    QCOMPARE(combo->currentIndex(), 0);
}

void TestTestNDI::framesAsSent_data()
{
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("step");

    const QSize sizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};
    // Milliseconds per frame, 1000 / fps truncated: 1000 / 30 = 33.3 gives 33, and 1000 / 60 =
    // 16.7 gives 16.
    const int intervals[] = {40, 33, 20, 16};
    const int rates[] = {25, 30, 50, 60};
    // trunc(interval * width / 10000)
    const int steps[3][4] = {{5, 4, 2, 2}, {7, 6, 3, 3}, {15, 12, 7, 6}};
    // One row per size and rate, twelve in all, named like "1920x1080 at 50".
    for (int s = 0; s < 3; ++s)
        for (int r = 0; r < 4; ++r)
            QTest::addRow("%dx%d at %d", sizes[s].width(), sizes[s].height(), rates[r])
                << s << r << sizes[s] << intervals[r] << rates[r] << steps[s][r];
}

void TestTestNDI::framesAsSent()
{
    QFETCH(int, sizeIndex);
    QFETCH(int, rateIndex);
    QFETCH(QSize, size);
    QFETCH(int, intervalMs);
    QFETCH(int, fps);
    QFETCH(int, step);

    TestNDI dialog("A");
    choose(dialog, sizeIndex, rateIndex);
    // Started after the choice is made, so it catches only the log written by Start.
    LogCapture log;
    click(dialog, "cmdStart");
    QCOMPARE(textOf(dialog, "cmdStart"), QString("STOP"));
    QCOMPARE(textOf(dialog, "lblRealFPS"), QString("real fps: wait..."));
    QVERIFY(log.contains(QString("setInterval: %1").arg(intervalMs)));
    QVERIFY(log.contains(QString("m_cur_fps: %1").arg(fps)));
    QVERIFY(log.contains(QString("current size: QSize(%1, %2)").arg(size.width()).arg(size.height())));
    // m_speed is the caption's step per frame in pixels; for 3840 at 16 ms, 16 × 3840 / 10000 =
    // 6.1 gives 6.
    QVERIFY(log.contains(QString("m_speed: %1").arg(step)));

    const uint64_t before = sourceStats().idle_frames;
    tick(dialog);
    const ndistandin::SenderStats stats = sourceStats();
    QCOMPARE(stats.idle_frames, before + 1);
    QCOMPARE(stats.fourcc, uint32_t(NDIlib_FourCC_video_type_BGRA));
    QCOMPARE(stats.xres, size.width());
    QCOMPARE(stats.yres, size.height());
    // The rate goes out as fps over 1.
    QCOMPARE(stats.frame_rate_n, fps);
    QCOMPARE(stats.frame_rate_d, 1);
    QCOMPARE(stats.line_stride, 0);
    // Sent asynchronously: the runtime holds on to the buffer.
    QVERIFY(stats.held_buffer);
    QCOMPARE(textOf(dialog, "lblFrames"), QString("frames: 1"));
}

void TestTestNDI::pictureAsSent_data()
{
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("upperY");
    QTest::addColumn<int>("lowerY");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("baseline");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("caption");

    // Each row follows from the height: the band is 15 % of it, the upper band starts at 35 % and
    // the lower at 65 %, the font is two thirds of the band, and the baseline is lowerY + fontSize
    // − 1. For HD, 720 gives 108, 252, 468, 72 and 539. The step is the 25 fps column of
    // framesAsSent.
    QTest::newRow("HD") << 0 << QSize(1280, 720) << 108 << 252 << 468 << 72 << 539 << 5 << "HD (1280x720) 25 fps";
    QTest::newRow("FullHD") << 1 << QSize(1920, 1080) << 162 << 378 << 702 << 108 << 809 << 7
                            << "FullHD (1920x1080) 25 fps";
    QTest::newRow("4K") << 2 << QSize(3840, 2160) << 324 << 756 << 1404 << 216 << 1619 << 15
                        << "4K (3840x2160) 25 fps";
}

void TestTestNDI::pictureAsSent()
{
    QFETCH(int, sizeIndex);
    QFETCH(QSize, size);
    QFETCH(int, band);
    QFETCH(int, upperY);
    QFETCH(int, lowerY);
    QFETCH(int, fontSize);
    QFETCH(int, baseline);
    QFETCH(int, step);
    QFETCH(QString, caption);

    TestNDI dialog("A");
    // Rate index 0, 25 fps, which the caption texts in the rows name.
    choose(dialog, sizeIndex, 0);
    click(dialog, "cmdStart");
    const QImage bars = colourBars(size);
    const QRect upper(0, upperY, size.width(), band);
    const QRect lower(0, lowerY, size.width(), band);

    // Every frame is ticked so the count and the caption advance, but only frames 1, 2 and 21 are
    // compared.
    for (int frame = 1; frame <= 21; ++frame) {
        tick(dialog);
        if (frame != 1 && frame != 2 && frame != 21)
            continue;
        const QImage sent = sentPicture();
        QCOMPARE(sent.size(), size);
        QVERIFY2(outsideBandsIsBars(sent, bars, upper, lower), qPrintable(QString("frame %1").arg(frame)));

        const QImage count = expectedBand(bars, upper, Qt::white, fontSize, [&](QPainter& painter, const QRect& r) {
            painter.drawText(r, Qt::AlignCenter, QString("frames: %1").arg(frame));
        });
        // Makes sure the expected band has text in it, so the comparison can't pass on a plain
        // fill.
        QVERIFY(hasInk(count));
        QCOMPARE(sent.copy(upper), count);

        // The caption starts at the right edge and moves one step left each frame.
        const int x = size.width() - frame * step;
        const QImage scroller = expectedBand(bars, lower, kGreen, fontSize, [&](QPainter& painter, const QRect&) {
            // The baseline is given in picture rows, so lowerY is subtracted to draw in the band's
            // own coordinates.
            painter.drawText(QPoint(x, baseline - lowerY), caption);
        });
        QCOMPARE(sent.copy(lower), scroller);
    }
    // At frame 21 the caption is still in the band, not yet scrolled off.
    QVERIFY(hasInk(sentPicture().copy(lower)));
}

void TestTestNDI::buffersRotate()
{
    TestNDI dialog("A");
    click(dialog, "cmdStart");
    std::vector<const uint8_t*> held;
    for (int frame = 1; frame <= 7; ++frame) {
        tick(dialog);
        held.push_back(sourceStats().held_buffer);
    }
    // Three buffers in turn: the one the runtime may still read is never the next one drawn.
    const QSet<const uint8_t*> firstThree{held[0], held[1], held[2]};
    // Three distinct buffers, none of them null.
    QCOMPARE(firstThree.size(), 3);
    QVERIFY(!firstThree.contains(nullptr));
    for (size_t i = 3; i < held.size(); ++i)
        QCOMPARE(held[i], held[i - 3]);
}

void TestTestNDI::sendsAtTheChosenRate_data()
{
    QTest::addColumn<int>("rateIndex");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("fps");

    QTest::newRow("25 fps") << 0 << 40 << 25;
    QTest::newRow("30 fps") << 1 << 33 << 30;
    QTest::newRow("50 fps") << 2 << 20 << 50;
    QTest::newRow("60 fps") << 3 << 16 << 60;
}

void TestTestNDI::sendsAtTheChosenRate()
{
    QFETCH(int, rateIndex);
    QFETCH(int, intervalMs);
    QFETCH(int, fps);

    // Twelve sends give eleven gaps for the mean below.
    constexpr uint64_t kFrames = 12;
    TestNDI dialog("A");
    choose(dialog, 0, rateIndex);
    const uint64_t before = sourceStats().idle_frames;
    // Taken before Start, so each send's delay is measured from a point no later than the moment
    // the timer starts.
    const auto started = std::chrono::steady_clock::now();
    click(dialog, "cmdStart");
    // Real timers run here, so the wait can take up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(sourceStats().idle_frames >= before + kFrames, 20000);
    // The second click stops the generator, so the stats read below stay still.
    click(dialog, "cmdStart");

    const ndistandin::SenderStats stats = sourceStats();
    QCOMPARE(stats.frame_rate_n, fps);
    QCOMPARE(stats.frame_rate_d, 1);
    std::vector<std::chrono::steady_clock::time_point> times;
    std::copy_if(stats.video_send_times.begin(), stats.video_send_times.end(), std::back_inserter(times),
                 [&](auto t) { return t >= started; });
    // Send times recorded before the start are dropped; the rest must match the frames counted
    // since before.
    QCOMPARE(uint64_t(times.size()), stats.idle_frames - before);

    // Driven by the tick timer, which neither fires early nor catches up: send k comes no
    // sooner than k intervals after the start.
    const auto interval = std::chrono::milliseconds(intervalMs);
    for (size_t k = 1; k <= times.size(); ++k)
        QVERIFY2(times[k - 1] - started >= k * interval - 1ms, qPrintable(QString("send %1").arg(k)));
    // And it keeps going at about that rate.
    const auto mean = (times.back() - times.front()) / (times.size() - 1);
    // The upper bound is three intervals: 120 ms at 25 fps.
    QVERIFY2(mean <= 3 * interval, qPrintable(QString("mean interval %1 us").arg(
                                       std::chrono::duration_cast<std::chrono::microseconds>(mean).count())));
}

void TestTestNDI::measuredRate_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("shown");

    QTest::newRow("none") << 0 << "real fps: 0";
    // The figure is the frame count divided by 3, shown to six significant digits: 1 / 3 gives
    // 0.333333, 74 / 3 gives 24.6667 and 180 / 3 gives 60.
    QTest::newRow("one") << 1 << "real fps: 0.333333";
    QTest::newRow("74") << 74 << "real fps: 24.6667";
    QTest::newRow("75") << 75 << "real fps: 25";
    QTest::newRow("180") << 180 << "real fps: 60";
}

void TestTestNDI::measuredRate()
{
    QFETCH(int, frames);
    QFETCH(QString, shown);

    TestNDI dialog("A");
    click(dialog, "cmdStart");
    tick(dialog, frames);
    // No figure is shown until the first statistics tick.
    QCOMPARE(textOf(dialog, "lblRealFPS"), QString("real fps: wait..."));
    statTick(dialog);
    QCOMPARE(textOf(dialog, "lblRealFPS"), shown);
    // Each figure counts only the frames since the one before.
    tick(dialog, 3);
    statTick(dialog);
    QCOMPARE(textOf(dialog, "lblRealFPS"), QString("real fps: 1"));
}

void TestTestNDI::ndiOffKeepsCounting()
{
    TestNDI dialog("A");
    click(dialog, "cmdStart");
    tick(dialog, 2);
    statTick(dialog);
    // Two frames: 2 / 3 = 0.666667.
    QCOMPARE(textOf(dialog, "lblRealFPS"), QString("real fps: 0.666667"));
    const uint64_t sent = sourceStats().idle_frames;
    QVERIFY(sourceStats().held_buffer);

    LogCapture log;
    click(dialog, "cmdNDIOff");
    QVERIFY(log.contains("m_off_ndi: true"));
    // Switching NDI OFF resets the rate figure to "wait...".
    QCOMPARE(textOf(dialog, "lblRealFPS"), QString("real fps: wait..."));
    // The buffer last sent is taken back from the runtime before it is drawn over.
    QVERIFY(!sourceStats().held_buffer);

    tick(dialog, 3);
    QCOMPARE(textOf(dialog, "lblFrames"), QString("frames: 5"));
    // Frames are still counted, 2 + 3 = 5, but none of them reaches the runtime.
    QCOMPARE(sourceStats().idle_frames, sent);
    QCOMPARE(textOf(dialog, "lblRealFPS"), QString("real fps: wait..."));
    statTick(dialog);
    // Three frames since the switch: 3 / 3 = 1.
    QCOMPARE(textOf(dialog, "lblRealFPS"), QString("real fps: 1"));

    click(dialog, "cmdNDIOff");
    QVERIFY(log.contains("m_off_ndi: false"));
    tick(dialog);
    // Sending resumes on the next tick, and the count goes on from 5.
    QCOMPARE(sourceStats().idle_frames, sent + 1);
    QCOMPARE(textOf(dialog, "lblFrames"), QString("frames: 6"));
}

void TestTestNDI::restartAtAnotherSize()
{
    TestNDI dialog("A");
    click(dialog, "cmdStart");
    tick(dialog, 5);
    const NDIlib_send_instance_t source = ndistandin::findSender(kSourceName);
    QVERIFY(source);
    QCOMPARE(sourceStats().xres, 1280);
    // The running choice stays until the generator stops.
    QVERIFY(!dialog.findChild<QComboBox*>("cmbSize")->isEnabled());
    QVERIFY(!dialog.findChild<QComboBox*>("cmbFPS")->isEnabled());
    click(dialog, "cmdStart");
    QCOMPARE(textOf(dialog, "cmdStart"), QString("Start"));
    QVERIFY(dialog.findChild<QComboBox*>("cmbSize")->isEnabled());
    QVERIFY(dialog.findChild<QComboBox*>("cmbFPS")->isEnabled());
    // Stopping leaves the last count on screen.
    QCOMPARE(textOf(dialog, "lblFrames"), QString("frames: 5"));

    choose(dialog, 1, 2);
    LogCapture log;
    click(dialog, "cmdStart");
    // The old buffers were taken back from the runtime before they went.
    QVERIFY(!sourceStats().held_buffer);
    tick(dialog);
    // Starting again resets the frame count.
    QCOMPARE(textOf(dialog, "lblFrames"), QString("frames: 1"));
    const ndistandin::SenderStats stats = sourceStats();
    QCOMPARE(stats.xres, 1920);
    QCOMPARE(stats.yres, 1080);
    QCOMPARE(stats.frame_rate_n, 50);
    // The same sender is reused at the new size and rate; no second one is opened.
    QCOMPARE(ndistandin::findSender(kSourceName), source);
    const std::vector<std::string> names = ndistandin::senderNames();
    QCOMPARE(std::count(names.begin(), names.end(), kSourceName), 1L);
    // The log holds no "init NDI:" line for this restart.
    QCOMPARE(log.count("init NDI:"), 0);
}

void TestTestNDI::captionReentersFromTheRight()
{
    // HD at 25 fps: 5 pixels a tick from x 1280; at tick 436 x would be -900, past -896.
    TestNDI dialog("A");
    click(dialog, "cmdStart");
    const QRect lower(0, 468, 1280, 108);
    // The expected band: the colour bars cut to the lower band and filled green, with no caption.
    QImage green = colourBars(QSize(1280, 720)).copy(lower);
    green.fill(kGreen);

    tick(dialog, 436);
    // After 436 ticks the caption has left the band entirely.
    QCOMPARE(sentPicture().copy(lower), green);

    tick(dialog, 4);
    const QImage band = sentPicture().copy(lower);
    // Four more ticks at 5 pixels bring the returning caption at most 20 pixels in, so ink may
    // show only in the last 20 columns.
    QCOMPARE(band.copy(0, 0, 1260, 108), green.copy(0, 0, 1260, 108));
    QVERIFY(hasInk(band.copy(1260, 0, 20, 108)));
}

void TestTestNDI::closingStopsTheGenerator()
{
    TestNDI dialog("A");
    int runningWhileOpen = 0;
    // Runs once exec has started its event loop, so close() ends a modal dialog that is running.
    QTimer::singleShot(0, &dialog, [&] {
        click(dialog, "cmdStart");
        runningWhileOpen = activeTimers(dialog);
        dialog.close();
    });
    // Closing a dialog without accepting it gives Rejected.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Two timers run while the generator is on.
    QCOMPARE(runningWhileOpen, 2);
    QCOMPARE(activeTimers(dialog), 0);
    // Closing also stops the generator: no timers are active and the button is back at Start.
    QCOMPARE(textOf(dialog, "cmdStart"), QString("Start"));
}

void TestTestNDI::germanTexts()
{
    QTranslator german;
    // Loaded from the languages directory the build passes in.
    QVERIFY(german.load("app_de", VANTOREL_LANGUAGES_DIR));
    QCoreApplication::installTranslator(&german);
    {
        // Scoped so the dialog is gone before the translator is removed.
        TestNDI dialog("A");
        QCOMPARE(dialog.windowTitle(), QString("NDI-Testgenerator"));
        QCOMPARE(textOf(dialog, "cmdStart"), QString("Starten"));
        QCOMPARE(textOf(dialog, "cmdNDIOff"), QString("NDI AUS"));
        QVERIFY(textOf(dialog, "lblHelp").contains("Hilfe &raquo;"));
        // The rate texts stay the same in German.
        QCOMPARE(dialog.findChild<QComboBox*>("cmbFPS")->itemText(0), QString("25 fps"));
        click(dialog, "cmdStart");
        QCOMPARE(textOf(dialog, "cmdStart"), QString("STOPP"));
        QCOMPARE(textOf(dialog, "lblRealFPS"), QString("echte fps: warten..."));
        tick(dialog);
        QCOMPARE(textOf(dialog, "lblFrames"), QString("Bilder: 1"));
        statTick(dialog);
        QCOMPARE(textOf(dialog, "lblRealFPS"), QString("echte fps: 0.333333"));
    }
    // Removed before the translator goes out of scope at the end of the function.
    QCoreApplication::removeTranslator(&german);
}

// Creates the application the dialogs need and runs the private slots in order, with each _data
// slot run before its test.
QTEST_MAIN(TestTestNDI)
#include "tst_testndi.moc"
