// The remote-control server through real HTTP on the loopback: signatures, the API's routes,
// the line numbers, the dashboard's files and what must stay out of reach, and starting and
// stopping its thread.

#include "freeport.h"
#include "logcapture.h"
#include "remoteapi.h"
#include "remotectrlserver.h"
#include "runendhold.h"
#include "testlines.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>

using namespace RemoteApi;

namespace {
// The text stored in secret.txt, one level above WEB, so a reply that leaks that file can be found
// by searching its body.
const QByteArray kSecretText = "TOP SECRET 4711";

// Status stays -1 when no connection is made or the reply has no header end or no status code, and
// the test then fails on the comparison.
struct RawReply
{
    int status = -1;
    QByteArray body;
};

// A request sent byte for byte as given, so that no client tidies the path on the way.
RawReply rawGet(quint16 port, const QByteArray& target)
{
    // A plain socket keeps the target as written: dots, doubled slashes, percent codes and
    // backslashes reach the server unchanged.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    RawReply reply;
    if (!socket.waitForConnected(5000))
        return reply;
    // With Connection: close the server ends the connection after its reply, which is what ends
    // the read loop below.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray data;
    // Reads until the peer closes or five seconds pass with no data.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        data += socket.readAll();
    // Picks up any bytes that arrived together with the close.
    data += socket.readAll();
    const int headEnd = data.indexOf("\r\n\r\n");
    // "HTTP/1.1 404 Not Found" splits into four parts, and the second one, "404", is the status.
    const QList<QByteArray> statusLine = data.left(data.indexOf("\r\n")).split(' ');
    if (headEnd < 0 || statusLine.size() < 2)
        return reply;
    reply.status = statusLine[1].toInt();
    // The body is everything after the four bytes of the blank line, taken raw without reading
    // Content-Length.
    reply.body = data.mid(headEnd + 4);
    return reply;
}

// Builds the request by hand so that any method, including HEAD, PUT and DELETE, can be sent with
// or without a form body.
httplib::Result send(quint16 port, const std::string& method, const std::string& target, const std::string& form)
{
    httplib::Request request;
    request.method = method;
    request.path = target;
    // The form Content-Type is set only with a body, so the server can read tick and sign from the
    // form.
    if (!form.empty()) {
        request.body = form;
        request.set_header("Content-Type", "application/x-www-form-urlencoded");
    }
    httplib::Client client("127.0.0.1", port);
    return client.send(request);
}

// Used to poll until the server is up, to check it still runs after odd requests, and to check it
// is gone after destruction.
bool answers(quint16 port)
{
    return status(get(port, "/api/v1/hello")) == 200;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // A short write counts as a failure too, and qFatal ends the whole run because later tests
    // depend on these files.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
}
}

// Each test function, and each data row, builds its own RemoteCtrlServer on a fresh loopback port
// taken in init.
class TestRemoteCtrlServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void defaultWebFolder();
    void signatureCheck_data();
    void signatureCheck();
    void lastTickSurvivesRestart();
    void read_data();
    void read();
    void routes_data();
    void routes();
    void lineNumbers_data();
    void lineNumbers();
    void staticFiles_data();
    void staticFiles();
    void nothingOutsideWeb_data();
    void nothingOutsideWeb();
    void withoutWebFolder();
    void startWhileNotIdle();
    void stopRightAfterStart();
    void failedListenEndsRun();
    void destructionStopsAndWaits();

private:
    // Returns false if start refuses or the hello route gives no 200 within ten seconds.
    bool start(RemoteCtrlServer& server, const QString& secret, const QList<Line*>* lines = nullptr);

    // Holds secret.txt and the WEB folder for the whole run.
    QTemporaryDir m_dir;
    QString m_web;
    quint16 m_port = 0;
};

// Runs once and builds WEB with a sub folder, plus secret.txt beside WEB as the target for the
// traversal rows.
void TestRemoteCtrlServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_web = m_dir.filePath("WEB");
    QVERIFY(QDir().mkpath(m_web + "/sub"));
    writeFile(m_dir.filePath("secret.txt"), kSecretText);
    writeFile(m_web + "/index.html", "<html>index</html>");
    writeFile(m_web + "/style.css", "body { color: white; }");
    writeFile(m_web + "/app.js", "console.log('app');");
    writeFile(m_web + "/icon.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    writeFile(m_web + "/sub/index.html", "<html>sub index</html>");
    writeFile(m_web + "/sub/page.html", "<html>sub page</html>");
    // A real PNG, so that a binary file is served and compared byte for byte.
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(m_web + "/logo.png"));
}

void TestRemoteCtrlServer::init()
{
    // QtTest calls init before each function and each data row, so every server gets a port that
    // no earlier run still holds.
    m_port = freeLoopbackPort();
}

// Starts on the loopback and waits until the server answers.
bool TestRemoteCtrlServer::start(RemoteCtrlServer& server, const QString& secret, const QList<Line*>* lines)
{
    // setLines is skipped when no list is given; the "no list" rows rely on it never being called.
    if (lines)
        server.setLines(lines);
    // start returning true only means the run was launched. The bind happens later, so this waits
    // up to ten seconds for hello to answer.
    return server.start("127.0.0.1", m_port, secret) && QTest::qWaitFor([this] { return answers(m_port); }, 10000);
}

void TestRemoteCtrlServer::defaultWebFolder()
{
    // The expected path has a doubled slash before WEB, and the comparison is on the exact string.
    QCOMPARE(RemoteCtrlServer::defaultWebFolder(), QCoreApplication::applicationDirPath() + "//WEB");
    // The capture is created before the server so that the constructor's log line is caught.
    LogCapture log;
    RemoteCtrlServer server(nullptr, m_web);
    QVERIFY(log.contains("getWEBFolder:  \"" + m_web + "\""));
}

// The rows expect the last tick to read 1 before any signed request is accepted, and tick 1 itself
// passes, so a tick passes when it is at least the last one.
void TestRemoteCtrlServer::signatureCheck_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<quint64>("prior");  // a tick accepted before, or 0
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<quint64>("last");

    // Signs with the secret "s" over the tick text exactly as it appears in the query.
    const auto sig = [](const QString& tick) { return QString::fromStdString(signature(tick, "s")); };
    const quint64 max = std::numeric_limits<quint64>::max();
    // With an empty secret no check is made, and the last tick does not move, even for tick=0.
    QTest::newRow("empty secret needs nothing") << "" << 0ull << "" << 200 << 1ull;
    QTest::newRow("empty secret ignores a bad sign") << "" << 0ull << "tick=0&sign=bad" << 200 << 1ull;
    // A fixed sign for a fixed tick and secret, so a change to signature() would fail here even if
    // the server changed with it.
    QTest::newRow("known signature") << "5820" << 0ull << "tick=12&sign=2918b2a4cfc19beed77426630a2d3ce9" << 200
                                     << 12ull;
    QTest::newRow("missing tick") << "s" << 0ull << "sign=" + sig("") << 401 << 1ull;
    QTest::newRow("missing sign") << "s" << 0ull << "tick=5" << 401 << 1ull;
    QTest::newRow("non-numeric tick") << "s" << 0ull << "tick=abc&sign=" + sig("abc") << 401 << 1ull;
    QTest::newRow("number then text") << "s" << 0ull << "tick=12abc&sign=" + sig("12abc") << 401 << 1ull;
    QTest::newRow("negative tick") << "s" << 0ull << "tick=-5&sign=" + sig("-5") << 401 << 1ull;
    // 2^64 does not fit in quint64 and is refused instead of wrapping; 2^64 - 1 in the next row is
    // accepted.
    QTest::newRow("beyond 64 bits") << "s" << 0ull << "tick=18446744073709551616&sign=" + sig("18446744073709551616")
                                    << 401 << 1ull;
    QTest::newRow("largest tick") << "s" << 0ull << "tick=18446744073709551615&sign=" + sig("18446744073709551615")
                                  << 200 << max;
    QTest::newRow("first tick equals the start") << "s" << 0ull << "tick=1&sign=" + sig("1") << 200 << 1ull;
    QTest::newRow("equal tick passes") << "s" << 5ull << "tick=5&sign=" + sig("5") << 200 << 5ull;
    QTest::newRow("larger tick") << "s" << 5ull << "tick=6&sign=" + sig("6") << 200 << 6ull;
    // A tick below the last accepted one is refused even with a valid sign, and the last tick
    // stays 5.
    QTest::newRow("smaller tick with good sign") << "s" << 5ull << "tick=4&sign=" + sig("4") << 401 << 5ull;
    // "007" counts as 7 for ordering, but the sign must be made over "007" as sent; signing "7" is
    // refused.
    QTest::newRow("leading zeros") << "s" << 5ull << "tick=007&sign=" + sig("007") << 200 << 7ull;
    QTest::newRow("leading zeros signed as number") << "s" << 5ull << "tick=007&sign=" + sig("7") << 401 << 5ull;
    // The sign is compared as exact text, so the uppercase form of a valid sign is refused.
    QTest::newRow("uppercase sign") << "s" << 5ull << "tick=6&sign=" + sig("6").toUpper() << 401 << 5ull;
    QTest::newRow("other secret") << "s" << 5ull
                                  << "tick=6&sign=" + QString::fromStdString(signature("6", "t")) << 401 << 5ull;
}

void TestRemoteCtrlServer::signatureCheck()
{
    QFETCH(QString, secret);
    QFETCH(quint64, prior);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(quint64, last);
    RemoteCtrlServer server(nullptr, m_web);
    QVERIFY(start(server, secret));
    // Raises the last accepted tick to prior with a first signed read before the read under test.
    if (prior)
        QCOMPARE(RemoteApi::status(get(m_port, "/api/v1/read?" + signedParams(prior, secret))), 200);
    const httplib::Result reply = get(m_port, "/api/v1/read?" + query.toStdString());
    QCOMPARE(RemoteApi::status(reply), status);
    if (status == 401)
        QCOMPARE(body(reply), QString("not valid sign"));
    // A refused request leaves the last tick where it was.
    QCOMPARE(server.lastAcceptedTick(), last);
}

// Tick 10 is accepted, then the server is stopped and started again, and the tick floor is still
// 10: 9 is refused and 10 passes again.
void TestRemoteCtrlServer::lastTickSurvivesRestart()
{
    RemoteCtrlServer server(nullptr, m_web);
    QVERIFY(start(server, "s"));
    QCOMPARE(status(get(m_port, "/api/v1/read?" + signedParams(10, "s"))), 200);
    server.stop();
    // stop does not leave the server idle at once, so this polls.
    QTRY_VERIFY(server.isIdle());
    QVERIFY(start(server, "s"));
    QCOMPARE(server.lastAcceptedTick(), 10ull);
    QCOMPARE(status(get(m_port, "/api/v1/read?" + signedParams(9, "s"))), 401);
    QCOMPARE(status(get(m_port, "/api/v1/read?" + signedParams(10, "s"))), 200);
}

void TestRemoteCtrlServer::read_data()
{
    // With -1, setLines is never called.
    QTest::addColumn<int>("lineCount");  // -1: no list at all
    QTest::newRow("three lines") << 3;
    QTest::newRow("empty list") << 0;
    QTest::newRow("no list") << -1;
}

void TestRemoteCtrlServer::read()
{
    QFETCH(int, lineCount);
    // Three lines always exist; the list takes the first lineCount of them.
    TestLines lines({"k1", "k2", "k3"});
    QList<Line*> list;
    for (int i = 0; i < lineCount; ++i)
        list.append(&lines[i]);
    RemoteCtrlServer server(nullptr, m_web);
    QVERIFY(start(server, "s", lineCount >= 0 ? &list : nullptr));

    const httplib::Result reply = get(m_port, "/api/v1/read?" + signedParams(2, "s"));
    QCOMPARE(status(reply), 200);
    // The JSON is sent with Content-Type text/plain.
    QCOMPARE(QString::fromStdString(reply->get_header_value("Content-Type")), QString("text/plain"));
    const QByteArray text = QByteArray::fromStdString(reply->body);
    if (lineCount <= 0) {
        // An empty list and no list at all give the same exact text.
        QCOMPARE(text, QByteArray("[\n]\n"));
        return;
    }
    // Four spaces a level; a record's members in ascending name order.
    QVERIFY2(text.startsWith("[\n    {\n        \"bitrate\": 0,\n        \"decode_fps\": 0,\n"), text.constData());
    const QJsonArray records = QJsonDocument::fromJson(text).array();
    QCOMPARE(records.size(), lineCount);
    for (int i = 0; i < lineCount; ++i) {
        const QJsonObject record = records[i].toObject();
        // Every record has 17 members, line numbers start at 1, and the whole record equals the
        // line's own statusRecord.
        QCOMPARE(record.size(), 17);
        QCOMPARE(record["line"].toInt(), i + 1);
        QCOMPARE(record["stream_key"].toString(), QString("k%1").arg(i + 1));
        QCOMPARE(record, lines[i].statusRecord());
    }
}

// An empty form means no body. An empty contentType, as on the 404 rows, means the reply carries
// no Content-Type.
void TestRemoteCtrlServer::routes_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("contentType");

    // Tick 2 signed with "s"; every row starts a new server, so the same tick passes in each row.
    const QString sign = "?" + QString::fromStdString(signedParams(2, "s"));
    QTest::newRow("hello") << "GET" << "/api/v1/hello" << "" << 200 << "Hello World" << "text/plain";
    // HEAD gets the status and Content-Type of GET with an empty body.
    QTest::newRow("hello, head") << "HEAD" << "/api/v1/hello" << "" << 200 << "" << "text/plain";
    QTest::newRow("hello ignores a bad sign") << "GET" << "/api/v1/hello?tick=0&sign=x" << "" << 200 << "Hello World"
                                              << "text/plain";
    // A known path with a method it does not take gives 404 with no body.
    QTest::newRow("hello, post") << "POST" << "/api/v1/hello" << "" << 404 << "" << "";
    QTest::newRow("hello, delete") << "DELETE" << "/api/v1/hello" << "" << 404 << "" << "";
    QTest::newRow("read unsigned") << "GET" << "/api/v1/read" << "" << 401 << "not valid sign" << "text/plain";
    QTest::newRow("read, head") << "HEAD" << "/api/v1/read" + sign << "" << 200 << "" << "text/plain";
    QTest::newRow("read, post") << "POST" << "/api/v1/read" + sign << "" << 404 << "" << "";
    QTest::newRow("disconnect, get") << "GET" << "/api/v1/line/1/disconnect" + sign << "" << 404 << "" << "";
    QTest::newRow("resetbuffer, get") << "GET" << "/api/v1/line/1/resetbuffer" + sign << "" << 404 << "" << "";
    QTest::newRow("disconnect, put") << "PUT" << "/api/v1/line/1/disconnect" + sign << "" << 404 << "" << "";
    QTest::newRow("disconnect unsigned") << "POST" << "/api/v1/line/1/disconnect" << "" << 401 << "not valid sign"
                                         << "text/plain";
    QTest::newRow("disconnect") << "POST" << "/api/v1/line/1/disconnect" + sign << "" << 200 << "OK" << "text/plain";
    QTest::newRow("resetbuffer") << "POST" << "/api/v1/line/1/resetbuffer" + sign << "" << 200 << "OK" << "text/plain";
    // Only a run of digits and the two actions disconnect and resetbuffer match; anything else
    // falls through to 404.
    QTest::newRow("line not a number") << "POST" << "/api/v1/line/one/disconnect" + sign << "" << 404 << "" << "";
    QTest::newRow("negative line") << "POST" << "/api/v1/line/-1/disconnect" + sign << "" << 404 << "" << "";
    QTest::newRow("other line action") << "POST" << "/api/v1/line/1/restart" + sign << "" << 404 << "" << "";
    const QString signedForm = QString::fromStdString(signedParams(3, "s"));
    const QString reset = "/api/v1/line/1/resetbuffer";
    QTest::newRow("params in form body") << "POST" << reset << signedForm << 200 << "OK" << "text/plain";
    // Tick from the query and sign from the body are read together.
    QTest::newRow("tick in query, sign in body")
        << "POST" << reset + "?tick=3" << signedForm.mid(signedForm.indexOf("sign=")) << 200 << "OK" << "text/plain";
    QTest::newRow("bad sign in body") << "POST" << reset << "tick=3&sign=00" << 401 << "not valid sign" << "text/plain";
    QTest::newRow("other api") << "GET" << "/api/v2/hello" << "" << 404 << "" << "";
}

void TestRemoteCtrlServer::routes()
{
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(QString, form);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, contentType);
    TestLines lines({"k1"});
    const QList<Line*> list{&lines[0]};
    RemoteCtrlServer server(nullptr, m_web);
    QVERIFY(start(server, "s", &list));
    const httplib::Result reply = send(m_port, method.toStdString(), target.toStdString(), form.toStdString());
    QCOMPARE(RemoteApi::status(reply), status);
    QCOMPARE(RemoteApi::body(reply), body);
    // Dereferences the reply, so a request that gets no answer at all crashes here instead of
    // failing.
    QCOMPARE(QString::fromStdString(reply->get_header_value("Content-Type")), contentType);
}

// Two lines exist, numbered from 1, so 1 and 2 are valid and every other value must give 404.
void TestRemoteCtrlServer::lineNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("withList");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("first") << "1" << true << 200 << "OK";
    QTest::newRow("last") << "2" << true << 200 << "OK";
    QTest::newRow("leading zero") << "02" << true << 200 << "OK";
    QTest::newRow("zero") << "0" << true << 404 << "no such line";
    QTest::newRow("zeros") << "000" << true << 404 << "no such line";
    QTest::newRow("one past the count") << "3" << true << 404 << "no such line";
    QTest::newRow("above 32 bits") << "99999999999" << true << 404 << "no such line";
    QTest::newRow("just above int") << "2147483648" << true << 404 << "no such line";
    // Cut to 32 bits, 4294967297 = 2^32 + 1 would become 1 and hit the first line; it must be
    // refused instead.
    QTest::newRow("2^32 + 1, not line 1") << "4294967297" << true << 404 << "no such line";
    QTest::newRow("no list") << "1" << false << 404 << "no such line";
    QTest::newRow("nine hundred digits") << QString(900, '9') << true << 404 << "no such line";
    // Matched by std::regex, such a path could exhaust the handler's stack.
    QTest::newRow("six thousand digits") << QString(6000, '1') << true << 414 << "path too long";
}

void TestRemoteCtrlServer::lineNumbers()
{
    QFETCH(QString, number);
    QFETCH(bool, withList);
    QFETCH(int, status);
    QFETCH(QString, body);
    TestLines lines({"k1", "k2"});
    const QList<Line*> list{&lines[0], &lines[1]};
    RemoteCtrlServer server(nullptr, m_web);
    QVERIFY(start(server, "s", withList ? &list : nullptr));
    // Both actions must give the same status, body and Content-Type for each number.
    for (const char* action : {"disconnect", "resetbuffer"}) {
        const httplib::Result reply =
            post(m_port, "/api/v1/line/" + number.toStdString() + "/" + action, signedParams(2, "s"));
        QCOMPARE(RemoteApi::status(reply), status);
        QCOMPARE(RemoteApi::body(reply), body);
        QCOMPARE(QString::fromStdString(reply->get_header_value("Content-Type")), QString("text/plain"));
    }
    // The server must still answer after these paths, the very long one included.
    QVERIFY(answers(m_port));
}

// An empty file means a 404 is expected.
void TestRemoteCtrlServer::staticFiles_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("file");  // in WEB; empty: none is served
    QTest::addColumn<QString>("contentType");
    // "/" serves index.html, and "/sub/" serves sub/index.html.
    QTest::newRow("root") << "/" << "index.html" << "text/html";
    QTest::newRow("index") << "/index.html" << "index.html" << "text/html";
    QTest::newRow("css") << "/style.css" << "style.css" << "text/css";
    QTest::newRow("js") << "/app.js" << "app.js" << "text/javascript";
    QTest::newRow("png") << "/logo.png" << "logo.png" << "image/png";
    QTest::newRow("svg") << "/icon.svg" << "icon.svg" << "image/svg+xml";
    QTest::newRow("folder") << "/sub/" << "sub/index.html" << "text/html";
    QTest::newRow("in a folder") << "/sub/page.html" << "sub/page.html" << "text/html";
    // A ".." that stays inside WEB resolves to the file it names.
    QTest::newRow("up within") << "/sub/../index.html" << "index.html" << "text/html";
    QTest::newRow("double slash within") << "//sub//page.html" << "sub/page.html" << "text/html";
    QTest::newRow("missing") << "/missing.html" << "" << "";
}

void TestRemoteCtrlServer::staticFiles()
{
    QFETCH(QString, target);
    QFETCH(QString, file);
    QFETCH(QString, contentType);
    RemoteCtrlServer server(nullptr, m_web);
    // Empty secret; static files need no signature.
    QVERIFY(start(server, ""));
    // Fetched twice: raw, so the path reaches the server unchanged, and through httplib to read
    // Content-Type.
    const RawReply raw = rawGet(m_port, target.toLatin1());
    const httplib::Result reply = get(m_port, target.toStdString());
    if (file.isEmpty()) {
        QCOMPARE(raw.status, 404);
        QCOMPARE(status(reply), 404);
        return;
    }
    QFile expected(m_web + "/" + file);
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QByteArray content = expected.readAll();
    QCOMPARE(raw.status, 200);
    // Compared byte for byte, the PNG included.
    QCOMPARE(raw.body, content);
    QCOMPARE(status(reply), 200);
    QCOMPARE(QString::fromStdString(reply->get_header_value("Content-Type")), contentType);
}

// Each row aims at secret.txt beside WEB, through plain, percent-encoded, backslash, absolute or
// relative forms of "..".
void TestRemoteCtrlServer::nothingOutsideWeb_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot dot") << QByteArray("/../secret.txt");
    QTest::newRow("dot dot twice") << QByteArray("/../../secret.txt");
    QTest::newRow("from a folder") << QByteArray("/sub/../../secret.txt");
    QTest::newRow("encoded dots") << QByteArray("/%2e%2e/secret.txt");
    QTest::newRow("encoded dots and slash") << QByteArray("/%2E%2E%2Fsecret.txt");
    QTest::newRow("encoded from a folder") << QByteArray("/sub%2f%2e%2e%2f%2e%2e%2fsecret.txt");
    QTest::newRow("double slash") << QByteArray("//../secret.txt");
    QTest::newRow("leading dot") << QByteArray("/./../secret.txt");
    QTest::newRow("backslash") << QByteArray("/..\\secret.txt");
    QTest::newRow("encoded backslash") << QByteArray("/..%5csecret.txt");
    QTest::newRow("encoded backslashes") << QByteArray("/..%5c..%5csecret.txt");
    // The absolute path of the temporary folder after the leading slash, in the local 8-bit file
    // name encoding.
    QTest::newRow("absolute") << QByteArray("/" + QFile::encodeName(m_dir.path()) + "/secret.txt");
    QTest::newRow("no leading slash") << QByteArray("../secret.txt");
}

void TestRemoteCtrlServer::nothingOutsideWeb()
{
    QFETCH(QByteArray, target);
    RemoteCtrlServer server(nullptr, m_web);
    QVERIFY(start(server, ""));
    const RawReply reply = rawGet(m_port, target);
    QVERIFY2(!reply.body.contains(kSecretText), reply.body.constData());
    // 400 and 404 both count as refused; the body must not contain the secret in either case.
    QVERIFY2(reply.status == 400 || reply.status == 404, qPrintable(QString::number(reply.status)));
    // A rejected path must not bring the server down.
    QVERIFY(answers(m_port));
}

// A WEB folder that does not exist still lets the server start; the API runs and static paths give
// 404.
void TestRemoteCtrlServer::withoutWebFolder()
{
    RemoteCtrlServer server(nullptr, m_dir.filePath("no such folder"));
    QVERIFY(start(server, ""));
    QCOMPARE(status(get(m_port, "/")), 404);
    QCOMPARE(status(get(m_port, "/index.html")), 404);
}

void TestRemoteCtrlServer::startWhileNotIdle()
{
    RemoteCtrlServer server(nullptr, m_web);
    QVERIFY(server.isIdle());
    QVERIFY(start(server, "s"));
    QVERIFY(!server.isIdle());
    // A second start, even on another port, is refused while the first run is active.
    QVERIFY(!server.start("127.0.0.1", freeLoopbackPort(), ""));
    // The refused start changed nothing: same port, same secret.
    QVERIFY(answers(m_port));
    // 401 shows the first secret "s" still holds, since an empty secret would give 200.
    QCOMPARE(status(get(m_port, "/api/v1/read")), 401);

    // Still refused while the run is ending.
    RunEndHold hold;
    server.stop();
    QVERIFY(hold.waitHeld(10000));
    QVERIFY(!server.isIdle());
    QVERIFY(!server.start("127.0.0.1", m_port, ""));
    hold.release();
    QTRY_VERIFY(server.isIdle());
    QVERIFY(start(server, ""));
    // An unsigned read now gives 200, so the new start took the empty secret.
    QCOMPARE(status(get(m_port, "/api/v1/read")), 200);
}

// However the stop meets the new thread, before, while or after it binds, the run ends and
// lets go of the port.
void TestRemoteCtrlServer::stopRightAfterStart()
{
    // Reuses one port over twenty rounds, so each round must release it before the next start can
    // bind.
    LogCapture log;
    RemoteCtrlServer server(nullptr, m_web);
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        QVERIFY(server.start("127.0.0.1", m_port, ""));
        server.stop();
        QTRY_VERIFY(server.isIdle());
    }
    // Each round logs exactly one run begin and end and one stop begin and end, whether the stop
    // came before, during or after the bind.
    QCOMPARE(log.count("server run begin"), kRounds);
    QCOMPARE(log.count("server run end"), kRounds);
    QCOMPARE(log.count("server stop begin"), kRounds);
    QCOMPARE(log.count("server stop end"), kRounds);
    // The port is still free for a normal start after all rounds.
    QVERIFY(start(server, ""));
}

void TestRemoteCtrlServer::failedListenEndsRun()
{
    QTcpServer taken;
    // Holds the port so that the server's listen fails.
    QVERIFY(taken.listen(QHostAddress::LocalHost, m_port));
    LogCapture log;
    RemoteCtrlServer server(nullptr, m_web);
    // start still returns true, because the listen happens later on the run's thread.
    QVERIFY(server.start("127.0.0.1", m_port, ""));
    // The failed run ends by itself and leaves the server idle.
    QTRY_VERIFY(server.isIdle());
    QVERIFY(log.contains("server run end"));
    taken.close();
    // After the port is freed, the same server object starts again.
    QVERIFY(start(server, ""));
}

void TestRemoteCtrlServer::destructionStopsAndWaits()
{
    LogCapture log;
    {
        RemoteCtrlServer server(nullptr, m_web);
        QVERIFY(start(server, ""));
    }
    QCOMPARE(log.count("server run end"), 1);
    // Nothing answers on the port once the server is gone.
    QVERIFY(!answers(m_port));
}

QTEST_MAIN(TestRemoteCtrlServer)
#include "tst_remotectrlserver.moc"
