#pragma once

#include "ui/Icons.h"

#include <QColor>

#include <functional>
#include <optional>
#include <utility>

class QEvent;
class QLabel;
class QObject;
class QPainter;
class QRect;
class QToolButton;
class QWidget;

namespace tarnwick {

class TTrackBar2;

// The players' bars on their dark ground: the played span light, the rest dark.
inline const QColor kPlayedColour(0x76, 0x98, 0xca);
inline const QColor kUnplayedColour(0x24, 0x4b, 0x7b);

// What a player's clocks show while nothing plays.
inline constexpr char kStoppedTime[] = "00:00:00";

// A player's clocks, lblTime and lblPTS, at the two ends of a row and each width wide: the
// playing time, and the file's length aligned right.
std::pair<QLabel*, QLabel*> PlayerClocks(const QRect& row, int width, const char* text, QWidget* parent);
// Both clocks back at the stopped time.
void ShowStoppedClocks(QLabel* time, QLabel* length);

// A player's tool button: the icon at 20 pixels, the hint as its tool tip, never the focus.
QToolButton* PlayerButton(const char* name, const QString& hint, TIconId icon, QWidget* parent);

// The mute button offers what a press does: sound back while muted.
void ShowMuteButton(QToolButton* button, bool muted);

// A bar whose track, thumbs and ticks its owner draws; it never takes the focus.
TTrackBar2* OwnerDrawnBar(const char* name, int thumbSize, QWidget* parent);

// Where a bar's played span and the rest run, left edges in, right edges out.
struct TBarSpans {
    int PlayedLeft = 0, PlayedRight = 0;
    int RestLeft = 0, RestRight = 0;
};

// The played span light and the rest dark, as a 4-pixel line through the bar's middle. A disabled
// bar shows its played span dark, or leaves it out where dimPlayed is false.
void PaintBarSpans(QPainter& canvas, const TTrackBar2& bar, const TBarSpans& spans, bool dimPlayed);

// A seek or volume bar of a player: the spans meet at the thumb's middle, the thumb a light dot
// shown while the bar is enabled. With a track colour a 6-pixel track of it lies under the spans.
TTrackBar2* PlayerBar(const char* name, QWidget* parent, std::optional<QColor> track = std::nullopt);

// The dark ground a player's controls are drawn for, at that place.
QWidget* PlayerPanel(const char* name, const QRect& place, QWidget* parent);

// A player's seek bar under the mouse: the thumb follows a drag over the whole bar (reserve: the
// pixels at its end the mapping leaves out), a press arms the seek and the release carries it out
// once the bar has its final position. True when the event is taken.
bool SeekBarMouse(TTrackBar2& bar, QEvent* event, int reserve, bool& armed, const std::function<void()>& seek);

class TVAVoduri;
// Closes the dialog's player, waiting for its threads, and drops every handler the dialog gave it:
// no frame, report or thread of the player outlives the dialog's use.
void LetGoOfPlayer(TVAVoduri& player);

// A dialog's player opens a file while the event loop runs: a close asked for meanwhile is held and
// carried out once the open has returned.
class TGuardedOpen {
public:
    // Runs the open; afterwards the held close, if any.
    bool Run(const std::function<bool()>& open, const std::function<void(int)>& close);
    // True when a close must wait for the open: the result is kept for it.
    bool Hold(int result);
    void Reset();

private:
    bool m_Opening = false;
    std::optional<int> m_CloseResult;
};

} // namespace tarnwick
