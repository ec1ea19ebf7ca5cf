#pragma once
// The Vantorel program as a separate process, as a user starts it: its log read as it comes,
// an orderly end on a termination signal. VANTOREL_PROGRAM is its path, from the test's build.

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

class VantorelProcess
{
public:
    // This machine's environment with settings and data under `home`, on the offscreen platform.
    static QProcessEnvironment environmentIn(const QTemporaryDir& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    explicit VantorelProcess(const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(VANTOREL_PROGRAM, arguments);
    }
    ~VantorelProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // The letter the copy announces in its log, or an empty text.
    QString waitForInstance()
    {
        const QRegularExpression pattern("INSTANCE NAME: \"Instance (.)\"");
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < 20000) {
            m_log += m_process.readAllStandardError();
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(m_log));
            if (match.hasMatch())
                return match.captured(1);
            if (!m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
                break;
        }
        return QString();
    }
    // Whether it ended with status 0 within `timeoutMs`.
    bool terminate(int timeoutMs = 15000)
    {
        m_process.terminate();
        const bool finished = m_process.waitForFinished(timeoutMs);
        m_log += m_process.readAllStandardError();
        return finished && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QProcess& process() { return m_process; }
    QString log() const { return QString::fromUtf8(m_log); }

private:
    QProcess m_process;
    QByteArray m_log;
};
