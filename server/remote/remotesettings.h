#pragma once
// The remote control's keys in the settings store.

namespace RemoteSettings {
constexpr char kIp[] = "REMOTE_IP";
constexpr char kIpDefault[] = "0.0.0.0";
constexpr char kPort[] = "REMOTE_PORT";
constexpr int kPortDefault = 8080;
constexpr char kSecret[] = "REMOTE_SECRET";
constexpr char kSecretDefault[] = "5820";
constexpr char kStartRun[] = "REMOTE_START_RUN";
}
