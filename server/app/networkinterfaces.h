#pragma once
// The host's network interfaces as the program offers them: the choices of the settings
// dialog and the addresses for the local-network connection address.

#include <QList>
#include <QNetworkInterface>
#include <QStringList>

namespace NetworkInterfaces {
// Up, not loopback, a hardware address other than all zeros and at least one IPv4 address;
// in the platform's order.
QList<QNetworkInterface> usable();
// "name: address" for every IPv4 address of every usable interface.
QStringList entries();
// The IPv4 addresses of every up interface, leaving out loopback and "169." link-local ones.
QStringList localAddresses();
}
