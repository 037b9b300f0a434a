/*
 * Tests how each row's Transition text is settled and edited. ResolveTransitions gives rows that
 * are empty or unreadable the preferred transition, and makes the last row lead to "none".
 * ChooseTransition and ChooseTransitionLength edit one row's "kind:seconds" text, which HasEdits
 * and EditSummary then read.
 */
#include "join/JoinTransitions.h"
#include "join/RunEdits.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

TlvFilesRecord WithTransition(const std::string& text)
{
    TlvFilesRecord record;
    record.SourceFile = "/clips/a.mp4";
    record.Transition = text;
    return record;
}

} // namespace

TEST(JoinTransitionsTest, ARowsOwnChoiceComesBeforeThePreferenceAndTheLastLeadsNowhere)
{
    const TTransition preferred{TTransitionKind::Dissolve, 2};
    std::vector<TlvFilesRecord> records = {WithTransition(""), WithTransition("fade:1"), WithTransition("none"),
                                           WithTransition("garbled"), WithTransition("fade:3")};
    // Traced: "" and "garbled" take "dissolve:2", "fade:1" and "none" stay, and the last row's
    // "fade:3" becomes "none" since no file follows it.
    ResolveTransitions(records, preferred);
    const std::vector<std::string> expected = {"dissolve:2", "fade:1", "none", "dissolve:2", "none"};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].Transition, expected[i]) << i;
}

TEST(JoinTransitionsTest, TheMenuSetsTheKindKeepsTheLengthAndShowsInTheToolTip)
{
    TlvFilesRecord record = WithTransition("");
    EXPECT_EQ(TransitionChoiceOf(record), TTransitionChoice::AsPreferred);
    EXPECT_FALSE(ChooseTransitionLength(record, 2)) << "the preference's length is the preferences' to set";
    EXPECT_FALSE(HasEdits(record));

    // A row with no length of its own starts at 1 s when a kind is chosen.
    ChooseTransition(record, TTransitionChoice::Dissolve);
    EXPECT_EQ(record.Transition, "dissolve:1");
    EXPECT_TRUE(ChooseTransitionLength(record, 1.5));
    ChooseTransition(record, TTransitionChoice::Fade);
    EXPECT_EQ(record.Transition, "fade:1.5") << "the kind changes, the length stays";
    EXPECT_EQ(TransitionChoiceOf(record), TTransitionChoice::Fade);
    // A 5 s length is refused, and the text keeps 1.5.
    EXPECT_FALSE(ChooseTransitionLength(record, 5));
    EXPECT_TRUE(HasEdits(record));
    EXPECT_EQ(EditSummary(record), "Transition to the next file: fade through black, 1.5 s");

    ChooseTransition(record, TTransitionChoice::None);
    EXPECT_EQ(record.Transition, "none");
    EXPECT_FALSE(HasEdits(record)) << "a join left as it is can still be copied";
    EXPECT_EQ(EditSummary(record), "Transition to the next file: none");
    ChooseTransition(record, TTransitionChoice::AsPreferred);
    EXPECT_EQ(record.Transition, "");
    EXPECT_EQ(EditSummary(record), "");
    // Resetting with "lbox" leaves the transition following the preference.
    ResetEdits(record, "lbox");
    EXPECT_EQ(record.Transition, "");
}
