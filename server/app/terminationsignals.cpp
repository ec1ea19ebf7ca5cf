/*
 * Carries termination signals out of the signal handler. The handler writes the signal number as
 * one byte into a socket pair, and a QSocketNotifier on the other end reads it on the GUI thread
 * and emits terminationRequested. The pair sits in a namespace-level array because the static
 * handler receives only the signal number.
 */
#include "terminationsignals.h"

#include <QDebug>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The handler may only write to a descriptor; the notifier reads it on the GUI thread.
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    // When no pair can be made, no handler is installed and the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0) {
        qWarning() << "no socket pair for termination signals";
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSignalPipe);
    struct sigaction action = {};
    action.sa_handler = &TerminationSignals::handleSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The default actions are restored before the descriptors close, so the handler never writes
    // to a closed one.
    for (int signal : kSignals)
        ::signal(signal, SIG_DFL);
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::handleSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}

void TerminationSignals::onSignalPipe()
{
    char byte = 0;
    if (::read(g_pipe[1], &byte, 1) == 1) {
        qDebug() << "TERMINATION SIGNAL" << int(byte);
        emit terminationRequested();
    }
}
