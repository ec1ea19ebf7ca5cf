#pragma once
// The program without its windows: the settings store, the instance number, the lines, the
// listener that binds publishers to them, the remote control and where recordings go. The main
// window is a view of it; without a screen it runs alone.

#include "bindingsettings.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTranslator>
#include <memory>

class InstanceCounter;
class Line;
class QSettings;
class RemoteControl;
class Server;

class Station : public QObject
{
    Q_OBJECT
public:
    // Runs on `store`, which it keeps; its file is read again by binding threads.
    explicit Station(std::unique_ptr<QSettings> store, QObject* parent = nullptr);
    ~Station() override;

    QSettings& store() const { return *m_store; }
    int instanceNumber() const { return m_instanceNumber; }
    QString instanceLetter() const;
    const QList<Line*>& lines() const { return m_lines; }
    Server& server() const { return *m_server; }
    RemoteControl& remoteControl() const { return *m_remote; }

    // The texts of the language `code` ("en", "de", ...), from the languages folder.
    void loadTranslation(const QString& code);

    void loadLines(QSettings& store);
    void saveLines(QSettings& store) const;
    QString recordFolder(int line) const;
    void setRecordFolder(int line, const QString& folder);

    // The decoder row's choices: what a newly bound publisher is decoded with.
    void setProcessing(const GlobalProcessing& processing);
    // As stored; `decoder` is a position in decoderDeviceTypes().
    GlobalProcessing storedProcessing() const;
    // The software decoder (0), then each hardware device type FFmpeg was built with.
    static QList<int> decoderDeviceTypes();

    // The idle pictures' caption template; by default the same text as the line's NDI name.
    QString colorbarText() const;
    int publicPort() const;
    bool startListening(const QHostAddress& address);
    void stopListening();
    bool isListening() const { return m_listening; }
    // Remote control, when the store asks for it from the start (REMOTE_START_RUN).
    void startRemoteControlAsStored();

signals:
    void listeningChanged(bool listening);

private:
    std::unique_ptr<QSettings> m_store;
    QTranslator m_translator;
    std::unique_ptr<InstanceCounter> m_instanceCounter;
    int m_instanceNumber = 0;
    QList<Line*> m_lines;
    Server* m_server = nullptr;
    RemoteControl* m_remote = nullptr;
    bool m_listening = false;
};
