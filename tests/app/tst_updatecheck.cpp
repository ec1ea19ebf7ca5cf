// The update notice against a fake update service on loopback.

#include "fakeservice.h"
#include "freeport.h"
#include "messageboxcatcher.h"
#include "updatecheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

namespace {
// This is the only path the check should request; the fake service records it for comparison.
const QByteArray kPath = "/vantorel_win.json";
const QString kNewer = "Version 1.8 is out";
}

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<QNetworkReply*>(); }
    void replies_data();
    void replies();
};

void TestUpdateCheck::replies_data()
{
    // With status 0 no answer is served from the fake service: the URL points at a free loopback
    // port where nothing listens, so the request fails.
    QTest::addColumn<int>("status");  // 0: nobody listens
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");  // of the box; empty for none
    // A box shows the service's message, then four spaces, then a white Download link built from
    // "url".
    const QString link = "    <a href='http://www.vantorel.invalid/get' style='color:white;'>Download</a>";
    QTest::newRow("newer build") << 200
                                 << QByteArray(R"({"build": 93, "msg": "Version 1.8 is out", "url": "http://www.vantorel.invalid/get"})")
                                 << kNewer + link;
    // An empty message still gives a box, holding the link alone.
    QTest::newRow("much newer") << 200 << QByteArray(R"({"build": 1000, "msg": "", "url": "http://www.vantorel.invalid/get"})")
                                << link;
    // The URL is HTML-escaped (' becomes &#39;, < becomes &lt;), so it cannot end the href
    // attribute early.
    QTest::newRow("quote in address") << 200 << QByteArray(R"({"build": 93, "msg": "m", "url": "http://x.invalid/a'b<c"})")
                                      << "m    <a href='http://x.invalid/a&#39;b&lt;c' style='color:white;'>Download</a>";
    // Build 92 matches the app's own build; only a higher build brings a box.
    QTest::newRow("own build") << 200 << QByteArray(R"({"build": 92, "msg": "m", "url": "u"})") << "";
    QTest::newRow("older build") << 200 << QByteArray(R"({"build": 50, "msg": "m", "url": "u"})") << "";
    QTest::newRow("no build") << 200 << QByteArray(R"({"msg": "m", "url": "u"})") << "";
    // A build given as a JSON string is not taken as a number, so no box appears.
    QTest::newRow("build as text") << 200 << QByteArray(R"({"build": "93", "msg": "m", "url": "u"})") << "";
    QTest::newRow("not found") << 404 << QByteArray(R"({"build": 93, "msg": "m", "url": "u"})") << "";
    QTest::newRow("server error") << 500 << QByteArray(R"({"build": 93, "msg": "m", "url": "u"})") << "";
    QTest::newRow("bad JSON") << 200 << QByteArray(R"({"build": 93, "msg": )") << "";
    QTest::newRow("JSON array") << 200 << QByteArray("[93]") << "";
    QTest::newRow("empty") << 200 << QByteArray() << "";
    QTest::newRow("unreachable") << 0 << QByteArray() << "";
}

void TestUpdateCheck::replies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    FakeService service;
    service.answer(kPath, status, body);
    // The service address is set in the environment before `start()`, so the check's request goes
    // to it.
    qputenv("VANTOREL_SERVICE_URL",
            status ? service.baseUrl() : "http://127.0.0.1:" + QByteArray::number(freeLoopbackPort()));
    QWidget window;
    auto* check = new UpdateCheck(&window);
    // The network manager is found as a descendant of the window, because UpdateCheck is parented
    // to it.
    QSignalSpy finished(window.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished);
    MessageBoxCatcher boxes;
    check->start();
    // The spy hears of the reply after the check has handled it, box closed included.
    QVERIFY(finished.wait(15000));
    if (status) {
        // Only where a service answered: exactly one GET to kPath, with an empty body.
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests().first().method, QByteArray("GET"));
        QCOMPARE(service.requests().first().path, kPath);
        QVERIFY(service.requests().first().body.isEmpty());
    }
    if (text.isEmpty()) {
        QCOMPARE(boxes.boxes().size(), 0);
        return;
    }
    QCOMPARE(boxes.boxes().size(), 1);
    const MessageBoxCatcher::Box box = boxes.boxes().first();
    QCOMPARE(box.title, QString("Update Info"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.icon, QMessageBox::Information);
    // The box is parented to the window handed to UpdateCheck.
    QCOMPARE(box.parent, &window);
    QCOMPARE(box.buttons, 1);
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
