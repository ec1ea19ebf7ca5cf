// The preview window over a real listener: real publishers send colour bars through the
// relays and stream managers, and the tiles show them, or "NO SIGNAL" once the publisher leaves.

#include "ffmpegpublisher.h"
#include "freeport.h"
#include "ndioutput.h"
#include "previewgenerator.h"
#include "previewtiles.h"
#include "server.h"
#include "testlines.h"

#include <QSettings>
#include <QtTest>
#include <memory>

namespace {
constexpr int kBindTimeoutMs = 20000;
constexpr QSize kPublishedSize{320, 180};

PublishOptions colourBars(const QString& key)
{
    PublishOptions options;
    options.streamName = key;
    options.pattern = "smptehdbars";
    options.frameRate = "25";
    options.size = kPublishedSize;
    options.seconds = 120;
    options.lossless = true;
    return options;
}

// Compares a tile's picture with the published bars wherever the bars are flat: edges blur
// with every scaling on the way.
QString barsMismatch(const QImage& shown, const QByteArray& referenceRgb)
{
    constexpr int kTolerance = 8;
    constexpr int kFlatTolerance = 3;
    constexpr int kFlatRadius = 4;
    const QImage reference(reinterpret_cast<const uchar*>(referenceRgb.constData()), kPublishedSize.width(),
                           kPublishedSize.height(), kPublishedSize.width() * 3, QImage::Format_RGB888);
    const auto flat = [&](int x, int y) {
        const QColor centre = reference.pixelColor(x, y);
        for (int dy = -kFlatRadius; dy <= kFlatRadius; ++dy) {
            for (int dx = -kFlatRadius; dx <= kFlatRadius; ++dx) {
                const QPoint p(x + dx, y + dy);
                if (!reference.rect().contains(p) || !nearColour(reference.pixelColor(p), centre, kFlatTolerance))
                    return false;
            }
        }
        return true;
    };
    int compared = 0;
    for (int gy = 1; gy < 12; ++gy) {
        for (int gx = 1; gx < 24; ++gx) {
            const int x = gx * shown.width() / 24, y = gy * shown.height() / 12;
            const int rx = x * kPublishedSize.width() / shown.width(), ry = y * kPublishedSize.height() / shown.height();
            if (!flat(rx, ry))
                continue;
            ++compared;
            const QColor expected = reference.pixelColor(rx, ry);
            if (!nearColour(shown.pixelColor(x, y), expected, kTolerance))
                return QString("at %1,%2: %3, published %4").arg(x).arg(y).arg(shown.pixelColor(x, y).name(), expected.name());
        }
    }
    // The bars are wide: most of the grid lies on flat colour.
    return compared >= 100 ? QString() : QString("only %1 flat places").arg(compared);
}
}

class TestPreviewStreams : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tilesFollowPublishers();
    void barsArriveAtTheTilesSize();

private:
    QByteArray m_bars;
};

void TestPreviewStreams::initTestCase()
{
    m_bars = FfmpegPublisher::referencePicture(colourBars("k"), "rgb24");
    QCOMPARE(m_bars.size(), kPublishedSize.width() * kPublishedSize.height() * 3);
}

void TestPreviewStreams::tilesFollowPublishers()
{
    const quint16 port = freeLoopbackPort();
    const int instance = freeInstanceIndex();
    QVERIFY(instance >= 0);
    TestLines lines({"k1", "k2"});
    Server server(instance, "T", "$INSTANCE-$LINE", lines.list());
    QVERIFY(server.start(QHostAddress::LocalHost, port));
    QTRY_COMPARE(server.freeManagerCount(), 4);
    const NdiOutput* output = server.ndiSender(0);

    QSettings store;
    PreviewWnd wnd(2, &store);
    wnd.setOutputs(server.ndiSenders());
    wnd.open();
    const PreviewLine& live = *wnd.tiles()[0];
    const PreviewLine& idle = *wnd.tiles()[1];

    auto publisher = std::make_unique<FfmpegPublisher>(colourBars("k1"));
    publisher->start(port);
    QTRY_COMPARE_WITH_TIMEOUT(lines[0].state(), LineState::Connected, kBindTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!showsNoSignal(live), kBindTimeoutMs);
    QString mismatch = barsMismatch(shownPicture(live), m_bars);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(showsNoSignal(idle));

    // Closed, the window shows what it showed last while the publisher leaves.
    QVERIFY(wnd.close());
    QVERIFY(!wnd.generator());
    publisher.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!output->isActive(), kBindTimeoutMs);
    QVERIFY(!showsNoSignal(live));

    // Opened again, it follows the lines anew.
    wnd.open();
    QTRY_VERIFY(showsNoSignal(live));
    publisher = std::make_unique<FfmpegPublisher>(colourBars("k1"));
    publisher->start(port);
    QTRY_VERIFY_WITH_TIMEOUT(!showsNoSignal(live), kBindTimeoutMs);
    mismatch = barsMismatch(shownPicture(live), m_bars);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // The publisher leaves while the window is open.
    publisher->kill();
    QTRY_VERIFY_WITH_TIMEOUT(!output->isActive(), kBindTimeoutMs);
    NoSignalWatch watch(wnd, 0);
    QTRY_VERIFY(watch.refreshes() >= 2);
    QVERIFY(watch.noSignalFromSecondRefresh());
    QVERIFY(showsNoSignal(idle));
}

// A real publisher's colour bars reach the tile at the tile's own size, at the window's default
// size and after resizes of the window, and read as the bars published.
void TestPreviewStreams::barsArriveAtTheTilesSize()
{
    const quint16 port = freeLoopbackPort();
    const int instance = freeInstanceIndex();
    QVERIFY(instance >= 0);
    TestLines lines({"k1", "k2", "k3", "k4", "k5"});
    Server server(instance, "T", "$INSTANCE-$LINE", lines.list());
    QVERIFY(server.start(QHostAddress::LocalHost, port));

    QSettings store;
    // Five lines: four tiles to a row, the smallest the window has.
    PreviewWnd wnd(5, &store);
    wnd.setOutputs(server.ndiSenders());
    wnd.open();
    const PreviewLine& live = *wnd.tiles()[4];
    FfmpegPublisher publisher(colourBars("k5"));
    publisher.start(port);
    QTRY_VERIFY_WITH_TIMEOUT(!showsNoSignal(live), kBindTimeoutMs);

    QSize previous;
    for (const QSize& window : {QSize(555, 393), QSize(1200, 800), QSize(700, 420)}) {
        wnd.resize(window);
        QTRY_VERIFY(live.pictureSize() != previous);
        const QSize wanted = live.pictureSize();
        const QLabel* label = childNamed<QLabel>(live, "lblPreview");
        const qreal ratio = live.devicePixelRatioF();
        QCOMPARE(wanted, QSize(640, 360).scaled(QSize(qRound(label->width() * ratio), qRound(label->height() * ratio)),
                                                Qt::KeepAspectRatio));
        // The refresh under way at the resize may still bring the old size; later ones come at the
        // new size and are shown as they come.
        QSignalSpy shown(&wnd, &PreviewWnd::previewsShown);
        QTRY_VERIFY(shown.count() >= 2);
        const int adjusted = live.adjustedPictures();
        shown.clear();
        QTRY_VERIFY(shown.count() >= 3);
        QCOMPARE(live.adjustedPictures(), adjusted);
        const QImage picture = shownPicture(live);
        QCOMPARE(picture.size(), wanted);
        const QString mismatch = barsMismatch(picture, m_bars);
        QVERIFY2(mismatch.isEmpty(), qPrintable(QString("%1x%2: %3").arg(wanted.width()).arg(wanted.height()).arg(mismatch)));
        previous = wanted;
    }
    publisher.kill();
}

QTEST_MAIN(TestPreviewStreams)
#include "tst_previewstreams.moc"
