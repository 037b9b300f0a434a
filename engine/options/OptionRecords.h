#pragma once

#include "engine/options/TaskOptions.h"
#include "engine/options/Transitions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

inline constexpr int64_t kNoTime = INT64_MIN; // AV_NOPTS_VALUE

// How a picture is fitted into the output frame: stretched to it, whole with
// black bars, or filling it with the overflow cut off evenly.
enum class TFitMode { Stretch, Letterbox, Pan };

// How much of an input a run uses and how its picture is cut.
struct TInputEdits {
    int64_t Length = 0; // microseconds used from the start position; 0 = to the end
    int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0; // source pixels
    TFitMode Fit = TFitMode::Stretch;
    double SoundGain = 0; // dB the file's sound is raised or lowered by in a join, as its loudness asks
    TTransition Next;     // into the next file of a join
};

// The options of one input file.
struct TInputOptions {
    std::string FileName;
    std::string FileFormat;
    int64_t StartTime = kNoTime; // microseconds
    int ProgramID = -1;
    std::string ExtOptions;
    TInputEdits Edits;
};

// The options of one output file; numbers below their "applied when" limit
// are left to the libraries.
struct TOutputOptions {
    std::string FileName;
    std::string FileFormat;
    int PacketSize = -1;
    int MuxRate = -1;
    float MuxDelay = -1.0f;
    float MuxPreload = -1.0f;
    std::string AudioCodec;
    std::string AudioPreset;
    bool DisableAudio = false;
    int AudioVolume = -1;
    double TruePeakCeiling = 0; // dBTP the sound is held at or below (a limiter); 0: none
    int AudioChannels = -1;
    int AudioSampleRate = -1;
    int AudioBitrate = -1;
    int AudioBitrateTolerance = -1;
    std::string AudioLanguage;
    int AudioSyncMethod = 0;
    std::string AudioTag;
    std::string VideoCodec;
    std::string VideoPreset;
    bool DisableVideo = false;
    std::string FrameRate;
    std::string FrameSize;
    std::string FrameAspectRatio;
    int CropTop = -1, CropBottom = -1, CropLeft = -1, CropRight = -1;
    int GOPSize = -1;
    int VideoBitrate = -1;
    int VideoMaxRate = -1;
    int VideoMinRate = -1;
    int VideoBitrateTolerance = -1;
    int VideoBufSize = -1;
    int VideoSyncMethod = -1;
    std::string VideoTag;
    std::string VideoFilters;
    std::string VideoLanguage;
    std::string SubtitleCodec;
    std::string SubtitlePreset;
    bool DisableSubtitle = false;
    std::string SubtitleLanguage;
    bool InputSync = false;
    bool CopyTimestamps = false;
    int64_t StartTime = kNoTime;     // microseconds
    int64_t RecordingTime = kNoTime; // microseconds
    double Timestamp = -1.0;         // days since 1899-12-30, local time; 0 = now; < 0 = none
    int Year = -1;
    int Track = -1;
    std::string Title, Author, Copyright, Comment, Album, Genre;
    int TargetType = 0; // 1 vcd, 2 svcd, 3 dvd
    int TargetNorm = 0; // 0 auto, 1 pal, 2 ntsc
    int DefaultNorm = 1; // 1 pal, other ntsc
    bool CustomHook = false;
    bool Join = false;
    std::string ExtOptions;
};

// "def_acodec" ... "def_vf" first, then the ExtOptions lines that name codecs,
// presets, the frame size or the video filters.
using TDefaultList = std::vector<TOptionLine>;
TDefaultList BuildDefaultList(const TOutputOptions& options);
std::string DefaultListValue(const TDefaultList& list, const std::string& name);

// Applies an input's record before the input is opened.
void ApplyInputRecord(TTaskOptions& task, const TInputOptions& options);
// Applies an output's record before the output is opened; returns the
// default list that AddExtraStreams needs afterwards.
TDefaultList ApplyOutputRecord(TTaskOptions& task, const TOutputOptions& options);
// After the output is open: the "newaudio", "newvideo" and "newsubtitle" lines.
void AddExtraStreams(TTaskOptions& task, const TOutputOptions& options, TDefaultList& list);

// Creation time of the output in seconds since 1970 for a Timestamp field
// (local days since 1899-12-30); 0 gives the present moment.
int64_t TimestampSeconds(double days);

} // namespace tarnwick
