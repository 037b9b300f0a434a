/*
 * Exercises TIniFile on files in a temporary folder, checking both what reads return and the exact
 * bytes written back. The tests cover names that ignore case, integer and boolean parsing,
 * untouched lines kept byte for byte, the BOM and CRLF endings, and writes that rename a new file
 * over the old one. They also cover groups of writes through Update, exceptions from failed
 * writes, and symbolic links. InodeOf lets a test tell whether a write changed the file in place
 * or replaced it.
 */
#include "core/IniFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace tarnwick;
using tarnwick::test::ReadFile;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

namespace {

// Returns the inode number that stat reports for path; comparing it before and after a write shows
// whether the file was replaced.
ino_t InodeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

} // namespace

// Section and key names match without regard to case. A write spelled differently updates the
// existing key, and the file keeps the spelling it was first written with. A new section is
// appended after a blank line.
TEST(IniFile, NamesMatchWithoutRegardToCase)
{
    TTempDir folder;
    TIniFile ini(folder.File("tarnwick.ini"));
    ini.WriteString("formatInfo101", "paraZoom", "lbox");
    ini.WriteInteger("settings", "Priority", 2);
    EXPECT_EQ(ini.ReadString("FORMATINFO101", "parazoom", "none"), "lbox");
    EXPECT_EQ(ini.ReadInteger("settings", "priority", 1), 2);
    // A write with another spelling updates the same key.
    ini.WriteString("FormatInfo101", "PARAZOOM", "full");
    EXPECT_EQ(ReadFile(ini.FileName()), "[formatInfo101]\nparaZoom=full\n\n[settings]\nPriority=2\n");
}

// ReadInteger trims spaces and accepts decimal numbers, negatives, and hex with a $ or 0x prefix,
// so "$1F" gives 31 and "0x10" gives 16. Trailing text, a value too large for int, an empty value
// and a missing key all return the default 5. Surrounding double quotes are stripped from string
// values.
TEST(IniFile, IntegerAndBooleanReads)
{
    TTempDir folder;
    WriteFile(folder.File("a.ini"), "[s]\nplain= 42 \nhex=$1F\nhex2=0x10\nneg=-7\ntext=abc\nmixed=12px\n"
                                    "huge=99999999999\nempty=\nquoted=\"a b\"\n");
    TIniFile ini(folder.File("a.ini"));
    const struct {
        const char* Key;
        int Expected;
    } cases[] = {{"plain", 42}, {"hex", 31},  {"hex2", 16},  {"neg", -7},  {"text", 5},
                 {"mixed", 5},  {"huge", 5},  {"empty", 5},  {"missing", 5}};
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadInteger("s", c.Key, 5), c.Expected) << c.Key;
    EXPECT_EQ(ini.ReadString("s", "quoted", ""), "a b");

    // WriteBool stores "1" or "0", and ReadBool falls back to its default only when the key is
    // missing.
    ini.WriteBool("s", "on", true);
    ini.WriteBool("s", "off", false);
    EXPECT_EQ(ini.ReadString("s", "on", ""), "1");
    EXPECT_EQ(ini.ReadString("s", "off", ""), "0");
    EXPECT_TRUE(ini.ReadBool("s", "on", false));
    EXPECT_FALSE(ini.ReadBool("s", "off", true));
    EXPECT_TRUE(ini.ReadBool("s", "missing", true));
}

// A write changes only the line of its key. The BOM, comments, CRLF endings, spaces around '=',
// lines without a key and later duplicate keys all stay as they were. With duplicates, the first
// one is read and updated. A new key goes after the section's last key line and before its blank
// line. A file without a final newline gets one, using the file's CRLF ending.
TEST(IniFile, WriteKeepsEveryOtherLineAsItWas)
{
    TTempDir folder;
    const std::string original = "\xEF\xBB\xBF; shipped settings\r\n"
                                 "[settings]\r\n"
                                 "OutPutDir = /data/out \r\n"
                                 "junk line without equals\r\n"
                                 "=no key\r\n"
                                 "volume=10\r\n"
                                 "volume=99\r\n"
                                 "\r\n"
                                 "[lstformat]\r\n"
                                 "0=1";
    WriteFile(folder.File("t.ini"), original);
    TIniFile ini(folder.File("t.ini"));
    EXPECT_EQ(ini.ReadString("settings", "OutPutDir", ""), "/data/out");
    EXPECT_EQ(ini.ReadInteger("settings", "volume", 0), 10); // the first of duplicate keys

    ini.WriteInteger("settings", "VOLUME", 64);
    ini.WriteString("settings", "mute", "1");
    ini.WriteString("lstformat", "1", "0");
    EXPECT_EQ(ReadFile(ini.FileName()), "\xEF\xBB\xBF; shipped settings\r\n"
                                        "[settings]\r\n"
                                        "OutPutDir = /data/out \r\n"
                                        "junk line without equals\r\n"
                                        "=no key\r\n"
                                        "volume=64\r\n"
                                        "volume=99\r\n"
                                        "mute=1\r\n"
                                        "\r\n"
                                        "[lstformat]\r\n"
                                        "0=1\r\n"
                                        "1=0\r\n");
    // ReadSection lists each key once, so the duplicate volume appears a single time and the junk
    // and "=no key" lines are left out.
    EXPECT_EQ(ini.ReadSection("settings"), (std::vector<std::string>{"OutPutDir", "volume", "mute"}));
}

// A BOM before the first header does not hide that header. When a section header repeats, reads
// use the first occurrence (3 rather than 4), and ReadSections lists the name only once.
TEST(IniFile, SectionBeforeTheFirstHeaderAndBomAreHandled)
{
    TTempDir folder;
    WriteFile(folder.File("b.ini"), "\xEF\xBB\xBF[settings]\nskinIndex=3\n[settings]\nskinIndex=4\n[other]\nx=1\n");
    TIniFile ini(folder.File("b.ini"));
    EXPECT_EQ(ini.ReadInteger("settings", "skinIndex", 0), 3);
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"settings", "other"}));
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_TRUE(ini.ValueExists("other", "X"));
    EXPECT_FALSE(ini.ValueExists("other", "y"));
}

// A file of non-text bytes, a folder with an .ini name and a missing file all read as empty, so
// every read returns its default. Writing to the missing file creates it, holding only the new
// section.
TEST(IniFile, BadFilesReadAsEmpty)
{
    TTempDir folder;
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    WriteFile(folder.File("junk.ini"), binary);
    std::filesystem::create_directory(folder.File("folder.ini"));

    for (const char* name : {"junk.ini", "folder.ini", "missing.ini"}) {
        TIniFile ini(folder.File(name));
        EXPECT_EQ(ini.ReadString("settings", "OutPutDir", "default"), "default") << name;
        EXPECT_EQ(ini.ReadInteger("settings", "volume", 7), 7) << name;
    }
    TIniFile missing(folder.File("missing.ini"));
    missing.WriteString("settings", "volume", "8");
    EXPECT_EQ(ReadFile(missing.FileName()), "[settings]\nvolume=8\n");
}

// Line breaks in a value become spaces before the write. For example, "two\nlines\r\n[s]" reads
// back as "two lines  [s]", with two spaces for \r\n, so a value cannot start a new line, key or
// section.
TEST(IniFile, ValuesStaySingleLine)
{
    TTempDir folder;
    TIniFile ini(folder.File("c.ini"));
    ini.WriteString("s", "name", "two\nlines\r\n[s]");
    ini.WriteString("s", "after", "x");
    EXPECT_EQ(ini.ReadString("s", "name", ""), "two lines  [s]");
    EXPECT_EQ(ini.ReadString("s", "after", ""), "x");
}

// A write goes to a new file that is renamed over the old one. The inode changes, the 0640
// permission bits carry over, and no temporary file is left in the folder.
TEST(IniFile, WritesReplaceTheFileAtomically)
{
    TTempDir folder;
    const std::string path = folder.File("d.ini");
    WriteFile(path, "[s]\na=1\n");
    ::chmod(path.c_str(), 0640);
    const ino_t before = InodeOf(path);
    TIniFile ini(path);
    ini.WriteString("s", "a", "2");
    EXPECT_NE(InodeOf(path), before); // a new file was renamed over the old one
    struct stat info {};
    ::stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1); // no temporary left

    // A reader opened earlier sees the new value at once.
    TIniFile reader(path, true);
    TIniFile writer(path);
    EXPECT_EQ(reader.ReadString("s", "a", ""), "2");
    writer.WriteString("s", "a", "3");
    EXPECT_EQ(reader.ReadString("s", "a", ""), "3");
}

// Update runs the callback as one group. Writes inside it, including those of a nested Update, are
// held in memory and are visible to reads in the group. They reach the file in a single
// replacement only when the outermost group ends.
TEST(IniFile, AGroupOfWritesLandsWholeInOneReplacement)
{
    TTempDir folder;
    const std::string path = folder.File("g.ini");
    WriteFile(path, "[s]\na=1\n");
    TIniFile ini(path);
    const ino_t before = InodeOf(path);
    ini.Update([&] {
        ini.WriteString("s", "a", "2");
        ini.Update([&] { ini.WriteString("t", "b", "3"); }); // a group within a group waits for the outer one
        EXPECT_EQ(ini.ReadString("s", "a", ""), "2") << "the group's own reads see its writes";
        EXPECT_EQ(ReadFile(path), "[s]\na=1\n") << "nothing reaches the file before the group ends";
        EXPECT_EQ(InodeOf(path), before);
    });
    EXPECT_EQ(ReadFile(path), "[s]\na=2\n\n[t]\nb=3\n");

    // A group that fails leaves the file as it was.
    EXPECT_THROW(ini.Update([&] {
        ini.WriteString("s", "a", "4");
        throw std::runtime_error("broken");
    }),
                 std::runtime_error);
    EXPECT_EQ(ReadFile(path), "[s]\na=2\n\n[t]\nb=3\n");
    EXPECT_EQ(ini.ReadString("s", "a", ""), "2");
}

// A write through a read-only TIniFile throws EIniFileException with "Unable to write to" and the
// path, and leaves the file unchanged. A file in a folder that does not exist throws as well.
TEST(IniFile, FailedWritesThrowAndLeaveTheFile)
{
    TTempDir folder;
    const std::string path = folder.File("e.ini");
    WriteFile(path, "[s]\na=1\n");
    TIniFile readOnly(path, true);
    try {
        readOnly.WriteString("s", "a", "2");
        FAIL() << "a read-only file was written";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path);
    }
    EXPECT_EQ(ReadFile(path), "[s]\na=1\n");

    TIniFile nowhere(folder.File("no/such/folder/f.ini"));
    EXPECT_THROW(nowhere.WriteString("s", "a", "1"), EIniFileException);
}

// Writing through a symbolic link updates the target file and leaves the link in place, even
// though writes otherwise rename a new file over the path.
TEST(IniFile, SymbolicLinkKeepsPointingAtTheSettings)
{
    TTempDir folder;
    WriteFile(folder.File("real.ini"), "[s]\na=1\n");
    std::filesystem::create_symlink(folder.File("real.ini"), folder.File("link.ini"));
    TIniFile ini(folder.File("link.ini"));
    ini.WriteString("s", "a", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.ini")));
    EXPECT_EQ(ReadFile(folder.File("real.ini")), "[s]\na=2\n");
}

// DeleteKey and EraseSection match names without regard to case. Erasing a section removes its
// header together with all of its keys.
TEST(IniFile, DeleteKeyAndEraseSection)
{
    TTempDir folder;
    WriteFile(folder.File("g.ini"), "[a]\nx=1\ny=2\n[b]\nz=3\n");
    TIniFile ini(folder.File("g.ini"));
    ini.DeleteKey("A", "X");
    ini.EraseSection("b");
    EXPECT_EQ(ReadFile(ini.FileName()), "[a]\ny=2\n");
}
