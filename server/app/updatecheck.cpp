/*
 * Fetches a JSON object from the update service. When its build is above kBuildNumber, it shows
 * the object's message with a download link in a box on the window.
 */
#include "updatecheck.h"

#include "makerlinks.h"
#include "serviceurl.h"
#include "version.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
constexpr int kTimeoutMs = 10000;
}

UpdateCheck::UpdateCheck(QWidget* window)
    : QObject(window), m_window(window), m_client(new QNetworkAccessManager(this))
{
    connect(m_client, &QNetworkAccessManager::finished, this, &UpdateCheck::onFinished);
}

void UpdateCheck::start()
{
    QNetworkRequest request(serviceUrl("/vantorel_win.json"));
    // A transfer that stalls is aborted after ten seconds and reaches onFinished like any other
    // failure.
    request.setTransferTimeout(kTimeoutMs);
    m_client->get(request);
}

void UpdateCheck::onFinished(QNetworkReply* reply)
{
    // deleteLater is used because the manager is still delivering this reply while the slot runs.
    reply->deleteLater();
    // A network failure carries no status, which reads as 0 and returns here.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    if (!document.isObject())
        return;
    const QJsonObject update = document.object();
    // A missing build reads as 0 and shows nothing. A build of 93 against 92 opens the box.
    if (update.value("build").toInt(0) <= kBuildNumber)
        return;
    QMessageBox::information(m_window, tr("Update Info"),
                             update.value("msg").toString() + MakerLinks::downloadLink(update.value("url").toString()));
}
