// Prints, as one JSON object, what the program makes of this host's network interfaces: the
// settings dialog's entries, the local addresses, and for every interface choice given as an
// argument the listen address, local addresses and configuration it comes to. The tests run
// it inside a network namespace of their own making.

#include "interfacechoice.h"
#include "networkinterfaces.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

QT_WARNING_DISABLE_DEPRECATED

int main(int argc, char* argv[])
{
    qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
    // The tray warning of an unknown interface needs the widgets.
    QApplication app(argc, argv);
    QJsonArray choices;
    for (const QString& text : app.arguments().mid(1)) {
        const InterfaceChoice choice = InterfaceChoice::apply(text);
        choices.append(QJsonObject{{"text", text},
                                   {"listen", choice.listenAddress().toString()},
                                   {"local", QJsonArray::fromStringList(choice.localAddresses())},
                                   {"configuration", choice.configuration().name()}});
    }
    const QJsonObject result{{"entries", QJsonArray::fromStringList(NetworkInterfaces::entries())},
                             {"local", QJsonArray::fromStringList(NetworkInterfaces::localAddresses())},
                             {"choices", choices}};
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
