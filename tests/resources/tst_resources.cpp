#include <QDir>
#include <algorithm>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtTest>

namespace {

struct Row
{
    const char* alias;
    QSize size;
    bool viaIcon; // also drawn through QIcon (toolbar buttons, tray)
};

// The UI relies on each picture's natural size: style sheets draw state pictures and
// check-box indicators at it, so a changed width/height shows up on screen.
const Row kRows[] = {
    {"COLOR_BAR", {1920, 1080}, false},
    {"START", {32, 32}, true},
    {"STOP", {32, 32}, true},
    {"PREVIEW", {32, 32}, true},
    {"PROXY", {32, 32}, true},
    {"REMOTE", {32, 32}, true},
    {"SETTINGS_NEW", {32, 32}, true},
    {"HELP", {32, 32}, true},
    {"COPY", {32, 32}, true},
    {"COPY2", {32, 32}, true},
    {"NOTACTIVE", {24, 24}, false},
    {"WAIT", {24, 24}, false},
    {"CONNECTED", {24, 24}, false},
    {"TABBKG", {64, 64}, false},
    {"SANDRIVEL", {32, 32}, true},
    {"images/checkbox_checked.png", {16, 16}, false},
    {"TRAY", {64, 64}, true},
};

bool hasVisiblePixel(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    // A resource added without a row here, or an alias misspelt in the qrc, fails this.
    void everyResourceHasARow()
    {
        QStringList expected;
        for (const Row& row : kRows)
            expected << QString::fromLatin1(row.alias);
        QStringList listed;
        // Qt keeps resources of its own in folders of theirs.
        const QStringList qtFolders{"qt-project.org/", "qgradient/", "qpdf/"};
        for (QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next().mid(2);
            if (std::none_of(qtFolders.begin(), qtFolders.end(), [&](const QString& f) { return path.startsWith(f); }))
                listed << path;
        }
        expected.sort();
        listed.sort();
        QCOMPARE(listed, expected);
    }

    void loads_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("viaIcon");
        for (const Row& row : kRows)
            QTest::newRow(row.alias) << row.size << row.viaIcon;
    }

    void loads()
    {
        QFETCH(QSize, size);
        QFETCH(bool, viaIcon);
        const QString path = QStringLiteral(":") + QString::fromLatin1(QTest::currentDataTag());

        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), size);
        QVERIFY(hasVisiblePixel(image));

        if (viaIcon) {
            const QPixmap pixmap = QIcon(path).pixmap(32, 32);
            QVERIFY(!pixmap.isNull());
            QVERIFY(hasVisiblePixel(pixmap.toImage()));
        }
    }
};

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
