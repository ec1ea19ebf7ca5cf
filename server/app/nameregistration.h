#pragma once
// The client of the maker's name-registration service: sends the installation key and hands
// on the public host name and the text the service links it to.

#include <QNetworkConfiguration>
#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

class NameRegistration : public QObject
{
    Q_OBJECT

public:
    // Reads and, on first use, makes the installation key in `store`.
    explicit NameRegistration(QSettings* store, QObject* parent = nullptr);

    // Drops the client: the next request goes out from a fresh one, bound to this
    // configuration unless it is invalid. Requests still under way are dropped with it.
    void setConfiguration(const QNetworkConfiguration& configuration);
    void send();

signals:
    // For every finished request, failed ones too: `linked` then says that it failed.
    void replied(const QString& host, const QString& linked);

private:
    void onFinished(QNetworkReply* reply);

    QSettings* m_store;
    QNetworkConfiguration m_configuration;
    QPointer<QNetworkAccessManager> m_client;
};

QT_WARNING_POP
