#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/PhoneClips.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

namespace tarnwick::test {
namespace {

// Mean brightness of a 24-bit picture.
double Brightness(const TBitmap24& bitmap)
{
    double sum = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width() * 3; ++x)
            sum += bitmap.Row(y)[x];
    return bitmap.Width() > 0 ? sum / (bitmap.Width() * 3.0 * bitmap.Height()) : 0;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerMedia(); }
    void TearDown() override { m_Player.Close(true); } // before the recorder goes
    TVAVoduri m_Player;
    TPlayerRecorder m_Recorder{m_Player};
};

TEST_F(PlayerTest, OpensPlaysClosesAndReopens)
{
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(m_Player.Open(PlayerMedia().Clip, &m_Recorder)) << m_Player.LastError();
        EXPECT_NEAR(static_cast<double>(m_Recorder.Duration), 3e6, 1e5);
        EXPECT_EQ(m_Recorder.FrameWidth, 320);
        EXPECT_EQ(m_Recorder.FrameHeight, 240);
        ASSERT_NE(m_Player.Probe(), nullptr);
        EXPECT_EQ(m_Player.Probe()->VideoStreamCount(), 1);
        ASSERT_TRUE(PumpUntil([&] { return m_Recorder.LastPosition() > 300000; }));
        EXPECT_FALSE(m_Player.IsPaused());
        m_Player.Close(true);
        EXPECT_TRUE(m_Recorder.HasState(psStop));
        EXPECT_TRUE(m_Player.IsPaused());
        EXPECT_EQ(m_Player.CurrentFrame().Width(), 0);
    }
    // Closing with nothing open returns at once.
    m_Player.Close(true);
}

TEST_F(PlayerTest, EventsArriveInTheMainThreadInOrder)
{
    ASSERT_TRUE(m_Player.Open(PlayerMedia().Short, &m_Recorder)) << m_Player.LastError();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.HasState(psEnd); }));
    m_Player.Close(true);
    const auto events = m_Recorder.Events();
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].Kind, evFileOpen);
    EXPECT_EQ(events[1].Kind, evState);
    EXPECT_EQ(events[1].Value, psPlay);
    EXPECT_EQ(events.back().Kind, evState);
    EXPECT_EQ(events.back().Value, psStop);
    int64_t previous = -1;
    for (const auto& event : events) {
        EXPECT_TRUE(event.InMainThread);
        if (event.Kind != evPosition)
            continue;
        EXPECT_GE(event.Value, 0);
        if (previous >= 0) {
            EXPECT_GT(event.Value, previous + 10000); // never closer than 10 ms of clock
        }
        EXPECT_LE(event.Value, m_Recorder.Duration);
        previous = event.Value;
    }
    EXPECT_GT(previous, 800000);
}

TEST_F(PlayerTest, StartsPausedThenResumesAndSteps)
{
    ASSERT_TRUE(m_Player.Open(PlayerMedia().Clip, &m_Recorder, true)) << m_Player.LastError();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.HasState(psPause); }));
    EXPECT_TRUE(m_Player.IsPaused());
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.PictureCount() == 1; }));
    PumpFor(300);
    EXPECT_EQ(m_Recorder.PictureCount(), 1); // paused: the first picture stays
    EXPECT_LT(m_Recorder.LastPosition(), 100000);

    m_Player.StepFrame();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.HasState(psStep) && m_Player.IsPaused(); }));
    PumpFor(200);
    const int stepped = m_Recorder.PictureCount();
    EXPECT_EQ(stepped, 2);

    m_Player.Resume();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.HasState(psResume) && m_Recorder.LastPosition() > 500000; }));
    m_Player.Pause();
    m_Player.Pause(); // a second Pause reports nothing more
    PumpFor(200);
    const int64_t pausedAt = m_Recorder.LastPosition();
    PumpFor(300);
    EXPECT_LE(std::llabs(m_Recorder.LastPosition() - pausedAt), 20000);
    const auto events = m_Recorder.Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const TRecordedEvent& e) { return e.Kind == evState && e.Value == psPause; }),
              2); // the start and the first Pause
    m_Player.Close(true);
}

TEST_F(PlayerTest, SeeksForwardAndBackAndShowsTheSoughtPicture)
{
    ASSERT_TRUE(m_Player.Open(PlayerMedia().Flash, &m_Recorder, true)) << m_Player.LastError();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.HasState(psPause); }));
    const TBitmap24& first = m_Player.CurrentFrame();
    EXPECT_EQ(first.Width(), 320);
    EXPECT_EQ(first.Height(), 240);
    EXPECT_LT(Brightness(first), 20);

    struct TCase {
        int64_t Position;
        bool White;
    } const cases[] = {{1030000, true}, {2000000, false}, {1030000, true}, {400000, false}}; // white: 1.023..1.063 s
    for (const TCase& test : cases) {
        m_Player.Seek(0, true, test.Position);
        ASSERT_TRUE(PumpUntil([&] {
            const auto picture = m_Recorder.LastPicture();
            return picture && std::fabs(picture->Pts - test.Position / 1e6) < 0.03;
        })) << test.Position;
        EXPECT_EQ(Brightness(m_Player.CurrentFrame()) > 200, test.White) << test.Position;
        EXPECT_TRUE(PumpUntil(
            [&] { return std::llabs(m_Recorder.LastPosition() - test.Position) < 50000; }, 2000))
            << test.Position << " " << m_Recorder.LastPosition();
    }
    // Playing on from a seek keeps going forward.
    m_Player.Seek(0, true, 2500000);
    m_Player.Resume();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.HasState(psEnd); }));
    m_Player.Close(true);
}

TEST_F(PlayerTest, EndOfFileIsReportedOnceAndPlaybackStays)
{
    ASSERT_TRUE(m_Player.Open(PlayerMedia().Short, &m_Recorder)) << m_Player.LastError();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.HasState(psEnd); }));
    PumpFor(200);
    const auto events = m_Recorder.Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const TRecordedEvent& e) { return e.Kind == evState && e.Value == psEnd; }),
              1);
    EXPECT_GT(m_Player.CurrentFrame().Width(), 0);
    // The host rewinds to the front, paused; the sought picture reaches the display a moment later.
    m_Player.Pause();
    m_Player.Seek(4, true, 0);
    EXPECT_TRUE(PumpUntil([&] { return m_Recorder.LastPicture()->Pts < 0.05; }, 2000))
        << m_Recorder.LastPicture()->Pts;
    PumpFor(200);
    EXPECT_LT(m_Recorder.LastPicture()->Pts, 0.05) << "it stays there";
    m_Player.Close(true);
}

TEST_F(PlayerTest, WhatTheHookDrawsIsShown)
{
    m_Player.Hook = true;
    m_Player.OnHook = [](TCustomPlayer*, TBitmap24& bitmap, int64_t pts) {
        if (pts > 1500000)
            throw std::runtime_error("handler failure"); // that picture is shown as decoded
        for (int y = 0; y < bitmap.Height() / 2; ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                uint8_t* pixel = bitmap.Row(y) + x * 3;
                pixel[0] = 0;   // blue
                pixel[1] = 0;   // green
                pixel[2] = 255; // red
            }
    };
    ASSERT_TRUE(m_Player.Open(PlayerMedia().Clip, &m_Recorder)) << m_Player.LastError();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.PictureCount() > 3; }));
    m_Player.Pause();
    const TBitmap24& shown = m_Player.CurrentFrame();
    const uint8_t* top = shown.Row(10) + 30;
    EXPECT_EQ(top[2], 255);
    EXPECT_LT(top[1], 10);
    EXPECT_NE(shown.Row(200)[2], 255); // the lower half is the clip's own
    m_Player.Seek(0, true, 2000000);
    ASSERT_TRUE(PumpUntil([&] {
        const auto picture = m_Recorder.LastPicture();
        return picture && picture->Pts > 1.9;
    }));
    EXPECT_NE(m_Player.CurrentFrame().Row(10)[32], 255);
    m_Player.Close(true);
}

TEST_F(PlayerTest, TextSubtitlesComeWithTheirPicturesAndGoAfterASeek)
{
    std::mutex lock;
    std::vector<std::pair<double, std::string>> shown; // picture time, its subtitle
    m_Recorder.OnPicture = [&](const TVideoPicture& picture) {
        std::lock_guard guard(lock);
        shown.emplace_back(picture.Pts, picture.SubtitleText);
    };
    ASSERT_TRUE(m_Player.Open(PlayerMedia().Subtitled, &m_Recorder)) << m_Player.LastError();
    EXPECT_EQ(m_Player.Probe()->SubtitleStreamCount(), 1);
    ASSERT_TRUE(PumpUntil([&] {
        const auto picture = m_Recorder.LastPicture();
        return picture && picture->Pts > 2.3;
    }));
    // Back before the subtitle: it shows again; then a seek past it clears it.
    m_Player.Seek(0, true, 200000);
    ASSERT_TRUE(PumpUntil([&] {
        const auto picture = m_Recorder.LastPicture();
        return picture && picture->Pts > 1.2 && picture->Pts < 1.9;
    }));
    m_Player.Seek(0, true, 2400000);
    ASSERT_TRUE(PumpUntil([&] {
        const auto picture = m_Recorder.LastPicture();
        return picture && picture->Pts > 2.5;
    }));
    m_Player.Close(true);
    std::lock_guard guard(lock);
    int during = 0;
    for (const auto& [pts, text] : shown) {
        if (pts > 0.55 && pts < 1.95) {
            EXPECT_EQ(text, "Hello there") << pts; // the markup is gone
            ++during;
        } else if (pts < 0.45 || pts > 2.05) {
            EXPECT_EQ(text, "") << pts;
        }
    }
    EXPECT_GT(during, 20);
}

TEST_F(PlayerTest, AudioOnlyShowsTheWaveAndReportsTheSoundsPosition)
{
    ASSERT_TRUE(m_Player.Open(PlayerMedia().AudioOnly, &m_Recorder)) << m_Player.LastError();
    EXPECT_EQ(m_Recorder.FrameWidth, -1);
    EXPECT_EQ(m_Recorder.FrameHeight, -1);
    EXPECT_EQ(m_Player.CurrentFrame().Width(), 0);
    EXPECT_EQ(m_Player.CurrentFrame().Height(), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.LastPosition() > 500000; }));
    const auto wave = m_Recorder.LastPicture();
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Width, 640);
    EXPECT_TRUE(std::any_of(wave->Pixels.begin(), wave->Pixels.end(), [](uint8_t v) { return v == 255; }));
    m_Player.SetAudioVolume(300);
    EXPECT_EQ(m_Player.AudioVolume(), 128);
    m_Player.SetMute(true);
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.HasState(psEnd); }));
    EXPECT_NEAR(static_cast<double>(m_Recorder.LastPosition()), 2e6, 1.5e5);
    m_Player.Close(true);
}

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = PlayerMedia().Folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string Truncated(const std::string& source, const std::string& name)
{
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return WriteFile(name, bytes.substr(0, bytes.size() / 2));
}

std::string CopiedAs(const std::string& source, const std::string& name)
{
    const std::string path = PlayerMedia().Folder + "/" + name;
    std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

TEST_F(PlayerTest, BadInputsFailWithATextOrPlay)
{
    std::string noise(50000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    struct TCase {
        std::string Path;
        bool Opens;
        std::string ErrorPart;
    } const cases[] = {
        {WriteFile("empty.mkv", ""), false, "empty.mkv"},
        {WriteFile("noise.bin", noise), false, "noise.bin"},
        {PlayerMedia().Folder + "/missing.mkv", false, "missing.mkv"},
        {Truncated(PlayerMedia().Clip, "truncated.mkv"), true, ""},
        {PlayerMedia().AudioOnly, true, ""},
        {PlayerMedia().Picture, true, ""},
        {CopiedAs(PlayerMedia().Short, "file:colon.mkv"), true, ""},
        {CopiedAs(PlayerMedia().Short, "name\xff\xfe.mkv"), true, ""},
    };
    for (const TCase& test : cases) {
        TPlayerRecorder recorder(m_Player);
        const bool opened = m_Player.Open(test.Path, &recorder);
        EXPECT_EQ(opened, test.Opens) << test.Path << ": " << m_Player.LastError();
        if (!opened) {
            EXPECT_NE(m_Player.LastError().find(test.ErrorPart), std::string::npos) << m_Player.LastError();
            continue;
        }
        PumpFor(400);
        m_Player.Close(true);
        EXPECT_TRUE(recorder.HasState(psStop)) << test.Path;
    }
}

// What the player shows of an HDR clip is near the usual zscale/tonemap rendering, far from the picture
// passed through.
TEST_F(PlayerTest, ShowsAnHdrClipToneMapped)
{
    TTempDir folder;
    MakeHdrClip(folder.File("hdr.mp4"), "smpte2084", 320, 180, 1);
    ASSERT_TRUE(m_Player.Open(folder.File("hdr.mp4"), &m_Recorder, true)) << m_Player.LastError();
    ASSERT_TRUE(PumpUntil([&] { return m_Recorder.LastPicture() != nullptr; }));
    const auto shown = m_Recorder.LastPicture();
    ASSERT_EQ(shown->Width, 320);
    std::vector<uint8_t> rgb;
    for (int y = 0; y < shown->Height; ++y)
        for (int x = 0; x < shown->Width; ++x) {
            const uint8_t* pixel = &shown->Pixels[static_cast<size_t>(y * shown->Stride + x * 4)];
            rgb.insert(rgb.end(), {pixel[2], pixel[1], pixel[0]});
        }
    const std::vector<uint8_t> reference =
        FilteredPictureAt(folder.File("hdr.mp4"), 0, "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,"
                                                      "tonemap=tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=tv,format=yuv420p");
    const double ours = Psnr(rgb, reference);
    EXPECT_GT(ours, 30.0);
    EXPECT_GT(ours, Psnr(PictureAt(folder.File("hdr.mp4"), 0), reference) + 8.0);
    m_Player.Close(true);
}

TEST_F(PlayerTest, ReportsMissingLibraries)
{
    FFmpegLoader().UnloadLib(liSDL);
    EXPECT_FALSE(m_Player.Open(PlayerMedia().Clip, &m_Recorder));
    EXPECT_EQ(m_Player.LastError(), "libav or libsdl not loaded.");
    ASSERT_TRUE(FFmpegLoader().LoadLib(liSDL));
}

} // namespace
} // namespace tarnwick::test
