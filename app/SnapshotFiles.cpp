#include "app/SnapshotFiles.h"

#include "app/QtFileNames.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "core/SettingsKeys.h"

#include <QFile>

#include <algorithm>
#include <stdexcept>

namespace tarnwick {

namespace {

void WritePicture(const QImage& picture, const std::string& file, const char* format, int quality)
{
    const QString name = FileNameText(file);
    if (!picture.convertToFormat(QImage::Format_RGB888).save(name, format, quality))
        throw std::runtime_error("Cannot write the snapshot picture " + file);
}

} // namespace

std::string SaveSnapshotPictures(const QImage& full, const QImage& small, const std::string& settingsFile,
                                 TMessageService& messages)
{
    TIniFile settings(settingsFile);
    std::string folder = settings.ReadString(keys::kSettings, keys::kSnapOutPutDir, DefaultOutputFolder());
    EnsureFolderOrDefault(settings, keys::kSnapOutPutDir, folder, messages);
    const auto flag = [&settings](const char* key) { return settings.ReadString(keys::kSettings, key, "1") == "1"; };
    const bool fullSize = flag(keys::kSnapFullSize), smallSize = flag(keys::kSnapSmallSize);
    const bool bmp = flag(keys::kSnapBmp), jpg = flag(keys::kSnapJpg);
    const int quality = std::clamp(settings.ReadInteger(keys::kSettings, keys::kJpgCmp, 30), 1, 100);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    if (fullSize && bmp)
        WritePicture(full, folder + "Snapshot_full.bmp", "BMP", -1);
    if (smallSize && bmp)
        WritePicture(small, folder + "Snapshot_small.bmp", "BMP", -1);
    if (fullSize && jpg)
        WritePicture(full, folder + "Snapshot_full.jpg", "JPG", quality);
    if (smallSize && jpg)
        WritePicture(small, folder + "Snapshot_small.jpg", "JPG", quality);
    return folder;
}

} // namespace tarnwick
