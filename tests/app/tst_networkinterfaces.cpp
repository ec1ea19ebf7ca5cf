// The host's network interfaces as the program sees them: checked against what iproute2
// reports of this very machine, and in a network namespace made for the test holding the
// cases a real machine seldom has all at once.

#include "interfacechoice.h"
#include "logcapture.h"
#include "networkinterfaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// The tests below read QNetworkConfiguration through Qt's deprecated bearer API.
QT_WARNING_DISABLE_DEPRECATED

namespace {
// What iproute2 says the program should offer on this host.
struct HostView
{
    // One "name: address" entry for each IPv4 address of an interface that is up, is not loopback
    // and has a non-zero link address.
    QStringList entries;
    QStringList names;  // the interface of each entry
    // The IPv4 addresses of every interface that is up, leaving out any that start with 127. or
    // 169.
    QStringList local;
};

// Empty when iproute2 is missing.
bool readHostView(HostView* view)
{
    QProcess ip;
    // With -j, ip prints one JSON object per link, holding its flags, link address and addr_info
    // list.
    ip.start("ip", {"-j", "addr", "show"});
    // A missing ip binary, a timeout, a crash or a non-zero exit all return false, and the view is
    // left unfilled.
    if (!ip.waitForFinished(10000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return false;
    for (const QJsonValue link : QJsonDocument::fromJson(ip.readAllStandardOutput()).array()) {
        const QJsonArray flags = link["flags"].toArray();
        const bool up = flags.contains("UP");
        QStringList ipv4;
        for (const QJsonValue address : link["addr_info"].toArray()) {
            if (address["family"] == "inet")
                ipv4 << address["local"].toString();
        }
        const QString name = link["ifname"].toString();
        // A link without an "address" field reads as an empty string, which is not the all-zero
        // value, so its addresses still count.
        if (up && !flags.contains("LOOPBACK") && link["address"].toString() != "00:00:00:00:00:00") {
            for (const QString& address : qAsConst(ipv4)) {
                view->entries << name + ": " + address;
                view->names << name;
            }
        }
        for (const QString& address : qAsConst(ipv4)) {
            // The test is on text prefixes, so all of 169.x is dropped, not only link-local;
            // entries above keep such addresses, as the namespace test shows with v0: 169.254.3.4.
            if (up && !address.startsWith("127.") && !address.startsWith("169."))
                view->local << address;
        }
    }
    return true;
}

QString warning(const QString& name)
{
    // Tests expect exactly one such warning for each unknown interface name.
    return QString("NOTIFICATION: Warning - Can't use selected network interface %1. Will use default.").arg(name);
}

// Runs the shell commands in a fresh network namespace; false when this machine cannot make one.
bool inNamespace(const QString& commands, const QStringList& arguments, QByteArray* output, QByteArray* log = nullptr)
{
    QProcess shell;
    // "sh" becomes $0 of the inline script, so the arguments arrive as $1 onwards for "$@". Making
    // a network namespace needs privilege or user namespaces, and without them unshare exits
    // non-zero.
    shell.start("unshare", QStringList{"--net", "sh", "-c", commands, "sh"} + arguments);
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        qWarning().noquote() << shell.readAllStandardError();
        return false;
    }
    *output = shell.readAllStandardOutput();
    if (log)
        *log = shell.readAllStandardError();
    return true;
}
}

class TestNetworkInterfaces : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void matchesThisHost();
    void choiceOfThisHostsInterface_data();
    void choiceOfThisHostsInterface();
    void choiceFallsBackToUseAll_data();
    void choiceFallsBackToUseAll();
    void namespaceWithMoreInterfaces();

private:
    HostView m_host;
    // Filled in initTestCase; tests that need iproute2 skip while it is false.
    bool m_haveIp = false;
};

void TestNetworkInterfaces::initTestCase()
{
    qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
    m_haveIp = readHostView(&m_host);
}

void TestNetworkInterfaces::matchesThisHost()
{
    if (!m_haveIp)
        QSKIP("iproute2 is not there to say what this host has");
    LogCapture log;
    QCOMPARE(NetworkInterfaces::entries(), m_host.entries);
    // The program logs one "Z 10: " line for each entry it offers.
    QCOMPARE(log.count("Z 10: "), m_host.entries.size());
    QCOMPARE(NetworkInterfaces::localAddresses(), m_host.local);
    QStringList usable;
    for (const QNetworkInterface& interface : NetworkInterfaces::usable())
        usable << interface.name();
    // An interface with two addresses gives two entries; removeDuplicates keeps the first
    // occurrence, so the names stay in entry order for comparison with usable().
    QStringList names = m_host.names;
    names.removeDuplicates();
    QCOMPARE(usable, names);
}

void TestNetworkInterfaces::choiceOfThisHostsInterface_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    // Skipping from the data function skips the whole test.
    if (!m_haveIp || m_host.entries.isEmpty())
        QSKIP("this host has no interface to choose");
    for (int i = 0; i < m_host.entries.size(); ++i) {
        const QString& entry = m_host.entries[i];
        QTest::newRow(qPrintable(entry)) << entry << m_host.names[i] << entry.section(": ", 1);
    }
}

void TestNetworkInterfaces::choiceOfThisHostsInterface()
{
    QFETCH(QString, entry);
    QFETCH(QString, name);
    QFETCH(QString, address);
    LogCapture log;
    const InterfaceChoice choice = InterfaceChoice::apply(entry);
    // A known interface restricts both the listen address and the local list to that entry's
    // address, logs success and gives no warning.
    QVERIFY(!choice.isUseAll());
    QCOMPARE(choice.configuration().name(), name);
    QCOMPARE(choice.listenAddress(), QHostAddress(address));
    QCOMPARE(choice.localAddresses(), QStringList{address});
    QVERIFY(log.contains("-- foundNetworkConfig SUCCESS "));
    QVERIFY(!log.contains("NOTIFICATION:"));
}

void TestNetworkInterfaces::choiceFallsBackToUseAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warnedFor");
    // Text without ": " means "use all" silently. With a colon, the part before the first one is
    // taken as the interface name, blank or not, and an unknown name is warned about once before
    // falling back.
    QTest::newRow("use all") << "use all" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no colon") << "eth0" << "";
    QTest::newRow("unknown interface") << "gone: 10.0.0.1" << "gone";
    QTest::newRow("several colons") << "gone:10.0.0.1:5" << "gone";
    QTest::newRow("blank name") << " : 10.0.0.1" << " ";
}

void TestNetworkInterfaces::choiceFallsBackToUseAll()
{
    QFETCH(QString, text);
    QFETCH(QString, warnedFor);
    LogCapture log;
    const InterfaceChoice choice = InterfaceChoice::apply(text);
    QVERIFY(choice.isUseAll());
    QCOMPARE(choice.listenAddress(), QHostAddress(QHostAddress::AnyIPv4));
    // The fallback offers the same local list as the host-wide one.
    QCOMPARE(choice.localAddresses(), NetworkInterfaces::localAddresses());
    if (warnedFor.isEmpty()) {
        QVERIFY(!log.contains("NOTIFICATION:"));
        QVERIFY(!log.contains("foundNetworkConfig"));
    } else {
        QCOMPARE(log.count(warning(warnedFor)), 1);
        QVERIFY(log.contains("-- foundNetworkConfig FAILED "));
    }
}

// Two Ethernet-like interfaces, a link-local and a second address on one of them, a tunnel
// without carrier, a bridge that is down and a second loopback address.
void TestNetworkInterfaces::namespaceWithMoreInterfaces()
{
    // set -e makes any failing command fail the run, which then skips. The bridge is never brought
    // up, and the tun is up but has no carrier because nothing opens it.
    const QString setup = "set -e; ip link set lo up; ip addr add 127.0.0.2/8 dev lo;"
                          "ip link add v0 type veth peer name v1;"
                          "ip addr add 169.254.3.4/16 dev v0; ip addr add 10.9.8.7/24 dev v0;"
                          "ip link set v0 up; ip link set v1 up;"
                          "ip link add w0 type veth peer name w1; ip addr add 10.5.5.5/24 dev w0;"
                          "ip link set w0 up; ip link set w1 up;"
                          "ip tuntap add t0 mode tun; ip addr add 10.3.3.3/24 dev t0; ip link set t0 up;"
                          "ip link add b0 type bridge; ip addr add 10.2.2.2/24 dev b0;";
    QByteArray output;
    QByteArray log;
    // A dry run only checks that this setup works here; each call builds its own namespace, so the
    // real run sets it up again.
    if (!inNamespace(setup, {}, &output))
        QSKIP("this machine cannot make a network namespace with veth, tun and bridge interfaces");
    // After setup, exec hands the namespace to the probe program, with the choices as arguments;
    // the probe prints JSON on standard output and logs on standard error.
    QVERIFY(inNamespace(setup + " exec \"$@\"",
                        {INTERFACE_PROBE, "use all", "w0: 10.5.5.5", "t0: 10.3.3.3", "gone: 10.0.0.1", "v0"},
                        &output, &log));
    // Only the unknown interface is warned about; "v0" without an address is "use all".
    QCOMPARE(log.count("NOTIFICATION:"), 1);
    QCOMPARE(log.count(warning("gone").toUtf8()), 1);
    const QJsonObject seen = QJsonDocument::fromJson(output).object();
    // The tunnel without carrier counts as down.
    QCOMPARE(seen["entries"].toVariant().toStringList(),
             (QStringList{"v0: 169.254.3.4", "v0: 10.9.8.7", "w0: 10.5.5.5"}));
    // v0's 169.254 address and lo's 127.x addresses are filtered out, and t0 and b0 count as down,
    // which leaves these two.
    const QStringList local{"10.9.8.7", "10.5.5.5"};
    QCOMPARE(seen["local"].toVariant().toStringList(), local);

    struct Expected
    {
        QString listen;
        QStringList local;
        QString configuration;
    };
    // The platform knows the tunnel although it is down: choosing it is taken as it stands.
    const QList<Expected> expected{{"0.0.0.0", local, ""},
                                   {"10.5.5.5", {"10.5.5.5"}, "w0"},
                                   {"10.3.3.3", {"10.3.3.3"}, "t0"},
                                   {"0.0.0.0", local, ""},
                                   {"0.0.0.0", local, ""}};
    // One result per choice argument, in order: use all, w0, t0, gone and v0; an empty
    // configuration name marks "use all".
    const QJsonArray choices = seen["choices"].toArray();
    QCOMPARE(choices.size(), expected.size());
    for (int i = 0; i < choices.size(); ++i) {
        const QJsonObject choice = choices[i].toObject();
        QCOMPARE(choice["listen"].toString(), expected[i].listen);
        QCOMPARE(choice["local"].toVariant().toStringList(), expected[i].local);
        QCOMPARE(choice["configuration"].toString(), expected[i].configuration);
    }
}

QTEST_MAIN(TestNetworkInterfaces)
#include "tst_networkinterfaces.moc"
