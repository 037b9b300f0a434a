// Subtitle files beside a clip: which belong to it, and their text as UTF-8 whatever it was written in.
#include "join/SideSubtitles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Only names of the form stem, an optional language part, then .srt, .ass or .vtt (any case) are
// kept. "english" and "e" as the language part are not, and neither is .txt. "Holiday 2026b" and
// "Holiday" are not the clip's stem.
TEST(SideSubtitles, TheClipsOwnFilesWithTheLanguageTheirNamesGive)
{
    TTempDir folder;
    for (const char* name : {"Holiday 2026.mp4", "Holiday 2026.srt", "Holiday 2026.en.srt", "Holiday 2026.DEU.Ass",
                             "Holiday 2026.pt-BR.vtt", "Holiday 2026.fr.SRT", "Holiday 2026.english.srt",
                             "Holiday 2026.e.srt", "Holiday 2026.en.txt", "Holiday 2026b.srt", "Holiday.srt",
                             "Other.en.srt"})
        WriteFile(folder.File(name), "1\n00:00:00,000 --> 00:00:01,000\nHi\n");
    std::filesystem::create_directory(folder.File("Holiday 2026.es.srt")); // a folder is no subtitle file

    // The bare name has an empty language. Results come in byte order of the language, so "DEU"
    // sorts before "en". The comparison is exact, so that order is part of the contract.
    const std::vector<TSideSubtitle> expected = {
        {folder.File("Holiday 2026.srt"), ""},
        {folder.File("Holiday 2026.DEU.Ass"), "DEU"},
        {folder.File("Holiday 2026.en.srt"), "en"},
        {folder.File("Holiday 2026.fr.SRT"), "fr"},
        {folder.File("Holiday 2026.pt-BR.vtt"), "pt-BR"},
    };
    EXPECT_EQ(SideSubtitlesOf(folder.File("Holiday 2026.mp4")), expected);
    // A clip with no files beside it, which need not exist itself, gives an empty list.
    EXPECT_TRUE(SideSubtitlesOf(folder.File("Alone.mkv")).empty());
    EXPECT_TRUE(SideSubtitlesOf(folder.File("gone/clip.mp4")).empty()); // no folder: nothing, no error
}

// Each case gives raw file bytes and the UTF-8 expected back. The mark is dropped, invalid UTF-8
// is read as Latin-1 byte by byte, and UTF-16 is known by its mark. A lone surrogate becomes the
// replacement character and a trailing odd byte is dropped.
TEST(SideSubtitles, TextOfEveryEncodingBecomesUtf8)
{
    const struct {
        const char* What;
        std::string Bytes;
        std::string Text;
    } cases[] = {
        {"plain ASCII", "Hello\r\n", "Hello\r\n"},
        {"UTF-8", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"Latin-1", "Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
        {"Latin-1 that starts like UTF-8", "\xC3(", "\xC3\x83("},
        {"UTF-16 little-endian", std::string("\xFF\xFEG\0r\0\xFC\0", 8), "Gr\xC3\xBC"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0G\0r\0\xFC", 8), "Gr\xC3\xBC"},
        {"UTF-16 with a pair of surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
        {"UTF-16 with a lone surrogate and an odd last byte", std::string("\xFF\xFE\x3D\xD8" "A\0" "B", 7),
         "\xEF\xBF\xBD" "A"},
        {"UTF-8 with an encoded surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"empty", "", ""},
    };
    // The What label is printed on failure, so a mismatch names its case.
    for (const auto& c : cases)
        EXPECT_EQ(SubtitleTextAsUtf8(c.Bytes), c.Text) << c.What;
}

} // namespace
