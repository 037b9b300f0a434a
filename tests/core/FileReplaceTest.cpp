/*
 * Tests replacing a file's content: ReplaceFileContent succeeds or fails as a whole, keeps the
 * target's permissions and leaves no temporary file, while TBackgroundFileWriter takes offers of
 * content, writes the latest one, creates missing folders and reports a failed write through
 * LastError.
 */
#include "core/FileReplace.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace tarnwick;
using tarnwick::test::ReadFile;
using tarnwick::test::TTempDir;
using tarnwick::test::WriteFile;

namespace {

TEST(FileReplace, TheOldContentStaysWholeUntilTheNewIsOnDisk)
{
    TTempDir folder;
    const std::string target = folder.File("session.tarnwick");
    // With no file there yet, the first call creates it.
    ASSERT_TRUE(ReplaceFileContent(target, "first"));
    ::chmod(target.c_str(), 0600);
    ASSERT_TRUE(ReplaceFileContent(target, "second"));
    EXPECT_EQ(ReadFile(target), "second");
    struct stat info {};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the file keeps its permissions";

    // A folder that cannot be written: the file stays as it was, and nothing is left beside it.
    if (::geteuid() != 0) {
        ::chmod(folder.Path().c_str(), 0500);
        // Root ignores permission bits, so this check runs only for other users; 0500 leaves the
        // folder readable but not writable, and 0700 is restored before reading so the rest of the
        // test and the folder's removal can go on.
        EXPECT_FALSE(ReplaceFileContent(target, "third"));
        ::chmod(folder.Path().c_str(), 0700);
        EXPECT_EQ(ReadFile(target), "second");
    }
    // Unlike the background writer, this call does not create missing parent folders.
    EXPECT_FALSE(ReplaceFileContent(folder.File("no/such/folder/file"), "x"));
    size_t files = 0;
    // Only session.tarnwick may remain in the folder.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
}

TEST(FileReplace, TheBackgroundWriterEndsWithTheLatestOffer)
{
    TTempDir folder;
    const std::string target = folder.File("state/tarnwick/session.tarnwick");
    {
        TBackgroundFileWriter writer(target);
        // Only the last of these quick offers has to reach the disk by the time Flush returns.
        for (int i = 0; i < 500; ++i)
            writer.Offer("version " + std::to_string(i));
        writer.Flush();
        EXPECT_EQ(ReadFile(target), "version 499");
        EXPECT_EQ(writer.LastError(), "");
        writer.Offer("pending at the end");
    }
    EXPECT_EQ(ReadFile(target), "pending at the end") << "destruction writes what is pending";

    // A plain file where a folder is needed makes the write fail, and the error names the target
    // path.
    WriteFile(folder.File("blocked"), "a file where the folder should be");
    TBackgroundFileWriter blocked(folder.File("blocked/session.tarnwick"));
    blocked.Offer("x");
    blocked.Flush();
    EXPECT_NE(blocked.LastError().find("blocked/session.tarnwick"), std::string::npos) << blocked.LastError();
}

} // namespace
