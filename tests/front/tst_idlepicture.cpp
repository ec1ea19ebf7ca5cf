// The picture an idle line's source shows: its caption in black across the middle of the
// colour bars, or the bare bars without one.

#include "idlepicture.h"
#include "ndioutput.h"

#include <QtTest>

namespace {
// The colour bars fill the upper 7/12 of the picture; below them lie black and near-black fields.
constexpr int kBarsHeight = 630;

// The black pixels within the colour bars, where the pattern itself has none.
QRect blackArea(const QImage& picture, int* count)
{
    QRect area;
    *count = 0;
    for (int y = 0; y < kBarsHeight; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qRed(row[x]) < 48 && qGreen(row[x]) < 48 && qBlue(row[x]) < 48) {
                area |= QRect(x, y, 1, 1);
                ++*count;
            }
        }
    }
    return area;
}
}

class TestIdlePicture : public QObject
{
    Q_OBJECT
private slots:
    void captionIsDrawnInTheMiddle()
    {
        const QImage picture = idlePicture("Line 3");
        QCOMPARE(picture.size(), NdiOutput::colourBars().size());
        int count = 0;
        const QRect area = blackArea(picture, &count);
        QVERIFY2(count > 1000, qPrintable(QString::number(count)));
        QVERIFY(area.width() > 200);
        QVERIFY2(qAbs(area.center().x() - picture.width() / 2) < 20, qPrintable(QString::number(area.center().x())));
        QVERIFY2(qAbs(area.center().y() - picture.height() / 2) < 40, qPrintable(QString::number(area.center().y())));
    }

    void noCaptionLeavesTheBars()
    {
        const QImage picture = idlePicture(QString());
        int count = 0;
        blackArea(picture, &count);
        QCOMPARE(count, 0);
        QCOMPARE(picture, NdiOutput::colourBars());
    }
};

// Drawing the caption needs a QGuiApplication: QTEST_MAIN makes one, as Qt Gui is linked.
QTEST_MAIN(TestIdlePicture)
#include "tst_idlepicture.moc"
