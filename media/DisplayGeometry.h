#pragma once

namespace tarnwick {

struct TDisplayRect {
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Width / height a picture is shown at. aspectProperty > 0 forces it; 0 takes
// the sample aspect (1 when unknown or not positive) times width / height;
// < 0 stretches to the surface.
double DisplayAspect(double aspectProperty, int width, int height, double sampleAspect, int surfaceWidth,
                     int surfaceHeight);
// The picture's place on the surface: full height, width to the aspect (even),
// narrowed to the surface's width when too wide; centred.
TDisplayRect DisplayRect(int surfaceWidth, int surfaceHeight, double aspect);

} // namespace tarnwick
