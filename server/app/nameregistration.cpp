/*
 * Posts the installation key as JSON to the registration service and turns each reply into a host
 * name and a linked text. Requests go through one network manager that is made on demand.
 * setConfiguration discards that manager, so the next send builds one bound to the new
 * configuration. Every finished reply comes back through onFinished, which emits replied.
 */
#include "nameregistration.h"

#include "installationkey.h"
#include "serviceurl.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

QT_WARNING_DISABLE_DEPRECATED

namespace {
// A service that takes the connection and never answers would leave both addresses empty.
constexpr int kTimeoutMs = 10000;
}

NameRegistration::NameRegistration(QSettings* store, QObject* parent) : QObject(parent), m_store(store)
{
}

void NameRegistration::setConfiguration(const QNetworkConfiguration& configuration)
{
    delete m_client;
    m_configuration = configuration;
}

void NameRegistration::send()
{
    const QString key = installationKey(*m_store);
    // The manager is made on the first send, or after setConfiguration deleted the last one, which
    // leaves the QPointer null.
    if (!m_client) {
        m_client = new QNetworkAccessManager(this);
        if (m_configuration.isValid())
            m_client->setConfiguration(m_configuration);
        connect(m_client, &QNetworkAccessManager::finished, this, &NameRegistration::onFinished);
    }
    const QByteArray body = QJsonDocument(QJsonObject{{"owner", key}}).toJson(QJsonDocument::Indented);
    qDebug().noquote() << body;
    QNetworkRequest request(serviceUrl("/api/dns/reg2"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setTransferTimeout(kTimeoutMs);
    m_client->post(request, body);
}

void NameRegistration::onFinished(QNetworkReply* reply)
{
    // A request cut off by its timeout has no body left to read.
    const QByteArray body = reply->isReadable() ? reply->readAll() : QByteArray();
    // The reply reads host###text, so "h###t" gives h and t. An empty body, or one without the
    // separator, gives its whole text as host and the failure message as linked.
    const QStringList parts = QString::fromUtf8(body).split("###");
    const QString host = parts.first();
    const QString linked = parts.size() < 2 ? tr("failed read DynDNS") : parts.at(1);
    qDebug() << "DOMAIN:" << host << linked;
    reply->deleteLater();
    emit replied(host, linked);
}
