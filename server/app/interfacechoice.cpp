/*
 * Turns a stored interface entry into a choice by matching the part before the colon against the
 * names of the platform's network configurations.
 */
#include "interfacechoice.h"

#include "networkinterfaces.h"
#include "settingskeys.h"
#include "traynotificationshelper.h"

#include <QDebug>
#include <QNetworkConfigurationManager>

QT_WARNING_DISABLE_DEPRECATED

InterfaceChoice::InterfaceChoice() : m_localAddresses(NetworkInterfaces::localAddresses())
{
}

InterfaceChoice InterfaceChoice::apply(const QString& text)
{
    const int colon = text.indexOf(':');
    if (text.isEmpty() || text == SettingsKeys::kUseAll || colon < 0)
        return InterfaceChoice();

    const QString name = text.left(colon);
    const QString address = text.section(':', 1, 1).trimmed();
    qDebug() << "-- foundNetworkConfig" << name << address;
    QNetworkConfigurationManager manager;
    // Refreshed before the search, so a configuration that appeared after start-up can still be
    // found.
    manager.updateConfigurations();
    const QList<QNetworkConfiguration> configurations = manager.allConfigurations();
    // The first configuration with that name wins.
    for (const QNetworkConfiguration& configuration : configurations) {
        if (configuration.name() != name)
            continue;
        InterfaceChoice choice;
        choice.m_configuration = configuration;
        choice.m_listenAddress = QHostAddress(address);
        choice.m_localAddresses = QStringList{address};
        qDebug() << "-- foundNetworkConfig SUCCESS " << name << address;
        return choice;
    }
    qDebug() << "-- foundNetworkConfig FAILED " << name << address;
    TrayNotificationsHelper::instance()->showNotification(
        tr("Warning"), tr("Can't use selected network interface %1. Will use default.").arg(name));
    // Listening then falls back to any IPv4 address, with no configuration.
    return InterfaceChoice();
}
