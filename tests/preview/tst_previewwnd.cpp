// The preview window on its own: its grid, its rate and store, its tiles, and the threads that
// refresh it, over NDI outputs that hold pictures put there by hand.

#include "logcapture.h"
#include "ndioutput.h"
#include "previewgenerator.h"
#include "previewtiles.h"
#include "pworker.h"
#include "ringpicture.h"
#include "settingskeys.h"
#include "storedcolours.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QtTest>
#include <cstring>
#include <memory>
#include <thread>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace {
// Where the store keeps the chosen rate.
const char kRateKey[] = "PREVIEW_FPS";
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

bool near(const QColor& actual, const QColor& expected)
{
    return nearColour(actual, expected, 12);
}

// An output as a bound line leaves it: active, with one picture of a single colour sent.
void sendStillPicture(NdiOutput& output, const QColor& colour)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 180;
    const StoredYuv stored = colour == kRed ? kStoredRed : kStoredBlue;
    const uint8_t y = stored.y, u = stored.u, v = stored.v;
    const int luma = kWidth * kHeight;
    QByteArray picture(luma * 3 / 2, char(y));
    // Stored as YV12: V before U.
    std::memset(picture.data() + luma, v, size_t(luma / 4));
    std::memset(picture.data() + luma + luma / 4, u, size_t(luma / 4));
    output.allocBuffers(picture.size());
    handOverPicture(output, reinterpret_cast<const uint8_t*>(picture.constData()), size_t(picture.size()),
                    {kWidth, kHeight, kWidth, AV_PIX_FMT_YUV420P});
    // Last, as a bound line: the preview asks active outputs only.
    output.setActive(true, false);
}

// An output as a bound line leaves it: active, with one picture sent, red on its left half and
// blue on its right.
void sendHalvesPicture(NdiOutput& output)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 180;
    const int luma = kWidth * kHeight;
    QByteArray picture(luma * 3 / 2, 0);
    // Stored as YV12: Y, then V, then U, chroma at half the size each way.
    uint8_t* y = reinterpret_cast<uint8_t*>(picture.data());
    uint8_t* v = y + luma;
    uint8_t* u = v + luma / 4;
    for (int row = 0; row < kHeight; ++row) {
        for (int x = 0; x < kWidth; ++x)
            y[row * kWidth + x] = x < kWidth / 2 ? kStoredRed.y : kStoredBlue.y;
    }
    for (int row = 0; row < kHeight / 2; ++row) {
        for (int x = 0; x < kWidth / 2; ++x) {
            const StoredYuv c = x < kWidth / 4 ? kStoredRed : kStoredBlue;
            v[row * kWidth / 2 + x] = c.v;
            u[row * kWidth / 2 + x] = c.u;
        }
    }
    output.allocBuffers(picture.size());
    handOverPicture(output, reinterpret_cast<const uint8_t*>(picture.constData()), size_t(picture.size()),
                    {kWidth, kHeight, kWidth, AV_PIX_FMT_YUV420P});
    output.setActive(true, false);
}

// Where a shown picture is not red on its left half and blue on its right, looked at in its
// corners, middles and quarters; empty where it is.
QString halvesMismatch(const QImage& shown)
{
    const int w = shown.width(), h = shown.height();
    for (int y : {0, h / 4, h / 2, h * 3 / 4, h - 1}) {
        for (int x : {0, w / 4, w * 3 / 8, w * 5 / 8, w * 3 / 4, w - 1}) {
            const QColor expected = x < w / 2 ? kRed : kBlue;
            if (!near(shown.pixelColor(x, y), expected))
                return QString("at %1,%2 of %3x%4: %5").arg(x).arg(y).arg(w).arg(h).arg(shown.pixelColor(x, y).name());
        }
    }
    return {};
}

// The size a tile's picture has when it fills the label's box at 16:9, in device pixels.
QSize filledLabel(const PreviewLine& tile)
{
    const QLabel* label = childNamed<QLabel>(tile, "lblPreview");
    const qreal ratio = tile.devicePixelRatioF();
    return QSize(640, 360).scaled(QSize(qRound(label->width() * ratio), qRound(label->height() * ratio)),
                                  Qt::KeepAspectRatio);
}

QList<QColor> linesWithoutPictures(int count)
{
    QList<QColor> colours;
    for (int i = 0; i < count; ++i)
        colours << QColor();
    return colours;
}

QImage solidImage(const QColor& colour)
{
    QImage image(NdiOutput::kPreviewWidth, NdiOutput::kPreviewHeight, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// Lines that sent one still picture each, in their colour (an invalid colour: a line without
// a publisher), and the preview window over them, open.
struct StillLines
{
    StillLines(const QList<QColor>& colours, QSettings* store, int tiles = -1)
    {
        std::vector<NdiOutput*> list;
        for (const QColor& colour : colours) {
            outputs.push_back(std::make_unique<NdiOutput>());
            if (colour.isValid())
                sendStillPicture(*outputs.back(), colour);
            list.push_back(outputs.back().get());
        }
        wnd = std::make_unique<PreviewWnd>(tiles < 0 ? colours.size() : tiles, store);
        wnd->setOutputs(list);
        shown = std::make_unique<QSignalSpy>(wnd.get(), &PreviewWnd::previewsShown);
        wnd->open();
    }

    bool waitForRefreshes(int count) { return QTest::qWaitFor([&] { return shown->count() >= count; }); }
    const PreviewLine& tile(int index) const { return *wnd->tiles()[index]; }

    std::vector<std::unique_ptr<NdiOutput>> outputs;
    std::unique_ptr<PreviewWnd> wnd;
    std::unique_ptr<QSignalSpy> shown;
};
}

class TestPreviewWnd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void formHasItsParts();
    void gridFollowsLineCount_data();
    void gridFollowsLineCount();
    void storedRateIsSelected_data();
    void storedRateIsSelected();
    void rateChosenWhileOpen_data();
    void rateChosenWhileOpen();
    void tileScalesIntoItsLabel_data();
    void tileScalesIntoItsLabel();
    void tilesFollowTheirOutputs_data();
    void tilesFollowTheirOutputs();
    void tileGetsAPictureOfItsOwnSize_data();
    void tileGetsAPictureOfItsOwnSize();
    void resizeChangesThePicturesThatArrive();
    void boundLineBeforeItsFirstPicture();
    void closeStopsAndOpenResumes();
    void stalledGuiGetsNoBacklog();
    void hiddenWindowTakesNoPictures();
    void statisticsPeriodRestartsTheTickCount();

private:
    std::unique_ptr<QSettings> m_store;
};

void TestPreviewWnd::init()
{
    m_store.reset(openSettingsStore());
    m_store->clear();
    m_store->sync();
}

void TestPreviewWnd::formHasItsParts()
{
    PreviewWnd wnd(3, m_store.get());
    QCOMPARE(wnd.windowTitle(), QString("Draft Preview (no audio)"));
    QVERIFY(wnd.isWindow());
    QVERIFY(wnd.testAttribute(Qt::WA_StyledBackground));
    QVERIFY(!wnd.isVisible());
    QCOMPARE(wnd.size(), QSize(555, 393));
    const QComboBox* rates = childNamed<QComboBox>(wnd, "cmbFPS");
    QStringList items;
    for (int i = 0; i < rates->count(); ++i)
        items << rates->itemText(i);
    QCOMPARE(items, (QStringList{"1 fps", "5 fps", "10 fps", "15 fps", "25 fps", "30 fps"}));
    QCOMPARE(wnd.tiles().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const PreviewLine& tile = *wnd.tiles()[i];
        QVERIFY(tile.testAttribute(Qt::WA_StyledBackground));
        QVERIFY(showsNoSignal(tile));
        QCOMPARE(childNamed<QLabel>(tile, "lblNoSignal")->text(), QString("NO SIGNAL"));
        QVERIFY(childNamed<QLabel>(tile, "lblPreview")->pixmap(Qt::ReturnByValue).isNull());
        const QLabel* badge = childNamed<QLabel>(tile, "lblNumber");
        QCOMPARE(badge->text(), QString(" # %1 ").arg(i + 1));
        QCOMPARE(badge->pos(), QPoint(0, 0));
        QCOMPARE(badge->maximumWidth(), 50);
    }
}

void TestPreviewWnd::gridFollowsLineCount_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::newRow("1 line") << 1 << 1 << 1;
    QTest::newRow("4 lines: 2x2") << 4 << 2 << 2;
    QTest::newRow("5 lines: one in the second row") << 5 << 4 << 2;
    QTest::newRow("8 lines") << 8 << 4 << 2;
    QTest::newRow("9 lines") << 9 << 4 << 3;
}

void TestPreviewWnd::gridFollowsLineCount()
{
    QFETCH(int, lines);
    QFETCH(int, columns);
    QFETCH(int, rows);
    PreviewWnd wnd(lines, m_store.get());
    QGridLayout* grid = childNamed<QGridLayout>(wnd, "gridLayout");
    QCOMPARE(grid->columnCount(), columns);
    QCOMPARE(grid->rowCount(), rows);
    QCOMPARE(wnd.tiles().size(), lines);
    const int perRow = lines < 5 ? 2 : 4;
    for (int i = 0; i < lines; ++i) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(wnd.tiles()[i]), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(row, i / perRow);
        QCOMPARE(column, i % perRow);
        QCOMPARE(childNamed<QLabel>(*wnd.tiles()[i], "lblNumber")->text(), QString(" # %1 ").arg(i + 1));
    }
}

void TestPreviewWnd::storedRateIsSelected_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("intervalMs");
    QTest::newRow("unset") << QVariant() << "25 fps" << 40;
    QTest::newRow("empty") << QVariant("") << "25 fps" << 40;
    QTest::newRow("5 fps") << QVariant("5 fps") << "5 fps" << 200;
    QTest::newRow("30 fps") << QVariant("30 fps") << "30 fps" << 33;
    QTest::newRow("not in the list") << QVariant("7 fps") << "25 fps" << 40;
}

void TestPreviewWnd::storedRateIsSelected()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, selected);
    QFETCH(int, intervalMs);
    if (stored.isValid())
        m_store->setValue(kRateKey, stored);
    PreviewWnd wnd(4, m_store.get());
    QCOMPARE(childNamed<QComboBox>(wnd, "cmbFPS")->currentText(), selected);
    LogCapture log;
    wnd.open();
    QVERIFY(wnd.isVisible());
    QCOMPARE(wnd.generator()->intervalMs(), intervalMs);
    QTRY_VERIFY(log.contains(QString("GENERATOR MS: %1").arg(intervalMs)));
    // Neither building nor opening the window writes the rate.
    QCOMPARE(m_store->value(kRateKey), stored);
}

void TestPreviewWnd::rateChosenWhileOpen_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("intervalUs");
    QTest::newRow("1 fps") << "1 fps" << 1000 << 1000000;
    QTest::newRow("5 fps") << "5 fps" << 200 << 200000;
    QTest::newRow("10 fps") << "10 fps" << 100 << 100000;
    QTest::newRow("15 fps") << "15 fps" << 66 << 66666;
    QTest::newRow("25 fps") << "25 fps" << 40 << 40000;
    QTest::newRow("30 fps") << "30 fps" << 33 << 33333;
}

void TestPreviewWnd::rateChosenWhileOpen()
{
    QFETCH(QString, item);
    QFETCH(int, intervalMs);
    QFETCH(int, intervalUs);
    PreviewWnd wnd(4, m_store.get());
    QComboBox* rates = childNamed<QComboBox>(wnd, "cmbFPS");
    const QString other = item == "1 fps" ? "30 fps" : "1 fps";
    // While closed a choice only changes the list.
    rates->setCurrentText(item);
    rates->setCurrentText(other);
    QCOMPARE(rates->currentText(), other);
    const std::unique_ptr<QSettings> reader(openSettingsStore());
    QVERIFY(!reader->contains(kRateKey));

    wnd.open();
    QCOMPARE(wnd.generator()->intervalMs(), other == "1 fps" ? 1000 : 33);
    LogCapture log;
    rates->setCurrentText(item);
    QCOMPARE(wnd.generator()->intervalMs(), intervalMs);
    QCOMPARE(wnd.generator()->intervalUs(), intervalUs);
    const int fps = item.split(' ').first().toInt();
    QVERIFY(log.contains(QString("change FPS %1").arg(fps)));
    QVERIFY(log.contains(QString("GENERATOR change fps: %1 %2").arg(fps).arg(intervalMs)));
    reader->sync();
    QCOMPARE(reader->value(kRateKey).toString(), item);
}

void TestPreviewWnd::tileScalesIntoItsLabel_data()
{
    QTest::addColumn<QSize>("label");
    QTest::addColumn<QSize>("picture");
    QTest::newRow("not laid out yet") << QSize(80, 40) << QSize(320, 180);
    QTest::newRow("too narrow") << QSize(99, 300) << QSize(320, 180);
    QTest::newRow("too low") << QSize(300, 49) << QSize(320, 180);
    QTest::newRow("smallest own size") << QSize(100, 50) << QSize(88, 50);
    QTest::newRow("a tile of eight") << QSize(254, 150) << QSize(254, 142);
    QTest::newRow("tall") << QSize(200, 400) << QSize(200, 112);
    QTest::newRow("larger than the preview") << QSize(1280, 720) << QSize(1280, 720);
}

void TestPreviewWnd::tileScalesIntoItsLabel()
{
    QFETCH(QSize, label);
    QFETCH(QSize, picture);
    PreviewLine tile(3);
    QLabel* preview = childNamed<QLabel>(tile, "lblPreview");
    preview->resize(label);
    tile.setPreview(solidImage(kBlue));
    QVERIFY(!showsNoSignal(tile));
    const QImage shown = shownPicture(tile);
    QCOMPARE(shown.size(), picture);
    QVERIFY(near(shown.pixelColor(picture.width() / 2, picture.height() / 2), kBlue));

    // Back to "NO SIGNAL", and to the picture again.
    tile.setPreview(QImage());
    QVERIFY(showsNoSignal(tile));
    tile.setPreview(QImage());
    QVERIFY(showsNoSignal(tile));
    tile.setPreview(solidImage(kRed));
    QVERIFY(near(shownPicture(tile).pixelColor(0, 0), kRed));
}

void TestPreviewWnd::tilesFollowTheirOutputs_data()
{
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("outputs");
    QTest::newRow("one each") << 3 << 3;
    QTest::newRow("more outputs than tiles") << 2 << 4;
    QTest::newRow("fewer outputs than tiles") << 4 << 2;
}

// Output i goes to tile i; outputs 1 and 3 (from 0) send pictures, the others have none.
void TestPreviewWnd::tilesFollowTheirOutputs()
{
    QFETCH(int, tiles);
    QFETCH(int, outputs);
    const QList<QColor> colours{QColor(), kRed, QColor(), kBlue};
    StillLines lines(colours.mid(0, outputs), m_store.get(), tiles);
    QVERIFY(lines.waitForRefreshes(1));
    for (int i = 0; i < tiles; ++i) {
        const bool sends = i < outputs && colours[i].isValid();
        QCOMPARE(showsNoSignal(lines.tile(i)), !sends);
        if (sends) {
            const QImage picture = shownPicture(lines.tile(i));
            QVERIFY(near(picture.pixelColor(picture.width() / 2, picture.height() / 2), colours[i]));
        }
    }

    // A line whose publisher left shows "NO SIGNAL" from the next refresh on.
    NoSignalWatch watch(*lines.wnd, 1);
    lines.outputs[1]->setActive(false, false);
    QTRY_VERIFY(watch.refreshes() >= 2);
    QVERIFY(watch.noSignalFromSecondRefresh());
}

void TestPreviewWnd::tileGetsAPictureOfItsOwnSize_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("1 line") << 1;
    QTest::newRow("4 lines") << 4;
    QTest::newRow("8 lines") << 8;
}

// At the window's own size every tile is sent a picture made for it: of the size that fills
// its label at 16:9, in a format painted as it is, so that the tile neither scales nor converts
// it; and it reads as the line's picture.
void TestPreviewWnd::tileGetsAPictureOfItsOwnSize()
{
    QFETCH(int, lines);
    StillLines still(linesWithoutPictures(lines), m_store.get());
    for (auto& output : still.outputs)
        sendHalvesPicture(*output);
    QCOMPARE(still.wnd->size(), QSize(555, 393));
    QTRY_VERIFY([&] {
        for (int i = 0; i < lines; ++i) {
            if (showsNoSignal(still.tile(i)))
                return false;
        }
        return true;
    }());
    still.shown->clear();
    QVERIFY(still.waitForRefreshes(3));
    for (int i = 0; i < lines; ++i) {
        const PreviewLine& tile = still.tile(i);
        const QSize wanted = tile.pictureSize();
        QCOMPARE(wanted, filledLabel(tile));
        const QImage shown = shownPicture(tile);
        QCOMPARE(shown.size(), wanted);
        const QString mismatch = halvesMismatch(shown);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString("tile %1 %2").arg(i + 1).arg(mismatch)));
        // Not one picture had to be scaled or converted on the GUI thread, the first included.
        QCOMPARE(tile.adjustedPictures(), 0);
    }
    // Eight tiles, four to a row, are far smaller than the 640x360 of before.
    if (lines == 8) {
        const qreal width = still.tile(0).pictureSize().width() / still.tile(0).devicePixelRatioF();
        QVERIFY2(width < 200, qPrintable(QString::number(width)));
    }
}

// Resizing the window changes the size of the pictures the tiles are sent.
void TestPreviewWnd::resizeChangesThePicturesThatArrive()
{
    StillLines still(linesWithoutPictures(4), m_store.get());
    for (auto& output : still.outputs)
        sendHalvesPicture(*output);
    const PreviewLine& tile = still.tile(3);
    QTRY_VERIFY(!showsNoSignal(tile));
    QSize previous = tile.pictureSize();
    QTRY_COMPARE(shownPicture(tile).size(), previous);
    int previousWidth = still.wnd->width();
    for (const QSize& window : {QSize(1200, 800), QSize(420, 300), QSize(555, 393)}) {
        const bool wider = window.width() > previousWidth;
        previousWidth = window.width();
        still.wnd->resize(window);
        QTRY_VERIFY(tile.pictureSize() != previous);
        const QSize wanted = tile.pictureSize();
        QCOMPARE(wanted, filledLabel(tile));
        QVERIFY(wider ? wanted.width() > previous.width() : wanted.width() < previous.width());
        // A refresh under way during the resize may still bring the old size, which the tile
        // fits itself; every later one comes at the new size.
        const int adjusted = tile.adjustedPictures();
        still.shown->clear();
        QVERIFY(still.waitForRefreshes(2));
        QVERIFY(tile.adjustedPictures() <= adjusted + 1);
        const int settled = tile.adjustedPictures();
        still.shown->clear();
        QVERIFY(still.waitForRefreshes(3));
        QCOMPARE(tile.adjustedPictures(), settled);
        const QImage shown = shownPicture(tile);
        QCOMPARE(shown.size(), wanted);
        const QString mismatch = halvesMismatch(shown);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        previous = wanted;
    }
}

// A publisher is bound and the buffers are sized, but nothing was sent into them yet.
void TestPreviewWnd::boundLineBeforeItsFirstPicture()
{
    StillLines lines({QColor()}, m_store.get());
    NdiOutput& output = *lines.outputs[0];
    output.allocBuffers(320 * 180 * 3 / 2);
    output.setActive(true, false);
    lines.shown->clear();
    QVERIFY(lines.waitForRefreshes(2));
    QVERIFY(showsNoSignal(lines.tile(0)));
}

void TestPreviewWnd::closeStopsAndOpenResumes()
{
    StillLines lines({kRed}, m_store.get());
    PreviewWnd& wnd = *lines.wnd;
    QVERIFY(lines.waitForRefreshes(1));
    QPointer<PWorker> worker = wnd.generator()->worker();

    LogCapture log;
    QVERIFY(wnd.close());
    QVERIFY(!wnd.isVisible());
    QVERIFY(!wnd.generator());
    QVERIFY(!worker);
    QCOMPARE(log.lines().filter(QRegularExpression("Preview gen stopped")),
             (QStringList{"Preview gen stopped (start...)", "Preview gen stopped."}));
    // A closing window takes no more pictures.
    QVERIFY(!wnd.refresh());

    // Opening again makes a new pair of threads and pictures flow again.
    NdiOutput& output = *lines.outputs[0];
    output.setActive(false, false);
    wnd.open();
    QVERIFY(wnd.isVisible());
    QVERIFY(wnd.generator());
    QTRY_VERIFY(showsNoSignal(lines.tile(0)));
    sendStillPicture(output, kBlue);
    QTRY_VERIFY(!showsNoSignal(lines.tile(0)));
    QVERIFY(near(shownPicture(lines.tile(0)).pixelColor(10, 10), kBlue));

    // Pressing Preview while it runs only brings the window up.
    PreviewGenerator* running = wnd.generator();
    wnd.showMinimized();
    wnd.open();
    QCOMPARE(wnd.generator(), running);
    QVERIFY(!wnd.isMinimized());
}

// While the GUI thread is held up the refresh thread keeps at most one refresh in flight.
void TestPreviewWnd::stalledGuiGetsNoBacklog()
{
    m_store->setValue(kRateKey, "30 fps");
    StillLines lines({kRed, kRed, kBlue, kBlue}, m_store.get());
    QVERIFY(lines.waitForRefreshes(1));

    // Holds the GUI thread, without its event loop, for ten ticks.
    const PreviewGenerator* generator = lines.wnd->generator();
    const int64_t from = generator->worker()->lastTickMs();
    while (generator->worker()->lastTickMs() < from + 10 * generator->intervalMs())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    lines.shown->clear();
    QCoreApplication::processEvents();
    const int count = lines.shown->count();
    QVERIFY2(count >= 1 && count <= 2, qPrintable(QString::number(count)));
}

// Hidden is not closed: the threads go on, but nothing asks the outputs for pictures.
void TestPreviewWnd::hiddenWindowTakesNoPictures()
{
    m_store->setValue(kRateKey, "30 fps");
    StillLines lines({kRed}, m_store.get());
    QVERIFY(lines.waitForRefreshes(1));

    lines.wnd->hide();
    const PreviewGenerator* generator = lines.wnd->generator();
    QVERIFY(generator);
    lines.shown->clear();
    const int64_t from = generator->worker()->lastTickMs();
    QTRY_VERIFY(generator->worker()->lastTickMs() >= from + 10 * generator->intervalMs());
    // At most the refresh that was under way when the window went.
    QVERIFY2(lines.shown->count() <= 1, qPrintable(QString::number(lines.shown->count())));

    // A minimised window still counts as shown.
    lines.wnd->showMinimized();
    lines.shown->clear();
    QVERIFY(lines.waitForRefreshes(3));
}

void TestPreviewWnd::statisticsPeriodRestartsTheTickCount()
{
    PreviewWnd wnd(1, m_store.get());
    wnd.open();
    PWorker* worker = wnd.generator()->worker();
    QTRY_VERIFY(worker->tickCount() >= 3);
    QCOMPARE(worker->statPeriods(), int64_t(0));
    worker->updateStat();
    QCOMPARE(worker->statPeriods(), int64_t(1));
    QVERIFY(worker->tickCount() < 3);
}

QTEST_MAIN(TestPreviewWnd)
#include "tst_previewwnd.moc"
