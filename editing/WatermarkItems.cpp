#include "editing/WatermarkItems.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarnwick {

const std::vector<TWmColorChoice>& WatermarkColorChoices()
{
    static const std::vector<TWmColorChoice> choices = {
        {"Black", 0x000000},         {"Maroon", 0x000080},       {"Green", 0x008000},
        {"Olive", 0x008080},         {"Navy", 0x800000},         {"Purple", 0x800080},
        {"Teal", 0x808000},          {"Gray", 0x808080},         {"Silver", 0xC0C0C0},
        {"Red", 0x0000FF},           {"Lime", 0x00FF00},         {"Yellow", 0x00FFFF},
        {"Blue", 0xFF0000},          {"Fuchsia", 0xFF00FF},      {"Aqua", 0xFFFF00},
        {"White", 0xFFFFFF},         {"Money Green", 0xC0DCC0},  {"Sky Blue", 0xF0CAA6},
        {"Cream", 0xF0FBFF},         {"Medium Gray", 0xA4A0A0},  {"Desktop", 0xFF000001},
        {"Window", 0xFF000005},      {"Window Text", 0xFF000008}, {"Highlight", 0xFF00000D},
        {"Highlight Text", 0xFF00000E}, {"Button Face", 0xFF00000F}, {"Gray Text", 0xFF000011},
        {"Button Text", 0xFF000012},
    };
    return choices;
}

int WatermarkColorIndex(TWmColor color)
{
    const auto& choices = WatermarkColorChoices();
    const auto found = std::find_if(choices.begin(), choices.end(),
                                    [color](const TWmColorChoice& choice) { return choice.Value == color; });
    return found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
}

void TWatermarkList::Load(std::vector<TWmRec> items)
{
    m_Items = std::move(items);
    m_Selected = m_Items.empty() ? -1 : Count() - 1;
}

void TWatermarkList::Select(int row) { m_Selected = row >= 0 && row < Count() ? row : -1; }

TWmRec* TWatermarkList::Current() { return m_Selected >= 0 ? &m_Items[static_cast<size_t>(m_Selected)] : nullptr; }

std::string TWatermarkList::RowText(int row) const
{
    const TWmRec& item = Item(row);
    return item.Kind == wkImage ? item.ImageFile : item.Text;
}

int TWatermarkList::Append(TWmRec item)
{
    m_Items.push_back(std::move(item));
    m_Selected = Count() - 1;
    return m_Selected;
}

void TWatermarkList::DeleteSelected()
{
    if (m_Selected < 0)
        return;
    m_Items.erase(m_Items.begin() + m_Selected);
    m_Selected = m_Items.empty() ? -1 : std::max(m_Selected - 1, 0);
}

bool TWatermarkList::MoveSelectedUp()
{
    if (m_Selected <= 0)
        return false;
    std::swap(m_Items[static_cast<size_t>(m_Selected)], m_Items[static_cast<size_t>(m_Selected - 1)]);
    --m_Selected;
    return true;
}

bool TWatermarkList::MoveSelectedDown()
{
    if (m_Selected < 0 || m_Selected + 1 >= Count())
        return false;
    std::swap(m_Items[static_cast<size_t>(m_Selected)], m_Items[static_cast<size_t>(m_Selected + 1)]);
    ++m_Selected;
    return true;
}

namespace {

int CornerFor(double centre, int size) { return static_cast<int>(std::lround(centre - size / 2.0)); }

} // namespace

TWmRec NewTextItem(const std::string& text, const TWmFont& font, TWmColor backColor, int width, int height,
                   int alpha, int lengthSec, double centreX, double centreY)
{
    TWmRec item;
    item.Kind = wkText;
    item.Text = text;
    item.Font = font;
    item.BackColor = backColor;
    item.TextWidth = width;
    item.TextHeight = height;
    item.TextLeft = CornerFor(centreX, width);
    item.TextTop = CornerFor(centreY, height);
    item.TextAlpha = alpha;
    item.EndSec = lengthSec;
    return item;
}

TWmRec NewImageItem(const std::string& file, int width, int height, int alpha, int lengthSec, double centreX,
                    double centreY)
{
    TWmRec item;
    item.Kind = wkImage;
    item.ImageFile = file;
    item.ImageWidth = width;
    item.ImageHeight = height;
    item.ImageLeft = CornerFor(centreX, width);
    item.ImageTop = CornerFor(centreY, height);
    item.ImageAlpha = alpha;
    item.EndSec = lengthSec;
    return item;
}

int ItemLengthSec(int64_t playerLengthUs, int listDurationSec)
{
    if (playerLengthUs > 0)
        return static_cast<int>(std::min<int64_t>(playerLengthUs / 1000000, 24 * 3600 * 365));
    return listDurationSec > 0 ? listDurationSec : 24 * 3600;
}

} // namespace tarnwick
