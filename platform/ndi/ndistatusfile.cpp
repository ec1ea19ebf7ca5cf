/*
 * Keeps a file of rendered status text current for other processes. The constructor makes the
 * folder, writes once, and then starts a writer thread in run(). changed() marks the text dirty
 * and wakes that thread, which rewrites it no more than once per kRewriteInterval. The destructor
 * stops and joins the thread and then writes a final time. m_dirty and m_stopping are shared under
 * m_lock, while write() runs on one thread at a time because of this order.
 */
#include "ndistatusfile.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace ndistandin {

namespace {

constexpr std::chrono::seconds kRewriteInterval(1);

// Unique among the writers of this process and of others sharing the folder.
std::string tempName(const std::string& fileName)
{
    // The process id keeps processes sharing the folder apart, and the atomic counter keeps this
    // process's writers apart, for example ".s.json.4242.0.tmp" and ".s.json.4242.1.tmp".
    static std::atomic<unsigned> next{0};
    return "." + fileName + "." + std::to_string(getpid()) + "." + std::to_string(next++) + ".tmp";
}

} // namespace

StatusFile::StatusFile(const std::string& folder, const std::string& fileName, std::function<std::string()> render)
    : m_path((std::filesystem::path(folder) / fileName).string())
    , m_tempPath((std::filesystem::path(folder) / tempName(fileName)).string())
    , m_render(std::move(render))
{
    std::error_code ignored;
    // Errors are ignored here; a folder that cannot be made shows up as a failed write instead.
    std::filesystem::create_directories(folder, ignored);
    // This first write happens before the thread starts, so the file exists as soon as
    // construction returns.
    write();
    m_writer = std::thread(&StatusFile::run, this);
}

StatusFile::~StatusFile()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_writer.join();
    // The writer thread has been joined, so this last write cannot race it, and it catches changes
    // made since its last pass.
    write();
}

void StatusFile::changed()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Changes made before the writer wakes collapse into a single rewrite.
    if (m_dirty)
        return;
    m_dirty = true;
    m_wake.notify_one();
}

void StatusFile::run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // A full interval is slept first, ending early only on stop, and this is what spaces
        // rewrites apart; only then does it wait for a change.
        if (m_wake.wait_for(lock, kRewriteInterval, [this] { return m_stopping; }))
            return;
        m_wake.wait(lock, [this] { return m_dirty || m_stopping; });
        if (m_stopping)
            return;
        // The flag is cleared before unlocking, so a change made during the write sets it again
        // and leads to another pass. Unlocking keeps changed() from waiting on file I/O.
        m_dirty = false;
        lock.unlock();
        write();
        lock.lock();
    }
}

void StatusFile::write()
{
    std::error_code error;
    std::ofstream out(m_tempPath, std::ios::binary | std::ios::trunc);
    out << m_render();
    out.close();
    if (out)
        std::filesystem::rename(m_tempPath, m_path, error);
    else
        error = std::make_error_code(std::errc::io_error);
    if (!error)
        return;
    // On failure the temp file is removed, and the error from that removal is ignored.
    std::filesystem::remove(m_tempPath, error);
    // Only the first failure is printed, so a lasting problem does not print once a second.
    if (!m_reportedFailure) {
        m_reportedFailure = true;
        std::fprintf(stderr, "ndi stand-in: cannot write %s\n", m_path.c_str());
    }
}

} // namespace ndistandin
