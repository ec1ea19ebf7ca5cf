/*
 * Picks the NDI runtime from the VANTOREL_NDI environment variable and the search paths the
 * environment gives. It logs every runtime that failed to load, installs the chosen one with
 * ndi::use and logs which outcome was reached.
 */
#include "ndistartup.h"

#include <QDebug>

NdiChoice chooseNdiRuntimeAtStart()
{
    const NdiChoice choice =
        chooseNdiRuntime(qEnvironmentVariable("VANTOREL_NDI").toStdString(), NdiSearch::fromEnvironment());
    for (const std::string& failure : choice.failures)
        qDebug() << "NDI RUNTIME NOT LOADED:" << QString::fromStdString(failure);
    // With no runtime, nothing is installed, but the caller still gets the choice and its
    // failures.
    if (!choice.runtime)
        return choice;
    ndi::use(*choice.runtime);
    switch (choice.outcome) {
    case NdiChoice::Outcome::Library:
        qDebug() << "NDI RUNTIME:" << QString::fromStdString(choice.libraryPath) << ndi::api().version();
        break;
    case NdiChoice::Outcome::StandInUnsupported:
        qWarning() << "NDI RUNTIME:" << QString::fromStdString(choice.libraryPath)
                   << "does not support this processor; nothing is sent to the network";
        break;
    case NdiChoice::Outcome::StandInNoRuntime:
        qWarning() << "NDI RUNTIME: none found; nothing is sent to the network";
        break;
    case NdiChoice::Outcome::StandInForced:
        qDebug() << "NDI RUNTIME: stand-in, as VANTOREL_NDI asks";
        break;
    case NdiChoice::Outcome::Refused:
        break;
    }
    return choice;
}

QString ndiVersionNumber()
{
    // Converts the version text of the runtime installed by ndi::use into its bare number.
    return QString::fromStdString(ndi::versionNumber(ndi::api().version()));
}
