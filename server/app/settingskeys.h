#pragma once
// The per-user settings store: its names and the keys that more than one place reads.

#include <QSettings>
#include <memory>

namespace SettingsKeys {
constexpr char kOrganisation[] = "Teskoria";
constexpr char kApplication[] = "Korvel";

constexpr char kMaxLines[] = "MAX_LINES";
constexpr int kMaxLinesDefault = 8;
constexpr char kPort[] = "port";
constexpr int kPortDefault = 1935;
constexpr char kStartListenRun[] = "START_LISTEN_RUN";
constexpr char kNetworkIface[] = "NETWORK_IFACE";
constexpr char kUseAll[] = "use all";
constexpr char kLang[] = "LANG";
constexpr char kColorbarText[] = "COLORBAR_TEXT";
constexpr char kRecFolder[] = "REC_FOLDER";
constexpr char kLineRecFolder[] = "LINE_%1_REC";
constexpr char kDecoder[] = "decoder";
constexpr char kThreads[] = "threads";
constexpr char kForceUyvy[] = "force_uyvy";
}

// The one store of the program, shared by every running instance.
inline QSettings* openSettingsStore(QObject* parent = nullptr)
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, SettingsKeys::kOrganisation,
                         SettingsKeys::kApplication, parent);
}

// The store a run uses: the user's own, or `file` in INI format when one is named.
inline std::unique_ptr<QSettings> openStoreOrFile(const QString& file)
{
    if (file.isEmpty())
        return std::unique_ptr<QSettings>(openSettingsStore());
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}
