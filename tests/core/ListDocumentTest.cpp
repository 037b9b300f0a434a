/*
 * Checks that list documents come back unchanged after a write through ListDocumentText and a read
 * through ReadListDocument. EditedList builds a three-file list covering trims, crops, effects,
 * zoom, and text and picture watermarks, and ExpectSameFiles compares the rows read back. Further
 * tests cover paths kept relative to the list's folder, unknown members carried through a save,
 * the reasons given for documents that cannot be read, and how damaged entries and values are
 * skipped or reset.
 */
#include "core/ListDocument.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnwick;

namespace {

// A list with every kind of edit a row can have.
TListDocument EditedList()
{
    TListDocument document;
    document.ProfileCode = 3108;
    document.ProfileName = "Share - 25 MB";
    document.ProfileSettings = {{"videoSize", "1280x720"}, {"audioBitRate", "128"}};

    TListFile trimmed;
    trimmed.Record.SourceFile = "/home/ann/clips/beach day.mp4";
    trimmed.Record.DestFile = "/home/ann/Videos/Tarnwick/beach day_(new).mp4";
    trimmed.Record.DurationSec = 90;
    trimmed.Record.TrimStart = 2'500'000;
    trimmed.Record.TrimLength = 3'250'000;
    trimmed.Record.Transition = "dissolve:1.5";
    document.Files.push_back(trimmed);

    TListFile cropped;
    // This row is unticked so the round trip shows that an unticked row keeps its state.
    cropped.Ticked = false;
    cropped.Record.SourceFile = "/media/card/DCIM/VID_0001.MOV";
    cropped.Record.CropLeft = 40, cropped.Record.CropTop = 30, cropped.Record.CropRight = 20, cropped.Record.CropBottom = 10;
    cropped.Record.ViewCropLeft = 4, cropped.Record.ViewCropUp = 3, cropped.Record.ViewCropRight = 2, cropped.Record.ViewCropDown = 1;
    cropped.Record.Brightness = 384, cropped.Record.Contrast = -20, cropped.Record.Saturation = 0, cropped.Record.Exposure = 512;
    cropped.Record.ZoomMode = "pan", cropped.Record.ZoomChosen = true;
    document.Files.push_back(cropped);

    TListFile marked;
    // The quotes and the non-ASCII letter in the name exercise string escaping in the written
    // JSON.
    marked.Record.SourceFile = "/home/ann/clips/party \"night\" ü.mkv";
    marked.Record.ProcessText = marked.Record.ProcessImage = true;
    TWmRec text;
    text.Text = "Summer 2026\nline two";
    text.Font = {"DejaVu Sans", 30, fsBold | fsItalic, 0x0000FFFFu};
    text.TextLeft = -10, text.TextTop = 20, text.TextWidth = 300, text.TextHeight = 40, text.TextAlpha = 128;
    text.BackColor = kSystemColorFlag | 5, text.HasBackColor = true;
    text.StartSec = 1, text.EndSec = 4;
    TWmRec picture;
    picture.Kind = wkImage;
    picture.ImageFile = "/home/ann/clips/logo.png";
    picture.ImageLeft = 5, picture.ImageTop = 6, picture.ImageWidth = 64, picture.ImageHeight = 32, picture.ImageAlpha = 200;
    marked.Record.WaterMarks = {text, picture};
    document.Files.push_back(marked);
    return document;
}

// Compares rows only by record and tick mark; each test checks the profile fields separately.
void ExpectSameFiles(const TListDocument& read, const TListDocument& written)
{
    ASSERT_EQ(read.Files.size(), written.Files.size());
    for (size_t i = 0; i < read.Files.size(); ++i) {
        EXPECT_EQ(read.Files[i].Record, written.Files[i].Record) << "file " << i;
        EXPECT_EQ(read.Files[i].Ticked, written.Files[i].Ticked) << "file " << i;
    }
}

// An empty folder argument writes and reads every path as given, so each record must come back
// equal and no entry is skipped.
TEST(ListDocument, AListWithEveryEditReadsBackEqual)
{
    const TListDocument written = EditedList();
    const TListReading reading = ReadListDocument(ListDocumentText(written, ""), "");
    ASSERT_TRUE(reading.Document) << reading.Error;
    EXPECT_TRUE(reading.Skipped.empty());
    const TListDocument& read = *reading.Document;
    EXPECT_EQ(read.ProfileCode, 3108);
    EXPECT_EQ(read.ProfileName, "Share - 25 MB");
    EXPECT_EQ(read.ProfileSettings, written.ProfileSettings);
    ExpectSameFiles(read, written);
}

// Paths under the folder passed to ListDocumentText are written relative to it and resolved
// against the folder given when reading, so a list moved together with its clips still finds them.
// Paths outside that folder stay absolute. The folder match works on whole names: a folder ending
// in "clip" is not above one ending in "clips".
TEST(ListDocument, PathsBelowTheListsFolderMoveWithIt)
{
    const TListDocument written = EditedList();
    const std::string text = ListDocumentText(written, "/home/ann/clips");
    EXPECT_NE(text.find("\"path\": \"beach day.mp4\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"picture\": \"logo.png\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"path\": \"/media/card/DCIM/VID_0001.MOV\""), std::string::npos) << "outside: absolute";
    EXPECT_EQ(ListDocumentText(written, "/home/ann/clip").find("\"path\": \"../"), std::string::npos)
        << "a folder whose name only starts the same is not above";

    // Read against /mnt/backup/clips, "beach day.mp4" becomes /mnt/backup/clips/beach day.mp4,
    // while the card path outside the folder is unchanged.
    const TListReading moved = ReadListDocument(text, "/mnt/backup/clips");
    ASSERT_TRUE(moved.Document) << moved.Error;
    EXPECT_EQ(moved.Document->Files[0].Record.SourceFile, "/mnt/backup/clips/beach day.mp4");
    EXPECT_EQ(moved.Document->Files[1].Record.SourceFile, "/media/card/DCIM/VID_0001.MOV");
    EXPECT_EQ(moved.Document->Files[2].Record.WaterMarks[1].ImageFile, "/mnt/backup/clips/logo.png");
}

// Members this version does not know, whether at the top level, in a file entry or in a watermark,
// are written out again when the document is saved. Edits to known fields still take effect.
TEST(ListDocument, MembersOfANewerVersionOfTheSameFormatAreKept)
{
    std::string text = ListDocumentText(EditedList(), "");
    // A replace of length 0 inserts the text just before the member that was found.
    text.replace(text.find("\"format\""), 0, "\"comment\": \"for the wedding\",\n  ");
    text.replace(text.find("\"ticked\""), 0, "\"rating\": 5, ");
    text.replace(text.find("\"kind\": \"picture\""), 0, "\"glow\": {\"radius\": 3}, ");
    const TListReading reading = ReadListDocument(text, "");
    ASSERT_TRUE(reading.Document) << reading.Error;
    TListDocument document = *reading.Document;
    document.Files[0].Record.TrimStart = 0; // an edit after opening
    const std::string saved = ListDocumentText(document, "");
    for (const char* kept : {"\"comment\": \"for the wedding\"", "\"rating\": 5", "\"radius\": 3"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in\n" << saved;
    EXPECT_EQ(ReadListDocument(saved, "").Document->Files[0].Record.TrimStart, 0);
}

// Each text yields no document and an error that starts with the listed reason. A cut-off document
// names its line, arrays and other formats are not lists, the version must be a JSON number, and
// versions above 1 are refused.
TEST(ListDocument, DocumentsThatCannotBeReadSayWhy)
{
    const std::string good = ListDocumentText(EditedList(), "");
    const struct {
        std::string Text;
        std::string Error;
    } cases[] = {
        {"", "it is empty"},
        {"  \n", "it is empty"},
        {good.substr(0, good.size() / 2), "it is not a whole JSON document (line "},
        {good.substr(0, good.size() - 3), "it is not a whole JSON document"},
        {"PK\x03\x04 binary", "it is not a whole JSON document"},
        {"[1, 2]", "it is not a Tarnwick list"},
        {R"({"format": "other", "version": 1})", "it is not a Tarnwick list"},
        {R"({"format": "tarnwick list"})", "it names no version"},
        {R"({"format": "tarnwick list", "version": "1"})", "it names no version"},
        {R"({"format": "tarnwick list", "version": 2, "files": []})",
         "it was written by a newer Tarnwick (list version 2; this one reads up to 1)"},
    };
    for (const auto& c : cases) {
        const TListReading reading = ReadListDocument(c.Text, "");
        EXPECT_FALSE(reading.Document) << c.Text;
        EXPECT_EQ(reading.Error.rfind(c.Error, 0), 0u) << c.Text << ": " << reading.Error;
    }
}

// Entries without a path, or that are not objects at all, are dropped and noted in Skipped with
// their 1-based position. The other entries are read, and values out of range or of the wrong type
// are reset. For example: code 1e300 becomes -1, a setting whose value is not a string is dropped,
// "ticked": "yes" leaves the default true, a negative duration and the bad trim values become 0,
// and an unknown fit becomes "lbox". Likewise brightness 9999 becomes 255, contrast 50.4 becomes
// 50, crop -1 becomes 0, and the watermark 7 is dropped.
TEST(ListDocument, DamagedEntriesAreLeftOutAndDamagedValuesTakeTheirDefaults)
{
    const TListReading reading = ReadListDocument(R"({
        "format": "tarnwick list", "version": 1,
        "profile": {"code": 1e300, "settings": {"videoSize": 640, "ok": "yes"}},
        "files": [
            {"path": "/v/a.mp4", "ticked": "yes", "duration": -5, "trim": {"start": 1e300, "length": "3"},
             "fit": "zoom", "effects": {"brightness": 9999, "contrast": 50.4}, "crop": {"left": -1},
             "watermarks": [{"kind": "picture", "picture_opacity": 1e40, "font": {"size": 0}}, 7]},
            {"ticked": false},
            "not an object",
            {"path": "/v/b.mp4"}
        ]})",
                                                  "");
    ASSERT_TRUE(reading.Document) << reading.Error;
    EXPECT_EQ(reading.Skipped, (std::vector<std::string>{"entry 2 names no file", "entry 3 names no file"}));
    const TListDocument& document = *reading.Document;
    EXPECT_EQ(document.ProfileCode, -1);
    EXPECT_EQ(document.ProfileSettings, (std::vector<std::pair<std::string, std::string>>{{"ok", "yes"}}));
    ASSERT_EQ(document.Files.size(), 2u);
    const TListFile& a = document.Files[0];
    EXPECT_TRUE(a.Ticked);
    EXPECT_EQ(a.Record.DurationSec, 0);
    EXPECT_EQ(a.Record.TrimStart, 0);
    EXPECT_EQ(a.Record.TrimLength, 0);
    EXPECT_EQ(a.Record.ZoomMode, "lbox");
    EXPECT_EQ(a.Record.Brightness, 255);
    EXPECT_EQ(a.Record.Contrast, 50);
    EXPECT_EQ(a.Record.CropLeft, 0);
    ASSERT_EQ(a.Record.WaterMarks.size(), 1u);
    EXPECT_EQ(a.Record.WaterMarks[0].Kind, wkImage);
    // Picture opacity 1e40 is brought down to 255, and a font size of 0 takes the default 26.
    EXPECT_EQ(a.Record.WaterMarks[0].ImageAlpha, 255);
    EXPECT_EQ(a.Record.WaterMarks[0].Font.Size, 26);
    EXPECT_EQ(document.Files[1].Record.SourceFile, "/v/b.mp4");
}

} // namespace
