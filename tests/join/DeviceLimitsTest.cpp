// Every device profile's defaults, given the most demanding clip a phone makes today (1080p at 59.94 fps,
// 10-bit, 5.1 sound), must make a file within its device's published playback limits. The limits are the
// catalogue tests' table; ffprobe is the judge.
#include "catalogue/FormatCatalogue.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "tests/catalogue/DeviceLimits.h"
#include "tests/join/ProfileRun.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

extern "C" {
#include <libavutil/pixdesc.h>
}

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// The length the source clip is made with in SetUpTestSuite. Probe also divides each stream's
// summed packet bytes by it instead of by the converted file's own duration, so the bit rates hold
// only while the output lasts as long as the source.
constexpr double kClipSeconds = 2;

// "video.codec_name", "audio.sample_rate"... of the first stream of each kind, and each kind's bit rate
// ("video.kbps") from the sizes of its packets.
std::map<std::string, std::string> Probe(const std::string& path)
{
    // The per-stream fields come from one query. The bit rates are added after it, since they are
    // computed from packet sizes rather than read as a field.
    std::map<std::string, std::string> fields = ProbeFields(
        path, "stream=codec_type,codec_name,profile,level,width,height,pix_fmt,r_frame_rate,sample_rate,channels");
    for (const auto& [kind, selector] : {std::pair{"video", "v:0"}, std::pair{"audio", "a:0"}}) {
        std::string packets;
        // With "csv=p=0" ffprobe prints one packet size per line with no section prefix, so the
        // sum of the lines is the stream's byte count. For example, 250000 bytes over 2 s gives
        // 250000*8/1000/2 = 1000 kbit/s.
        RunProgram({"ffprobe", "-v", "error", "-select_streams", selector, "-show_entries", "packet=size", "-of",
                    "csv=p=0", path},
                   &packets);
        // A file with no stream of this kind gives no lines, so its rate is stored as 0.
        double bytes = 0;
        std::istringstream sizes(packets);
        for (std::string size; std::getline(sizes, size);)
            bytes += std::atof(size.c_str());
        fields[std::string(kind) + ".kbps"] = std::to_string(bytes * 8 / 1000 / kClipSeconds);
    }
    return fields;
}

// An exact, case-sensitive match against the comma-separated entries. Spaces are not trimmed, so
// "h264, hevc" would not match "hevc". An empty list gives false, which is why callers skip empty
// lists.
bool Listed(const std::string& list, const std::string& value)
{
    std::istringstream entries(list);
    for (std::string entry; std::getline(entries, entry, ',');)
        if (entry == value)
            return true;
    return false;
}

// Whether the file's H.264 picture parameters ask for CABAC, as the ffmpeg program's header tracer reads them.
bool UsesCabac(const std::string& path)
{
    std::string trace;
    // Stream copy of the first video stream through the trace_headers bitstream filter into the
    // null muxer, so nothing is decoded or written. The search below relies on the tracer's lines
    // being in the captured text.
    RunProgram({"ffmpeg", "-hide_banner", "-i", path, "-map", "0:v:0", "-c", "copy", "-bsf:v", "trace_headers", "-f",
                "null", "-"},
               &trace);
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find("entropy_coding_mode_flag") != std::string::npos && line.ends_with("= 1"))
            return true;
    return false;
}

// What in the file lies outside the device's limits.
std::vector<std::string> LimitsBroken(const TDeviceLimits& limits, const std::string& path)
{
    std::map<std::string, std::string> file = Probe(path);
    std::vector<std::string> broken;
    // The map is indexed with operator[]. A key ffprobe did not report is inserted as "", so
    // number() gives 0 and listed() compares "".
    const auto number = [&file](const std::string& key) { return std::atof(file[key].c_str()); };
    const auto listed = [&](const char* what, const char* allowed, const std::string& key) {
        // An empty allowed list means the device sets no rule for that field.
        if (allowed[0] != '\0' && !Listed(allowed, file[key]))
            broken.push_back(std::string(what) + " " + file[key] + " (takes " + allowed + ")");
    };
    const auto atMost = [&](const char* what, double limit, double value, double slack = 0) {
        // A limit of 0 or less means no limit. Slack widens the bound: with 0.10, a 2500 kbit/s
        // limit lets up to 2750 pass.
        if (limit > 0 && value > limit * (1 + slack))
            broken.push_back(std::string(what) + " " + std::to_string(value) + " (at most " + std::to_string(limit) + ")");
    };
    listed("video codec", limits.VideoCodecs, "video.codec_name");
    // Profile, level and entropy coding mean something only for a given codec, so they are checked
    // only for the codec that was found.
    if (file["video.codec_name"] == "h264") {
        listed("H.264 profile", limits.H264Profiles, "video.profile");
        // The level is compared as the number ffprobe prints, so MaxH264Level has to be given in
        // that same scale.
        atMost("H.264 level", limits.MaxH264Level, number("video.level"));
        if (limits.CavlcOnly && UsesCabac(path))
            broken.push_back("H.264 with CABAC (takes CAVLC only)");
    }
    if (file["video.codec_name"] == "hevc")
        atMost("HEVC level", limits.MaxHevcLevel, number("video.level"));
    if (file["video.codec_name"] == "mpeg4")
        listed("MPEG-4 profile", limits.Mpeg4Profiles, "video.profile");
    const double width = number("video.width"), height = number("video.height");
    // The frame is checked by pixel count and by longer side, so orientation does not matter. A
    // 1080x1920 file passes 1920x1080 limits on both counts. The cast keeps the product from
    // overflowing int, and a zero in either limit gives 0, which means no limit.
    atMost("pixels", static_cast<double>(limits.MaxWidth) * limits.MaxHeight, width * height);
    atMost("longer side", std::max(limits.MaxWidth, limits.MaxHeight), std::max(width, height));
    // The 0.001 slack lets 30000/1001 (29.97003) pass a limit written as 29.97, because
    // 29.97*1.001 is about 30.0.
    atMost("frame rate", limits.MaxFrameRate, FractionValue(file["video.r_frame_rate"]), 0.001);
    // Rate control settles within a few frames; a short clip may overshoot its average a little.
    atMost("video kbit/s", limits.MaxVideoKbps, number("video.kbps"), 0.10);
    // An unknown or empty format name gives a null descriptor, which is counted as broken.
    // comp[0].depth is the first plane's bit depth, so a 10-bit source must come out 8-bit.
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(av_get_pix_fmt(file["video.pix_fmt"].c_str()));
    if (format == nullptr || format->comp[0].depth != 8)
        broken.push_back("pixel format " + file["video.pix_fmt"] + " (players take 8 bits)");
    listed("audio codec", limits.AudioCodecs, "audio.codec_name");
    atMost("audio kbit/s", limits.MaxAudioKbps, number("audio.kbps"), 0.10);
    listed("sample rate", limits.SampleRates, "audio.sample_rate");
    // The 6-channel source shows whether a profile mixes down to the device's channel count.
    atMost("channels", limits.MaxChannels, number("audio.channels"));
    return broken;
}

// The first table row whose inclusive code range holds the code is returned. When no device covers
// the code, the result is null.
const TDeviceLimits* LimitsOf(int code)
{
    for (const TDeviceLimits& limits : kDeviceLimits)
        if (limits.FirstCode <= code && code <= limits.LastCode)
            return &limits;
    return nullptr;
}

// Only profiles that have a limits row become parameters, so the test's *LimitsOf(code) never
// dereferences null.
std::vector<int> DeviceProfileCodes()
{
    std::vector<int> codes;
    for (const int code : AllProfileCodes())
        if (LimitsOf(code) != nullptr)
            codes.push_back(code);
    return codes;
}

class DeviceLimits : public ::testing::TestWithParam<int> {
protected:
    // Runs once for all parameters. It loads the engine libraries, then makes the single clip
    // every profile converts, which s_Folder holds until TearDownTestSuite.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet));
        s_Folder = std::make_unique<TTempDir>();
        TMediaRecipe phone;
        phone.VideoCodec = "libx264", phone.PixelFormat = "yuv420p10le";
        phone.Width = 1920, phone.Height = 1080, phone.FrameRate = "60000/1001", phone.Duration = kClipSeconds;
        phone.SampleRate = 48000, phone.Channels = 6;
        // The "ultrafast" preset only speeds up making the source. Only the profile's output is
        // judged.
        phone.ExtraArguments = {"-preset", "ultrafast"};
        MakeMedia(phone, s_Folder->File("phone.mp4"));
    }
    static void TearDownTestSuite() { s_Folder.reset(); }

    static std::unique_ptr<TTempDir> s_Folder;
};

std::unique_ptr<TTempDir> DeviceLimits::s_Folder;

} // namespace

TEST_P(DeviceLimits, DefaultsStayWithinTheDevicesPublishedLimits)
{
    const int code = GetParam();
    if (LeftOutUnderSanitizers(code))
        GTEST_SKIP() << "a 4K encode, left to the build without sanitizers";
    const TDeviceLimits& limits = *LimitsOf(code);
    TTempDir work;
    std::string error;
    // Each parameter converts into its own fresh folder. An empty result means the conversion
    // failed, with the reason in error.
    const std::string output = ConvertWithProfileDefaults(code, s_Folder->File("phone.mp4"), work.Path(), "device", error);
    ASSERT_FALSE(output.empty()) << error;
    // Comparing against an empty vector makes a failure print every broken limit, followed by the
    // profile and the device.
    EXPECT_EQ(LimitsBroken(limits, output), std::vector<std::string>{})
        << ProfileName(code) << " for " << limits.Device;
}

// Each instance is named by its profile code alone.
INSTANTIATE_TEST_SUITE_P(DeviceProfiles, DeviceLimits, ::testing::ValuesIn(DeviceProfileCodes()),
                         [](const ::testing::TestParamInfo<int>& parameter) { return std::to_string(parameter.param); });
