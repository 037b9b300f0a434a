#pragma once

#include "media/CustomPlayer.h"

#include <cstdint>
#include <string>

namespace tarnwick {

// Seconds to the nearest whole second, halves to the even one.
int64_t RoundedSeconds(int64_t microseconds);
// "HH:MM:SS.mmm" of microseconds, the hours not wrapped at a day.
std::string PreciseTimeText(int64_t microseconds);
// What the clock fields show after a stop or a reset.
inline constexpr char kZeroTimeText[] = "00:00:00";

// What "Ok" makes of the markers.
struct TTrimResult {
    enum TKind {
        Store,  // TrimStart and TrimLength go into the record
        Refuse, // the markers make no range: tell the user, keep the dialog open
        Keep    // nothing is known of the file: the record stays as it is
    };
    TKind Kind = Keep;
    int64_t TrimStart = 0;  // microseconds
    int64_t TrimLength = 0; // microseconds, 0 = to the end
    std::string TrimmedLengthText; // seconds kept; empty when the file has no whole second
    std::string Message;           // for Refuse
};

// Which marker a mouse event moved, and where the preview bar goes with it.
struct TMarkerMove {
    bool In = false;
    bool Out = false;
    int64_t PreviewPosition = 0; // seconds: the marker moved last
    bool Moved() const { return In || Out; }
};

// The trim dialog without widgets: the in- and out-point in whole seconds,
// the marker pictures' places on the marker bar, their texts, and the seek
// a mouse release asks for. The marker bar is BarWidth pixels wide; a marker
// picture is MarkerWidth wide and stands with its left edge at LeftX / RightX.
class TTrimMarkers {
public:
    explicit TTrimMarkers(int barWidth = 838, int markerWidth = 16);

    int BarWidth() const { return m_BarWidth; }
    int MarkerWidth() const { return m_MarkerWidth; }
    int Half() const { return m_Half; }
    int Travel() const { return m_Travel; }
    int64_t LengthUs() const { return m_LengthUs; }
    int64_t LengthSec() const { return m_LengthSec; }
    // The player opened the file (at the last show or a later replay).
    bool Known() const { return m_Known; }
    int64_t MarkIn() const { return m_MarkIn; }
    int64_t MarkOut() const { return m_MarkOut; }
    int LeftX() const { return m_LeftX; }
    int RightX() const { return m_RightX; }
    const std::string& StartText() const { return m_StartText; }
    const std::string& EndText() const { return m_EndText; }
    bool PreviewArmed() const { return m_PreviewArmed; }
    bool PositionArmed() const { return m_PositionArmed; }

    // A new show: nothing is known of the file until the player reports it.
    void Forget();
    // The player reports the file's length; the markers stay where they are.
    void FileOpened(int64_t durationUs);
    // The record's stored trim as markers and texts.
    void ShowRecord(int64_t trimStart, int64_t trimLength);

    // Mouse on the marker bar at x pixels from its left edge.
    TMarkerMove Press(int x);
    TMarkerMove Release(int x);
    // With the primary button held; markers less than 2 s apart stay.
    TMarkerMove Drag(int x);
    bool CanDrag() const { return m_MarkOut - m_MarkIn > 1; }
    // Where a drag puts the bar's own lower thumb.
    int DragThumbValue(int x, int barMax) const;

    // The whole file, without moving anything stored.
    void Default();
    TTrimResult Ok() const;

    // The seek that a left-button press arms and the next release makes.
    void PressOnPreview() { m_PreviewArmed = true; }
    void PressOnPosition() { m_PositionArmed = true; }
    // True when the release seeks; the target is then in microseconds.
    bool ReleaseSeeks(int previewPosition, int previewMax, int64_t& target);

    // The preview bar (seconds) and the playing time.
    int PreviewBarPosition(int64_t timeUs, int previewMax) const;
    static int PreviewDragValue(int x, int barWidth, int thumbWidth, int previewMax);

private:
    bool InRule(int x, int limit, TMarkerMove& move);
    bool OutRule(int x, int limit, TMarkerMove& move);
    TMarkerMove Rules(int limit, int x);
    double Mid() const { return m_LeftX + (m_RightX - m_LeftX) * 0.5; }
    int PixelOf(int64_t seconds) const;

    int m_BarWidth;
    int m_MarkerWidth;
    int m_Half;
    int m_Travel;
    int64_t m_LengthUs = 0;
    int64_t m_LengthSec = 0;
    bool m_Known = false;
    int64_t m_MarkIn = 0;
    int64_t m_MarkOut = 0;
    int m_LeftX = 0;
    int m_RightX = 0;
    std::string m_StartText = kZeroTimeText;
    std::string m_EndText = kZeroTimeText;
    bool m_PreviewArmed = false;
    bool m_PositionArmed = false;
};

// Play, pause and stop of the dialog's player and the controls they leave usable.
struct TTrimButtons {
    bool Play = true, Pause = false, Stop = false, Seek = false;
    bool operator==(const TTrimButtons&) const = default;
};

class TTrimPlayback {
public:
    enum class TPlayAction { None, Resume, Reopen };

    bool Stopped() const { return m_Stopped; }
    bool Paused() const { return m_Paused; }
    const TTrimButtons& Buttons() const { return m_Buttons; }

    // The file was opened (or could not be).
    void Opened(bool success);
    // What Play does now; after Reopen the caller reports Opened.
    TPlayAction Play();
    void Pause();
    void Stop();
    // A state report of the player; true when the player is to be rewound
    // and paused (the end was reached).
    bool PlayerState(TPlayState state);

private:
    bool m_Stopped = true;
    bool m_Paused = false;
    TTrimButtons m_Buttons;
};

} // namespace tarnwick
