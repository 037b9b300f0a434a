/*
 * Turns a probed media file into the texts of a file information dialog. ReadFileInfo opens the
 * file with a probe of its own and passes it to FileInfoFields. FileInfoFields reads the file
 * info, the first video stream and the first audio stream, and converts each number with the small
 * formatters here. A field stays empty whenever its value is unknown. The audio codec name is cut
 * from the probe's text report, not taken from the stream info, and a file that fails to load
 * keeps only its path, short name and error.
 */
#include "media/FileInfoFields.h"

#include "engine/common/TextRoutines.h"
#include "engine/probe/AVProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cctype>
#include <cmath>
#include <exception>
#include <filesystem>
#include <sstream>

namespace tarnwick {

namespace {

// A name of 46 or more characters gets shortened; a shorter one stays whole.
constexpr size_t kWholeNameBelow = 46;
constexpr size_t kShortNameLength = 40;

// UTF-8 continuation bytes have the bit pattern 10xxxxxx, so counting only the other bytes counts
// characters.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset just past the first `count` characters.
size_t CharacterOffset(const std::string& text, size_t count)
{
    size_t offset = 0;
    // `seen` counts lead bytes, and the loop stops on the lead byte of character number `count`.
    // For "aéb" with count 2 it stops at byte 3, just past "aé". A text with fewer characters
    // gives its full size.
    for (size_t seen = 0; offset < text.size(); ++offset) {
        if (!IsContinuationByte(text[offset]) && seen++ == count)
            break;
    }
    return offset;
}

size_t CharacterCount(const std::string& text)
{
    size_t count = 0;
    for (char c : text)
        count += IsContinuationByte(c) ? 0 : 1;
    return count;
}

} // namespace

std::string ShortSourceName(const std::string& path)
{
    if (CharacterCount(path) < kWholeNameBelow)
        return path;
    const std::string extension = std::filesystem::path(path).extension().string();
    // A 50-character "…/movie.mkv" becomes its first 40 characters + ".." + ".mkv" + two blanks; a
    // path without an extension ends in "..".
    return path.substr(0, CharacterOffset(path, kShortNameLength)) + ".." + extension + "  ";
}

std::string SecondsText(int64_t microseconds)
{
    if (microseconds < 0)
        return {};
    // 65250000 µs gives 65 and 250, which prints as "65.250 Second"; the ".3" precision pads 5 ms
    // to "005". Zero still prints "0.000 Second".
    return FormatText("%lld.%.3lld Second", static_cast<long long>(microseconds / 1000000),
                      static_cast<long long>(microseconds / 1000 % 1000));
}

std::string KnownNumberText(int64_t value) { return value > 0 ? std::to_string(value) : std::string(); }

std::string FrameRateText(int numerator, int denominator)
{
    if (numerator <= 0 || denominator <= 0)
        return {};
    // 30000/1001 is 29.97002; ×100 rounds to 2997, and 2997 % 100 = 97, so it prints "29.97". 25/1
    // rounds to 2500, so it prints "25". A rate like 24.999 also rounds to 2500 and prints "25".
    const double rate = static_cast<double>(numerator) / denominator;
    // Two decimals only when the rate is not whole, as the probe's report writes it.
    if (std::llround(rate * 100) % 100 == 0)
        return FormatText("%.0f", rate);
    return FormatText("%.2f", rate);
}

std::string TotalFrameText(int64_t frameCount, int64_t durationUs, int rateNumerator, int rateDenominator)
{
    if (frameCount > 0)
        return std::to_string(frameCount);
    if (durationUs < 0 || rateNumerator <= 0 || rateDenominator <= 0)
        return {};
    // For example, 10 s at 25/1 gives 10e6 × 25 / 1 / 1e6 = 250. A zero duration gives 0, and
    // KnownNumberText turns that into an empty text.
    const double frames = static_cast<double>(durationUs) * rateNumerator / rateDenominator / 1e6;
    return KnownNumberText(std::llround(frames));
}

std::string AudioFormatFromReport(const std::string& report, int streamIndex)
{
    // Only the stream's own line: a tag value may also hold "Audio:".
    const std::string head = "Stream #" + std::to_string(streamIndex);
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        // The line must start with the head. A digit right after it means another stream, so
        // "Stream #1" does not take the line of "Stream #10".
        if (line.compare(0, head.size(), head) != 0 ||
            (line.size() > head.size() && std::isdigit(static_cast<unsigned char>(line[head.size()]))))
            continue;
        const size_t label = line.find("Audio:");
        // The first line with the stream's head decides: if it has no "Audio:", the result is
        // empty and later lines are not tried.
        if (label == std::string::npos)
            return {};
        // The +6 skips the six characters of "Audio:".
        const size_t start = line.find_first_not_of(' ', label + 6);
        if (start == std::string::npos)
            return {};
        const size_t end = line.find(',', start);
        return TrimText(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return {};
}

TFileInfoFields FileInfoFields(TCustomAVProbe& probe, const std::string& path)
{
    TFileInfoFields fields;
    fields.Path = path;
    fields.SourceName = ShortSourceName(path);
    TFileStreamInfo file;
    if (probe.GetFileStreamInfo(file))
        fields.FileLength = SecondsText(file.Duration);

    const int video = probe.FirstVideoStream();
    TVideoStreamInfo picture;
    if (video >= 0 && probe.GetVideoStreamInfo(video, picture)) {
        // The container's name stands in the video group; an audio-only file shows no video part.
        fields.Format = probe.GetFormatName();
        fields.Resolution = PictureText(picture);
        fields.BitRate = KnownNumberText(picture.BitRate);
        fields.FrameRate = FrameRateText(picture.FrameRateNum, picture.FrameRateDen);
        // A negative stream duration means unknown, so the whole file's duration is used for the
        // estimate.
        const int64_t duration = picture.DurationUs >= 0 ? picture.DurationUs : file.Duration;
        // nb_frames is libavformat's per-stream frame count. It is 0 when the container keeps
        // none, and TotalFrameText then falls back to duration × rate.
        fields.TotalFrame = TotalFrameText(probe.FormatContext()->streams[video]->nb_frames, duration,
                                           picture.FrameRateNum, picture.FrameRateDen);
    }

    const int audio = probe.FirstAudioStream();
    TAudioStreamInfo sound;
    if (audio >= 0 && probe.GetAudioStreamInfo(audio, sound)) {
        // `audio` is the stream index, which the report prints after "Stream #".
        fields.AudioFormat = AudioFormatFromReport(probe.GetInfoText(), audio);
        fields.AudioBitRate = KnownNumberText(sound.BitRate);
        fields.SampleRate = KnownNumberText(sound.SampleRate);
        fields.Channel = KnownNumberText(sound.Channels);
    }
    return fields;
}

TFileInfoFields ReadFileInfo(const std::string& path)
{
    TAVProbe probe;
    std::string error;
    try {
        if (probe.LoadFile(path))
            return FileInfoFields(probe, path);
        error = probe.LastError();
    } catch (const std::exception& failure) { // libraries not loaded
        error = failure.what();
    }
    // A failure fills only Path, SourceName and Error; every other field stays empty.
    TFileInfoFields failed;
    failed.Path = path;
    failed.SourceName = ShortSourceName(path);
    failed.Error = error;
    return failed;
}

} // namespace tarnwick
