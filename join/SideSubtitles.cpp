/*
 * Finds the subtitle files that sit beside a clip and decodes subtitle bytes into UTF-8.
 * SideSubtitlesOf scans the clip's folder for subtitle extensions whose name is the clip's own or
 * the clip's name plus a language tag. SubtitleTextAsUtf8 checks for byte-order marks first, then
 * for valid UTF-8, and otherwise reads each byte as a Latin-1 character.
 */
#include "join/SideSubtitles.h"

#include "core/JsonText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>

namespace tarnwick {

namespace {

bool IsSubtitleExtension(std::string extension)
{
    // Lower-cases the extension so ".SRT" matches too.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".srt" || extension == ".ass" || extension == ".ssa" || extension == ".vtt";
}

bool IsLetters(const std::string& text, size_t from, size_t count)
{
    // The size check comes first, so the range never reaches past the end.
    return text.size() >= from + count && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                                                      text.begin() + static_cast<std::ptrdiff_t>(from + count),
                                                      [](unsigned char c) { return std::isalpha(c) != 0; });
}

// "en", "deu", "pt-BR": two or three letters, then perhaps a dash and a region of two letters.
bool IsLanguageTag(const std::string& tag)
{
    const size_t dash = tag.find('-');
    const size_t language = dash == std::string::npos ? tag.size() : dash;
    // For "pt-BR" the dash is at 2, so the language is "pt" and the region must be exactly two
    // letters; "eng-" fails because nothing follows the dash.
    if ((language != 2 && language != 3) || !IsLetters(tag, 0, language))
        return false;
    return dash == std::string::npos || (tag.size() == dash + 3 && IsLetters(tag, dash + 1, 2));
}

// Whether every byte belongs to a well-formed UTF-8 sequence.
bool IsUtf8(const std::string& bytes)
{
    for (size_t i = 0, length = 0; i < bytes.size(); i += length)
        if ((length = Utf8SequenceLength(bytes, i)) == 0)
            return false;
    return true;
}

// UTF-16 after its mark; a lone surrogate becomes U+FFFD, an odd last byte is dropped.
std::string FromUtf16(const std::string& bytes, bool bigEndian)
{
    std::string text;
    const auto unit = [&](size_t at) {
        const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    // Starts at 2 to skip the mark; i + 1 < size drops an odd last byte.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(text, code);
    }
    return text;
}

} // namespace

std::vector<TSideSubtitle> SideSubtitlesOf(const std::string& clip)
{
    const std::filesystem::path clipPath(clip);
    const std::string stem = clipPath.stem().string();
    std::vector<TSideSubtitle> found;
    std::error_code error;
    // A bare file name is looked up in the current folder.
    const std::filesystem::path folder = clipPath.has_parent_path() ? clipPath.parent_path() : ".";
    // With the error_code overloads, an unreadable folder or entry yields no result instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::filesystem::path name = entry.path().filename();
        if (!IsSubtitleExtension(name.extension().string()) || !entry.is_regular_file(error))
            continue;
        const std::string rest = name.stem().string();
        // An exact stem match has no language; "clip.en.srt" for "clip.mp4" needs the "clip."
        // prefix and a valid tag after it.
        if (rest == stem)
            found.push_back({entry.path().string(), ""});
        else if (rest.size() > stem.size() + 1 && rest.compare(0, stem.size() + 1, stem + ".") == 0 &&
                 IsLanguageTag(rest.substr(stem.size() + 1)))
            found.push_back({entry.path().string(), rest.substr(stem.size() + 1)});
    }
    // Files without a language sort first, then all by full path.
    std::sort(found.begin(), found.end(), [](const TSideSubtitle& a, const TSideSubtitle& b) {
        return a.Language.empty() != b.Language.empty() ? a.Language.empty() : a.Path < b.Path;
    });
    return found;
}

std::string SubtitleTextAsUtf8(const std::string& bytes)
{
    // A UTF-8 mark is stripped and the rest checked again.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return SubtitleTextAsUtf8(bytes.substr(3));
    if (bytes.compare(0, 2, "\xFF\xFE") == 0)
        return FromUtf16(bytes, false);
    if (bytes.compare(0, 2, "\xFE\xFF") == 0)
        return FromUtf16(bytes, true);
    if (IsUtf8(bytes))
        return bytes;
    std::string text;
    // Each byte becomes the code point of its value, so 0xE9 becomes U+00E9.
    for (const char byte : bytes)
        AppendUtf8(text, static_cast<unsigned char>(byte));
    return text;
}

} // namespace tarnwick
