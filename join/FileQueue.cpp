/*
 * Keeps the join's rows in a vector in join order; each row owns its record beside the display
 * texts made from it, with its own tick and selection flags. Selection queries scan those flags,
 * and MoveUp and MoveDown shift every selected row one place through Exchange, which carries the
 * selection along. Every index goes through Row, which uses at() and so throws on an index out of
 * range.
 */
#include "join/FileQueue.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarnwick {

bool TFileQueue::Contains(const std::string& sourcePath) const
{
    // An exact string comparison with Caption, which Append fills from SourceFile; no
    // normalisation, so "a/./b" and "a/b" count as different files.
    return std::any_of(m_Rows.begin(), m_Rows.end(),
                       [&sourcePath](const TFileRow& row) { return row.Caption == sourcePath; });
}

int TFileQueue::Append(std::unique_ptr<TlvFilesRecord> record)
{
    TFileRow row;
    row.Caption = record->SourceFile;
    // DurationSec is shown unchanged, and the trimmed length starts out equal to it.
    row.Length = std::to_string(record->DurationSec);
    row.TrimmedLength = row.Length;
    row.Destination = std::filesystem::path(record->DestFile).filename().string();
    row.Record = std::move(record);
    m_Rows.push_back(std::move(row));
    return Count() - 1;
}

int TFileQueue::FirstSelected() const
{
    for (int i = 0; i < Count(); ++i)
        if (Row(i).Selected)
            return i;
    return -1;
}

int TFileQueue::LastSelected() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Row(i).Selected)
            return i;
    return -1;
}

std::vector<int> TFileQueue::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < Count(); ++i)
        if (Row(i).Selected)
            rows.push_back(i);
    return rows;
}

void TFileQueue::SelectOnly(int index)
{
    for (int i = 0; i < Count(); ++i)
        Row(i).Selected = i == index;
}

void TFileQueue::SetSelected(const std::vector<int>& rows)
{
    for (TFileRow& row : m_Rows)
        row.Selected = false;
    // Indexes out of range are skipped here rather than thrown on.
    for (const int index : rows)
        if (index >= 0 && index < Count())
            Row(index).Selected = true;
}

bool TFileQueue::RemoveFirstSelected()
{
    const int index = FirstSelected();
    if (index < 0)
        return false;
    m_Rows.erase(m_Rows.begin() + index);
    // E.g. removing selected row 4 of 5 leaves 4 rows and selects row 3, the new last; removing
    // row 1 selects the row that moved into 1.
    if (!m_Rows.empty())
        SelectOnly(std::min(index, Count() - 1));
    return true;
}

void TFileQueue::Clear() { m_Rows.clear(); }

// Refused when the top row is selected, since it has nowhere to go; this keeps a block of selected
// rows in its order.
bool TFileQueue::CanMoveUp() const { return Count() >= 2 && !Row(0).Selected && HasSelectedRow(); }

bool TFileQueue::CanMoveDown() const { return Count() >= 2 && !Row(Count() - 1).Selected && HasSelectedRow(); }

bool TFileQueue::MoveUp()
{
    if (!CanMoveUp())
        return false;
    // Walking from the top lets adjacent selected rows move together: with rows 1 and 2 selected,
    // row 1 goes to 0, then row 2 goes to 1.
    for (int i = 1; i < Count(); ++i)
        if (Row(i).Selected)
            Exchange(i - 1, i);
    return true;
}

bool TFileQueue::MoveDown()
{
    if (!CanMoveDown())
        return false;
    // The mirror of MoveUp, walking from the bottom so the lowest selected row moves first.
    for (int i = Count() - 2; i >= 0; --i)
        if (Row(i).Selected)
            Exchange(i + 1, i);
    return true;
}

// The moving row (second argument) lands at the first index and stays selected.
void TFileQueue::Exchange(int target, int moving)
{
    // Whole rows are swapped, owned records included; the flags are set afterwards so the moved
    // row ends up selected and the displaced one not.
    std::swap(Row(target), Row(moving));
    Row(target).Selected = true;
    Row(moving).Selected = false;
}

std::vector<int> TFileQueue::CheckedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < Count(); ++i)
        if (Row(i).Checked)
            rows.push_back(i);
    return rows;
}

} // namespace tarnwick
