#pragma once

#include <cstdint>
#include <string>

namespace tarnwick {

// Which of the preview's controls can be used: the main window shows it.
struct TPreviewButtons {
    bool Play = true, Pause = false, Stop = false, Snap = false, Previous = false, Next = false, Seek = false;
    bool operator==(const TPreviewButtons&) const = default;
};

// The main window's preview without widgets or player: what each command and
// each report of the player makes of the controls.
class TPreviewState {
public:
    bool Stopped() const { return m_Stopped; }
    bool Paused() const { return m_Paused; }
    const TPreviewButtons& Buttons() const { return m_Buttons; }
    int64_t Duration() const { return m_Duration; }

    // The current row for previous/next is the last selected one (0 when none).
    static int CurrentRow(int lastSelected) { return lastSelected < 0 ? 0 : lastSelected; }
    void UpdateNeighbours(int currentRow, int rowCount);

    // A file was opened and plays.
    void Opened();
    // The player reported its file's length.
    void FileOpened(int64_t duration);
    void PausedByUser();
    void Resumed();
    // Stopped by the user, by Start, Remove, Clear or an editing dialog.
    void StoppedByUser();
    // The end of the file: rewound and paused, the controls as stopped.
    void Ended();

    // Seek bar: its position for a playing position, and the time for a bar position.
    static int BarPosition(int64_t position, int64_t duration, int barMaximum);
    static int64_t SeekTarget(int barPosition, int barMaximum, int64_t duration);

private:
    bool m_Stopped = true;
    bool m_Paused = false;
    int64_t m_Duration = 0;
    TPreviewButtons m_Buttons;
};

// The clock text of a time in microseconds, to the nearest second.
std::string PreviewTimeText(int64_t microseconds);

} // namespace tarnwick
