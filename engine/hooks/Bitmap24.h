#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace tarnwick {

// A rectangle of a picture's pixels, right and bottom edges out.
struct TPictureArea {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Empty() const { return Right <= Left || Bottom <= Top; }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TPictureArea&) const = default;
};
TPictureArea Intersection(const TPictureArea& a, const TPictureArea& b);

// A 24-bit picture: three bytes per pixel in blue, green, red order, row 0
// at the top, each row padded to a multiple of 4 bytes.
class TBitmap24 {
public:
    void SetSize(int width, int height);
    // The other picture's size and pixels; the drawing lock is not copied.
    void CopyFrom(const TBitmap24& other);
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    // Bytes per row, a multiple of 4.
    int Stride() const { return m_Stride; }
    uint8_t* Row(int y) { return m_Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_Stride); }
    const uint8_t* Row(int y) const
    {
        return m_Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_Stride);
    }
    // Held while someone draws on the picture.
    std::recursive_mutex& DrawingLock() { return m_DrawingLock; }

    static int StrideFor(int width) { return (width * 3 + 3) / 4 * 4; }
    // libswscale's vector code writes up to 32 bytes past the last row of a picture whose width is not a
    // multiple of 16: the rows are followed by this much room.
    static constexpr size_t kScalerSlack = 64;

private:
    int m_Width = 0, m_Height = 0, m_Stride = 0;
    std::vector<uint8_t> m_Pixels;
    std::recursive_mutex m_DrawingLock;
};

} // namespace tarnwick
