#pragma once
// Remote control as the program has it: the web server, where it listens and with which
// secret, kept in the settings store, and whether it starts with the program.

#include "remotectrlserver.h"

#include <QList>
#include <QObject>
#include <QString>

class Line;
class QSettings;

class RemoteControl : public QObject
{
    Q_OBJECT
public:
    // The store and the lines outlive this.
    RemoteControl(QSettings& store, const QList<Line*>* lines, QObject* parent = nullptr);

    QString address() const;
    int port() const;
    QString secret() const;
    bool startsOnRun() const;
    void setStartsOnRun(bool start);

    // False, and nothing done, while the last run has not ended; a start that is taken stores
    // where it listens and its secret.
    bool start(const QString& address, int port, const QString& secret);
    // With the stored address, port and secret.
    bool startStored();
    void stop();
    bool isRunning() const { return m_running; }
    // Where a browser on this machine finds it.
    QString url() const;

    // Anyone who reaches the address could control the lines: it is not the loopback and the
    // secret is none or the one every installation has.
    static bool isOpenToTheNetwork(const QString& address, const QString& secret);

signals:
    void runningChanged(bool running);

private:
    QSettings& m_store;
    RemoteCtrlServer m_server;
    bool m_running = false;
    QString m_url;
};
