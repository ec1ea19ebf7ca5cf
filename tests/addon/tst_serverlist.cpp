/*
 * Data-driven checks of the add-on's pure helpers, with no network or window involved: parsing the
 * directory reply, merging custom servers with fetched ones, resolving the directory URL from an
 * environment variable, splitting "host:port" entries, and parsing the local address URL. Each
 * test compares its helper's result with a table row.
 */
#include "localaddress.h"
#include "relayentry.h"
#include "serverlist.h"

#include <QSettings>
#include <QtTest>

class TestServerList : public QObject
{
    Q_OBJECT

private slots:
    void parsesDirectoryReply_data();
    void parsesDirectoryReply();
    void choiceHasCustomEntriesFirst_data();
    void choiceHasCustomEntriesFirst();
    void directoryUrl_data();
    void directoryUrl();
    void relayEntry_data();
    void relayEntry();
    void localAddress_data();
    void localAddress();
};

void TestServerList::parsesDirectoryReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("strings in order") << QByteArray(R"(["a.example:1940","b.example"])")
                                      << QStringList{"a.example:1940", "b.example"};
    // A non-string element becomes an empty entry rather than being dropped, so positions are
    // kept.
    QTest::newRow("non-string element gives an empty entry")
        << QByteArray(R"(["a",5,null,"b"])") << QStringList{"a", "", "", "b"};
    QTest::newRow("empty array") << QByteArray("[]") << QStringList{};
    // Anything that is not a JSON array, including invalid JSON and an empty body, yields an empty
    // list.
    QTest::newRow("object") << QByteArray(R"({"a":"b"})") << QStringList{};
    QTest::newRow("not JSON") << QByteArray("<html>") << QStringList{};
    QTest::newRow("empty body") << QByteArray() << QStringList{};
}

void TestServerList::parsesDirectoryReply()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, list);
    QCOMPARE(ServerList::parseReply(body), list);
}

void TestServerList::choiceHasCustomEntriesFirst_data()
{
    QTest::addColumn<QStringList>("custom"); // SERVER_1 to SERVER_3
    QTest::addColumn<QStringList>("fetched");
    QTest::addColumn<QStringList>("choice");
    QTest::newRow("all empty") << QStringList{"", "", ""} << QStringList{} << QStringList{};
    QTest::newRow("fetched only") << QStringList{"", "", ""} << QStringList{"r1", "r2"}
                                  << QStringList{"r1", "r2"};
    QTest::newRow("gaps are skipped") << QStringList{"", "c2:1940", ""} << QStringList{"r1"}
                                      << QStringList{"c2:1940", "r1"};
    QTest::newRow("all three in key order") << QStringList{"c1", "c2", "c3"} << QStringList{"r1"}
                                            << QStringList{"c1", "c2", "c3", "r1"};
}

void TestServerList::choiceHasCustomEntriesFirst()
{
    QFETCH(QStringList, custom);
    QFETCH(QStringList, fetched);
    QFETCH(QStringList, choice);
    // Every row writes all three keys, so values left over from an earlier row never leak into the
    // next.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Teskoria", "Pontaray");
    for (int i = 0; i < 3; ++i)
        settings.setValue(QStringLiteral("SERVER_%1").arg(i + 1), custom.at(i));
    QCOMPARE(ServerList::choice(settings, fetched), choice);
}

void TestServerList::directoryUrl_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("url");
    // Unset, the default points at a host under .invalid.
    QTest::newRow("unset") << QByteArray() << "http://relays.pontaray.invalid/api/ostraproxy/list";
    QTest::newRow("loopback") << QByteArray("http://127.0.0.2:8000")
                              << "http://127.0.0.2:8000/api/ostraproxy/list";
    // A trailing slash on the base does not produce a double slash.
    QTest::newRow("trailing slash") << QByteArray("http://127.0.0.2:8000/")
                                    << "http://127.0.0.2:8000/api/ostraproxy/list";
}

void TestServerList::directoryUrl()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, url);
    // An empty row value means the variable is removed, not set to empty.
    if (variable.isEmpty())
        qunsetenv("PONTARAY_DIRECTORY_URL");
    else
        qputenv("PONTARAY_DIRECTORY_URL", variable);
    QCOMPARE(ServerList::directoryUrl().toString(), url);
    // Ensures the resolved URL never points anywhere but the .invalid default or the loopback
    // address a row supplied.
    QVERIFY(ServerList::directoryUrl().host().endsWith(".invalid") || variable.contains("127."));
}

void TestServerList::relayEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::newRow("host and port") << "relay.example:1940" << "relay.example" << "1940";
    QTest::newRow("host only") << "relay.example" << "relay.example" << "";
    // The text is split at the colon, and each side may be empty. The port stays text and is not
    // checked here.
    QTest::newRow("port only") << ":1940" << "" << "1940";
    QTest::newRow("empty") << "" << "" << "";
}

void TestServerList::relayEntry()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(QString, port);
    const RelayEntry entry = RelayEntry::fromText(text);
    QCOMPARE(entry.host, host);
    QCOMPARE(entry.requestedPort, port);
}

void TestServerList::localAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("valid");
    QTest::newRow("from the segment") << "rtmp://192.168.1.20:1935/live" << "192.168.1.20" << 1935 << true;
    // Text that is not a URL is kept as the host, with port 0, and is invalid.
    QTest::newRow("not detected") << "not detected" << "not detected" << 0 << false;
    QTest::newRow("empty segment") << "" << "" << 0 << false;
    // The host is still parsed when the address is invalid. A missing or non-numeric port gives 0.
    QTest::newRow("no port") << "rtmp://192.168.1.20/live" << "192.168.1.20" << 0 << false;
    QTest::newRow("port not a number") << "rtmp://h:x9/live" << "h" << 0 << false;
    // An out-of-range port is kept as parsed, but it makes the address invalid.
    QTest::newRow("port out of range") << "rtmp://h:70000/live" << "h" << 70000 << false;
}

void TestServerList::localAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, valid);
    const LocalAddress address = LocalAddress::fromUrl(text);
    QCOMPARE(address.host, host);
    QCOMPARE(address.port, port);
    QCOMPARE(address.isValid(), valid);
}

QTEST_GUILESS_MAIN(TestServerList)
#include "tst_serverlist.moc"
