#include "core/FileReplace.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

bool WriteAll(int handle, const std::string& data)
{
    size_t written = 0;
    while (written < data.size()) {
        const ssize_t count = ::write(handle, data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        written += static_cast<size_t>(count);
    }
    return true;
}

mode_t ModeFor(const std::string& target)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

} // namespace

bool ReplaceFileContent(const std::string& target, const std::string& content)
{
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::string temporary = (folder.empty() ? std::filesystem::path(".") : folder).string() + "/.tarnwick-XXXXXX";
    const int handle = ::mkstemp(temporary.data());
    if (handle < 0)
        return false;
    const bool written = WriteAll(handle, content) && ::fchmod(handle, ModeFor(target)) == 0 && ::fsync(handle) == 0;
    const bool closed = ::close(handle) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

TBackgroundFileWriter::TBackgroundFileWriter(std::string path) : m_Path(std::move(path))
{
    m_Thread = std::thread([this] { Work(); });
}

TBackgroundFileWriter::~TBackgroundFileWriter()
{
    {
        std::lock_guard guard(m_Lock);
        m_Stopping = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

void TBackgroundFileWriter::Offer(std::string content)
{
    {
        std::lock_guard guard(m_Lock);
        m_Pending = std::move(content);
    }
    m_Changed.notify_all();
}

void TBackgroundFileWriter::Flush()
{
    std::unique_lock guard(m_Lock);
    m_Changed.wait(guard, [this] { return !m_Pending && !m_Writing; });
}

std::string TBackgroundFileWriter::LastError() const
{
    std::lock_guard guard(m_Lock);
    return m_LastError;
}

void TBackgroundFileWriter::Work()
{
    std::unique_lock guard(m_Lock);
    for (;;) {
        m_Changed.wait(guard, [this] { return m_Pending || m_Stopping; });
        if (!m_Pending)
            return; // stopping with nothing left to write
        const std::string content = std::move(*m_Pending);
        m_Pending.reset();
        m_Writing = true;
        guard.unlock();
        std::error_code ignored; // a folder that cannot be made fails the write, which says so
        std::filesystem::create_directories(std::filesystem::path(m_Path).parent_path(), ignored);
        const bool written = ReplaceFileContent(m_Path, content);
        const std::string error = written ? std::string() : m_Path + ": " + std::strerror(errno);
        guard.lock();
        m_Writing = false;
        m_LastError = error;
        m_Changed.notify_all();
    }
}

} // namespace tarnwick
