/*
 * Builds the window, reads the local server address once from a read-only shared memory segment,
 * and asks the directory for its relay list without blocking. The server choice is built from the
 * custom settings at once, and rebuilt when the reply arrives or the settings dialog is accepted.
 * Connect toggles: the first press parses the local address and hands it, with the chosen relay
 * entry, to Manager. The next press stops Manager. Manager's public URL signal writes straight
 * into the public address field.
 */
#include "mainwindow.h"

#include "localaddress.h"
#include "serverlist.h"
#include "settings.h"
#include "ui_pontaraywindow.h"

#include <QDebug>
#include <QNetworkReply>

namespace {
// At most this many bytes are read from the segment; the buffer keeps one more byte so the text
// always ends in a zero.
constexpr int kSegmentSize = 300;
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::MainWindow>())
    , m_shared(QStringLiteral("4f2f1544-58e6-3a1b-c6a8-81f9c83224ba"))
    , m_http(this)
    , m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Teskoria"),
                 QStringLiteral("Pontaray"))
{
    ui->setupUi(this);
    setWindowTitle(tr("Pontaray"));
    connect(&m_manager, &Manager::onPublicPortInfo, ui->txtPublicURL, &QLineEdit::setText);

    readLocalAddress();
    ui->txtPublicURL->setPlaceholderText(tr("press Connect for get public address"));
    qDebug() << "SETTINGS:" << m_settings.fileName();

    connect(&m_http, &QNetworkAccessManager::finished, this, &MainWindow::onServerList);
    // The reply is handled later in onServerList; until then the choice below holds only the
    // custom entries.
    m_http.get(QNetworkRequest(ServerList::directoryUrl()));
    rebuildServerChoice();
}

MainWindow::~MainWindow()
{
    // Without this, a reply finishing during teardown could call onServerList on a window that is
    // already half destroyed.
    m_http.disconnect(this);
}

void MainWindow::readLocalAddress()
{
    // With no segment under the key, the local field stays empty, and Connect then reports that
    // Vantorel was not detected.
    if (!m_shared.attach(QSharedMemory::ReadOnly)) {
        qDebug() << "error attach";
        return;
    }
    char buffer[kSegmentSize + 1] = {};
    m_shared.lock();
    // The copy runs under the segment's lock, so a writer cannot change it halfway through; a
    // segment smaller than the buffer is read only up to its own size.
    const int size = qMin(kSegmentSize, m_shared.size());
    memcpy(buffer, m_shared.constData(), size_t(size));
    m_shared.unlock();
    // A segment without its zero byte still ends inside the buffer.
    const QString text = QString::fromLocal8Bit(buffer, int(qstrnlen(buffer, size_t(size))));
    qDebug() << "BUF" << text;
    ui->txtLocalURL->setText(text);
}

void MainWindow::onServerList(QNetworkReply* reply)
{
    // A failed request empties the fetched list rather than keeping an older one.
    m_fetched = reply->error() == QNetworkReply::NoError
        ? ServerList::parseReply(reply->readAll())
        : QStringList();
    reply->deleteLater();
    rebuildServerChoice();
}

void MainWindow::rebuildServerChoice()
{
    ui->cmbServers->clear();
    ui->cmbServers->addItems(ServerList::choice(m_settings, m_fetched));
}

void MainWindow::on_cmdStart_clicked()
{
    if (m_connected) {
        ui->txtPublicURL->clear();
        m_manager.stop();
        m_connected = false;
        return;
    }
    const LocalAddress target = LocalAddress::fromUrl(ui->txtLocalURL->text());
    // Without Vantorel's address there is nothing to hand publishers to.
    if (!target.isValid()) {
        qDebug() << "-- NO LOCAL ADDRESS:" << ui->txtLocalURL->text();
        ui->cmdStart->setChecked(false);
        ui->txtPublicURL->setText(tr("Vantorel not detected: start Pontaray with Vantorel's Proxy button"));
        return;
    }
    ui->txtPublicURL->clear();
    // m_connected becomes true whatever start returns, so the next press always takes the stop
    // branch.
    m_manager.start(ui->cmbServers->currentText(), target.host, target.port);
    m_connected = true;
}

void MainWindow::on_cmdSettings_clicked()
{
    Settings dialog(m_settings, this);
    // By the time exec returns Accepted, Settings has already saved the entries through its
    // accepted connection, so the rebuild sees them.
    if (dialog.exec() == QDialog::Accepted)
        rebuildServerChoice();
}
