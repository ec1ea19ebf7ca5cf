/*
 * Starts the two add-on programs. Each start first writes the add-on's data into that add-on's own
 * shared-memory mailbox and only then launches the program detached, so the data is already there
 * when it starts. A failed write means no launch. The SDI add-on is also gated on its installed
 * folder, read from the user's native settings, and on the listener running.
 */
#include "addonlauncher.h"

#include "makerlinks.h"

#include <QDebug>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QWidget>

namespace {
// The keys and sizes fix the segments each add-on finds; the first segment holds a NUL-terminated
// address of up to 300 bytes.
const char kProxyKey[] = "4f2f1544-58e6-3a1b-c6a8-81f9c83224ba";
constexpr int kProxySize = 300;
const char kSdiKey[] = "8a6a0001-27f4-7d9a-c4e3-43a1b40332AB";
constexpr int kSdiSize = 20;
// What Sandrivel expects to find when it starts.
constexpr qint32 kSdiValue = 10;

#if defined(Q_OS_WIN)
const char kPontarayFile[] = "Pontaray.exe";
const char kSandrivelFile[] = "\\Sandrivel.exe";
#else
const char kPontarayFile[] = "Pontaray";
const char kSandrivelFile[] = "/Sandrivel";
#endif
}

AddonLauncher::AddonLauncher(QWidget* window, const QString& programDir)
    : QObject(window), m_window(window), m_programDir(programDir),
      m_proxy(kProxyKey, kProxySize, {"proxy shared: all normal", "shared: attach error", "proxy shared: wrong "}),
      m_sdi(kSdiKey, kSdiSize, {"sandrivel shared: all normal", "sandrivel shared: attach error", "sandrivel shared: wrong "})
{
}

void AddonLauncher::startPontaray(const QString& localNetAddress)
{
    // The text and its zero byte must fit the segment.
    QByteArray text = localNetAddress.toLocal8Bit().left(kProxySize - 1);
    // left(299) keeps at most 299 bytes, so with the NUL the text is at most 300 bytes, the
    // segment's size, which write would otherwise refuse.
    text.append('\0');
    if (!m_proxy.write(text))
        return;
    const QString program = pontarayProgram();
    qDebug() << "start Pontaray" << program;
    // The result is not checked, so a missing program gives no message.
    QProcess::startDetached(program, QStringList());
}

void AddonLauncher::startSandrivel(bool listening)
{
    const QString folder = sandrivelFolder();
    qDebug() << "Sandrivel Path: " << folder;
    const QString program = folder + kSandrivelFile;
    // Checked in this order, so a missing installation is reported even while the listener is
    // stopped.
    if (folder.isEmpty() || !QFileInfo::exists(program)) {
        QMessageBox::information(m_window, tr("Not found"),
                                 tr("Please install Sandrivel") + MakerLinks::downloadLink(MakerLinks::kSandrivelDownloadUrl));
        return;
    }
    if (!listening) {
        QMessageBox::warning(m_window, tr("Warning"), tr("Please start server"));
        return;
    }
    // The four bytes of the qint32 10, in this machine's byte order.
    if (!m_sdi.write(QByteArray(reinterpret_cast<const char*>(&kSdiValue), sizeof kSdiValue)))
        return;
    const QString command = '"' + program + '"';
    // Started as a program without arguments, a path with blanks needs no quoting.
    const bool started = QProcess::startDetached(program, QStringList());
    qDebug() << "Start Sandrivel:" << command << started;
}

QString AddonLauncher::sandrivelFolder()
{
#if defined(Q_OS_WIN)
    QSettings registry("HKEY_CURRENT_USER\\SOFTWARE\\Sandrivel", QSettings::NativeFormat);
#else
    QSettings registry(QSettings::NativeFormat, QSettings::UserScope, "Sandrivel");
#endif
    return registry.value("Default").toString();
}

QString AddonLauncher::pontarayProgram() const
{
    const QString beside = m_programDir + "/" + kPontarayFile;
    // Beside the program first. Otherwise the sub-folder path is returned without checking that it
    // exists.
    if (QFileInfo(beside).isFile())
        return beside;
    return m_programDir + "/Pontaray/" + kPontarayFile;
}
