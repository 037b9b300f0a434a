#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tarnwick {

// Writes the content to a temporary file beside the target, syncs it and renames it over the target, so
// that a crash, a power cut or a full disk leaves the old file whole. The target keeps its permissions
// (a new one gets the usual ones). False when it could not; the target is then as it was.
bool ReplaceFileContent(const std::string& target, const std::string& content);

// Writes the latest content offered to one file, on its own thread: offers made while a write runs replace
// one another, so a burst of changes costs one write and the caller never waits for the disk. The folder
// is made when missing. Destruction writes what is pending and joins the thread.
class TBackgroundFileWriter {
public:
    explicit TBackgroundFileWriter(std::string path);
    ~TBackgroundFileWriter();
    TBackgroundFileWriter(const TBackgroundFileWriter&) = delete;
    TBackgroundFileWriter& operator=(const TBackgroundFileWriter&) = delete;

    void Offer(std::string content);
    // Returns once everything offered is on disk (or failed).
    void Flush();
    // Why the last write failed; "" after one that did not.
    std::string LastError() const;

private:
    void Work();

    const std::string m_Path;
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::optional<std::string> m_Pending;
    bool m_Writing = false;
    bool m_Stopping = false;
    std::string m_LastError;
    std::thread m_Thread;
};

} // namespace tarnwick
