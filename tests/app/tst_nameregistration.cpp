// The public-name registration against a fake service on loopback: the request with the
// installation key, and the connection addresses the reply gives.

#include "fakeservice.h"
#include "freeport.h"
#include "logcapture.h"
#include "nameregistration.h"
#include "networkaddresses.h"
#include "networkinterfaces.h"
#include "settingskeys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkConfigurationManager>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

// QNetworkConfigurationManager and QNetworkAccessManager::configuration() belong to Qt's
// deprecated bearer API, which the tests below use.
QT_WARNING_DISABLE_DEPRECATED

namespace {
// Each answer or stayQuiet call on the fake service is keyed by this path, the one the
// registration posts to.
const QByteArray kPath = "/api/dns/reg2";

QString localNetAddress(int port)
{
    const QStringList local = NetworkInterfaces::localAddresses();
    return local.isEmpty() ? QString("untouched") : QString("rtmp://%1:%2/live").arg(local.first()).arg(port);
}
}

// Each test builds a NetworkAddresses over the shared settings store and the three widgets, drives
// it through registerWith, then reads the widgets and the requests the fake service recorded.
class TestNameRegistration : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void replyFillsTheAddresses_data();
    void replyFillsTheAddresses();
    void requestCarriesTheInstallationKey();
    void storedKeyIsKept();
    void unreachableService();
    void quietServiceTimesOut();
    void chosenInterfaceBindsTheClient();
    void settingsRebuildWithTheNewPort();

private:
    // Applies the choice and waits for the reply to be handled.
    bool registerWith(NetworkAddresses& addresses, const QString& choice, int timeoutMs = 15000);

    // Remade in init, so that answers and recorded requests never carry over from one test to the
    // next.
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<QSettings> m_store;
    QLineEdit m_local;
    QLineEdit m_internet;
    QLabel m_ip;
};

void TestNameRegistration::initTestCase()
{
    // -1 turns off Qt's bearer polling timer, so the configuration manager does not keep
    // rescanning interfaces during the test.
    qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
    m_store.reset(openSettingsStore());
}

void TestNameRegistration::init()
{
    m_service = std::make_unique<FakeService>();
    // Must be set before any NetworkAddresses is built, because the program reads its service
    // address from this variable.
    qputenv("VANTOREL_SERVICE_URL", m_service->baseUrl());
    // Clearing and syncing removes any key or port left by an earlier test, both in memory and in
    // the file on disk.
    m_store->clear();
    m_store->sync();
    m_local.setText("untouched");
    m_internet.clear();
    // Known starting texts show whether the reply handling wrote each widget.
    m_ip.setText("read dynamic dns ...");
}

bool TestNameRegistration::registerWith(NetworkAddresses& addresses, const QString& choice, int timeoutMs)
{
    // The spy is attached before the choice is applied, so a reply that arrives during
    // applyInterfaceChoice is still counted; it returns false if no reply is handled within the
    // timeout.
    QSignalSpy replied(addresses.findChild<NameRegistration*>(), &NameRegistration::replied);
    addresses.applyInterfaceChoice(choice);
    return replied.wait(timeoutMs);
}

void TestNameRegistration::replyFillsTheAddresses_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("internet");
    QTest::addColumn<QString>("ip");
    // The body is split on "###": the first part is the host in the internet URL and the second
    // follows "this name linked to". A missing second part reads as failed, an empty one stays
    // empty, and parts after the second are ignored. Port 0 means the port setting is left unset.
    QTest::newRow("name and address") << 200 << QByteArray("cam7.vantorel.invalid###203.0.113.7") << 0
                                      << "rtmp://cam7.vantorel.invalid:1935/live" << "this name linked to 203.0.113.7";
    QTest::newRow("empty body") << 200 << QByteArray() << 0 << "rtmp://:1935/live"
                                << "this name linked to failed read DynDNS";
    QTest::newRow("no separator") << 200 << QByteArray("only.host") << 0 << "rtmp://only.host:1935/live"
                                  << "this name linked to failed read DynDNS";
    QTest::newRow("empty linked part") << 200 << QByteArray("only.host###") << 0 << "rtmp://only.host:1935/live"
                                       << "this name linked to ";
    QTest::newRow("more parts") << 200 << QByteArray("a###b###c") << 0 << "rtmp://a:1935/live"
                                << "this name linked to b";
    // A 500 status is handled exactly like 200, so only the body decides the texts.
    QTest::newRow("status not looked at") << 500 << QByteArray("h###1.2.3.4") << 0 << "rtmp://h:1935/live"
                                          << "this name linked to 1.2.3.4";
    QTest::newRow("UTF-8") << 200 << QString("bühne###straße").toUtf8() << 0 << QString("rtmp://bühne:1935/live")
                           << QString("this name linked to straße");
    // The label's text format is checked below as plain, so this markup appears literally.
    QTest::newRow("markup shown as text") << 200 << QByteArray("h###<b>x</b>") << 0 << "rtmp://h:1935/live"
                                          << "this name linked to <b>x</b>";
    QTest::newRow("port setting") << 200 << QByteArray("h###1.2.3.4") << 4444 << "rtmp://h:4444/live"
                                   << "this name linked to 1.2.3.4";
}

void TestNameRegistration::replyFillsTheAddresses()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, port);
    QFETCH(QString, internet);
    QFETCH(QString, ip);
    // Leaving the setting unset lets the default 1935 apply, which the local-address check below
    // expects.
    if (port)
        m_store->setValue(SettingsKeys::kPort, port);
    m_service->answer(kPath, status, body);
    NetworkAddresses addresses(m_store.get(), &m_local, &m_internet, &m_ip);
    LogCapture log;
    // "use all" is the choice that listens on every IPv4 address, as the last check confirms.
    QVERIFY(registerWith(addresses, "use all"));
    QCOMPARE(m_internet.text(), internet);
    QCOMPARE(m_ip.text(), ip);
    QCOMPARE(m_ip.textFormat(), Qt::PlainText);
    QCOMPARE(m_local.text(), localNetAddress(port ? port : 1935));
    QVERIFY(log.contains("DOMAIN:"));
    QCOMPARE(addresses.listenAddress(), QHostAddress(QHostAddress::AnyIPv4));
}

void TestNameRegistration::requestCarriesTheInstallationKey()
{
    m_service->answer(kPath, 200, "h###1.2.3.4");
    NetworkAddresses addresses(m_store.get(), &m_local, &m_internet, &m_ip);
    LogCapture log;
    QVERIFY(registerWith(addresses, "use all"));
    QCOMPARE(m_service->requests().size(), 1);
    const FakeService::Request request = m_service->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, kPath);
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    const QString key = QJsonDocument::fromJson(request.body).object().value("owner").toString();
    // The generated key must be 32 lowercase hex digits.
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(key).hasMatch(), qPrintable(key));
    // The whole body is compared, so the request carries only "owner", in indented JSON.
    QCOMPARE(request.body, QJsonDocument(QJsonObject{{"owner", key}}).toJson(QJsonDocument::Indented));
    QVERIFY(log.contains("\"owner\": \"" + key + "\""));

    // Made once, flushed at once, and the same for every later request.
    QFile file(m_store->fileName());
    // Reading the file on disk, not the QSettings object, proves the new key was flushed as soon
    // as it was made.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("dyndns_key=" + key.toLatin1()));
    // A second registration on the same object and a third from a new object on the same store
    // make three requests; all must carry the first key, so it is never remade.
    QVERIFY(registerWith(addresses, "use all"));
    NetworkAddresses again(m_store.get(), &m_local, &m_internet, &m_ip);
    QVERIFY(registerWith(again, "use all"));
    QCOMPARE(m_service->requests().size(), 3);
    for (const FakeService::Request& later : m_service->requests())
        QCOMPARE(later.body, request.body);
}

void TestNameRegistration::storedKeyIsKept()
{
    // A key already in the store is sent as it is, not replaced.
    const QString key = "0123456789abcdef0123456789abcdef";
    m_store->setValue("dyndns_key", key);
    NetworkAddresses addresses(m_store.get(), &m_local, &m_internet, &m_ip);
    QVERIFY(registerWith(addresses, "use all"));
    QCOMPARE(QJsonDocument::fromJson(m_service->requests().first().body).object().value("owner").toString(), key);
}

void TestNameRegistration::unreachableService()
{
    // Nothing listens on a fresh free loopback port, so the connection fails; the reply is still
    // signalled, and the widgets get the failure texts.
    qputenv("VANTOREL_SERVICE_URL", "http://127.0.0.1:" + QByteArray::number(freeLoopbackPort()));
    NetworkAddresses addresses(m_store.get(), &m_local, &m_internet, &m_ip);
    QVERIFY(registerWith(addresses, "use all"));
    // With no host from the service, the host part of the URL is empty.
    QCOMPARE(m_internet.text(), QString("rtmp://:1935/live"));
    QCOMPARE(m_ip.text(), QString("this name linked to failed read DynDNS"));
    QCOMPARE(m_local.text(), localNetAddress(1935));
}

// A service that takes the request and never answers still lets the addresses be filled.
void TestNameRegistration::quietServiceTimesOut()
{
    // The service accepts the request but never answers, so the longer wait leaves room for the
    // client to give up first.
    m_service->stayQuiet(kPath);
    NetworkAddresses addresses(m_store.get(), &m_local, &m_internet, &m_ip);
    QVERIFY(registerWith(addresses, "use all", 30000));
    QCOMPARE(m_service->requests().size(), 1);
    QCOMPARE(m_ip.text(), QString("this name linked to failed read DynDNS"));
    QCOMPARE(m_local.text(), localNetAddress(1935));
}

void TestNameRegistration::chosenInterfaceBindsTheClient()
{
    const QList<QNetworkInterface> usable = NetworkInterfaces::usable();
    const QStringList entries = NetworkInterfaces::entries();
    if (entries.isEmpty())
        QSKIP("this host has no interface to choose");
    const QString address = entries.first().section(": ", 1);
    m_service->answer(kPath, 200, "h###1.2.3.4");
    NetworkAddresses addresses(m_store.get(), &m_local, &m_internet, &m_ip);
    QVERIFY(registerWith(addresses, entries.first()));
    // Held by QPointer so the check after switching back can see that this client was destroyed.
    QPointer<QNetworkAccessManager> bound = addresses.findChild<QNetworkAccessManager*>();
    QVERIFY(bound);
    // This assumes the first entry belongs to the first usable interface, the order that
    // tst_networkinterfaces checks against iproute2.
    QCOMPARE(bound->configuration().name(), usable.first().humanReadableName());
    QCOMPARE(addresses.listenAddress(), QHostAddress(address));
    QCOMPARE(m_local.text(), QString("rtmp://%1:1935/live").arg(address));
    QCOMPARE(m_internet.text(), QString("rtmp://h:1935/live"));

    // Back to "use all": a fresh client on the platform's default.
    QVERIFY(registerWith(addresses, "use all"));
    // Changing the choice deletes the bound client and makes a new one on the default
    // configuration.
    QVERIFY(!bound);
    QNetworkAccessManager* unbound = addresses.findChild<QNetworkAccessManager*>();
    QVERIFY(unbound);
    QCOMPARE(unbound->configuration(), QNetworkConfigurationManager().defaultConfiguration());
    QCOMPARE(addresses.listenAddress(), QHostAddress(QHostAddress::AnyIPv4));
    // Each applied choice sends one registration, so the two choices make two requests.
    QCOMPARE(m_service->requests().size(), 2);
}

void TestNameRegistration::settingsRebuildWithTheNewPort()
{
    m_service->answer(kPath, 200, "h###1.2.3.4");
    NetworkAddresses addresses(m_store.get(), &m_local, &m_internet, &m_ip);
    QVERIFY(registerWith(addresses, "use all"));
    m_store->setValue(SettingsKeys::kPort, 1936);
    // The rebuild reuses the stored reply with the new port; the request count below shows that
    // nothing is sent again.
    addresses.rebuildConnectionAddresses();
    QCOMPARE(m_internet.text(), QString("rtmp://h:1936/live"));
    QCOMPARE(m_ip.text(), QString("this name linked to 1.2.3.4"));
    QCOMPARE(m_local.text(), localNetAddress(1936));
    QCOMPARE(m_service->requests().size(), 1);
}

QTEST_MAIN(TestNameRegistration)
#include "tst_nameregistration.moc"
