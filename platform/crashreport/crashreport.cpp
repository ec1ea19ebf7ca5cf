/*
 * Writes a crash report when a fatal signal hits the process. install, under g_mutex, checks and
 * copies the folder, name and version into g_context, sets an alternate signal stack, publishes
 * the context through g_active, then installs onFatalSignal for each signal in kFatalSignals. The
 * handler writes one file with a header and backtrace from fixed buffers, then restores the
 * default action and re-raises. uninstall and failed installs put back the saved handlers and
 * stack. Errors are kept in g_lastError for lastErrorMessage.
 */
#include "crashreport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>

#include <climits>
#include <execinfo.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace CrashReport {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Derived from the list, so g_previous and restore stay sized to it.
constexpr int kSignalCount = int(sizeof(kFatalSignals) / sizeof(kFatalSignals[0]));
// checkText rejects a name or version of this many bytes or more, so strcpy into these arrays
// always leaves room for the terminator.
constexpr size_t kTextMax = 256;
constexpr int kMaxFrames = 64;
// Room left in a path for "/crash_<seconds>_<pid>.txt".
constexpr int kFileNameRoom = 64;

// All the handler reads, filled in before the handlers go in so that it never allocates.
struct ReportContext
{
    char folder[PATH_MAX];
    char appName[kTextMax];
    char appVersion[kTextMax];
    unsigned flags;
};

ReportContext g_context;
// Null until install publishes g_context and again after restore. The handler loads it with
// acquire to see the filled context.
std::atomic<const ReportContext*> g_active{nullptr};
// The first thread to set this writes the report. It is never cleared, so a process writes at most
// one report.
std::atomic<bool> g_reporting{false};

// A stack overflow leaves no stack for the handler: it runs here instead. Large enough for
// the unwinder and for sanitizer-instrumented frames.
alignas(16) char g_altStack[128 * 1024];

std::mutex g_mutex; // guards everything below
std::string g_lastError;
bool g_installed = false;
// Indexed like kFatalSignals.
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;

// Text built in a fixed buffer: the heap may be what broke.
class FixedText
{
public:
    // Text past the buffer's end is dropped silently; the result is always terminated.
    void add(const char* text)
    {
        while (*text && m_length < sizeof(m_buffer) - 1)
            m_buffer[m_length++] = *text++;
        m_buffer[m_length] = '\0';
    }

    // Digits are produced least significant first, then copied back in reverse. For example, 255
    // in base 16 gives "ff". The do-while makes 0 print "0".
    void addNumber(unsigned long long value, unsigned base = 10)
    {
        char digits[32];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value % base];
            value /= base;
        } while (value != 0);
        while (count > 0 && m_length < sizeof(m_buffer) - 1)
            m_buffer[m_length++] = digits[--count];
        m_buffer[m_length] = '\0';
    }

    const char* data() const { return m_buffer; }
    size_t length() const { return m_length; }

private:
    // Sized for the folder path plus the name, version and numbers.
    char m_buffer[PATH_MAX + 4 * kTextMax] = {};
    size_t m_length = 0;
};

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "unknown";
    }
}

void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        // Retries on EINTR. Any other error, or writing 0 bytes, gives up and leaves the report
        // partial.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= size_t(written);
    }
}

// Only async-signal-safe calls from here on.
void writeReport(const ReportContext& context, int signal)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const unsigned long long seconds = (unsigned long long)now.tv_sec;
    const unsigned long long pid = (unsigned long long)getpid();

    FixedText path;
    path.add(context.folder);
    path.add("/crash_");
    path.addNumber(seconds);
    path.add("_");
    path.addNumber(pid);
    path.add(".txt");
    // With O_EXCL, an existing file of the same name (same second and pid) makes open fail, and no
    // report is written.
    const int fd = open(path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    FixedText head;
    head.add("application: ");
    head.add(context.appName);
    head.add("\nversion: ");
    head.add(context.appVersion);
    head.add("\nsignal: ");
    head.addNumber((unsigned)signal);
    head.add(" (");
    head.add(signalName(signal));
    head.add(")\ntime: ");
    head.addNumber(seconds);
    head.add("\npid: ");
    head.addNumber(pid);
    head.add("\nflags: 0x");
    head.addNumber(context.flags, 16);
    head.add("\nbacktrace:\n");
    writeAll(fd, head.data(), head.length());

    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Writes symbols straight to the file descriptor instead of building strings on the heap.
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void onFatalSignal(int signal)
{
    // With no active context, the handler skips the report and only re-raises.
    const ReportContext* context = g_active.load(std::memory_order_acquire);
    if (context) {
        if (g_reporting.exchange(true)) {
            // Another thread is writing its report; its re-raise ends the process.
            for (;;)
                pause();
        }
        writeReport(*context, signal);
    }
    // Die from the same signal, so the exit status still tells what happened. The signal
    // stays blocked until we return, then the default action takes the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// Stores the message and returns 1. Its callers hold g_mutex.
int fail(std::string message)
{
    g_lastError = std::move(message);
    return 1;
}

// Empty when the text fits the handler's fixed storage.
std::string checkText(const char* value, const char* what)
{
    // Null and empty strings are both rejected.
    if (!value || !*value)
        return std::string("Invalid parameter: ") + what + " is empty";
    if (std::strlen(value) >= kTextMax)
        return std::string("Invalid parameter: ") + what + " is longer than "
            + std::to_string(kTextMax - 1) + " bytes";
    return {};
}

// Puts back only the first handlerCount handlers, which lets a partly failed install undo just
// what it changed. The alternate stack and g_active are reset as well.
void restore(int handlerCount)
{
    for (int i = 0; i < handlerCount; ++i)
        sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    sigaltstack(&g_previousStack, nullptr);
    g_active.store(nullptr, std::memory_order_release);
}

} // namespace

QString unsentReportsFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Empty when no writable data location exists; install then fails.
    return data.isEmpty() ? QString() : data + QStringLiteral("/CrashRpt/UnsentCrashReports");
}

int install(const InstallInfo& info)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_installed)
        return fail("Crash reporting is already installed");
    std::string problem = checkText(info.appName, "application name");
    if (problem.empty())
        problem = checkText(info.appVersion, "application version");
    if (!problem.empty())
        return fail(problem);

    const QString folder = unsentReportsFolder();
    if (folder.isEmpty())
        return fail("Cannot find a data folder for crash reports");
    const QByteArray encoded = QFile::encodeName(folder);
    // Leaves kFileNameRoom bytes for the report file's name, so the folder path must be under
    // PATH_MAX − 64 bytes.
    if (encoded.size() + kFileNameRoom >= PATH_MAX)
        return fail("The crash reports folder path is too long: " + folder.toStdString());
    if (!QDir().mkpath(folder))
        return fail("Cannot create the crash reports folder " + folder.toStdString());
    if (access(encoded.constData(), W_OK) != 0)
        return fail("Cannot write to the crash reports folder " + folder.toStdString());

    // The lengths were checked above, so each copy fits its array.
    std::strcpy(g_context.folder, encoded.constData());
    std::strcpy(g_context.appName, info.appName);
    std::strcpy(g_context.appVersion, info.appVersion);
    g_context.flags = info.flags;

    // The first backtrace() loads libgcc; that must not happen inside the handler.
    void* frame = nullptr;
    backtrace(&frame, 1);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof(g_altStack);
    if (sigaltstack(&stack, &g_previousStack) != 0)
        return fail(std::string("Cannot set the signal stack: ") + std::strerror(errno));

    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    // SA_ONSTACK runs the handler on g_altStack. SA_RESETHAND makes a second delivery of the
    // signal take the default action.
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    // A fault inside the handler then kills the process instead of re-entering it.
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        sigaddset(&action.sa_mask, signal);

    // Published before the handlers go in, so a signal arriving right after installation already
    // finds the context.
    g_active.store(&g_context, std::memory_order_release);
    for (int i = 0; i < kSignalCount; ++i) {
        if (sigaction(kFatalSignals[i], &action, &g_previous[i]) != 0) {
            const int error = errno;
            // Only signals 0 to i−1 were installed, so only those are put back.
            restore(i);
            return fail(std::string("Cannot install the handler for ") + signalName(kFatalSignals[i])
                        + ": " + std::strerror(error));
        }
    }
    g_installed = true;
    g_lastError.clear();
    return 0;
}

// Copies the last error, cut to size − 1 bytes and terminated, and returns the length copied. For
// example, a 30-byte message into a 10-byte buffer copies 9 bytes.
int lastErrorMessage(char* buffer, unsigned size)
{
    if (!buffer || size == 0)
        return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    const size_t length = std::min<size_t>(g_lastError.size(), size - 1);
    std::memcpy(buffer, g_lastError.data(), length);
    buffer[length] = '\0';
    return int(length);
}

// Does nothing when not installed. Afterwards install can succeed again.
void uninstall()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_installed)
        return;
    restore(kSignalCount);
    g_installed = false;
}

} // namespace CrashReport
