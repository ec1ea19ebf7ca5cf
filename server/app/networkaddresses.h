#pragma once
// The two connection addresses of the main window and the line below them: applies the
// interface choice, registers the public name and fills the fields from the reply.

#include "interfacechoice.h"

#include <QObject>

class NameRegistration;
class QLabel;
class QLineEdit;
class QSettings;

class NetworkAddresses : public QObject
{
    Q_OBJECT

public:
    // The fields are the window's: LOCALNET and INTERNET address and lblIP.
    NetworkAddresses(QSettings* store, QLineEdit* localNet, QLineEdit* internet, QLabel* ipLabel,
                     QObject* parent = nullptr);

    // With NETWORK_IFACE at start and after the settings dialog is accepted; registers the
    // public name, whose reply fills the fields.
    void applyInterfaceChoice(const QString& text);
    // After each registration reply and after the settings dialog is accepted. LOCALNET keeps
    // its text while there is no local address.
    void rebuildConnectionAddresses();

    // Where the listener listens at the next Start.
    QHostAddress listenAddress() const { return m_choice.listenAddress(); }

private:
    void onReplied(const QString& host, const QString& linked);

    QSettings* m_store;
    QLineEdit* m_localNet;
    QLineEdit* m_internet;
    QLabel* m_ipLabel;
    NameRegistration* m_registration;
    InterfaceChoice m_choice;
    QString m_host;
    QString m_linked;
};
