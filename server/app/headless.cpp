#include "headless.h"

#include "ndistartup.h"
#include "remotecontrol.h"
#include "settingskeys.h"
#include "station.h"
#include "terminationsignals.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHostAddress>
#include <QSettings>
#include <cstdio>

namespace {
// "use all", or the address of the "name: address" entry the window's settings stored.
QHostAddress storedListenAddress(const QSettings& store)
{
    const QString entry = store.value(SettingsKeys::kNetworkIface, SettingsKeys::kUseAll).toString();
    const int colon = entry.indexOf(':');
    const QHostAddress address(colon < 0 ? QString() : entry.mid(colon + 1).trimmed());
    return address.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : address;
}
}

int runHeadless(int& argc, char** argv, const QString& configFile)
{
    // The idle pictures' captions are drawn with fonts, which need a platform: one without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const NdiChoice ndi = chooseNdiRuntimeAtStart();
    if (!ndi.runtime) {
        std::fprintf(stderr, "Vantorel: %s\n", ndi.problem.c_str());
        return 1;
    }
    TerminationSignals termination;
    Station station(openStoreOrFile(configFile));
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &app, [&station, &app] {
        qDebug() << "-- HEADLESS STOP";
        station.remoteControl().stop();
        station.stopListening();
        app.quit();
    });
    // Nobody is there to press Start.
    station.startListening(storedListenAddress(station.store()));
    station.startRemoteControlAsStored();
    return app.exec();
}
