#include "catalogue/FormatCatalogue.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tarnwick;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

TEST(ProfileTable, CodesNamesAndCategories)
{
    const std::vector<int> codes = AllProfileCodes();
    // The 133 profiles of the first 28 categories, then today's after them.
    EXPECT_EQ(std::count_if(codes.begin(), codes.end(), [](int code) { return ProfileCategory(code) < 28; }), 133);
    EXPECT_EQ(codes.size(), 176u);
    EXPECT_EQ(codes.front(), 0);
    EXPECT_EQ(codes[132], 2717);
    EXPECT_EQ(codes.back(), 3502);
    std::set<std::string> names;
    for (const int code : codes) {
        const std::string name = ProfileName(code);
        EXPECT_FALSE(ExtensionInName(name).empty()) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), codes.size()); // no two profiles share a name

    EXPECT_EQ(ProfileSectionName(2717), "formatInfo2717");
    EXPECT_EQ(ProfileCategory(2717), 27);
    EXPECT_EQ(ProfileSlot(2717), 17);
    EXPECT_EQ(ProfileName(2717), "MMF - Yamaha SMAF audio (*.mmf)");
    EXPECT_EQ(ProfileName(1405), "Nokia N Series MPEG-4 Video(*.mp4)");
    EXPECT_EQ(ProfileName(1600), "Nokia N Series MPEG-4 Video (*.mp4)");
    EXPECT_EQ(ProfileName(1), "iPod Video H.264 (*.mp4)"); // the FormatCode default
    EXPECT_EQ(ProfileName(9), "");
    EXPECT_EQ(ProfileName(2718), "");
    EXPECT_EQ(ProfileName(2800), "H.264 High 480p (*.mp4)");
    EXPECT_EQ(ProfileName(3300), "Share 8 MB (*.mp4)");
    EXPECT_EQ(ProfileName(3600), "");
    EXPECT_EQ(ProfileName(-1), "");
    EXPECT_EQ(CategoryCaption(13), "Nitendeo WII");
    EXPECT_EQ(CategoryCaption(33), "Share - Size Limit");
    EXPECT_EQ(CategoryCaption(36), "");
    EXPECT_EQ(CategoryProfileCount(27), 18);
    EXPECT_EQ(ExtensionInName("Mobile Phone 3GP h263 Video(*.3gp)"), "3gp");
    EXPECT_EQ(ExtensionInName("Aiff - Audio IFF (*.aiff)"), "aiff");

    const auto table = ProfileNameTable();
    ASSERT_EQ(table.size(), 51u);
    EXPECT_EQ(table[21][8], "HD MPEG2-TS Video (*.ts)");
    EXPECT_EQ(table[21][9], "");
    EXPECT_EQ(table[28][0], "H.264 High 480p (*.mp4)");
    EXPECT_EQ(table[36][0], "");
}

TEST(ProfileTable, ChoiceListSplitting)
{
    const struct {
        const char* Value;
        std::vector<std::string> Entries;
    } cases[] = {
        {"320x240,640x480", {"320x240", "640x480"}},
        {"as source,128,192,", {"as source", "128", "192", ""}},
        {",", {"", ""}},
        {"", {}},
        {" 25 , 30", {" 25 ", " 30"}},
        {"NULL", {"NULL"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitChoiceList(c.Value), c.Entries) << c.Value;
}

TEST(FormatCatalogue, ReadsSectionsAndDefaults)
{
    TTempDir folder;
    WriteFile(folder.File("tarnwickformat.ini"), "[formatInfo0]\r\n"
                                                 "Format=mp4\r\n"
                                                 "FileExt=mp4\r\n"
                                                 "VideoSize=320x240,640x480,\r\n"
                                                 "FrameRate=null\r\n"
                                                 "AudioEncoder=NULL\r\n"
                                                 "iVideoSize=1\r\n"
                                                 "iFrameRate=two\r\n"
                                                 "paraSampleRate=48000\r\n");
    const TFormatCatalogue catalogue(folder.File("tarnwickformat.ini"));
    EXPECT_EQ(catalogue.Format(0), "mp4");
    EXPECT_EQ(catalogue.ChoiceList(0, "videosize"), (std::vector<std::string>{"320x240", "640x480", ""}));
    EXPECT_FALSE(catalogue.ChoiceList(0, "FrameRate").has_value());
    EXPECT_EQ(catalogue.ChoiceList(0, "AudioEncoder"), std::vector<std::string>{"NULL"});
    EXPECT_FALSE(catalogue.ChoiceList(0, "Volume").has_value());
    EXPECT_EQ(catalogue.DefaultIndex(0, "VideoSize"), 1);
    EXPECT_EQ(catalogue.DefaultIndex(0, "FrameRate"), 0); // not a number
    EXPECT_EQ(catalogue.Para(0, "parasamplerate", "44100"), "48000");

    const TFormatCatalogue missing(folder.File("none.ini"));
    EXPECT_EQ(missing.Format(5), "null");
    EXPECT_EQ(missing.FileExt(5), "mp4");
    EXPECT_FALSE(missing.ChoiceList(5, "VideoSize").has_value());
    EXPECT_EQ(missing.DefaultIndex(5, "Volume"), 0);
}
