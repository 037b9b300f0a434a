/*
 * Unit tests for the trim dialog's logic apart from any widget. RoundedSeconds and PreciseTimeText
 * turn microseconds into whole seconds and clock text. TTrimMarkers takes a file length from
 * FileOpened and a stored trim from ShowRecord, in that order, then keeps the in- and out-markers
 * as whole seconds with pixel positions on the dialog's bar; it answers presses, drags, releases,
 * Default and Ok. TTrimPlayback holds the playing, paused or stopped state behind the four player
 * buttons. Most tests are tables of hand-traced cases, each named in failure output.
 */
#include "editing/TrimMarkers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Lengths and trims are microseconds, as in the stored record.
constexpr int64_t kSecond = 1000000;

// The dialog's bar: 838 pixels, 16-pixel markers, so a travel of 822 and a half-width of 8.
TTrimMarkers Opened(int64_t lengthUs, int64_t trimStart = 0, int64_t trimLength = 0)
{
    TTrimMarkers markers;
    // FileOpened comes before ShowRecord, as in the dialog; the Ok tests skip it to model a file
    // that never opened.
    markers.FileOpened(lengthUs);
    markers.ShowRecord(trimStart, trimLength);
    return markers;
}

TEST(TrimTimesTest, SecondsRoundToTheNearestWithHalvesToEven)
{
    // Halves go to the even second: 0.5 s gives 0, while 1.5 s and 2.5 s both give 2. Negative
    // values follow the same rule, so -1.5 s gives -2.
    const std::vector<std::pair<int64_t, int64_t>> cases = {
        {0, 0}, {499999, 0}, {500000, 0}, {500001, 1}, {1500000, 2}, {2500000, 2}, {100400000, 100}, {-1500000, -2},
    };
    for (const auto& [micro, seconds] : cases)
        EXPECT_EQ(RoundedSeconds(micro), seconds) << micro;
}

TEST(TrimTimesTest, PreciseTextHasMillisecondsAndUnwrappedHours)
{
    // Milliseconds are cut rather than rounded: 3725.123456 s shows .123 and 999999 µs shows .999.
    // Hours keep counting past 24.
    const std::vector<std::pair<int64_t, std::string>> cases = {
        {0, "00:00:00.000"},
        {100400000, "00:01:40.400"},
        {3725123456, "01:02:05.123"},
        {25 * 3600 * kSecond + 999999, "25:00:00.999"},
    };
    for (const auto& [micro, text] : cases)
        EXPECT_EQ(PreciseTimeText(micro), text) << micro;
}

// One stored trim on a file of LengthUs, with the whole-second markers, their pixels and the two
// texts expected for it.
struct TShowCase {
    const char* Name;
    int64_t LengthUs, TrimStart, TrimLength;
    int64_t MarkIn, MarkOut;
    int LeftX, RightX;
    const char* StartText;
    const char* EndText;
};

TEST(TrimMarkersTest, StoredTrimShowsAsMarkersAndTexts)
{
    // Pixels are seconds * 822 / length, to the nearest with halves to even. On 100 s, 10 gives
    // 82.2 → 82, 40 gives 328.8 → 329, 25 gives 205.5 → 206, and 75 gives 616.5 → 616. On 50000 s,
    // 45000 gives 739.8 → 740. Markers past the end keep their seconds and texts but sit at 822.
    const std::vector<TShowCase> cases = {
        {"whole file", 100 * kSecond, 0, 0, 0, 100, 0, 822, "0:00:00", "0:01:40"},
        {"10 to 40 s", 100 * kSecond, 10 * kSecond, 30 * kSecond, 10, 40, 82, 329, "0:00:10", "0:00:40"},
        {"rounds down to whole seconds", 100 * kSecond, 10500000, 29900000, 10, 40, 82, 329, "0:00:10", "0:00:40"},
        {"pixel halves go to even", 100 * kSecond, 25 * kSecond, 50 * kSecond, 25, 75, 206, 616, "0:00:25",
         "0:01:15"},
        {"long file clock texts", 50000 * kSecond, 3725 * kSecond, 41275 * kSecond, 3725, 45000, 61, 740, "1:02:05",
         "12:30:00"},
        {"beyond this file's end shows at the end", 100 * kSecond, 150 * kSecond, 10 * kSecond, 150, 160, 822, 822,
         "0:02:30", "0:02:40"},
        {"no whole second: markers at the ends", 400000, 0, 0, 0, 0, 0, 822, "0:00:00", "0:00:00"},
    };
    for (const TShowCase& c : cases) {
        const TTrimMarkers markers = Opened(c.LengthUs, c.TrimStart, c.TrimLength);
        EXPECT_EQ(markers.MarkIn(), c.MarkIn) << c.Name;
        EXPECT_EQ(markers.MarkOut(), c.MarkOut) << c.Name;
        EXPECT_EQ(markers.LeftX(), c.LeftX) << c.Name;
        EXPECT_EQ(markers.RightX(), c.RightX) << c.Name;
        EXPECT_EQ(markers.StartText(), c.StartText) << c.Name;
        EXPECT_EQ(markers.EndText(), c.EndText) << c.Name;
    }
}

TEST(TrimMarkersTest, NegativeStoredStartKeepsTheLastInPoint)
{
    // Forget followed by a new 50 s file and a stored start of -1 keeps the previous in-point of
    // 20 s; length 0 puts the out-point at the new end.
    TTrimMarkers markers = Opened(100 * kSecond, 20 * kSecond, 0);
    markers.Forget();
    markers.FileOpened(50 * kSecond);
    markers.ShowRecord(-1, 0);
    EXPECT_EQ(markers.MarkIn(), 20);
    EXPECT_EQ(markers.MarkOut(), 50);
}

enum TMouse { Press, Release, Drag };

// In and Out are the markers the call reports as moved, and Armed is PreviewArmed afterwards.
// Preview is the reported preview position, checked only when something moved.
struct TMouseCase {
    const char* Name;
    int64_t TrimStart, TrimLength; // on a 100 s file
    TMouse Action;
    int X;
    int64_t MarkIn, MarkOut;
    int LeftX, RightX;
    bool In, Out, Armed;
    int64_t Preview;
};

// Trace: a press at 300, left of midpoint 411, gives the in-marker 34.8, kept as 34. Its pixel
// becomes x - 8 = 292 rather than being recomputed from 34. A press at 412 gives the out-marker
// 404 * 100 / 822 = 49.1, so 49. A press at x 0 or past 822 moves nothing, drags reach to 830, and
// no drag arms the preview.
TEST(TrimMarkersTest, MouseMovesTheMarkerOnItsSideOfTheMidpoint)
{
    // Whole file: markers at 0 and 822, midpoint 411. In = x - 8 over 838; out = x - 8 over 822.
    const std::vector<TMouseCase> cases = {
        {"left of the midpoint: in-marker", 0, 0, Press, 300, 34, 100, 292, 822, true, false, true, 34},
        {"exactly on the midpoint: in-marker", 0, 0, Press, 411, 48, 100, 403, 822, true, false, true, 48},
        {"right of the midpoint: out-marker", 0, 0, Press, 412, 0, 49, 0, 404, false, true, true, 49},
        {"release moves like a press", 0, 0, Release, 412, 0, 49, 0, 404, false, true, true, 49},
        {"within a half-width of the start: 0", 20 * kSecond, 0, Press, 7, 0, 100, 0, 822, true, false, true, 0},
        {"at x 0 nothing", 20 * kSecond, 0, Press, 0, 20, 100, 164, 822, false, false, false, 0},
        {"a click ends at the travel", 0, 0, Press, 823, 0, 100, 0, 822, false, false, false, 0},
        {"a click at the travel", 0, 0, Press, 822, 0, 99, 0, 814, false, true, true, 99},
        {"a drag reaches half a marker further", 0, 0, Drag, 830, 0, 100, 0, 822, false, true, false, 100},
        {"a drag stops there", 10 * kSecond, 50 * kSecond, Drag, 831, 10, 60, 82, 493, false, false, false, 0},
        {"in-marker dragged near the start", 20 * kSecond, 0, Drag, 3, 0, 100, 0, 822, true, false, false, 0},
        {"a drag left of the bar moves nothing", 20 * kSecond, 0, Drag, -5, 20, 100, 164, 822, false, false, false,
         0},
        // Markers at 329 and 337 (40 and 41 s): midpoint 333.
        {"markers 1 s apart: a drag stays", 40 * kSecond, kSecond, Drag, 200, 40, 41, 329, 337, false, false, false,
         0},
        {"markers 1 s apart: a click moves", 40 * kSecond, kSecond, Press, 200, 22, 41, 192, 337, true, false, true,
         22},
        // The in-marker moves to 322, the midpoint to 329.5, so the out-marker follows to 322.
        {"both rules in one click", 40 * kSecond, kSecond, Press, 330, 38, 39, 322, 322, true, true, true, 39},
    };
    for (const TMouseCase& c : cases) {
        // Each case starts from a fresh 100 s file with its own stored trim.
        TTrimMarkers markers = Opened(100 * kSecond, c.TrimStart, c.TrimLength);
        const TMarkerMove move =
            c.Action == Press ? markers.Press(c.X) : c.Action == Release ? markers.Release(c.X) : markers.Drag(c.X);
        EXPECT_EQ(markers.MarkIn(), c.MarkIn) << c.Name;
        EXPECT_EQ(markers.MarkOut(), c.MarkOut) << c.Name;
        EXPECT_EQ(markers.LeftX(), c.LeftX) << c.Name;
        EXPECT_EQ(markers.RightX(), c.RightX) << c.Name;
        EXPECT_EQ(move.In, c.In) << c.Name;
        EXPECT_EQ(move.Out, c.Out) << c.Name;
        EXPECT_EQ(markers.PreviewArmed(), c.Armed) << c.Name;
        if (move.Moved()) {
            EXPECT_EQ(move.PreviewPosition, c.Preview) << c.Name;
        }
    }
}

TEST(TrimMarkersTest, MovedMarkersShowTheirClockTexts)
{
    TTrimMarkers markers = Opened(4000 * kSecond);
    // 292 * 4000 / 838 = 1393.8 gives 1393 s, shown as 0:23:13.
    markers.Press(300); // 292 / 838 of 4000 s
    // 700 is right of the new midpoint 557, so the out-marker gets 692 * 4000 / 822 = 3367.4,
    // which is 3367 s, shown as 0:56:07.
    markers.Press(700); // 692 / 822 of 4000 s
    EXPECT_EQ(markers.StartText(), "0:23:13");
    EXPECT_EQ(markers.EndText(), "0:56:07");
    // The drag value uses the 838-pixel width: 419 * 4000 / 838 = 2000.
    EXPECT_EQ(markers.DragThumbValue(419, 4000), 2000);
}

TEST(TrimMarkersTest, DefaultIsTheWholeFileWithThePreciseLength)
{
    // After a 100.4 s file and a 10 to 40 s trim, Default rounds the out-marker to 100 while the
    // end text keeps the exact 100.4 s.
    TTrimMarkers markers = Opened(100400000, 10 * kSecond, 30 * kSecond);
    markers.Default();
    EXPECT_EQ(markers.MarkIn(), 0);
    EXPECT_EQ(markers.MarkOut(), 100);
    EXPECT_EQ(markers.LeftX(), 0);
    EXPECT_EQ(markers.RightX(), 822);
    EXPECT_EQ(markers.StartText(), "00:00:00");
    EXPECT_EQ(markers.EndText(), "00:01:40.400");
}

struct TOkCase {
    const char* Name;
    int64_t LengthUs; // < 0: the file never opened
    int64_t TrimStart, TrimLength;
    bool DefaultFirst;
    TTrimResult::TKind Kind;
    int64_t StoredStart, StoredLength;
    const char* Text;
};

// Ok returns Store with the range to save, Refuse with a message, or Keep when no length is known;
// only Refuse carries a message. The whole file, reached directly or through Default, is stored as
// 0 and 0. TrimmedLengthText gives the kept seconds, for example 100 - 10 = 90 when the out-point
// is the end.
TEST(TrimMarkersTest, OkStoresTheRangeOrRefusesIt)
{
    constexpr auto Store = TTrimResult::Store;
    constexpr auto Refuse = TTrimResult::Refuse;
    constexpr auto Keep = TTrimResult::Keep;
    const std::vector<TOkCase> cases = {
        {"whole file", 100 * kSecond, 0, 0, false, Store, 0, 0, "100"},
        {"default after a trim", 100 * kSecond, 10 * kSecond, 30 * kSecond, true, Store, 0, 0, "100"},
        {"10 to 40 s", 100 * kSecond, 10 * kSecond, 30 * kSecond, false, Store, 10 * kSecond, 30 * kSecond, "30"},
        {"10 s to the end is a length", 100 * kSecond, 10 * kSecond, 0, false, Store, 10 * kSecond, 90 * kSecond,
         "90"},
        {"a stored end beyond the file means its end", 100 * kSecond, 10 * kSecond, 200 * kSecond, false, Store,
         10 * kSecond, 0, "90"},
        {"length that rounds down", 100400000, 0, 0, false, Store, 0, 0, "100"},
        {"out-point on the in-point", 100 * kSecond, 60 * kSecond, 1, false, Refuse, 0, 0, ""},
        {"in-point at the end", 100 * kSecond, 100 * kSecond, 0, false, Refuse, 0, 0, ""},
        {"in-point beyond the end", 100 * kSecond, 150 * kSecond, 10 * kSecond, false, Refuse, 0, 0, ""},
        {"no whole second: the whole file, silently", 400000, kSecond, 2 * kSecond, false, Store, 0, 0, ""},
        {"file never opened", -1, 10 * kSecond, 30 * kSecond, false, Keep, 0, 0, ""},
    };
    for (const TOkCase& c : cases) {
        TTrimMarkers markers;
        // A negative LengthUs skips FileOpened, modelling a file that never opened.
        if (c.LengthUs >= 0)
            markers.FileOpened(c.LengthUs);
        markers.ShowRecord(c.TrimStart, c.TrimLength);
        if (c.DefaultFirst)
            markers.Default();
        const TTrimResult result = markers.Ok();
        EXPECT_EQ(result.Kind, c.Kind) << c.Name;
        EXPECT_EQ(result.TrimStart, c.StoredStart) << c.Name;
        EXPECT_EQ(result.TrimLength, c.StoredLength) << c.Name;
        EXPECT_EQ(result.TrimmedLengthText, c.Text) << c.Name;
        EXPECT_EQ(result.Message.empty(), c.Kind != Refuse) << c.Name;
    }
}

TEST(TrimMarkersTest, CrossedMarkersNameTheEndAndAStartPastTheEndNamesTheStart)
{
    TTrimMarkers crossed = Opened(100 * kSecond, 60 * kSecond, kSecond); // 60 and 61 s: 493 and 501
    crossed.Press(498); // right of 497: the out-marker lands at 490, 59 s
    ASSERT_EQ(crossed.MarkOut(), 59);
    // An out-point of 59 s before the in-point of 60 s names the end, while an in-point on the
    // file's end names the start.
    EXPECT_EQ(crossed.Ok().Message, "The end of the trim must come after its start.");
    EXPECT_EQ(Opened(100 * kSecond, 100 * kSecond, 0).Ok().Message,
              "The start of the trim must come before the end of the file.");
}

TEST(TrimMarkersTest, APressArmsASeekThatTheNextReleaseMakes)
{
    TTrimMarkers markers = Opened(100 * kSecond);
    int64_t target = -1;
    EXPECT_FALSE(markers.ReleaseSeeks(50, 100, target)) << "nothing armed";

    markers.PressOnPreview();
    // The target is value * length / maximum in microseconds: 37 of 100 on a 100 s file is 37 s,
    // and 1 of 3 is 33333333.3, cut to 33333333.
    ASSERT_TRUE(markers.ReleaseSeeks(37, 100, target));
    EXPECT_EQ(target, 37 * kSecond);
    EXPECT_FALSE(markers.ReleaseSeeks(37, 100, target)) << "one seek per press";

    // A press on the position bar arms a seek the same way, and the release that makes the seek
    // clears PositionArmed.
    markers.PressOnPosition();
    ASSERT_TRUE(markers.ReleaseSeeks(1, 3, target));
    EXPECT_EQ(target, 33333333) << "truncated";
    EXPECT_FALSE(markers.PositionArmed());

    // A marker that moves on a release arms the next release again.
    markers.Release(300);
    EXPECT_TRUE(markers.PreviewArmed());
}

TEST(TrimMarkersTest, PreviewBarFollowsThePlayingTime)
{
    const TTrimMarkers markers = Opened(100 * kSecond);
    // The position is time * maximum / length, with halves to even: 2.5 gives 2 and 3.5 gives 4.
    // 150 s clamps to 100, and with no file length the position is 0.
    EXPECT_EQ(markers.PreviewBarPosition(2500000, 100), 2) << "halves to even";
    EXPECT_EQ(markers.PreviewBarPosition(3500000, 100), 4);
    EXPECT_EQ(markers.PreviewBarPosition(150 * kSecond, 100), 100);
    EXPECT_EQ(TTrimMarkers().PreviewBarPosition(kSecond, 100), 0) << "no length";
    // A drag over the bar: x / (width - half the thumb picture) of the maximum.
    EXPECT_EQ(TTrimMarkers::PreviewDragValue(419, 838, 13, 100), 50);
    EXPECT_EQ(TTrimMarkers::PreviewDragValue(832, 838, 13, 100), 100);
    EXPECT_EQ(TTrimMarkers::PreviewDragValue(-4, 838, 13, 100), 0);
}

// Each event maps to one TTrimPlayback call in the loop below; the Report events stand for states
// the player reports.
enum TPlayEvent { Open, OpenFails, Play, Pause, Stop, ReportPause, ReportStop, ReportEnd };

struct TPlaybackCase {
    const char* Name;
    std::vector<TPlayEvent> Events;
    bool Stopped, Paused;
    TTrimButtons Buttons; // Play, Pause, Stop, Seek
    TTrimPlayback::TPlayAction LastPlay;
};

// After psEnd the playback counts as stopped yet keeps Stop and Seek enabled, unlike Stop. Of the
// reports tried, only psEnd returns true, which the loop keeps as rewind. A pause reported after
// it makes the next Play a Resume.
TEST(TrimPlaybackTest, ButtonsFollowTheStateTable)
{
    using TAction = TTrimPlayback::TPlayAction;
    const std::vector<TPlaybackCase> cases = {
        {"opened", {Open}, false, false, {false, true, true, true}, TAction::None},
        {"open failed", {OpenFails}, true, false, {true, false, false, false}, TAction::None},
        {"pause", {Open, Pause}, false, true, {true, false, true, true}, TAction::None},
        {"play while paused resumes", {Open, Pause, Play}, false, false, {false, true, true, true}, TAction::Resume},
        {"play while playing", {Open, Play}, false, false, {false, true, true, true}, TAction::None},
        {"stop", {Open, Stop}, true, false, {true, false, false, false}, TAction::None},
        {"play while stopped reopens", {Open, Stop, Play}, true, false, {true, false, false, false}, TAction::Reopen},
        {"player paused", {Open, ReportPause}, false, true, {true, false, true, true}, TAction::None},
        {"player stopped", {Open, ReportStop}, true, false, {true, false, false, false}, TAction::None},
        {"end", {Open, ReportEnd}, true, false, {true, false, true, true}, TAction::None},
        {"end then the rewind's pause", {Open, ReportEnd, ReportPause, Play}, false, false, {false, true, true, true},
         TAction::Resume},
    };
    for (const TPlaybackCase& c : cases) {
        TTrimPlayback playback;
        TAction last = TAction::None;
        bool rewind = false;
        for (TPlayEvent event : c.Events) {
            switch (event) {
            case Open: playback.Opened(true); break;
            case OpenFails: playback.Opened(false); break;
            case Play: last = playback.Play(); break;
            case Pause: playback.Pause(); break;
            case Stop: playback.Stop(); break;
            case ReportPause: rewind = playback.PlayerState(psPause); break;
            case ReportStop: rewind = playback.PlayerState(psStop); break;
            case ReportEnd: rewind = playback.PlayerState(psEnd); break;
            }
        }
        EXPECT_EQ(playback.Stopped(), c.Stopped) << c.Name;
        EXPECT_EQ(playback.Paused(), c.Paused) << c.Name;
        EXPECT_EQ(playback.Buttons(), c.Buttons) << c.Name;
        EXPECT_EQ(last, c.LastPlay) << c.Name;
        EXPECT_EQ(rewind, c.Events.back() == ReportEnd) << c.Name;
    }
    TTrimPlayback playback;
    playback.Opened(true);
    // psResume changes nothing, so the buttons stay as they were after opening.
    EXPECT_FALSE(playback.PlayerState(psResume)) << "other reports are ignored";
    EXPECT_EQ(playback.Buttons(), (TTrimButtons{false, true, true, true}));
}

} // namespace
