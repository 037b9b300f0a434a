#include "engine/ffmpeg/FFmpegLogger.h"
#include "engine/ffmpeg/PictureCorrection.h"
#include "tests/support/PhoneClips.h"

#include <gtest/gtest.h>

#include <cstring>

#include <mutex>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mastering_display_metadata.h>
}

using namespace tarnwick;
using tarnwick::test::TDisplayMatrix;
using tarnwick::test::TurnMatrix;

namespace {

struct TMatrixCase {
    const char* Name;
    TDisplayMatrix Matrix;
    std::optional<TPictureTurn> Turn;
    const char* Filters;
};

TDisplayMatrix Sheared()
{
    TDisplayMatrix matrix = TurnMatrix(0, false);
    matrix[3] = 30000;
    return matrix;
}

TDisplayMatrix Scaled()
{
    TDisplayMatrix matrix = TurnMatrix(90, false);
    matrix[1] *= 2;
    matrix[3] *= 2;
    return matrix;
}

TDisplayMatrix Perspective()
{
    TDisplayMatrix matrix = TurnMatrix(0, false);
    matrix[2] = 1 << 20;
    return matrix;
}

TEST(PictureTurn, FromTheDisplayMatrix)
{
    const TMatrixCase cases[] = {
        {"none", TurnMatrix(0, false), TPictureTurn{0, false}, ""},
        {"portrait", TurnMatrix(90, false), TPictureTurn{90, false}, "transpose=clock"},
        {"upside down", TurnMatrix(180, false), TPictureTurn{180, false}, "hflip,vflip"},
        {"portrait the other way", TurnMatrix(270, false), TPictureTurn{270, false}, "transpose=cclock"},
        {"mirrored", TurnMatrix(0, true), TPictureTurn{0, true}, "hflip"},
        {"portrait mirrored", TurnMatrix(90, true), TPictureTurn{90, true}, "transpose=cclock_flip"},
        {"upside down mirrored", TurnMatrix(180, true), TPictureTurn{180, true}, "vflip"},
        {"other portrait mirrored", TurnMatrix(270, true), TPictureTurn{270, true}, "transpose=clock_flip"},
        {"almost a quarter turn", TurnMatrix(90.3, false), TPictureTurn{90, false}, "transpose=clock"},
        {"a 45 degree turn", TurnMatrix(45, false), std::nullopt, ""},
        {"a shear", Sheared(), std::nullopt, ""},
        {"a turn that also scales", Scaled(), std::nullopt, ""},
        {"a perspective", Perspective(), std::nullopt, ""},
        {"zeros", TDisplayMatrix{}, std::nullopt, ""},
        {"garbage", TDisplayMatrix{7, -99999, 3, 123456, 5, 0, 1, 2, 3}, std::nullopt, ""},
    };
    for (const TMatrixCase& c : cases) {
        const std::optional<TPictureTurn> turn = TurnFromDisplayMatrix(c.Matrix.data());
        ASSERT_EQ(turn.has_value(), c.Turn.has_value()) << c.Name;
        if (!turn)
            continue;
        EXPECT_EQ(turn->Degrees, c.Turn->Degrees) << c.Name;
        EXPECT_EQ(turn->Mirrored, c.Turn->Mirrored) << c.Name;
        EXPECT_EQ(TurnFilters(*turn), c.Filters) << c.Name;
    }
}

TEST(PictureTurn, AStreamWithAShearedMatrixIsShownAsStoredAndSaysSoOnce)
{
    AVFormatContext* context = avformat_alloc_context();
    AVStream* stream = avformat_new_stream(context, nullptr);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->width = 320;
    stream->codecpar->height = 180;
    const TDisplayMatrix matrix = Sheared();
    uint8_t* data = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof matrix);
    std::memcpy(data, matrix.data(), sizeof matrix);

    std::mutex lock;
    std::vector<std::string> lines;
    const bool onMainThread = FFLogger().TriggerEventInMainThread();
    FFLogger().SetTriggerEventInMainThread(false);
    FFLogger().SetOnLog([&](const void*, uint32_t, TLogLevel, const std::string& message) {
        std::lock_guard guard(lock);
        lines.push_back(message);
    });
    const int sender = 0;
    const TPictureTurn turn = StreamTurn(stream, &sender);
    FFLogger().SetOnLog(nullptr);
    FFLogger().SetTriggerEventInMainThread(onMainThread);
    EXPECT_TRUE(turn.None());
    int width = 0, height = 0;
    UprightSize(stream, width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 180);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("display matrix"), std::string::npos) << lines[0];
    avformat_free_context(context);
}

// Damaged light-level and mastering blocks go; the picture is then tone-mapped by its transfer alone.
TEST(HdrBlocks, ImplausibleOnesAreDroppedAndPlausibleOnesKept)
{
    struct TCase {
        unsigned MaxCll, MaxFall;
        double MaxLuminance, MinLuminance;
        bool LightKept, MasteringKept;
    };
    const TCase cases[] = {
        {1000, 400, 1000, 0.005, true, true},
        {65535, 400, 1000, 0.005, false, true},
        {1000, 2000, 1000, 0.005, false, true},
        {1000, 400, 0, 0, true, false},
        {1000, 400, 1e6, 0.005, true, false},
        {1000, 400, 1000, 2000, true, false},
    };
    for (const TCase& c : cases) {
        AVFrame* frame = av_frame_alloc();
        AVContentLightMetadata* light = av_content_light_metadata_create_side_data(frame);
        light->MaxCLL = c.MaxCll;
        light->MaxFALL = c.MaxFall;
        AVMasteringDisplayMetadata* mastering = av_mastering_display_metadata_create_side_data(frame);
        mastering->has_luminance = 1;
        mastering->max_luminance = av_d2q(c.MaxLuminance, 1 << 20);
        mastering->min_luminance = av_d2q(c.MinLuminance, 1 << 20);
        DropImplausibleHdrBlocks(frame);
        EXPECT_EQ(av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL) != nullptr, c.LightKept)
            << c.MaxCll << "/" << c.MaxFall;
        EXPECT_EQ(av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA) != nullptr,
                  c.MasteringKept)
            << c.MaxLuminance << "/" << c.MinLuminance;
        av_frame_free(&frame);
    }
}

} // namespace
