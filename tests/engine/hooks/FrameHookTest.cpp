#include "engine/conversion/ConversionComponent.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/hooks/Bitmap24.h"
#include "engine/hooks/FrameHook.h"
#include "engine/hooks/PreviewWindow.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <stdexcept>

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The average colour (red, green, blue) of a picture of the file at a time.
std::array<int, 3> ColourAt(const std::string& path, double seconds)
{
    std::string raw;
    RunProgram({"ffmpeg", "-v", "quiet", "-ss", std::to_string(seconds), "-i", path, "-frames:v", "1", "-vf",
                "scale=4:4,format=rgb24", "-f", "rawvideo", "-"},
               &raw);
    std::array<int, 3> sum{};
    for (size_t i = 0; i + 2 < raw.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
            sum[c] += static_cast<unsigned char>(raw[i + c]);
    for (int& value : sum)
        value /= 16;
    return sum;
}

// A picture of the format with every byte of every plane set from its place.
AVFrame* PatternPicture(AVPixelFormat format, int width, int height)
{
    AVFrame* picture = av_frame_alloc();
    picture->format = format;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture, 0) < 0)
        throw std::runtime_error("no picture buffer");
    // Smooth enough that a round trip through RGB stays close.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    for (int plane = 0; plane < 4 && picture->data[plane] != nullptr; ++plane)
        for (int y = 0; y < AV_CEIL_RSHIFT(height, plane == 1 || plane == 2 ? descriptor->log2_chroma_h : 0); ++y)
            for (int x = 0; x < picture->linesize[plane]; ++x)
                picture->data[plane][y * picture->linesize[plane] + x] = static_cast<uint8_t>(96 + (x + y) % 64);
    return picture;
}

TEST(PictureConverter, OnlyTheChangedPartOfThePictureIsConvertedBack)
{
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P,
                                       AV_PIX_FMT_RGB24}) {
        SCOPED_TRACE(av_get_pix_fmt_name(format));
        constexpr int kWidth = 96, kHeight = 64;
        AVFrame* picture = PatternPicture(format, kWidth, kHeight);
        AVFrame* original = av_frame_clone(picture);
        ASSERT_EQ(av_frame_make_writable(original), 0);
        ASSERT_EQ(av_frame_copy(original, picture), 0);
        TPictureConverter converter;
        ASSERT_TRUE(converter.FrameToBitmap(picture));
        // Pure red over 4 x 4 pixels at (50, 30).
        TBitmap24& bitmap = converter.Bitmap();
        for (int y = 30; y < 34; ++y)
            for (int x = 50; x < 54; ++x) {
                bitmap.Row(y)[x * 3] = 0;
                bitmap.Row(y)[x * 3 + 1] = 0;
                bitmap.Row(y)[x * 3 + 2] = 255;
            }
        ASSERT_TRUE(converter.BitmapToFrame(picture));
        ASSERT_TRUE(converter.FrameToBitmap(picture));
        const uint8_t* red = converter.Bitmap().Row(31) + 51 * 3;
        EXPECT_LT(red[0], 60);
        EXPECT_LT(red[1], 60);
        EXPECT_GT(red[2], 200);
        // Rows far above and below the change, and the first columns, keep their bytes.
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
        for (int plane = 0; plane < 4 && picture->data[plane] != nullptr; ++plane) {
            const int shift = plane == 1 || plane == 2 ? descriptor->log2_chroma_h : 0;
            for (const int y : {0, 10, 50, kHeight - 1}) {
                const int row = y >> shift;
                EXPECT_EQ(std::memcmp(picture->data[plane] + row * picture->linesize[plane],
                                      original->data[plane] + row * original->linesize[plane], 8),
                          0)
                    << "plane " << plane << " row " << row;
            }
            const int middle = 31 >> shift;
            EXPECT_EQ(std::memcmp(picture->data[plane] + middle * picture->linesize[plane],
                                  original->data[plane] + middle * original->linesize[plane], 8),
                      0)
                << "plane " << plane << " left of the change";
        }
        av_frame_free(&original);
        av_frame_free(&picture);
    }
}

TEST(PictureConverter, BoxesAloneAreFilledAndWrittenBack)
{
    AVFrame* picture = PatternPicture(AV_PIX_FMT_YUV420P, 160, 96);
    AVFrame* original = av_frame_clone(picture);
    ASSERT_EQ(av_frame_make_writable(original), 0);
    ASSERT_EQ(av_frame_copy(original, picture), 0);
    TPictureConverter converter;
    ASSERT_TRUE(converter.FrameToBitmap(picture, {TPictureArea{4, 4, 12, 10}, TPictureArea{140, 80, 150, 90}}));
    TBitmap24& bitmap = converter.Bitmap();
    // A red block of 4 x 4 pixels: single pixels would lose their colour to the shared chroma.
    const auto paint = [&bitmap](int left, int top) {
        for (int y = top; y < top + 4; ++y)
            for (int x = left; x < left + 4; ++x) {
                bitmap.Row(y)[x * 3] = 0;
                bitmap.Row(y)[x * 3 + 1] = 0;
                bitmap.Row(y)[x * 3 + 2] = 255;
            }
    };
    paint(6, 6);
    paint(144, 84);
    paint(80, 48); // outside both boxes: not the picture's
    EXPECT_EQ(converter.ChangedAreas().size(), 2u);
    ASSERT_TRUE(converter.BitmapToFrame(picture));
    // The middle of the picture and its rows between the boxes keep their bytes.
    for (const int y : {40, 48, 56})
        EXPECT_EQ(std::memcmp(picture->data[0] + y * picture->linesize[0],
                              original->data[0] + y * original->linesize[0], 160),
                  0)
            << "row " << y;
    ASSERT_TRUE(converter.FrameToBitmap(picture));
    EXPECT_GT(converter.Bitmap().Row(7)[7 * 3 + 2], 200) << "the first box's change is in the picture";
    EXPECT_GT(converter.Bitmap().Row(85)[145 * 3 + 2], 200) << "the second box's change is in the picture";
    av_frame_free(&original);
    av_frame_free(&picture);
}

bool IsRed(const std::array<int, 3>& colour) { return colour[0] > 200 && colour[1] < 60 && colour[2] < 60; }

void PaintRed(TBitmap24& bitmap)
{
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            uint8_t* pixel = bitmap.Row(y) + 3 * x;
            pixel[0] = 0;   // blue
            pixel[1] = 0;   // green
            pixel[2] = 255; // red
        }
}

class FrameHookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet)); }

    // One task over the inputs (joined when several) into an MPEG-4 file; runs in this thread.
    TTerminateInfo Run(const std::vector<std::string>& inputs, const std::string& output, bool hook,
                       const std::string& lines = "")
    {
        TTerminateInfo outcome;
        Engine.OnTerminate = [&](TCustomFFmpegVCL*, const TTerminateInfo& info) {
            if (info.TaskIndex >= 0)
                outcome = info;
        };
        const int task = Engine.AddTask(inputs[0]);
        EXPECT_EQ(task, 0) << Engine.LastError();
        for (size_t i = 1; i < inputs.size(); ++i)
            EXPECT_TRUE(Engine.AddInputFile(task, inputs[i])) << Engine.LastError();
        TOutputOptions options;
        options.VideoCodec = "mpeg4";
        options.VideoBitrate = 2000000;
        options.CustomHook = hook;
        options.Join = inputs.size() > 1;
        options.ExtOptions = lines;
        EXPECT_TRUE(Engine.SetOutputFile(task, output, &options)) << Engine.LastError();
        Engine.StartTask(0);
        Engine.ClearTasks();
        return outcome;
    }

    TTempDir Folder;
    TFFmpegVCL Engine;
};

} // namespace

TEST_F(FrameHookTest, RedBitmapBecomesRedPictures)
{
    TMediaRecipe recipe;
    recipe.Width = 720, recipe.Height = 576, recipe.Duration = 0.4, recipe.AudioStreams = 0;
    MakeMedia(recipe, Folder.File("pal.mp4"));
    int calls = 0;
    Engine.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo info) {
        ++calls;
        EXPECT_EQ(info->Bitmap->Width(), 720);
        EXPECT_EQ(info->Bitmap->Stride() % 4, 0);
        PaintRed(*info->Bitmap);
    };
    const TTerminateInfo outcome = Run({Folder.File("pal.mp4")}, Folder.File("red.mp4"), true);
    ASSERT_TRUE(outcome.Finished) << outcome.ExceptionMsg;
    EXPECT_EQ(calls, 10);
    EXPECT_TRUE(IsRed(ColourAt(Folder.File("red.mp4"), 0.2)));
}

TEST_F(FrameHookTest, FailingHookLeavesThePictureAndIsCalledAgain)
{
    TMediaRecipe recipe;
    recipe.Duration = 0.4, recipe.AudioStreams = 0;
    MakeMedia(recipe, Folder.File("clip.mp4"));
    std::vector<std::string> errors;
    std::mutex lock;
    FFLogger().SetOnLog([&](const void*, uint32_t, TLogLevel level, const std::string& msg) {
        std::lock_guard guard(lock);
        if (level == llError)
            errors.push_back(msg);
    });
    int calls = 0;
    Engine.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo info) {
        ++calls;
        PaintRed(*info->Bitmap);
        if (info->FrameNumber % 2 == 0)
            throw std::runtime_error("brush broke");
    };
    const TTerminateInfo outcome = Run({Folder.File("clip.mp4")}, Folder.File("out.mp4"), true);
    FFLogger().SetOnLog(nullptr);
    ASSERT_TRUE(outcome.Finished) << outcome.ExceptionMsg;
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "Error occurs OnCustomHook: brush broke"), 5);
    EXPECT_TRUE(IsRed(ColourAt(Folder.File("out.mp4"), 0.0)));      // frame 1
    EXPECT_FALSE(IsRed(ColourAt(Folder.File("out.mp4"), 0.04)));    // frame 2, left as it was
}

TEST_F(FrameHookTest, StopHookEndsTheCallsAndFrameNumbersSpanAllInputs)
{
    TMediaRecipe a, b;
    a.Duration = 0.4, a.AudioStreams = 0;
    b.Duration = 0.6, b.AudioStreams = 0, b.Width = 160, b.Height = 120;
    MakeMedia(a, Folder.File("a.mp4"));
    MakeMedia(b, Folder.File("b.mkv"));
    std::vector<int> numbers;
    Engine.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo info) { numbers.push_back(info->FrameNumber); };
    ASSERT_TRUE(Run({Folder.File("a.mp4"), Folder.File("b.mkv")}, Folder.File("joined.mp4"), true).Finished);
    std::vector<int> expected(25);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);

    int calls = 0;
    Engine.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo info) {
        ++calls;
        PaintRed(*info->Bitmap);
        info->StopHook = calls == 3;
    };
    ASSERT_TRUE(Run({Folder.File("a.mp4")}, Folder.File("stopped.mp4"), true).Finished);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(IsRed(ColourAt(Folder.File("stopped.mp4"), 0.0)));
    EXPECT_FALSE(IsRed(ColourAt(Folder.File("stopped.mp4"), 0.3)));
}

TEST_F(FrameHookTest, PreviewBitmapWinsOverThePreviewWindowAndIsThrottled)
{
    TMediaRecipe recipe;
    recipe.Duration = 8, recipe.Width = 1280, recipe.Height = 720, recipe.AudioStreams = 0;
    MakeMedia(recipe, Folder.File("long.mp4"));
    int windows = 0;
    SetPreviewWindowFactory([&windows] {
        ++windows;
        return std::unique_ptr<TPreviewWindow>();
    });
    std::vector<std::chrono::steady_clock::time_point> shown;
    Engine.SetPreview(true);
    Engine.SetPreviewBitmap(true);
    Engine.OnPreviewBitmap = [&](TCustomFFmpegVCL*, const TPreviewInfo& info) {
        shown.push_back(std::chrono::steady_clock::now());
        EXPECT_EQ(info.Bitmap->Width(), 1280);
    };
    ASSERT_TRUE(Run({Folder.File("long.mp4")}, Folder.File("out.mp4"), false, "vcodec=libx264").Finished);
    SetPreviewWindowFactory(nullptr);
    EXPECT_EQ(windows, 0);
    ASSERT_GE(shown.size(), 2u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GE(shown[i] - shown[i - 1], std::chrono::milliseconds(100));
}

namespace {

// Counts the pictures shown and closes itself after the second.
class TCountingWindow : public TPreviewWindow {
public:
    explicit TCountingWindow(int& shown) : m_Shown(shown) {}
    bool Show(const TBitmap24&, int64_t) override { return ++m_Shown < 2; }

private:
    int& m_Shown;
};

} // namespace

TEST_F(FrameHookTest, ClosingThePreviewWindowStopsPreviews)
{
    TMediaRecipe recipe;
    recipe.Duration = 8, recipe.Width = 1280, recipe.Height = 720, recipe.AudioStreams = 0;
    MakeMedia(recipe, Folder.File("long.mp4"));
    int shown = 0;
    SetPreviewWindowFactory([&shown] { return std::make_unique<TCountingWindow>(shown); });
    Engine.SetPreview(true);
    const TTerminateInfo outcome = Run({Folder.File("long.mp4")}, Folder.File("out.mp4"), false, "vcodec=libx264");
    SetPreviewWindowFactory(nullptr);
    EXPECT_TRUE(outcome.Finished); // the conversion goes on
    EXPECT_EQ(shown, 2);
}

TEST_F(FrameHookTest, PlugInsSeeEveryPictureAndAreReleasedOnce)
{
    TMediaRecipe recipe;
    recipe.Duration = 0.4, recipe.AudioStreams = 0;
    MakeMedia(recipe, Folder.File("clip.mp4"));
    const std::string counts = Folder.File("counts.txt");
    ASSERT_TRUE(Run({Folder.File("clip.mp4")}, Folder.File("out.mp4"), false,
                    std::string("vhook=") + TARNWICK_TEST_HOOK + " " + counts)
                    .Finished);
    EXPECT_EQ(ReadFile(counts), "frames=10 released=1\n");

    std::vector<TVideoHook> chain;
    EXPECT_EQ(AddVideoHook(chain, Folder.File("missing.so")), -1);
    EXPECT_EQ(AddVideoHook(chain, "libz.so.1"), -2); // no Process
    EXPECT_EQ(AddVideoHook(chain, std::string(TARNWICK_TEST_HOOK_NO_CONFIGURE) + " argument"), -2);
    EXPECT_EQ(AddVideoHook(chain, std::string(TARNWICK_TEST_HOOK) + "|fail"), -22);
    EXPECT_EQ(AddVideoHook(chain, TARNWICK_TEST_HOOK_NO_CONFIGURE), 0);
    EXPECT_EQ(chain.size(), 1u);
    ReleaseVideoHooks(chain);

    TFFmpeg task;
    try {
        task.ApplyOption("vhook", "libz.so.1");
        FAIL() << "a library without Process was accepted";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Failed to add video hook function: libz.so.1");
    }
}

TEST_F(FrameHookTest, DeinterlacingGoesThroughTheFilters)
{
    TMediaRecipe recipe;
    recipe.Duration = 0.4, recipe.AudioStreams = 0, recipe.Width = 720, recipe.Height = 576;
    MakeMedia(recipe, Folder.File("clip.mp4"));
    std::vector<std::string> errors;
    std::mutex lock;
    FFLogger().SetOnLog([&](const void*, uint32_t, TLogLevel level, const std::string& msg) {
        std::lock_guard guard(lock);
        if (level == llError)
            errors.push_back(msg);
    });
    int hooked = 0;
    Engine.OnCustomHook = [&](TCustomFFmpegVCL*, PHookInfo) { ++hooked; };
    const TTerminateInfo outcome = Run({Folder.File("clip.mp4")}, Folder.File("out.mp4"), true, "deinterlace=1");
    FFLogger().SetOnLog(nullptr);
    ASSERT_TRUE(outcome.Finished) << outcome.ExceptionMsg;
    EXPECT_EQ(hooked, 10);
    EXPECT_EQ(errors, std::vector<std::string>{});
}
