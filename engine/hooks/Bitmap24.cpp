#include "engine/hooks/Bitmap24.h"

#include <algorithm>

namespace tarnwick {

void TBitmap24::SetSize(int width, int height)
{
    m_Width = width > 0 ? width : 0;
    m_Height = height > 0 ? height : 0;
    m_Stride = StrideFor(m_Width);
    m_Pixels.resize(static_cast<size_t>(m_Stride) * static_cast<size_t>(m_Height) + kScalerSlack);
}

TPictureArea Intersection(const TPictureArea& a, const TPictureArea& b)
{
    return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
}

void TBitmap24::CopyFrom(const TBitmap24& other)
{
    SetSize(other.m_Width, other.m_Height);
    m_Pixels = other.m_Pixels;
}

} // namespace tarnwick
