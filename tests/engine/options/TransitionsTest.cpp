#include "engine/options/Transitions.h"

#include <gtest/gtest.h>

using namespace tarnwick;

TEST(TransitionsTest, ReadsWhatTheCommandLineAndTheSettingsWrite)
{
    struct TCase {
        const char* Text;
        bool Valid;
        TTransitionKind Kind;
        double Seconds;
    };
    const TCase cases[] = {
        {"none", true, TTransitionKind::None, 1.0},     {"fade:1", true, TTransitionKind::Fade, 1.0},
        {"dissolve:1.5", true, TTransitionKind::Dissolve, 1.5}, {"fade", true, TTransitionKind::Fade, 1.0},
        {"dissolve:0.5", true, TTransitionKind::Dissolve, 0.5}, {"fade:3", true, TTransitionKind::Fade, 3.0},
        {"fade:0.4", false, {}, 0},  {"dissolve:3.1", false, {}, 0}, {"fade:", false, {}, 0},
        {"fade:1s", false, {}, 0},   {"fade:nan", false, {}, 0},     {"wipe:1", false, {}, 0},
        {"none:1", false, {}, 0},    {"", false, {}, 0},             {"Fade:1", false, {}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        TTransition transition{TTransitionKind::Dissolve, 2.5};
        ASSERT_EQ(ParseTransition(c.Text, transition), c.Valid);
        if (!c.Valid) {
            EXPECT_EQ(transition, (TTransition{TTransitionKind::Dissolve, 2.5})) << "left as it was";
            continue;
        }
        EXPECT_EQ(transition.Kind, c.Kind);
        EXPECT_DOUBLE_EQ(transition.Seconds, c.Seconds);
        TTransition again;
        ASSERT_TRUE(ParseTransition(TransitionText(transition), again));
        EXPECT_EQ(again.Kind, transition.Kind);
    }
}

TEST(TransitionsTest, DissolvesShortenTheJoinAndEachFileMustHoldItsTransitions)
{
    const TTransition none, fade{TTransitionKind::Fade, 2}, dissolve{TTransitionKind::Dissolve, 1.5};
    EXPECT_EQ(JoinedLength({2000000, 3000000, 4000000}, {fade, dissolve, dissolve}), 7500000)
        << "the last file's transition leads nowhere";
    EXPECT_EQ(JoinedLength({2000000, -1}, {dissolve, none}), 500000) << "an unknown length counts as none";
    EXPECT_EQ(TransitionShare(fade), 1000000);
    EXPECT_EQ(TransitionShare(dissolve), 1500000);

    EXPECT_EQ(TransitionRefusal("clip.mp4", 2500000, dissolve, fade), "");
    EXPECT_EQ(TransitionRefusal("clip.mp4", 2400000, dissolve, fade),
              "clip.mp4 lasts 2.40 s, shorter than its transitions to the files beside it (2.50 s).");
    EXPECT_EQ(TransitionRefusal("clip.mp4", -1, dissolve, fade), "") << "unknown lengths are not refused";
    EXPECT_EQ(TransitionRefusal("clip.mp4", 0, none, none), "");
}
