#pragma once
// Line tiles as the main window would have them, their keys typed in, ready for a server.

#include "server.h"
#include "streamctrl.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QList>
#include <QStringList>
#include <memory>
#include <vector>

class TestLines
{
public:
    explicit TestLines(const QStringList& keys)
    {
        for (int i = 0; i < keys.size(); ++i) {
            m_lines.push_back(std::make_unique<StreamCtrl>(i + 1));
            setKey(i, keys[i]);
        }
    }

    StreamCtrl& operator[](int index) { return *m_lines[size_t(index)]; }
    QList<IngestLine*> list() const
    {
        QList<IngestLine*> lines;
        for (const auto& line : m_lines)
            lines.append(line.get());
        return lines;
    }
    void setKey(int index, const QString& key)
    {
        m_lines[size_t(index)]->findChild<QLineEdit*>("txtStreamName")->setText(key);
    }

private:
    std::vector<std::unique_ptr<StreamCtrl>> m_lines;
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
