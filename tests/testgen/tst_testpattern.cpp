// The test picture's texts stay inside their bands whatever glyphs they hold: the bands are
// erased every frame, anything drawn beside them would stay and smear over the colour bars.

#include "testpattern.h"
#include "testpicture.h"

#include <QtTest>

using namespace testpicture;

class TestTestPattern : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void textsStayInTheirBands_data();
    void textsStayInTheirBands();
};

void TestTestPattern::initTestCase()
{
    Q_INIT_RESOURCE(resources);
}

void TestTestPattern::textsStayInTheirBands_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");

    // Translated captions and counts may carry accents above the capitals and brackets below
    // the baseline, taller than the band leaves room for.
    QTest::newRow("HD, accented capitals") << QSize(1280, 720) << QString("ÅÉÖ Ĥ ÂÇ ÅÉÖ");
    QTest::newRow("HD, brackets and bars") << QSize(1280, 720) << QString("[{(|gjpqy|)}] [{(|)}]");
    QTest::newRow("4K, accented capitals") << QSize(3840, 2160) << QString("ÅÉÖ Ĥ ÂÇ ÅÉÖ");
}

void TestTestPattern::textsStayInTheirBands()
{
    QFETCH(QSize, size);
    QFETCH(QString, text);

    TestPattern pattern;
    pattern.reset(size, 40, text);
    const QImage bars = colourBars(size);
    const QRect upper = pattern.layout().upperBand();
    const QRect lower = pattern.layout().lowerBand();
    // Far enough for the caption to have crossed a third of the picture.
    const int frames = size.width() / 3 / pattern.layout().scrollStep();
    for (int frame = 1; frame <= frames; ++frame) {
        const QImage& picture = pattern.drawFrame(frame, text);
        QVERIFY2(outsideBandsIsBars(picture, bars, upper, lower), qPrintable(QString("frame %1").arg(frame)));
    }
    const QImage& last = pattern.drawFrame(frames + 1, text);
    QVERIFY(hasInk(last.copy(upper)));
    QVERIFY(hasInk(last.copy(lower)));
}

QTEST_MAIN(TestTestPattern)
#include "tst_testpattern.moc"
