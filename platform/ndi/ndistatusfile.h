#pragma once
// Keeps one sender's status file current for other processes: written at once, then again at
// most once a second after a change, and a last time when it goes. Each write goes to a temp
// file in the same folder and is renamed over the old one, so readers never see half a file.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ndistandin {

class StatusFile
{
public:
    // `render` gives the file's current text; it is called from the writer thread too.
    StatusFile(const std::string& folder, const std::string& fileName, std::function<std::string()> render);
    ~StatusFile();
    StatusFile(const StatusFile&) = delete;
    StatusFile& operator=(const StatusFile&) = delete;

    void changed();

private:
    void run();
    void write();

    const std::string m_path;
    const std::string m_tempPath;
    const std::function<std::string()> m_render;
    bool m_reportedFailure = false; // writer thread only, or before and after it

    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_dirty = false;
    bool m_stopping = false;
    std::thread m_writer;
};

} // namespace ndistandin
