#pragma once

#include "editing/Watermark.h"

#include <string>
#include <vector>

namespace tarnwick {

// A colour of the dialog's colour lists.
struct TWmColorChoice {
    const char* Name;
    TWmColor Value;
};
// The 16 standard colours, money green, sky blue, cream and medium grey, then the system colours.
const std::vector<TWmColorChoice>& WatermarkColorChoices();
// The list index of a colour; -1 when the lists do not offer it.
int WatermarkColorIndex(TWmColor color);

// What a new item starts with.
inline constexpr int kFontColorIndex = 12;  // blue
inline constexpr int kBackColorIndex = 2;   // green
inline constexpr int kFontSizeIndex = 19;   // "26"
inline constexpr int kNewItemAlpha = 125;
inline constexpr int kFirstFontSize = 7;
inline constexpr int kLastFontSize = 70;
inline constexpr char kNewTextRow[] = "Add Text";

// The dialog's working list of items, one per row, in drawing order. Items' positions, sizes and
// opacities are the ones the stage shows; "Ok" stores the list as it is.
class TWatermarkList {
public:
    // The rows of a record's items; the first row selected, as is the last one loaded.
    void Load(std::vector<TWmRec> items);
    int Count() const { return static_cast<int>(m_Items.size()); }
    // The selected row; -1 for none.
    int Selected() const { return m_Selected; }
    void Select(int row);
    TWmRec& Item(int row) { return m_Items.at(static_cast<size_t>(row)); }
    const TWmRec& Item(int row) const { return m_Items.at(static_cast<size_t>(row)); }
    // The selected item; nullptr for none.
    TWmRec* Current();
    const std::vector<TWmRec>& Items() const { return m_Items; }
    // The text a row shows: the text of a text item, the file of a picture item.
    std::string RowText(int row) const;

    // Appends the item as the last row and selects it; returns its row.
    int Append(TWmRec item);
    // Removes the selected row and selects the one above it, or the new first row; -1 when the
    // list is empty.
    void DeleteSelected();
    // The selected row one place up (down) and still selected; false when it is first (last).
    bool MoveSelectedUp();
    bool MoveSelectedDown();
    // The editors work only while there are rows.
    bool EditorsEnabled() const { return !m_Items.empty(); }

private:
    std::vector<TWmRec> m_Items;
    int m_Selected = -1;
};

// A new item shown for the whole file, centred on the point (in frame pixels).
TWmRec NewTextItem(const std::string& text, const TWmFont& font, TWmColor backColor, int width, int height,
                   int alpha, int lengthSec, double centreX, double centreY);
TWmRec NewImageItem(const std::string& file, int width, int height, int alpha, int lengthSec, double centreX,
                    double centreY);

// The whole seconds new items run to: the file's length, or the list's length of it when the
// player could not tell, or a day when nobody knows.
int ItemLengthSec(int64_t playerLengthUs, int listDurationSec);

} // namespace tarnwick
