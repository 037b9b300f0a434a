#pragma once

#include "core/WatermarkRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// What the user set for one file of the list.
struct TlvFilesRecord {
    std::string SourceFile;
    std::string DestFile;
    int DurationSec = 0;
    int64_t TrimStart = 0;  // microseconds
    int64_t TrimLength = 0; // microseconds, 0 = the whole file
    std::string ZoomMode = "lbox";
    bool ZoomChosen = false; // set for this file by the user: a run keeps it instead of the profile's
    int CropTop = 0, CropLeft = 0, CropBottom = 0, CropRight = 0;
    int ViewCropUp = 0, ViewCropLeft = 0, ViewCropDown = 0, ViewCropRight = 0;
    int Brightness = 255;
    int Contrast = 0;
    int Saturation = 255;
    int Exposure = 0;
    bool ProcessText = false;
    bool ProcessImage = false;
    std::vector<TWmRec> WaterMarks; // drawn in this order, later ones over earlier ones
    // Into the next file of a join: "none", "fade:1", "dissolve:1.5"; "" as the preferences say.
    std::string Transition;

    bool operator==(const TlvFilesRecord&) const = default;
};

} // namespace tarnwick
