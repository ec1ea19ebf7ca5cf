// Where the test picture's bands and texts lie, and how the caption scrolls, at every size
// and rate the generator offers.

#include "testpatternlayout.h"

#include <QtTest>

class TestTestPatternLayout : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void scrolling_data();
    void scrolling();
};

void TestTestPatternLayout::geometry_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("upperY");
    QTest::addColumn<int>("lowerY");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("baseline");

    // Band = trunc(H * 0.15), at trunc(H/2 - band) and trunc(H/2 + band); font H/10;
    // step trunc(interval * W / 10000); baseline trunc(last row of the lower band - font/2).
    const QSize hd(1280, 720), fullHd(1920, 1080), uhd(3840, 2160);
    // Worked for HD 25: 720 × 0.15 gives a band of 108, 360 − 108 = 252 and 360 + 108 = 468, 40 ×
    // 1280 / 10000 = 5.12 truncates to a step of 5, and the lower band's last row 468 + 108 − 1 =
    // 575 minus 72 / 2 gives the baseline 539.
    QTest::newRow("HD 25") << hd << 40 << 108 << 252 << 468 << 72 << 5 << 539;
    // The interval is whole milliseconds, so 30 fps comes in as 33 ms: 33 × 1280 / 10000 = 4.224
    // truncates to 4.
    QTest::newRow("HD 30") << hd << 33 << 108 << 252 << 468 << 72 << 4 << 539;
    QTest::newRow("HD 50") << hd << 20 << 108 << 252 << 468 << 72 << 2 << 539;
    // 16 × 1280 / 10000 = 2.048 truncates to 2, the same step as 50 fps.
    QTest::newRow("HD 60") << hd << 16 << 108 << 252 << 468 << 72 << 2 << 539;
    QTest::newRow("FullHD 25") << fullHd << 40 << 162 << 378 << 702 << 108 << 7 << 809;
    QTest::newRow("FullHD 30") << fullHd << 33 << 162 << 378 << 702 << 108 << 6 << 809;
    QTest::newRow("FullHD 50") << fullHd << 20 << 162 << 378 << 702 << 108 << 3 << 809;
    QTest::newRow("FullHD 60") << fullHd << 16 << 162 << 378 << 702 << 108 << 3 << 809;
    // At 4K, 2160 × 0.15 = 324, and 1080 ∓ 324 gives 756 and 1404, while 40 × 3840 / 10000 = 15.36
    // truncates to 15.
    QTest::newRow("4K 25") << uhd << 40 << 324 << 756 << 1404 << 216 << 15 << 1619;
    QTest::newRow("4K 30") << uhd << 33 << 324 << 756 << 1404 << 216 << 12 << 1619;
    QTest::newRow("4K 50") << uhd << 20 << 324 << 756 << 1404 << 216 << 7 << 1619;
    QTest::newRow("4K 60") << uhd << 16 << 324 << 756 << 1404 << 216 << 6 << 1619;
}

void TestTestPatternLayout::geometry()
{
    QFETCH(QSize, size);
    QFETCH(int, intervalMs);
    QFETCH(int, band);
    QFETCH(int, upperY);
    QFETCH(int, lowerY);
    QFETCH(int, fontSize);
    QFETCH(int, step);
    QFETCH(int, baseline);

    // Each row builds a fresh layout from the size and interval alone, and both bands are expected
    // to span the full width.
    const TestPatternLayout layout(size, intervalMs);
    QCOMPARE(layout.upperBand(), QRect(0, upperY, size.width(), band));
    QCOMPARE(layout.lowerBand(), QRect(0, lowerY, size.width(), band));
    QCOMPARE(layout.fontSize(), fontSize);
    QCOMPARE(layout.scrollStep(), step);
    QCOMPARE(layout.captionBaseline(), baseline);
    // The caption starts at the right edge, so the first scroll position equals the picture width.
    QCOMPARE(layout.scrollStart(), size.width());
}

void TestTestPatternLayout::scrolling_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("next");

    // The caption comes back at the right edge once it is more than 70 % of the width past
    // the left edge: -896 at 1280, -1344 at 1920, -2688 at 3840.
    const QSize hd(1280, 720), fullHd(1920, 1080), uhd(3840, 2160);
    // The HD 25 step is 5, so 1280 moves to 1275.
    QTest::newRow("HD first tick") << hd << 40 << 1280 << 1275;
    // Crossing zero does not wrap; 3 − 5 goes on to −2.
    QTest::newRow("HD through the left edge") << hd << 40 << 3 << -2;
    // −891 − 5 lands exactly on −896, which is 70 % of 1280, and is kept.
    QTest::newRow("HD at 70 %") << hd << 40 << -891 << -896;
    // −892 − 5 = −897 would pass −896, so nextScroll returns the width instead.
    QTest::newRow("HD past 70 %") << hd << 40 << -892 << 1280;
    QTest::newRow("FullHD at 70 %") << fullHd << 40 << -1337 << -1344;
    QTest::newRow("FullHD past 70 %") << fullHd << 40 << -1338 << 1920;
    // The 4K 60 step is 6: −2682 reaches −2688 exactly, while −2683 would reach −2689 and wraps to
    // 3840.
    QTest::newRow("4K 60 at 70 %") << uhd << 16 << -2682 << -2688;
    QTest::newRow("4K 60 past 70 %") << uhd << 16 << -2683 << 3840;
}

void TestTestPatternLayout::scrolling()
{
    QFETCH(QSize, size);
    QFETCH(int, intervalMs);
    QFETCH(int, x);
    QFETCH(int, next);

    QCOMPARE(TestPatternLayout(size, intervalMs).nextScroll(x), next);
}

// QTEST_APPLESS_MAIN runs these checks without creating a QApplication.
QTEST_APPLESS_MAIN(TestTestPatternLayout)
#include "tst_testpatternlayout.moc"
