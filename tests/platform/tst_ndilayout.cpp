// The structures we hand the NDI runtime must match the SDK's byte for byte: a member at
// another offset would be read as garbage by the real library.
#include "ndilayoutfields.h"

#include <QtTest>

class TestNdiLayout : public QObject
{
    Q_OBJECT
private slots:
    void matchesTheSdk_data()
    {
        QTest::addColumn<qint64>("ours");
        QTest::addColumn<qint64>("official");
        const std::vector<NdiLayoutEntry> ours = ourNdiLayout();
        const std::vector<NdiLayoutEntry> official = officialNdiLayout();
        QCOMPARE(ours.size(), official.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            QCOMPARE(QString::fromStdString(ours[i].name), QString::fromStdString(official[i].name));
            QTest::newRow(ours[i].name.c_str()) << qint64(ours[i].value) << qint64(official[i].value);
        }
    }

    void matchesTheSdk()
    {
        QFETCH(qint64, ours);
        QFETCH(qint64, official);
        QCOMPARE(ours, official);
    }
};

QTEST_APPLESS_MAIN(TestNdiLayout)
#include "tst_ndilayout.moc"
