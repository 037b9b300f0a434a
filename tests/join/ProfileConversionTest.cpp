// Every profile converts a generated clip with its default settings into a
// file that an independent reader (Debian's ffprobe/ffmpeg) finds as the
// profile states. Each profile writes one line of the results table into
// profile-results/<code>.txt of the build tree.
#include "catalogue/FormatCatalogue.h"
#include "core/IniFile.h"
#include "engine/ffmpeg/FFmpegLoader.h"
#include "engine/options/CodecNames.h"
#include "join/ConversionRun.h"
#include "tests/join/ProfileRun.h"
#include "tests/support/MediaChecks.h"
#include "tests/support/MediaGenerator.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// What ffprobe calls the container that a file extension asks for.
const std::map<std::string, std::string> kDemuxerOfExtension = {
    {"mp4", "mov,mp4,m4a,3gp,3g2,mj2"}, {"m4a", "mov,mp4,m4a,3gp,3g2,mj2"}, {"mov", "mov,mp4,m4a,3gp,3g2,mj2"},
    {"3gp", "mov,mp4,m4a,3gp,3g2,mj2"}, {"avi", "avi"},   {"wmv", "asf"},   {"asf", "asf"},   {"wma", "asf"},
    {"flv", "flv"},   {"swf", "swf"},   {"mpg", "mpeg"},  {"ts", "mpegts"}, {"mkv", "matroska,webm"},
    {"mka", "matroska,webm"},   {"dv", "dv"},     {"mp3", "mp3"},   {"aac", "aac"},   {"wav", "wav"},
    {"ogg", "ogg"},   {"ac3", "ac3"},   {"amr", "amr"},   {"aiff", "aiff"}, {"au", "au"},     {"voc", "voc"},
    {"flac", "flac"}, {"mmf", "mmf"},     {"webm", "matroska,webm"}, {"opus", "ogg"},
};

// "format_name", "duration", and "video.width", "audio.sample_rate"... of the first stream of each kind.
std::map<std::string, std::string> Probe(const std::string& path)
{
    // Asks ffprobe for the container's name and length and, per stream, codec, tag, profile,
    // level, picture and sound fields. The field lambdas below read an absent key as empty.
    return ProbeFields(path, "format=format_name,duration:stream=codec_type,codec_name,codec_tag_string,profile,"
                             "level,width,height,pix_fmt,r_frame_rate,sample_rate,channels");
}

// The file's length: the container's, or where its last packet ends when the
// container states none (SWF).
double Length(const std::string& path, const std::string& stated)
{
    // A stated duration wins; ffprobe prints N/A when the container states none.
    if (!stated.empty() && stated != "N/A")
        return std::atof(stated.c_str());
    std::string packets;
    // Each packet line reads 'pts,duration' in seconds, and the end is the largest sum: a last
    // packet at 1.46 lasting 0.04 gives 1.5. Lines without a comma are skipped, and a value atof
    // cannot read counts as 0.
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", path},
               &packets);
    double end = 0;
    std::istringstream lines(packets);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma != std::string::npos)
            end = std::max(end, std::atof(line.c_str()) + std::atof(line.c_str() + comma + 1));
    }
    return end;
}

// The codec ffprobe reports for an engine encoder name; the container's own
// default when the name chooses none.
std::string ExpectedCodec(const std::string& encoder, AVMediaType type, const std::string& extension)
{
    TFoundCodec found;
    std::string error;
    // A resolvable encoder name gives the codec it encodes, and a found OwnAmrNb encoder is
    // expected as amr_nb.
    if (!encoder.empty() && FindCodec(encoder, type, true, FF_COMPLIANCE_NORMAL, found, error)) {
        if (found.OwnAmrNb)
            return "amr_nb";
        if (found.Codec)
            return avcodec_get_name(found.Codec->id);
    }
    // With no encoder, or one FindCodec cannot resolve, the expectation is the codec libavformat
    // guesses for a file named x.<extension>. An extension with no known muxer expects an empty
    // codec name.
    const AVOutputFormat* format = av_guess_format(nullptr, ("x." + extension).c_str(), nullptr);
    return format ? avcodec_get_name(av_guess_codec(format, nullptr, nullptr, nullptr, type)) : "";
}

// What decoding the whole file with the ffmpeg program reports. FFmpeg's MPEG-PS
// demuxer can hand out one AC-3 time stamp twice where a frame straddles two
// packs (a file remuxed by the ffmpeg program itself does it too); the checking
// program's own muxer then complains about it, which is no fault of the file.
std::string DecodeErrors(const std::string& file)
{
    std::string output;
    // Decoding into the null muxer reads every packet. Lines about non-monotonic DTS are dropped,
    // and a nonzero exit with nothing else printed still counts as an error.
    const int status = RunProgram({"ffmpeg", "-v", "error", "-i", file, "-f", "null", "-"}, &output);
    std::string errors;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("non monotonically increasing dts to muxer") == std::string::npos)
            errors += line + "\n";
    if (status != 0 && errors.empty())
        errors = "ffmpeg ended with " + std::to_string(status);
    return errors;
}

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> TopLevelBoxes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::string> boxes;
    // Walks at most eight boxes. Each header is a 32-bit big-endian size and a four-letter type,
    // and size 1 means a 64-bit size follows in the next eight bytes.
    for (uint64_t offset = 0; boxes.size() < 8;) {
        unsigned char header[16] = {};
        file.seekg(static_cast<std::streamoff>(offset));
        if (!file.read(reinterpret_cast<char*>(header), 8))
            break;
        uint64_t size = (uint64_t{header[0]} << 24) | (uint64_t{header[1]} << 16) | (uint64_t{header[2]} << 8) |
                        header[3];
        if (size == 1 && file.read(reinterpret_cast<char*>(header + 8), 8)) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | header[i];
        }
        boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
        // A size below 8, such as 0 for a box running to the end of the file, cannot move the walk
        // on, so the list ends with that box.
        if (size < 8)
            break;
        offset += size;
    }
    return boxes;
}

// What today's profiles promise beyond codec and size: the encoder's profile and level, the pixel
// format, the MP4 tag Apple's players need and the index at the front.
void CheckTodaysPromises(const TFormatCatalogue& catalogue, int code, const std::string& output,
                         const std::function<std::string(const std::string&)>& field,
                         std::vector<std::string>& problems)
{
    const auto expect = [&](const std::string& what, const std::string& wanted, const std::string& got) {
        if (wanted != got)
            problems.push_back(what + " " + got + " (wanted " + wanted + ")");
    };
    // Only profiles whose catalogue entry has paraPixelFormat make these checks.
    const std::string format = catalogue.Para(code, "paraPixelFormat", "");
    if (format.empty())
        return; // one of the classic profiles, which promise none of this
    if (!field("video.codec_name").empty())
        expect("pixel format", format == "as source" ? "yuv420p" : format, field("video.pix_fmt"));
    const int level = std::atoi(catalogue.Para(code, "paraLevel", "0").c_str());
    if (field("video.codec_name") == "h264") {
        // paraProfile main is expected as ffprobe's Main, and any other value as High.
        expect("H.264 profile", catalogue.Para(code, "paraProfile", "") == "main" ? "Main" : "High",
               field("video.profile"));
        expect("H.264 level", std::to_string(level), field("video.level"));
    }
    if (field("video.codec_name") == "hevc") {
        expect("HEVC profile", "Main", field("video.profile"));
        // A catalogue level of 51 is therefore expected as 153.
        expect("HEVC level", std::to_string(level * 3), field("video.level")); // ffprobe gives level x 30
    }
    if (const std::string tag = catalogue.Para(code, "paraTag", ""); !tag.empty())
        expect("codec tag", tag, field("video.codec_tag_string"));
    if (catalogue.Para(code, "paraFastStart", "") == "1") {
        const std::vector<std::string> boxes = TopLevelBoxes(output);
        // Gives the box's position in the list, or the list's length when absent. A missing moov
        // with an mdat present therefore counts as after it.
        const auto at = [&boxes](const char* box) { return std::find(boxes.begin(), boxes.end(), box) - boxes.begin(); };
        if (at("moov") > at("mdat"))
            problems.push_back("index after the media (wanted it at the front)");
    }
}

// Catalogue categories from this one on are converted from the shorter clip.
constexpr int kFirstTodayCategory = 28;
constexpr double kTodaySeconds = 1.5;

class ProfileConversion : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite()
    {
        // The engine libraries must load before any conversion. The three sources are made once
        // for the whole suite and removed in TearDownTestSuite.
        ASSERT_TRUE(FFmpegLoader().LoadLibs(kEngineLibrarySet));
        s_Folder = std::make_unique<TTempDir>();
        TMediaRecipe video;
        // 640x480 at 25 fps with 44100 Hz sound; the checks read a size of 'as source' as this
        // 640x480.
        video.Width = 640, video.Height = 480, video.FrameRate = "25", video.Duration = 3, video.SampleRate = 44100;
        MakeMedia(video, s_Folder->File("source.mp4"));
        // Today's profiles go up to 4K with slow encoders: a shorter clip shows as much.
        video.Duration = kTodaySeconds;
        MakeMedia(video, s_Folder->File("short.mp4"));
        TMediaRecipe audio;
        audio.Video = false, audio.AudioCodec = "pcm_s16le", audio.Duration = 3, audio.SampleRate = 44100;
        MakeMedia(audio, s_Folder->File("source.wav"));
    }
    static void TearDownTestSuite() { s_Folder.reset(); }

    // Converts one source with the profile's defaults; returns the problems found.
    std::vector<std::string> ConvertAndCheck(int code, const std::string& source, const std::string& tag)
    {
        TTempDir work;
        std::string error;
        const std::string output = ConvertWithProfileDefaults(code, source, work.Path(), tag, error);
        // An empty output means set-up or conversion failed, and its reason is the only problem
        // reported.
        if (output.empty())
            return {error};
        const std::string catalogFile = ShippedCatalogFile();

        std::vector<std::string> problems;
        // Reads the settings copy in the work folder that the conversion used, so the expected
        // values are the profile's defaults.
        const TIniFile settings(work.File("tarnwick.ini"), true);
        const std::string section = ProfileSectionName(code);
        const std::string extension = TFormatCatalogue(catalogFile).FileExt(code);
        const auto probed = Probe(output);
        const auto field = [&probed](const std::string& key) {
            const auto entry = probed.find(key);
            return entry == probed.end() ? std::string() : entry->second;
        };
        const auto expect = [&](const std::string& what, const std::string& wanted, const std::string& got) {
            if (wanted != got)
                problems.push_back(what + " " + got + " (wanted " + wanted + ")");
        };
        // An extension missing from the table expects '?', which no probe returns, so it is always
        // reported.
        expect("container", kDemuxerOfExtension.count(extension) ? kDemuxerOfExtension.at(extension) : "?",
               field("format_name"));
        const double duration = Length(output, field("duration"));
        const double wanted = source.ends_with("short.mp4") ? kTodaySeconds : 3.0;
        // The length may differ by at most 0.2 s from 1.5 s for short.mp4 or 3 s for the other
        // sources.
        if (std::fabs(duration - wanted) > 0.2)
            problems.push_back("length " + std::to_string(duration));
        const std::string decodeErrors = DecodeErrors(output);
        if (!decodeErrors.empty())
            problems.push_back("decode: " + decodeErrors.substr(0, 120));

        const std::string videoEncoder = settings.ReadString(section, "paraVideoEncoder", "");
        const bool videoProfile = !videoEncoder.empty();
        // Video checks run only for a video profile converted from an mp4 clip, since the WAV
        // source has no picture to compare.
        if (videoProfile && source.ends_with(".mp4")) {
            std::string size = settings.ReadString(section, "paraVideoSize", "");
            if (size == "as source")
                size = "640x480";
            const std::string frameRate = settings.ReadString(section, "paraFrameRate", "");
            const TFormatCatalogue catalogue(catalogFile);
            const std::string format = catalogue.Format(code);
            expect("video codec", ExpectedCodec(videoEncoder, AVMEDIA_TYPE_VIDEO, extension),
                   field("video.codec_name"));
            // Devices that take only Baseline H.264 get it.
            if (catalogue.Para(code, "paraCoder", "") == "0" &&
                field("video.profile").find("Baseline") == std::string::npos)
                problems.push_back("H.264 profile " + field("video.profile") + " (wanted Baseline)");
            // DVD and VCD formats skip the size and frame-rate checks. Elsewhere the rate must
            // match within 0.01 unless it is 'as source'.
            if (format.find("dvd") == std::string::npos && format.find("vcd") == std::string::npos) {
                expect("size", size, field("video.width") + "x" + field("video.height"));
                if (frameRate != "as source" &&
                    std::fabs(FractionValue(field("video.r_frame_rate")) - std::atof(frameRate.c_str())) > 0.01)
                    problems.push_back("frame rate " + field("video.r_frame_rate") + " (wanted " + frameRate + ")");
            }
        } else if (!field("video.codec_name").empty()) {
            problems.push_back("unexpected video " + field("video.codec_name"));
        }
        CheckTodaysPromises(TFormatCatalogue(catalogFile), code, output, field, problems);
        const std::string audioEncoder = settings.ReadString(section, "paraAudioEncoder", "");
        expect("audio codec", ExpectedCodec(audioEncoder, AVMEDIA_TYPE_AUDIO, extension),
               field("audio.codec_name"));
        const std::string rate = settings.ReadString(section, "paraSampleRate", "");
        // Sample rate and channels are compared only when they name a value, and absent channels
        // are expected as 2.
        if (rate != "as source")
            expect("sample rate", rate, field("audio.sample_rate"));
        const std::string channels = settings.ReadString(section, "paraChannel", "2");
        if (channels != "as source")
            expect("channels", channels, field("audio.channels"));
        return problems;
    }

    static std::unique_ptr<TTempDir> s_Folder;
};

std::unique_ptr<TTempDir> ProfileConversion::s_Folder;

void RecordResult(int code, const std::string& source, const std::vector<std::string>& problems)
{
    // Writes one line per code and source into profile-results/<code>-<source>.txt under the
    // working directory, replacing any earlier file.
    std::filesystem::create_directories("profile-results");
    std::ofstream line("profile-results/" + std::to_string(code) + "-" + source + ".txt", std::ios::trunc);
    line << code << " | " << ProfileName(code) << " | from " << source << " | "
         << (problems.empty() ? std::string("ok") : "FAILED:");
    for (const std::string& problem : problems)
        line << " " << problem << ";";
    line << "\n";
}

} // namespace

TEST_P(ProfileConversion, DefaultsMakeAFileTheDeviceTakes)
{
    const int code = GetParam();
    if (LeftOutUnderSanitizers(code))
        GTEST_SKIP() << "a 4K encode, left to the build without sanitizers";
    // Categories 27 and 35 are treated as sound-only and are converted again from the WAV source.
    const bool audioOnly = ProfileCategory(code) == 27 || ProfileCategory(code) == 35;
    // Categories from kFirstTodayCategory on use the 1.5 s clip, the others the 3 s one.
    std::vector<std::string> sources = {ProfileCategory(code) >= kFirstTodayCategory ? "short.mp4" : "source.mp4"};
    if (audioOnly)
        sources.push_back("source.wav");
    for (const std::string& source : sources) {
        const std::vector<std::string> problems = ConvertAndCheck(code, s_Folder->File(source), source);
        RecordResult(code, source, problems);
        EXPECT_TRUE(problems.empty()) << ProfileName(code) << " from " << source << ": "
                                      << ::testing::PrintToString(problems);
    }
}

// One test per profile code, named by the code.
INSTANTIATE_TEST_SUITE_P(AllProfiles, ProfileConversion, ::testing::ValuesIn(AllProfileCodes()),
                         [](const ::testing::TestParamInfo<int>& parameter) { return std::to_string(parameter.param); });
