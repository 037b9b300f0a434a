#include "media/DisplayGeometry.h"

#include <cmath>

namespace tarnwick {

double DisplayAspect(double aspectProperty, int width, int height, double sampleAspect, int surfaceWidth,
                     int surfaceHeight)
{
    if (aspectProperty > 0)
        return aspectProperty;
    if (aspectProperty < 0 || width <= 0 || height <= 0)
        return surfaceHeight > 0 ? static_cast<double>(surfaceWidth) / surfaceHeight : 1.0;
    const double sar = sampleAspect > 0 ? sampleAspect : 1.0;
    return sar * width / height;
}

TDisplayRect DisplayRect(int surfaceWidth, int surfaceHeight, double aspect)
{
    TDisplayRect rect;
    if (surfaceWidth <= 0 || surfaceHeight <= 0 || aspect <= 0)
        return rect;
    int height = surfaceHeight;
    int width = static_cast<int>(std::lround(height * aspect)) & ~1;
    if (width > surfaceWidth) {
        width = surfaceWidth;
        height = static_cast<int>(std::lround(width / aspect)) & ~1;
    }
    rect.Width = width;
    rect.Height = height;
    rect.X = (surfaceWidth - width) / 2;
    rect.Y = (surfaceHeight - height) / 2;
    return rect;
}

} // namespace tarnwick
