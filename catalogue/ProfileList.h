#pragma once

#include <string>
#include <vector>

namespace tarnwick {

class TIniFile;

// One row of the profile picker's list.
struct TItemInfo {
    bool IsProfile = false;
    bool IsCategory = false;
    std::string CategoryName; // category rows only
    bool Collapsed = false;   // category rows: its profile rows are not in the list
    int Code = 0;             // category rows: the category index; profile rows: the profile code
    std::string Text;
};

// The picker's two-level list without widgets: category rows, each followed by
// its profile rows while expanded, in catalogue order.
class TProfileList {
public:
    TProfileList();

    // All categories, collapsed or expanded as section "lstformat" says (missing: collapsed).
    void FillProfileList(const TIniFile& settings);
    // Rows that are not a category row in the wanted state are left alone.
    void ExpandCategory(int row);
    void CollapseCategory(int row);
    void Toggle(int row);
    // One key per category row, "1" collapsed, "0" expanded; throws EIniFileException when unwritable.
    void SaveCategoryStates(TIniFile& settings) const;

    const std::vector<TItemInfo>& Rows() const { return m_Rows; }
    // The profile row showing the name trimmed of blanks; -1 when none does.
    int FindProfileRow(const std::string& name) const;
    // The category row of a category; -1 when none.
    int FindCategoryRow(int category) const;
    // Profile codes whose name or category caption contains every typed word
    // (without regard to case); those where each word starts a word come first,
    // each group in catalogue order.
    std::vector<int> Filter(const std::string& typed) const;
    // The picker's own name of a code; empty for a code that names no profile.
    std::string NameOf(int code) const;

private:
    std::vector<std::vector<std::string>> m_ProfileNames; // [category][slot]
    std::vector<TItemInfo> m_Rows;
};

// The name the picker's field shows: "FormatName", or when that is missing the
// name of "FormatCode" (of the default code 1 when that names no profile either).
std::string StoredProfileName(const TIniFile& settings);
// A choice on the main window: "FormatName" and "FormatCode" at once.
void StoreProfile(TIniFile& settings, int code);

} // namespace tarnwick
