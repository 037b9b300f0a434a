#include "catalogue/FormatCatalogue.h"
#include "catalogue/ProfileList.h"
#include "core/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarnwick;
using tarnwick::test::ReadFile;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

namespace {

std::vector<std::string> Texts(const TProfileList& list)
{
    std::vector<std::string> texts;
    for (const TItemInfo& row : list.Rows())
        texts.push_back(row.Text);
    return texts;
}

bool Contains(const std::vector<int>& codes, int code) { return std::ranges::find(codes, code) != codes.end(); }

} // namespace

TEST(ProfileList, FreshSettingsGiveCollapsedCategories)
{
    TTempDir folder;
    TProfileList list;
    list.FillProfileList(TIniFile(folder.File("missing.ini")));
    ASSERT_EQ(list.Rows().size(), static_cast<size_t>(kCategoryCount));
    for (int category = 0; category < kCategoryCount; ++category) {
        const TItemInfo& row = list.Rows()[static_cast<size_t>(category)];
        EXPECT_TRUE(row.IsCategory && !row.IsProfile && row.Collapsed);
        EXPECT_EQ(row.Code, category);
        EXPECT_EQ(row.CategoryName, CategoryCaption(category));
        EXPECT_EQ(row.Text, row.CategoryName);
    }
    EXPECT_EQ(list.FindProfileRow("iPod Video H.264 (*.mp4)"), -1);
}

TEST(ProfileList, StatesComeFromTheSettingsAndGoBack)
{
    TTempDir folder;
    WriteFile(folder.File("s.ini"), "[lstformat]\n1=0\n27=0\n3=1\n");
    TIniFile settings(folder.File("s.ini"));
    TProfileList list;
    list.FillProfileList(settings);
    ASSERT_EQ(list.Rows().size(), static_cast<size_t>(kCategoryCount) + 5u + 18u);
    EXPECT_EQ(list.Rows()[2].Text, "iPhone MPEG-4 Extra Video (*.mp4)");
    EXPECT_EQ(list.Rows()[2].Code, 100);
    EXPECT_EQ(list.Rows()[28 + 5 + 18 - 1].Text, "MMF - Yamaha SMAF audio (*.mmf)");
    EXPECT_EQ(list.Rows().back().Text, "Audio Today");
    EXPECT_EQ(list.FindProfileRow("  FLAC - audio (*.flac) "), 27 + 5 + 1 + 13);
    EXPECT_EQ(list.FindProfileRow("FLAC"), -1);

    list.CollapseCategory(1);
    list.ExpandCategory(0);
    list.SaveCategoryStates(settings);
    for (int category = 0; category < kCategoryCount; ++category)
        EXPECT_EQ(settings.ReadString("lstformat", std::to_string(category), ""),
                  category == 0 || category == 27 ? "0" : "1")
            << category;
}

TEST(ProfileList, ExpandAndCollapseTouchOnlyTheirCategory)
{
    TTempDir folder;
    TProfileList list;
    list.FillProfileList(TIniFile(folder.File("missing.ini")));
    const std::vector<std::string> before = Texts(list);

    list.ExpandCategory(1);
    std::vector<std::string> expected = before;
    for (int slot = 4; slot >= 0; --slot)
        expected.insert(expected.begin() + 2, ProfileName(100 + slot));
    EXPECT_EQ(Texts(list), expected);
    EXPECT_EQ(list.Rows()[7].Text, "Apple TV");
    EXPECT_FALSE(list.Rows()[1].Collapsed);
    EXPECT_TRUE(list.Rows()[2].IsProfile && !list.Rows()[2].Collapsed && list.Rows()[2].CategoryName.empty());

    list.ExpandCategory(1); // already expanded
    list.ExpandCategory(3); // a profile row
    list.CollapseCategory(8);
    EXPECT_EQ(Texts(list), expected);

    list.ExpandCategory(8); // GPhone, after the expanded iPhone
    list.CollapseCategory(1);
    EXPECT_TRUE(list.Rows()[1].Collapsed);
    EXPECT_EQ(list.Rows()[2].Text, "Apple TV");
    EXPECT_EQ(list.Rows()[4].Text, "GPhone MPEG-4 Movie (*.mp4)");

    list.Toggle(3);
    list.Toggle(-1);
    list.Toggle(99);
    EXPECT_EQ(Texts(list), before);
}

TEST(ProfileList, FilterFindsWordsAcrossCategories)
{
    TProfileList list;
    const struct {
        const char* Typed;
        std::vector<int> Found;
        std::vector<int> NotFound;
    } cases[] = {
        {"fla", {1900, 1901, 2713}, {2714}},
        {"FLAC", {2713}, {1900}},
        {"h.264 ipod", {1}, {0, 203}},
        {"  ipod   264 ", {1}, {0}},
        {"sony", {400, 404, 500, 700}, {600}},
        {"pod", {0, 1, 8}, {100}},
        {"(*.mkv)", {2500}, {2516}},
    };
    for (const auto& c : cases) {
        const std::vector<int> found = list.Filter(c.Typed);
        for (const int code : c.Found)
            EXPECT_TRUE(Contains(found, code)) << c.Typed << " " << code;
        for (const int code : c.NotFound)
            EXPECT_FALSE(Contains(found, code)) << c.Typed << " " << code;
    }
    EXPECT_TRUE(list.Filter("xyzzy").empty());
    EXPECT_EQ(list.Filter("").size(), AllProfileCodes().size());
    EXPECT_EQ(list.Filter("fla"), (std::vector<int>{1900, 1901, 2713}));
    // A word's start ranks before its inside: "AC-3" before "AAC".
    const std::vector<int> ac = list.Filter("ac");
    ASSERT_FALSE(ac.empty());
    EXPECT_EQ(ac.front(), 2706);
    EXPECT_TRUE(Contains(ac, 2701));
}

TEST(ProfileList, StoredNameAndChoice)
{
    TTempDir folder;
    const struct {
        const char* Content;
        const char* Shown;
    } cases[] = {
        {"", "iPod Video H.264 (*.mp4)"},
        {"[settings]\nFormatCode=2713\n", "FLAC - audio (*.flac)"},
        {"[settings]\nFormatCode=9999\n", "iPod Video H.264 (*.mp4)"},
        {"[settings]\nFormatCode=9999\nFormatName=Bogus\n", "Bogus"},
        {"[settings]\nFormatCode=1\nFormatName=PSP Video (480P) (*.mp4)\n", "PSP Video (480P) (*.mp4)"},
    };
    for (const auto& c : cases) {
        WriteFile(folder.File("s.ini"), c.Content);
        EXPECT_EQ(StoredProfileName(TIniFile(folder.File("s.ini"))), c.Shown) << c.Content;
    }

    TIniFile settings(folder.File("chosen.ini"));
    StoreProfile(settings, 2713);
    EXPECT_EQ(ReadFile(settings.FileName()), "[settings]\nFormatName=FLAC - audio (*.flac)\nFormatCode=2713\n");
}
