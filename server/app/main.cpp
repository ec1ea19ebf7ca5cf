#include "crashreport.h"
#include "mainwindow.h"
#include "ndistartup.h"
#include "stylesheet.h"
#include "terminationsignals.h"
#include "version.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    CrashReport::InstallInfo info;
    info.appName = "Vantorel";
    info.appVersion = kVersionText;
    info.flags = CrashReport::KeepLocally | CrashReport::ZipReports;
    if (CrashReport::install(info) != 0) {
        char message[256];
        CrashReport::lastErrorMessage(message, sizeof message);
        std::printf("%s\n", message);
        return 0;
    }

    QApplication app(argc, argv);
    app.setStyleSheet(applicationStyleSheet());
    qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
    // Before the window: the lines' NDI sources are made as it is built.
    const NdiChoice ndi = chooseNdiRuntimeAtStart();
    if (!ndi.runtime) {
        std::fprintf(stderr, "Vantorel: %s\n", ndi.problem.c_str());
        return 1;
    }
    // Before the window: a signal that comes while it is being built is handled once it runs.
    TerminationSignals termination;
    MainWindow window;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &window, &QWidget::close);
    window.showNdiRuntime(ndi.outcome, ndiVersionNumber());
    window.show();
    return app.exec();
}
