#pragma once
// What the interface chosen in the settings ("use all", or one "name: address" entry) decides:
// where the listener listens, which configuration the registration request goes out on, and
// which local address the LOCALNET field offers.

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkConfiguration>
#include <QStringList>

// The platform's network configurations are the only way Qt 5 binds requests to an interface.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

class InterfaceChoice
{
    Q_DECLARE_TR_FUNCTIONS(InterfaceChoice)

public:
    // "use all"
    InterfaceChoice();

    // A stored value without ":" names no interface and counts as "use all". A chosen
    // interface the platform does not know raises a tray warning and gives "use all".
    static InterfaceChoice apply(const QString& text);

    bool isUseAll() const { return !m_configuration.isValid(); }
    QHostAddress listenAddress() const { return m_listenAddress; }
    // Invalid in "use all" mode.
    QNetworkConfiguration configuration() const { return m_configuration; }
    QStringList localAddresses() const { return m_localAddresses; }

private:
    QHostAddress m_listenAddress{QHostAddress::AnyIPv4};
    QNetworkConfiguration m_configuration;
    QStringList m_localAddresses;
};

QT_WARNING_POP
