#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::test {

// A short test clip made by Debian's ffmpeg program from its own test sources
// (a moving test picture, sine tones), bit-exact so that reports are stable.
struct TMediaRecipe {
    std::string Container;          // ffmpeg's muxer name; empty: chosen by the file's extension
    bool Video = true;
    std::string VideoCodec = "mpeg4";
    int Width = 320;
    int Height = 240;
    std::string FrameRate = "25";   // "25", "30000/1001", ...
    std::string PixelFormat = "yuv420p";
    std::string Aspect;             // display aspect such as "16:9"; empty: square pixels
    int AudioStreams = 1;
    std::string AudioCodec = "aac";
    int SampleRate = 44100;
    int Channels = 2;
    double Duration = 1.0;          // seconds
    double AudioDuration = 0;       // seconds of sound; 0: as long as the picture
    // A flash (one white frame) and a 1 kHz beep of 0.1 s at this time; < 0: test picture and tone.
    double FlashAndBeepAt = -1;
    std::vector<std::pair<std::string, std::string>> Metadata; // container tags
    std::vector<std::string> AudioLanguages;                   // one per audio stream, "" for none
    std::string VideoLanguage;
    std::vector<std::string> ExtraArguments;                   // placed before the output name
};

// Makes the file; throws std::runtime_error with ffmpeg's message on failure.
void MakeMedia(const TMediaRecipe& recipe, const std::string& path);
// The ffmpeg command line MakeMedia runs.
std::vector<std::string> MediaCommand(const TMediaRecipe& recipe, const std::string& path);

// Runs a program (no shell) and returns its exit status; its standard output
// and standard error go to *output when given.
int RunProgram(const std::vector<std::string>& arguments, std::string* output = nullptr);

} // namespace tarnwick::test
