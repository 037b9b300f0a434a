#include "catalogue/FormatCatalogue.h"

namespace tarnwick {

namespace {

struct TCategory {
    const char* Caption;
    std::vector<const char*> Profiles;
};

// The profiles by category, in slot order; the picker shows exactly these texts.
const std::vector<TCategory>& Categories()
{
    static const std::vector<TCategory> categories = {
        {"Apple iPod",
         {"iPod Video MPEG-4 (*.mp4)", "iPod Video H.264 (*.mp4)", "iPod MPEG-4 Excellent (320 x 240)(*.mp4)",
          "iPod MPEG-4 Normal (320 x 240)(*.mp4)", "iPod MPEG-4 Mini (320 x 240)(*.mp4)",
          "iPod Touch MPEG-4 Excellent (*.mp4)", "iPod Touch MPEG-4 (480 x 320) (*.mp4)",
          "iPod Touch MPEG-4 (320 x 240) (*.mp4)", "iPod Touch MPEG-4 Wide Screen (*.mp4)"}},
        {"Apple iPhone",
         {"iPhone MPEG-4 Extra Video (*.mp4)", "iPhone MPEG-4 Wide Screen (*.mp4)", "iPhone MPEG-4 Movie (*.mp4)",
          "iPhone Movie for 480p TV Out (*.mp4)", "iPhone Movie for 576p TV Out (*.mp4)"}},
        {"Apple TV",
         {"Apple TV (640 x 480) MPEG-4 Excellent (*.mp4)", "Apple TV (640 x 480) MPEG-4 Normal (*.mp4)",
          "Apple TV (640 x 480) MPEG-4 Mini (*.mp4)", "Apple H.264 (320 x 240) (*.mp4)",
          "Apple H.264 480P (640 x 480) (*.mp4)", "Apple H.264 720p (1280 x 720) (*.mp4)"}},
        {"GPhone", {"GPhone MPEG-4 Movie (*.mp4)"}},
        {"Sony PSP",
         {"PSP MPEG-4 Excellent Quality (*.mp4)", "PSP MPEG-4 Normal Quality (*.mp4)", "PSP MPEG-4 Mini Size (*.mp4)",
          "PSP H.264/AVC Video (*.mp4)", "PSP Video (480P) (*.mp4)"}},
        {"Sony PS3",
         {"PS3 MPEG-4 Video (480P) (*.mp4)", "PS3 MPEG-4 Video (480P) Excellent (*.mp4)",
          "PS3 MPEG-4 Video (720P) (*.mp4)", "PS3 MPEG-4 Video (1080P) (*.mp4)"}},
        {"Microsoft Zune",
         {"Microsoft Zune MPEG-4 Video (*.mp4)", "Microsoft Zune MPEG-4 AVC Video (*.mp4)",
          "Microsoft Zune Windows Media Video (*.wmv)"}},
        {"Sony Walkman",
         {"Sony Walkman MPEG-4 Video (*.mp4)", "Sony Walkman AVC Video (*.mp4)", "Sony Walkman WMV Video (*.wmv)"}},
        {"Archos",
         {"Archos H.264 Video (*.mp4)", "Archos MPEG4 Video (*.mp4)", "Archos 105 Video (*.wmv)",
          "Archos 404/405 Video (*.avi)", "Archos 504/604 Video (*.avi)", "Archos 605/705/TV+ Video (*.avi)",
          "Archos AV500/700 Video (*.avi)"}},
        {"Creative Zen",
         {"Creative Zen H.264 Video (*.mp4)", "Creative Zen MPEG4 Video (*.mp4)", "Creative Zen Xvid Video (*.avi)",
          "Creative Zen X-Fi Video (*.avi)", "Creative Zen Vison Video (*.avi)", "Creative Zen Vison M Video (*.avi)",
          "Creative Zen Vison W Video (*.avi)"}},
        {"iRiver",
         {"iRiver H.264 Video (*.mp4)", "iRiver MPEG4 Video (*.mp4)", "iRiver WMV Video (*.wmv)",
          "iRiver Xvid Video (*.avi)", "iRiver E10 Video (*.avi)", "iRiver U10/Clix Video (*.avi)",
          "iRiver B20/X20/Clix 2/E100/Lplayer Video (*.avi)", "iRiver Spinn/D28/DICPLE D30 Video (*.avi)",
          "iRiver P10/P20 Video (*.avi)", "iRiver PMP-120/140/IMP-1000/1100 Video (*.avi)"}},
        {"Sandisk Sansa",
         {"Sandisk Sansa AVI Video (*.avi)", "Sandisk Sansa WMV Video (*.wmv)", "Sandisk Sansa MPEG-4 Video (*.mp4)"}},
        {"Microsoft xbox 360",
         {"Microsoft Xbox WMV Video (*.wmv)", "Microsoft Xbox AVI Video (*.avi)",
          "Microsoft Xbox MPEG-4 Video (*.mp4)"}},
        {"Nitendeo WII", {"Nitendeo Wii AVI Video (*.avi)", "Nitendeo Wii MOV Video (*.mov)"}},
        {"Mobile Phone",
         {"Mobile Phone 3GP h263 Video(*.3gp)", "Mobile Phone 3GP MPEG-4 Video(*.3gp)",
          "Mobile Phone 3GP2 h263 Video(*.3gp)", "Mobile Phone 3GP2 MPEG-4 Video(*.3gp)",
          "Mobile Phone MPEG-4 Video(*.mp4)", "Nokia N Series MPEG-4 Video(*.mp4)"}},
        {"BlackBerry", {"BlackBerry MPEG-4 Video(*.mp4)"}},
        {"Nokia", {"Nokia N Series MPEG-4 Video (*.mp4)"}},
        {"Windows Mobile",
         {"Dell Axim 51 Video (*.wmv)", "Dell Axim 51V Video (*.wmv)", "HP iPAQ hw6500 Series Video (*.wmv)",
          "HP iPAQ hx2000/rx3000/rx1900 Series Video (*.wmv)", "HP iPAQ hx4700 Series Video (*.wmv)",
          "Palm Treo Series Video (*.wmv)", "HTC Touch Diamond Video (*.wmv)", "General Pocket PC Video (*.wmv)"}},
        {"Quick Time Video - MOV", {"MOV - Quick Time Video (*.mov)"}},
        {"Flash Video", {"Flash Video Format (*.flv)", "Flash SWF Format (*.swf)"}},
        {"Toshiba Gigabeat", {"Toshiba Gigabeat WMV Movie (*.wmv)"}},
        {"HD Video",
         {"HD AVI Video (*.avi)", "HD Divx Video (*.avi)", "HD H.264/MPEG-4 AVC Video (*.mp4)", "HD MOV Video (*.mov)",
          "HD WMV Video (*.wmv)", "HD MPEG-4 Video (*.mp4)", "HD Xvid Video (*.avi)", "HD MPEG2-PS Video (*.mpg)",
          "HD MPEG2-TS Video (*.ts)"}},
        {"DVD Video", {"DVD - NTSC MPEG-2 Moive (*.mpg)", "DVD - PAL MPEG-2 Moive (*.mpg)"}},
        {"SVCD Video", {"SVCD - NTSC MPEG-2 Moive (*.mpg)", "SVCD - PAL MPEG-2 Moive (*.mpg)"}},
        {"VCD Video", {"VCD - NTSC MPEG-1 Moive (*.mpg)", "VCD - PAL MPEG-1 Moive (*.mpg)"}},
        {"Matroska Video - MKV", {"MKV - Matroska Video (*.mkv)"}},
        {"General Video formates",
         {"MPEG-1 Video (*.mpg)", "MPEG-2 Video (*.mpg)", "MPEG-4 Video (*.mp4)", "H.264/MPEG-4 AVC Video (*.mp4)",
          "AVI Video (*.avi)", "WMV Video (*.wmv)", "Divx Video (*.avi)", "Xvid Video (*.avi)",
          "DV - NTSC -Digital Video Format (*.dv)", "DV - PAL -Digital Video Format (*.dv)", "Asf Video (*.asf)"}},
        {"General Audio formates",
         {"MP3 MPEG Layer-3 Audio (*.mp3)", "AAC Advenced Audio Codec (*.aac)",
          "AAC for iPod/iPhone/iPad/iTuns (*.m4a)", "WMA - Windows Meida Audio (*.wma)", "WAV - Waveform Audio (*.wav)",
          "OGG Vorbis Audio Codec (*.ogg)", "AC-3 Audio Codec (*.ac3)", "Amr Audio Codec (*.amr)",
          "ALAC - Apple Lossless Audio (*.m4a)", "Asf - audio only (*.asf)", "Aiff - Audio IFF (*.aiff)",
          "Au - SUN AU format (*.au)", "Voc - Creative Voice file format (*.voc)", "FLAC - audio (*.flac)",
          "FLV - audio only (*.flv)", "AVI - audio only (*.avi)", "MKA Matroska Audio (*.mka)",
          "MMF - Yamaha SMAF audio (*.mmf)"}},
        // Today's outputs.
        {"Video Today - H.264",
         {"H.264 High 480p (*.mp4)", "H.264 High 720p (*.mp4)", "H.264 High 1080p (*.mp4)",
          "H.264 High 2160p 4K (*.mp4)"}},
        {"Video Today - H.265/HEVC",
         {"H.265 720p (*.mp4)", "H.265 1080p (*.mp4)", "H.265 2160p 4K (*.mp4)", "H.265 MKV 720p (*.mkv)",
          "H.265 MKV 1080p (*.mkv)", "H.265 MKV 2160p 4K (*.mkv)"}},
        {"Video Today - AV1, VP9",
         {"AV1 1080p (*.mp4)", "AV1 2160p 4K (*.mp4)", "AV1 MKV 1080p (*.mkv)", "AV1 MKV 2160p 4K (*.mkv)",
          "AV1 WebM 1080p (*.webm)", "AV1 WebM 2160p 4K (*.webm)", "VP9 WebM 720p (*.webm)",
          "VP9 WebM 1080p (*.webm)"}},
        {"Devices Today",
         {"Phones and Tablets H.264 1080p (*.mp4)", "Apple iPhone/iPad H.264 1080p (*.mp4)",
          "Apple iPhone/iPad HEVC 2160p 4K (*.mp4)", "Apple TV 4K HEVC (*.mp4)", "Android H.264 1080p (*.mp4)",
          "Chromecast with Google TV H.264 1080p (*.mp4)", "Fire TV Stick H.264 1080p (*.mp4)",
          "Roku H.264 1080p (*.mp4)", "Smart TV HEVC 2160p 4K (*.mp4)", "PlayStation 5 H.264 1080p (*.mp4)",
          "PlayStation 5 HEVC 2160p 4K (*.mp4)", "Xbox Series X|S H.264 1080p (*.mp4)"}},
        {"Vertical Video",
         {"Vertical 1080x1920 H.264 (*.mp4)", "Vertical 720x1280 H.264 (*.mp4)"}},
        {"Share - Size Limit",
         {"Share 8 MB (*.mp4)", "Share 10 MB (*.mp4)", "Share 25 MB (*.mp4)", "Share 50 MB (*.mp4)",
          "Share 100 MB (*.mp4)", "Share 500 MB (*.mp4)"}},
        {"Production",
         {"ProRes 422 HQ Master (*.mov)", "FFV1 Lossless Archive (*.mkv)"}},
        {"Audio Today",
         {"Opus Audio (*.opus)", "AAC-LC 256k Audio (*.m4a)", "MP3 VBR Audio (*.mp3)"}},
    };
    return categories;
}

bool ValidCode(int code)
{
    const int category = ProfileCategory(code), slot = ProfileSlot(code);
    return code >= 0 && category < kCategoryCount && slot < CategoryProfileCount(category);
}

} // namespace

std::string ProfileSectionName(int code) { return "formatInfo" + std::to_string(code); }

std::string ProfileName(int code)
{
    return ValidCode(code)
               ? Categories()[static_cast<size_t>(ProfileCategory(code))].Profiles[static_cast<size_t>(ProfileSlot(code))]
               : std::string();
}

std::string CategoryCaption(int category)
{
    return category >= 0 && category < kCategoryCount ? Categories()[static_cast<size_t>(category)].Caption : "";
}

int CategoryProfileCount(int category)
{
    return category >= 0 && category < kCategoryCount
               ? static_cast<int>(Categories()[static_cast<size_t>(category)].Profiles.size())
               : 0;
}

std::vector<int> AllProfileCodes()
{
    std::vector<int> codes;
    for (int category = 0; category < kCategoryCount; ++category)
        for (int slot = 0; slot < CategoryProfileCount(category); ++slot)
            codes.push_back(category * 100 + slot);
    return codes;
}

std::vector<std::vector<std::string>> ProfileNameTable()
{
    std::vector<std::vector<std::string>> table(kNameTableSize, std::vector<std::string>(kNameTableSize));
    for (const int code : AllProfileCodes())
        table[static_cast<size_t>(ProfileCategory(code))][static_cast<size_t>(ProfileSlot(code))] = ProfileName(code);
    return table;
}

std::string ExtensionInName(const std::string& displayName)
{
    const auto open = displayName.rfind("(*.");
    const auto close = displayName.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open + 3)
        return {};
    return displayName.substr(open + 3, close - open - 3);
}

std::vector<std::string> SplitChoiceList(const std::string& value)
{
    std::vector<std::string> entries;
    if (value.empty())
        return entries;
    std::string current;
    for (const char c : value) {
        if (c == ',') {
            entries.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    entries.push_back(current);
    return entries;
}

TFormatCatalogue::TFormatCatalogue(const std::string& fileName) : m_File(fileName, true) {}

std::string TFormatCatalogue::Format(int code) const
{
    return m_File.ReadString(ProfileSectionName(code), "Format", "null");
}

std::string TFormatCatalogue::FileExt(int code) const
{
    return m_File.ReadString(ProfileSectionName(code), "FileExt", "mp4");
}

std::optional<std::vector<std::string>> TFormatCatalogue::ChoiceList(int code, const std::string& key) const
{
    const std::string value = m_File.ReadString(ProfileSectionName(code), key, "null");
    if (value == "null")
        return std::nullopt;
    return SplitChoiceList(value);
}

int TFormatCatalogue::DefaultIndex(int code, const std::string& key) const
{
    return m_File.ReadInteger(ProfileSectionName(code), "i" + key, 0);
}

std::pair<int, std::string> TFormatCatalogue::DefaultEntry(int code, const std::string& key) const
{
    const auto list = ChoiceList(code, key);
    const int index = DefaultIndex(code, key);
    if (!list || index < 0 || index >= static_cast<int>(list->size()))
        return {-1, ""};
    return {index, (*list)[static_cast<size_t>(index)]};
}

std::string TFormatCatalogue::Para(int code, const std::string& key, const std::string& defaultValue) const
{
    return m_File.ReadString(ProfileSectionName(code), key, defaultValue);
}

} // namespace tarnwick
