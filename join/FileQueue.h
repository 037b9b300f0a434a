#pragma once

#include "core/JsonValue.h"
#include "core/TaskRecord.h"

#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

// One row of the file list: the record it owns and the texts it shows.
struct TFileRow {
    std::unique_ptr<TlvFilesRecord> Record;
    std::string Caption;       // the source path
    std::string Length;        // whole seconds
    std::string TrimmedLength; // whole seconds
    std::string Destination;   // file-name part of the record's DestFile
    std::string Progress;      // "" until a run writes "NN%"
    std::string Picture;       // the picture as shown ("360x640, rotation: 90°"), for the tool tip
    bool Checked = true;
    bool Selected = false;
    // Why the file cannot be used (it has gone, or cannot be read, since the list was kept); "" when it can.
    std::string Missing;
    // What a list document held of the row beyond what this version knows, written back with it.
    TJsonValue ReadObject;
    std::vector<TJsonValue> ReadWatermarks;
};

// The file list as the conversion queue: rows in join order, their ticks and
// the selection. The list widget shows it; commands act on it.
class TFileQueue {
public:
    int Count() const { return static_cast<int>(m_Rows.size()); }
    bool Empty() const { return m_Rows.empty(); }
    const TFileRow& Row(int index) const { return m_Rows.at(static_cast<size_t>(index)); }
    TFileRow& Row(int index) { return m_Rows.at(static_cast<size_t>(index)); }

    // Same full path, same letter case.
    bool Contains(const std::string& sourcePath) const;
    // A ticked row made from the record; returns its index.
    int Append(std::unique_ptr<TlvFilesRecord> record);

    int FirstSelected() const; // -1 when none
    int LastSelected() const;  // -1 when none
    std::vector<int> SelectedRows() const;
    void SelectOnly(int index);
    void SetSelected(const std::vector<int>& rows);
    // Commands on rows that need a selection are enabled only with one.
    bool HasSelectedRow() const { return FirstSelected() >= 0; }

    // Removes the first selected row; the row that takes its place (or the new
    // last row) becomes the selected one. False when nothing is selected.
    bool RemoveFirstSelected();
    void Clear();
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    // Every selected row moves one place; the selection moves with the rows.
    bool MoveUp();
    bool MoveDown();

    std::vector<int> CheckedRows() const;

private:
    void Exchange(int upper, int lower);

    std::vector<TFileRow> m_Rows;
};

} // namespace tarnwick
