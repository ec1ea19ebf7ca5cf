/*
 * Ties the interface choice to name registration. Applying a choice resets and resends the
 * registration. Its reply stores the host and linked text, then rebuilds the INTERNET and LOCALNET
 * fields from them and the port in the settings store.
 */
#include "networkaddresses.h"

#include "nameregistration.h"
#include "settingskeys.h"

#include <QLabel>
#include <QLineEdit>

NetworkAddresses::NetworkAddresses(QSettings* store, QLineEdit* localNet, QLineEdit* internet, QLabel* ipLabel,
                                   QObject* parent)
    : QObject(parent), m_store(store), m_localNet(localNet), m_internet(internet), m_ipLabel(ipLabel),
      m_registration(new NameRegistration(store, this))
{
    connect(m_registration, &NameRegistration::replied, this, &NetworkAddresses::onReplied);
    // The service's text is shown as it came, never read as markup.
    m_ipLabel->setTextFormat(Qt::PlainText);
}

void NetworkAddresses::applyInterfaceChoice(const QString& text)
{
    m_choice = InterfaceChoice::apply(text);
    // Always a fresh client: the last one may be bound to the interface chosen before.
    m_registration->setConfiguration(m_choice.configuration());
    m_registration->send();
}

void NetworkAddresses::rebuildConnectionAddresses()
{
    const QString port = QString::number(m_store->value(SettingsKeys::kPort, SettingsKeys::kPortDefault).toInt());
    m_internet->setText("rtmp://" + m_host + ":" + port + "/live");
    m_ipLabel->setText(tr("this name linked to") + " " + m_linked);
    const QStringList local = m_choice.localAddresses();
    // Only the first local address is shown.
    if (!local.isEmpty())
        m_localNet->setText("rtmp://" + local.first() + ":" + port + "/live");
}

void NetworkAddresses::onReplied(const QString& host, const QString& linked)
{
    m_host = host;
    m_linked = linked;
    rebuildConnectionAddresses();
}
