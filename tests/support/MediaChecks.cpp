#include "tests/support/MediaChecks.h"

#include "tests/support/MediaGenerator.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace tarnwick::test {

std::map<std::string, std::string> ProbeFields(const std::string& path, const std::string& entries)
{
    std::string text;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", entries, "-of", "default", path}, &text);
    std::map<std::string, std::string> fields, block;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == "[/STREAM]" || line == "[/FORMAT]") {
            const std::string prefix = line == "[/FORMAT]" ? "" : block["codec_type"] + ".";
            for (const auto& [key, value] : block)
                fields.try_emplace(prefix + key, value);
            block.clear();
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            block[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return fields;
}

double FractionValue(const std::string& fraction)
{
    const auto slash = fraction.find('/');
    const double denominator = slash == std::string::npos ? 1 : std::atof(fraction.c_str() + slash + 1);
    return denominator == 0 ? 0 : std::atof(fraction.c_str()) / denominator;
}

double FormatDuration(const std::string& path)
{
    std::string output;
    RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path}, &output);
    return std::atof(output.c_str());
}

// Times (s) at which the picture turns white, read by the ffmpeg program.
std::vector<double> FlashTimes(const std::string& path, int fps)
{
    std::string raw;
    RunProgram({"ffmpeg", "-v", "quiet", "-i", path, "-an", "-vf", "scale=8:8,format=gray", "-f", "rawvideo", "-"},
               &raw);
    std::vector<double> times;
    bool white = false;
    for (size_t frame = 0; frame * 64 + 64 <= raw.size(); ++frame) {
        int sum = 0;
        for (size_t i = 0; i < 64; ++i)
            sum += static_cast<unsigned char>(raw[frame * 64 + i]);
        const bool now = sum / 64 > 128;
        if (now && !white)
            times.push_back(static_cast<double>(frame) / fps);
        white = now;
    }
    return times;
}

std::vector<double> FlashPresentationTimes(const std::string& path)
{
    std::string listed;
    RunProgram({"ffprobe", "-v", "error", "-f", "lavfi", "movie=" + path + ",scale=8:8,signalstats", "-show_entries",
                "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"},
               &listed);
    std::vector<double> times;
    bool white = false;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const bool now = std::atof(line.c_str() + comma + 1) > 128;
        if (now && !white)
            times.push_back(std::atof(line.c_str()));
        white = now;
    }
    return times;
}

// Times (s) at which a beep starts after quiet.
namespace {

std::vector<double> BeepsIn(const std::string& path, const std::vector<std::string>& soundFilter)
{
    std::vector<std::string> command = {"ffmpeg", "-v", "quiet", "-i", path, "-vn"};
    command.insert(command.end(), soundFilter.begin(), soundFilter.end());
    command.insert(command.end(), {"-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    std::string raw;
    RunProgram(command, &raw);
    std::vector<double> times;
    size_t quiet = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int sample = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1]) << 8);
        if (std::abs(sample) > 6000) {
            if (quiet > 1200) // 0.15 s of quiet before it
                times.push_back(static_cast<double>(i / 2) / 8000.0);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return times;
}

} // namespace

std::vector<double> BeepTimes(const std::string& path) { return BeepsIn(path, {}); }

std::vector<double> BeepPresentationTimes(const std::string& path)
{
    return BeepsIn(path, {"-af", "aresample=async=1:min_hard_comp=0.001:first_pts=0"});
}

// One picture of the file at a time, as rgb24 bytes, decoded by the ffmpeg program.
std::vector<uint8_t> PictureAt(const std::string& path, double seconds)
{
    std::string raw;
    RunProgram({"ffmpeg", "-v", "quiet", "-ss", std::to_string(seconds), "-i", path, "-frames:v", "1", "-f",
                "rawvideo", "-pix_fmt", "rgb24", "-"},
               &raw);
    return {raw.begin(), raw.end()};
}

// A clip of one colour with a frame of another around it, made by the ffmpeg program.
void MakeFramedClip(const std::string& path, int width, int height, int border, const std::string& outside,
                    const std::string& inside, double seconds)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string picture = "color=c=" + outside + ":s=" + size + ":r=25:d=" + std::to_string(seconds) +
                                ",drawbox=x=" + std::to_string(border) + ":y=" + std::to_string(border) +
                                ":w=" + std::to_string(width - 2 * border) + ":h=" +
                                std::to_string(height - 2 * border) + ":color=" + inside + ":t=fill";
    std::string output;
    if (RunProgram({"ffmpeg", "-y", "-v", "error", "-f", "lavfi", "-i", picture, "-f", "lavfi", "-i",
                    "sine=sample_rate=44100:duration=" + std::to_string(seconds), "-c:v", "mpeg4", "-q:v", "2",
                    "-c:a", "aac", "-shortest", path},
                   &output) != 0)
        throw std::runtime_error("ffmpeg could not make " + path + ": " + output);
}

TLoudnessReading CheckedLoudness(const std::string& path, double start, double length)
{
    std::vector<std::string> command = {"ffmpeg", "-nostdin", "-hide_banner", "-ss", std::to_string(start)};
    if (length > 0)
        command.insert(command.end(), {"-t", std::to_string(length)});
    command.insert(command.end(), {"-i", path, "-map", "0:a:0", "-af", "ebur128=peak=true", "-f", "null", "-"});
    std::string log;
    RunProgram(command, &log);
    const auto field = [&log](const std::string& pattern) -> double {
        std::smatch found;
        if (!std::regex_search(log, found, std::regex(pattern)))
            return NAN;
        return found[1].str() == "-inf" ? -INFINITY : std::atof(found[1].str().c_str());
    };
    // The summary at the end, not the running lines.
    const size_t summary = log.rfind("Summary:");
    log = summary == std::string::npos ? std::string() : log.substr(summary);
    return {field(R"(I:\s*(-?[0-9.]+|-inf) LUFS)"), field(R"(Peak:\s*(-?[0-9.]+|-inf) dBFS)")};
}

} // namespace tarnwick::test
