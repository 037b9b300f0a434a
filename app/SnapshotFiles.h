#pragma once

#include <QImage>

#include <string>

namespace tarnwick {

class TMessageService;

// Writes the snapshot pictures the settings ask for ("Snapshot_full.bmp",
// "Snapshot_small.bmp", "Snapshot_full.jpg", "Snapshot_small.jpg") into the
// snapshot folder, replacing earlier ones; returns the folder. A picture that
// cannot be written raises an error naming the file.
std::string SaveSnapshotPictures(const QImage& full, const QImage& small, const std::string& settingsFile,
                                 TMessageService& messages);

} // namespace tarnwick
