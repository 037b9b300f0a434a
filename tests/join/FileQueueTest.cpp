/*
 * Tests a queue of rows, each owning a record: appending, ticking, selection-driven moves, removal
 * of the first selected row, and ticked-row order. QueueOf builds rows from one-letter names.
 * Order renders the queue as a string, one entry per row: the letter, "*" when selected, "-" when
 * unticked. It also checks that each row's caption still equals its record's source path. The move
 * cases untick row 1 first, so their strings show that the tick travels with its row too.
 */
#include "join/FileQueue.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

TFileQueue QueueOf(std::initializer_list<const char*> names)
{
    TFileQueue queue;
    for (const char* name : names) {
        auto record = std::make_unique<TlvFilesRecord>();
        record->SourceFile = std::string("/v/") + name + ".avi";
        record->DestFile = std::string("/out/") + name + "_(new)_ipod.mp4";
        record->DurationSec = 7;
        queue.Append(std::move(record));
    }
    return queue;
}

std::string Order(const TFileQueue& queue)
{
    std::string order;
    for (int i = 0; i < queue.Count(); ++i) {
        const TFileRow& row = queue.Row(i);
        // Captions are "/v/x.avi", so character 3 is the one-letter name.
        order += row.Caption.substr(3, 1);
        order += row.Selected ? "*" : "";
        order += row.Checked ? "" : "-";
        EXPECT_EQ(row.Record->SourceFile, row.Caption) << "the record travels with its row";
    }
    return order;
}

TEST(FileQueueTest, AppendedRowsAreTickedAndShowTheirTexts)
{
    TFileQueue queue = QueueOf({"a"});
    const TFileRow& row = queue.Row(0);
    EXPECT_TRUE(row.Checked);
    // With no trim, both lengths show the record's 7 seconds. Destination holds only the file name
    // part of DestFile.
    EXPECT_EQ(row.Length, "7");
    EXPECT_EQ(row.TrimmedLength, "7");
    EXPECT_EQ(row.Destination, "a_(new)_ipod.mp4");
    EXPECT_EQ(row.Progress, "");
    EXPECT_TRUE(queue.Contains("/v/a.avi"));
    EXPECT_FALSE(queue.Contains("/v/A.avi")) << "letter case counts";
}

struct TMoveCase {
    const char* Name;
    std::vector<int> Selected;
    bool Up;
    bool Moved;
    const char* Expected;
};

class FileQueueMoveTest : public ::testing::TestWithParam<TMoveCase> {};

TEST_P(FileQueueMoveTest, SelectedRowsMoveOnePlaceWithTheirSelection)
{
    const TMoveCase& c = GetParam();
    TFileQueue queue = QueueOf({"a", "b", "c", "d"});
    queue.Row(1).Checked = false;
    queue.SetSelected(c.Selected);
    // The Moved flag reports whether anything moved. When a selected row already sits at the edge
    // in that direction, nothing moves: {0,2} up leaves "a*b-c*d".
    EXPECT_EQ(c.Up ? queue.MoveUp() : queue.MoveDown(), c.Moved);
    EXPECT_EQ(Order(queue), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileQueueMoveTest,
    ::testing::Values(TMoveCase{"UpRowsTwoAndThree", {1, 2}, true, true, "b*-c*ad"},
                      TMoveCase{"UpFirstRowSelected", {0, 2}, true, false, "a*b-c*d"},
                      TMoveCase{"UpNothingSelected", {}, true, false, "ab-cd"},
                      TMoveCase{"TickedRowUpPastUnticked", {2}, true, true, "ac*b-d"},
                      TMoveCase{"DownRowsOneAndTwo", {0, 1}, false, true, "ca*b*-d"},
                      TMoveCase{"DownLastRowSelected", {3}, false, false, "ab-cd*"},
                      TMoveCase{"DownSeparatedRows", {0, 2}, false, true, "b-a*dc*"}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(FileQueueTest, RemoveTakesTheFirstSelectedRowAndSelectsItsSuccessor)
{
    TFileQueue queue = QueueOf({"a", "b", "c"});
    // After removing row 0 of the selection {0,2}, only the successor, b, stays selected. c loses
    // its selection, as "b*c" shows.
    queue.SetSelected({0, 2});
    ASSERT_TRUE(queue.RemoveFirstSelected());
    EXPECT_EQ(Order(queue), "b*c");

    queue.SelectOnly(1);
    ASSERT_TRUE(queue.RemoveFirstSelected());
    EXPECT_EQ(Order(queue), "b*") << "removing the last row makes the new last row current";

    ASSERT_TRUE(queue.RemoveFirstSelected());
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.RemoveFirstSelected());
}

TEST(FileQueueTest, CheckedRowsFollowListOrder)
{
    TFileQueue queue = QueueOf({"a", "b", "c"});
    queue.Row(1).Checked = false;
    // CheckedRows gives indices in the current order. After c moves above the unticked b, the
    // ticked rows are 0 and 1.
    EXPECT_EQ(queue.CheckedRows(), (std::vector<int>{0, 2}));
    queue.SelectOnly(2);
    queue.MoveUp();
    EXPECT_EQ(queue.CheckedRows(), (std::vector<int>{0, 1}));
    queue.Clear();
    EXPECT_TRUE(queue.CheckedRows().empty());
}

} // namespace
