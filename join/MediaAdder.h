#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarnwick {

// The open dialog's filter list: display names and patterns.
const std::vector<std::pair<std::string, std::string>>& OpenDialogFilters();
// Whether a file name ends in one of the supported video or audio extensions (any letter case).
bool IsMediaFileName(const std::string& name);
// Dropped paths as Add takes them: a folder gives its media files in name order.
std::vector<std::string> ExpandDroppedPaths(const std::vector<std::string>& paths);

// The names typed into an open dialog's name box, as full paths: several in double quotes
// ("a.mp4" "b.webm") or one without; relative ones are in the folder.
std::vector<std::string> TypedFileNames(const std::string& text, const std::string& folder);

// What an open dialog gives: the typed names in their order, then the chosen files not typed, each once.
// (The dialog's own list leaves out typed names its filter hides.)
std::vector<std::string> TypedAndChosenFiles(const std::vector<std::string>& typed,
                                             const std::vector<std::string>& chosen);

struct TProbeOutcome {
    enum TKind { Probed, Skipped, Failed };
    std::string Path;
    TKind Kind = Failed;
    int64_t DurationUs = 0;
    std::string Picture; // the picture as shown, "360x640, rotation: 90°"; empty for sound
    std::string Reason; // why it failed
};

// Opens one file with the engine's probe: folders are skipped, a file that
// cannot be read or holds no picture or sound fails with the reason.
TProbeOutcome ProbeMediaFile(const std::string& path);

// The message listing the files that could not be added.
std::string AddFailuresText(const std::vector<TProbeOutcome>& failures);

// Probes files one after another on a thread of its own, so that adding many
// files never holds up the window. Outcomes arrive in the given order on that
// thread; the owner hands them on to its own thread. Destroying the batch
// cancels it and joins the thread.
class TProbeBatch {
public:
    using TOutcomeHandler = std::function<void(const TProbeOutcome&)>;
    TProbeBatch(std::vector<std::string> paths, TOutcomeHandler onOutcome, std::function<void()> onFinished);
    ~TProbeBatch();
    TProbeBatch(const TProbeBatch&) = delete;
    TProbeBatch& operator=(const TProbeBatch&) = delete;

    int Total() const { return static_cast<int>(m_Paths.size()); }
    // No further files are probed; the finished handler still comes.
    void Cancel() { m_Cancelled = true; }
    bool Cancelled() const { return m_Cancelled.load(); }
    // Returns when the last outcome and the finished handler have come.
    void Wait();

private:
    void Run();

    std::vector<std::string> m_Paths;
    TOutcomeHandler m_OnOutcome;
    std::function<void()> m_OnFinished;
    std::atomic<bool> m_Cancelled{false};
    std::thread m_Thread;
};

} // namespace tarnwick
