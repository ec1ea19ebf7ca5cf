#pragma once

#include <QString>

// Writes a text report into the unsent-reports folder when the process dies from a fatal
// signal, then lets the process die from that signal as it would have.
namespace CrashReport {

// Nothing is sent from here, so reports always stay local. They are stored as plain text on
// this platform; ZipReports is accepted and written into each report for the record.
constexpr unsigned KeepLocally = 0x8000;
constexpr unsigned ZipReports = 0x80000;

struct InstallInfo
{
    const char* appName = nullptr;
    const char* appVersion = nullptr;
    unsigned flags = 0;
};

// Returns 0 on success, non-zero on failure (then lastErrorMessage tells why).
int install(const InstallInfo& info);

// Copies the last error text (NUL-terminated, truncated) into buffer; returns its length.
int lastErrorMessage(char* buffer, unsigned size);

// Where reports are kept until someone sends them; need not exist yet.
QString unsentReportsFolder();

// Restores the handlers and signal stack that were there before install().
void uninstall();

} // namespace CrashReport
