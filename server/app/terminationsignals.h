#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread, so that a logout or a
// service manager closes the window properly: listening stops and the instance number is
// given back, as when the user closes it.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    static void handleSignal(int signal);
    void onSignalPipe();

    QSocketNotifier* m_notifier = nullptr;
};
