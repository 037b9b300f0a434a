#include "join/EvenLoudness.h"

#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

TlvFilesRecord RecordOf(const std::string& path)
{
    TlvFilesRecord record;
    record.SourceFile = path;
    return record;
}

bool WaitUntilIdle(const TBackgroundLoudness& background)
{
    for (int i = 0; i < 600 && background.Busy(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return !background.Busy();
}

} // namespace

// Files added are measured while the user works; Start then finds them known. A file that cannot be read is
// left for Start to tell; stopping leaves the queue and a new Add starts again.
TEST(BackgroundLoudnessTest, MeasuresAddedFilesAndStopsWhenTold)
{
    ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet));
    TTempDir folder;
    TMediaRecipe recipe;
    recipe.Duration = 3;
    MakeMedia(recipe, folder.File("tone.mp4"));
    MakeMedia(recipe, folder.File("other tone.mkv"));
    TLoudnessCache cache;
    {
        TBackgroundLoudness background(cache);
        TlvFilesRecord trimmed = RecordOf(folder.File("tone.mp4"));
        trimmed.TrimStart = 1000000;
        background.Add({RecordOf(folder.File("tone.mp4")), RecordOf(folder.File("missing.mp4")), trimmed});
        ASSERT_TRUE(WaitUntilIdle(background));
        EXPECT_TRUE(cache.Find(RecordOf(folder.File("tone.mp4"))));
        EXPECT_TRUE(cache.Find(trimmed)) << "a trim is another part";
        EXPECT_FALSE(cache.Find(RecordOf(folder.File("missing.mp4"))));

        background.Stop();
        EXPECT_FALSE(background.Busy());
        background.Add({RecordOf(folder.File("other tone.mkv"))});
        ASSERT_TRUE(WaitUntilIdle(background));
        EXPECT_TRUE(cache.Find(RecordOf(folder.File("other tone.mkv"))));
        // Going away in the middle of a file stops and joins at once.
        for (const int64_t start : {200000, 400000, 600000}) {
            TlvFilesRecord part = RecordOf(folder.File("other tone.mkv"));
            part.TrimStart = start;
            background.Add({part});
        }
        EXPECT_TRUE(background.Busy());
    }
}
