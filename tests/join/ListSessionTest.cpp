/*
 * Tests the list file round trip. ListDocumentOf captures the queue's rows and the current
 * profile's settings, ListDocumentText writes them, and ReadListDocument parses them back.
 * ChooseDocumentProfile then puts the document's profile into other settings. The second test
 * covers list file names and TListFileState, which tells whether the list differs from the file
 * last saved or loaded.
 */
#include "core/IniFile.h"
#include "join/FileQueue.h"
#include "join/ListSession.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using tarnwick::test::TTempDir;

namespace {

TEST(ListSession, TheListAndItsProfileGoThroughADocumentAndComeBack)
{
    TTempDir folder;
    TIniFile settings(folder.File("tarnwick.ini"));
    settings.WriteString("settings", "FormatCode", "3108");
    settings.WriteString("settings", "FormatName", "Share - 25 MB");
    settings.WriteString("formatInfo3108", "videoSize", "1280x720");
    settings.WriteString("formatInfo3108", "Description", "Share - 25 MB");
    // This section belongs to another profile, so its absence later shows that only the list's own
    // profile section travels.
    settings.WriteString("formatInfo101", "videoSize", "320x240"); // another profile's: not the list's

    TFileQueue queue;
    auto trimmed = std::make_unique<TlvFilesRecord>();
    trimmed->SourceFile = "/v/a.mp4", trimmed->TrimStart = 1'000'000, trimmed->Transition = "fade:1";
    queue.Append(std::move(trimmed));
    auto marked = std::make_unique<TlvFilesRecord>();
    marked->SourceFile = "/v/b.mkv", marked->WaterMarks.resize(1), marked->WaterMarks[0].Text = "Hi";
    // Append returns the new row's index, which is used here to untick that row.
    queue.Row(queue.Append(std::move(marked))).Checked = false;
    // A field on row 1's ReadObject. The text search below shows it is written out with that row.
    queue.Row(1).ReadObject.Set("rating", TJsonValue::Number(5));

    const std::string text = ListDocumentText(ListDocumentOf(queue, TIniFile(settings.FileName(), true)), "");
    EXPECT_NE(text.find("\"rating\": 5"), std::string::npos) << "what a document brought stays with its row";
    const TListReading reading = ReadListDocument(text, "");
    ASSERT_TRUE(reading.Document) << reading.Error;
    const TListDocument& document = *reading.Document;
    ASSERT_EQ(document.Files.size(), 2u);
    // Whole records compare equal, so the trim, transition and watermark text all survive the
    // round trip.
    EXPECT_EQ(document.Files[0].Record, *queue.Row(0).Record);
    EXPECT_EQ(document.Files[1].Record, *queue.Row(1).Record);
    EXPECT_TRUE(document.Files[0].Ticked);
    EXPECT_FALSE(document.Files[1].Ticked);

    TIniFile elsewhere(folder.File("other.ini"));
    elsewhere.WriteString("settings", "FormatCode", "101");
    // "elsewhere" starts on profile 101. Afterwards it holds the document's code, name and 3108
    // section, and has no section for 101.
    ChooseDocumentProfile(document, elsewhere);
    EXPECT_EQ(elsewhere.ReadString("settings", "FormatCode", ""), "3108");
    EXPECT_EQ(elsewhere.ReadString("settings", "FormatName", ""), "Share - 25 MB");
    EXPECT_EQ(elsewhere.ReadString("formatInfo3108", "videoSize", ""), "1280x720");
    EXPECT_FALSE(elsewhere.SectionExists("formatInfo101"));

    TListDocument unknown = document;
    // Code 9999 is not in the catalogue, so the settings stay as they were.
    unknown.ProfileCode = 9999;
    ChooseDocumentProfile(unknown, elsewhere);
    EXPECT_EQ(elsewhere.ReadString("settings", "FormatCode", ""), "3108") << "a code the catalogue lacks is not taken";
}

TEST(ListSession, ListFileNamesAndUnsavedWork)
{
    // The extension is added only to a name that has none. A dot in a folder name does not count.
    EXPECT_EQ(WithListExtension("/v/trip"), "/v/trip.tarnwick");
    EXPECT_EQ(WithListExtension("/v/trip.tarnwick"), "/v/trip.tarnwick");
    EXPECT_EQ(WithListExtension("/v/trip.json"), "/v/trip.json") << "a name the user gave an extension keeps it";
    EXPECT_EQ(WithListExtension("/v.d/trip"), "/v.d/trip.tarnwick");

    TListFileState state;
    // The second argument says whether the list is empty. An empty list with no file counts as
    // saved, but a list that a file did hold and that was then emptied does not.
    EXPECT_FALSE(state.Unsaved("list A", true)) << "an empty list holds no work";
    EXPECT_TRUE(state.Unsaved("list A", false)) << "no file holds it";
    state.Remember("/v/trip.tarnwick", "list A");
    // After Remember, only the remembered text counts as saved. Any other text, such as "list B",
    // is unsaved.
    EXPECT_FALSE(state.Unsaved("list A", false));
    EXPECT_TRUE(state.Unsaved("list B", false));
    EXPECT_TRUE(state.Unsaved("empty list", true)) << "emptied, the file still has the files";
    // Forget drops the path and the remembered text, so any non-empty list is unsaved again.
    state.Forget();
    EXPECT_EQ(state.Path(), "");
    EXPECT_TRUE(state.Unsaved("list A", false));
}

} // namespace
