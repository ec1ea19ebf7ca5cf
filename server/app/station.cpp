/*
 * Builds and owns the program's core from one settings store. It takes an instance number, loads
 * the stored language, makes the lines, hands them to the Server as ingest, gives each line its
 * NDI sender, applies the stored decoding choices and makes the RemoteControl last. Reads go
 * through m_store, except in the record-folder resolver, which opens its own handle on the same
 * file for each call. Teardown runs the other way: the remote control goes first, then the NDI
 * outputs are detached, then the server and the lines are deleted.
 */
#include "station.h"

#include "instancecounter.h"
#include "line.h"
#include "recordfolders.h"
#include "remotecontrol.h"
#include "server.h"
#include "settingskeys.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

extern "C" {
#include <libavutil/hwcontext.h>
}

Station::Station(std::unique_ptr<QSettings> store, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_instanceCounter(std::make_unique<InstanceCounter>())
{
    m_instanceNumber = m_instanceCounter->acquireInstanceNumber();
    qDebug() << "INSTANCE NAME:" << InstanceCounter::instanceName(m_instanceNumber);
    qDebug() << "SETTINGS:" << m_store->fileName();
    // Before the listener: the idle pictures' caption is in the chosen language.
    loadTranslation(m_store->value(SettingsKeys::kLang, "en").toString());
    // MAX_LINES decides how many lines exist. Lines are numbered from 1, while loadLines and the
    // NDI senders index them from 0.
    const int lineCount = m_store->value(SettingsKeys::kMaxLines, SettingsKeys::kMaxLinesDefault).toInt();
    QList<IngestLine*> ingest;
    for (int i = 0; i < lineCount; ++i) {
        m_lines.append(new Line(i + 1, this));
        ingest.append(m_lines.last());
    }
    loadLines(*m_store);
    // colorbarText() translates the word in its default, so it has to come after loadTranslation.
    m_server = new Server(m_instanceNumber, instanceLetter(), colorbarText(), ingest, this);
    // Sender i goes to the line at index i, in the same order as the ingest list the server
    // received.
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i]->setNdiOutput(m_server->ndiSender(i));
    // Bindings happen on stream-manager threads: they read the store through their own handle.
    const QString file = m_store->fileName();
    const QSettings::Format format = m_store->format();
    // Each call builds a new QSettings on the same file and format, so no QSettings object is
    // shared between threads. A folder saved by setRecordFolder is seen once it has been synced.
    m_server->setRecordFolderResolver([file, format](int line) {
        const QSettings store(file, format);
        return ::recordFolder(store, line);
    });
    setProcessing(storedProcessing());
    // Made last, because it is given the address of m_lines, which has to stay in place while it
    // lives.
    m_remote = new RemoteControl(*m_store, &m_lines, this);
}

Station::~Station()
{
    // The remote control reads the lines; the listener lets go of them as it stops.
    delete m_remote;
    // Lines drop their sender pointers before the Server that supplied those senders is deleted.
    for (Line* line : qAsConst(m_lines))
        line->setNdiOutput(nullptr);
    delete m_server;
    // The lines go last, after the server that took them as ingest.
    qDeleteAll(m_lines);
}

void Station::loadTranslation(const QString& code)
{
    // Removed first, so a failed load leaves no older translation in effect.
    QCoreApplication::removeTranslator(&m_translator);
    // For the code "DE" this is <program folder>/languages/app_de. QTranslator::load also tries
    // that name with ".qm" added.
    const QString path = QCoreApplication::applicationDirPath() + "/languages/" + "app_" + code.toLower();
    qDebug() << "TR PATH" << path;
    if (m_translator.load(path)) {
        QCoreApplication::installTranslator(&m_translator);
        qDebug() << "TRANSLATION LOAD SUCCESS";
    } else {
        qDebug() << "TRANSLATION LOAD FAILED";
    }
}

QString Station::instanceLetter() const
{
    return InstanceCounter::instanceLetter(m_instanceNumber);
}

void Station::loadLines(QSettings& store)
{
    // The line at index i reads its options under index i, not under its 1-based number.
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i]->loadOptions(store, i);
}

void Station::saveLines(QSettings& store) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        m_lines[i]->saveOptions(store, i);
}

QString Station::recordFolder(int line) const
{
    return ::recordFolder(*m_store, line);
}

void Station::setRecordFolder(int line, const QString& folder)
{
    m_store->setValue(QString(SettingsKeys::kLineRecFolder).arg(line), folder);
    m_store->sync();
}

void Station::setProcessing(const GlobalProcessing& processing)
{
    m_server->setGlobalProcessing(processing);
}

GlobalProcessing Station::storedProcessing() const
{
    GlobalProcessing processing;
    // The stored decoder is a position in decoderDeviceTypes(): 0 is software and 1 the first
    // hardware type. A position past the end gives 0 through QList::value.
    processing.hwDeviceType = decoderDeviceTypes().value(m_store->value(SettingsKeys::kDecoder, 0).toInt());
    // The thread count is passed on as stored; FFmpeg takes 0 as a request to choose the count
    // itself.
    processing.decoderThreads = m_store->value(SettingsKeys::kThreads, 0).toInt();
    processing.forceUyvy = m_store->value(SettingsKeys::kForceUyvy, false).toBool();
    return processing;
}

QList<int> Station::decoderDeviceTypes()
{
    QList<int> types{0};
    // Starting from NONE yields the first type built in, and the walk ends when NONE comes back.
    for (AVHWDeviceType type = av_hwdevice_iterate_types(AV_HWDEVICE_TYPE_NONE); type != AV_HWDEVICE_TYPE_NONE;
         type = av_hwdevice_iterate_types(type))
        types.append(int(type));
    return types;
}

int Station::publicPort() const
{
    return m_store->value(SettingsKeys::kPort, SettingsKeys::kPortDefault).toInt();
}

bool Station::startListening(const QHostAddress& address)
{
    // A second call while listening starts nothing and emits nothing.
    if (m_listening)
        return true;
    m_listening = m_server->start(address, quint16(publicPort()));
    if (!m_listening)
        qDebug() << "ERROR START SERVER";
    qDebug() << "m_started:" << m_listening;
    // Emitted on failure too, with false.
    emit listeningChanged(m_listening);
    return m_listening;
}

void Station::stopListening()
{
    if (!m_listening)
        return;
    m_server->stop();
    m_listening = false;
    qDebug() << "m_started:" << m_listening;
    emit listeningChanged(false);
}

void Station::startRemoteControlAsStored()
{
    // startStored() is tried only when the store asks for a start and the remote control is not
    // running yet. Only its failure is logged.
    if (m_remote->startsOnRun() && !m_remote->isRunning() && !m_remote->startStored())
        qWarning() << "-- REMOTE CONTROL DID NOT START";
}

QString Station::colorbarText() const
{
    return m_store->value(SettingsKeys::kColorbarText,
                          "Korvel $INSTANCE-" + QCoreApplication::translate("MainWindow", "Line") + " $LINE")
        .toString();
}
