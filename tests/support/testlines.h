#pragma once
// Lines as the station would have them, their keys typed in, ready for a server.

#include "line.h"
#include "server.h"

#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

// A line's state as a failed comparison prints it.
namespace QTest {
template <>
inline char* toString(const LineState& state)
{
    return qstrdup(qPrintable(lineStateName(state)));
}
}

// Every option of a line, field by field.
inline void compareOptions(const LineOptions& actual, const LineOptions& expected)
{
    QCOMPARE(actual.key, expected.key);
    QCOMPARE(actual.inputFps, expected.inputFps);
    QCOMPARE(actual.ignoreAudio, expected.ignoreAudio);
    QCOMPARE(actual.startDelay, expected.startDelay);
    QCOMPARE(actual.maxDelay, expected.maxDelay);
    QCOMPARE(actual.record, expected.record);
}

class TestLines
{
public:
    explicit TestLines(const QStringList& keys)
    {
        for (int i = 0; i < keys.size(); ++i) {
            m_lines.push_back(std::make_unique<Line>(i + 1));
            setKey(i, keys[i]);
        }
    }

    Line& operator[](int index) { return *m_lines[size_t(index)]; }
    QList<IngestLine*> list() const
    {
        QList<IngestLine*> lines;
        for (const auto& line : m_lines)
            lines.append(line.get());
        return lines;
    }
    QList<Line*> lines() const
    {
        QList<Line*> lines;
        for (const auto& line : m_lines)
            lines.append(line.get());
        return lines;
    }
    void setKey(int index, const QString& key)
    {
        Line& line = *m_lines[size_t(index)];
        LineOptions options = line.options();
        options.key = key;
        line.setOptions(options);
    }

private:
    std::vector<std::unique_ptr<Line>> m_lines;
};

// A listener for these lines on a loopback port, started; one that cannot start ends the test
// program, since nothing after it could pass.
inline std::unique_ptr<Server> startedServer(int instance, const QString& letter, const TestLines& lines, quint16 port)
{
    auto server = std::make_unique<Server>(instance, letter, "$INSTANCE-$LINE", lines.list());
    if (!server->start(QHostAddress::LocalHost, port))
        qFatal("server did not start");
    return server;
}
