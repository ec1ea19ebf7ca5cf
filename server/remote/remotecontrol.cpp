/*
 * Keeps the remote control's settings in the given QSettings store and drives one RemoteCtrlServer
 * with them. start hands the values to the server first and stores them only when the server takes
 * the start. A refused start therefore leaves the stored values as they were. Each change to the
 * running state is emitted through runningChanged, which the window follows.
 */
#include "remotecontrol.h"

#include "remotesettings.h"

#include <QDebug>
#include <QHostAddress>
#include <QSettings>

// The server is a child of this object; it gets the same list pointer the store's lines live in.
RemoteControl::RemoteControl(QSettings& store, const QList<Line*>* lines, QObject* parent)
    : QObject(parent), m_store(store), m_server(this)
{
    m_server.setLines(lines);
}

QString RemoteControl::address() const
{
    return m_store.value(RemoteSettings::kIp, RemoteSettings::kIpDefault).toString();
}

int RemoteControl::port() const
{
    return m_store.value(RemoteSettings::kPort, RemoteSettings::kPortDefault).toInt();
}

QString RemoteControl::secret() const
{
    return m_store.value(RemoteSettings::kSecret, RemoteSettings::kSecretDefault).toString();
}

bool RemoteControl::startsOnRun() const
{
    return m_store.value(RemoteSettings::kStartRun, false).toBool();
}

void RemoteControl::setStartsOnRun(bool start)
{
    m_store.setValue(RemoteSettings::kStartRun, start);
    // Written to disk at once, so a crash right after still keeps the choice.
    m_store.sync();
}

bool RemoteControl::start(const QString& address, int port, const QString& secret)
{
    // The server also refuses while its previous run has not ended, which stop does not wait for.
    if (m_running || !m_server.start(address, port, secret))
        return false;
    m_store.setValue(RemoteSettings::kIp, address);
    m_store.setValue(RemoteSettings::kPort, port);
    m_store.setValue(RemoteSettings::kSecret, secret);
    m_store.sync();
    if (isOpenToTheNetwork(address, secret))
        qWarning().noquote() << "-- REMOTE CONTROL OPEN TO THE NETWORK:" << address << "anyone on the network can control the lines";
    // A server on every interface is reached from this machine through the loopback.
    m_url = QString("http://%1:%2").arg(address == "0.0.0.0" ? "127.0.0.1" : address).arg(port);
    m_running = true;
    emit runningChanged(true);
    return true;
}

bool RemoteControl::startStored()
{
    return start(address(), port(), secret());
}

void RemoteControl::stop()
{
    if (!m_running)
        return;
    m_server.stop();
    m_running = false;
    emit runningChanged(false);
}

QString RemoteControl::url() const
{
    return m_url;
}

bool RemoteControl::isOpenToTheNetwork(const QString& address, const QString& secret)
{
    const bool weakSecret = secret.isEmpty() || secret == RemoteSettings::kSecretDefault;
    return weakSecret && !QHostAddress(address).isLoopback();
}
