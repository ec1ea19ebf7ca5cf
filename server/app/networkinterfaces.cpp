/*
 * Filters the host's interfaces through Qt's QNetworkInterface. usable keeps interfaces that are
 * up, not loopback, and have a hardware address and an IPv4 address. entries turns those into
 * display lines. localAddresses applies its own filter per address instead of per interface.
 */
#include "networkinterfaces.h"

#include <QDebug>
#include <algorithm>

namespace {
bool isIpv4Text(const QNetworkAddressEntry& entry)
{
    return entry.ip().toString().contains('.');
}
}

QList<QNetworkInterface> NetworkInterfaces::usable()
{
    QList<QNetworkInterface> result;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        // An all-zero hardware address drops the interface even when it carries IPv4 addresses.
        if (interface.hardwareAddress() != "00:00:00:00:00:00"
            && std::any_of(entries.begin(), entries.end(), isIpv4Text))
            result.append(interface);
    }
    return result;
}

QStringList NetworkInterfaces::entries()
{
    QStringList result;
    for (const QNetworkInterface& interface : usable()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (!isIpv4Text(entry))
                continue;
            const QString address = entry.ip().toString();
            qDebug() << "Z 10: " << interface.name() << address << interface.hardwareAddress()
                     << interface.humanReadableName();
            // This gives one line per IPv4 address, so an interface with two addresses appears
            // twice.
            result.append(QString("%1: %2").arg(interface.humanReadableName(), address));
        }
    }
    return result;
}

QStringList NetworkInterfaces::localAddresses()
{
    QStringList result;
    // Unlike usable, this does not filter interfaces by hardware address or loopback flag; each
    // address is judged on its own below.
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            // Any loopback address, not only 127.0.0.1: others on the network cannot reach it.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback()
                || address.toString().startsWith("169."))
                continue;
            result.append(address.toString());
        }
    }
    return result;
}
