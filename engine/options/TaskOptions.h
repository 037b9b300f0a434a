#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

struct AVCodecContext;
struct AVDictionary;
struct AVFormatContext;
struct SwsContext;

namespace tarnwick {

inline constexpr int kMaxFiles = 1024;
inline constexpr int kMaxStreams = 20;
inline constexpr int kMaxStreamMaps = 400;
inline constexpr int kMaxMetaDataMaps = 20;

enum TNorm { nmPAL, nmNTSC, nmFILM };

struct TStreamMap {
    int File = 0, Stream = 0, SyncFile = 0, SyncStream = 0;
};

struct TMetaDataMap {
    int OutFile = 0, InFile = 0;
};

// The plain values of a task's options, at their defaults.
struct TOptionState {
    std::string ForcedFormat; // "f": for the next file opened
    std::string VideoCodecName, AudioCodecName, SubtitleCodecName; // a name, or "copy"
    std::vector<TStreamMap> StreamMaps;
    std::vector<TMetaDataMap> MetaDataMaps;
    std::vector<std::pair<std::string, std::string>> Metadata; // for the next output
    std::array<int, kMaxStreams> StreamIds{};                  // 0: not set
    std::vector<std::array<double, kMaxStreams>> InputTsScale; // per input, as far as set
    std::vector<std::string> VideoBitstreamFilters, AudioBitstreamFilters, SubtitleBitstreamFilters;
    std::optional<std::array<uint16_t, 64>> IntraMatrix, InterMatrix;

    int64_t RecordingTime = INT64_MAX; // "t"
    int64_t MaxFileSize = 0;           // "fs"
    int64_t StartTime = 0;             // "ss"
    int64_t InputTsOffset = 0;         // "itsoffset", for the next input
    int64_t RecordingTimestamp = 0;    // "timestamp", seconds
    int DataFrames = INT32_MAX, VideoFrames = INT32_MAX, AudioFrames = INT32_MAX;
    bool DoDump = false, DoHexDump = false, ReadNativeRate = false, LoopInput = false;
    int LoopOutput = -1;
    int Verbose = 1;
    int VideoSyncMethod = -1;
    int AudioSyncMethod = 0;
    double AudioDriftThreshold = 0.1;
    int VideoGlobalHeader = 0;
    bool CopyTimestamps = false, Shortest = false;
    double DtsDeltaThreshold = 10;
    int ProgramId = 0;
    bool ExitOnError = false;
    int CopyInitialNonKeyframes = 0;

    AVRational FrameRate{0, 0}; // "r": not set
    int FrameWidth = 0, FrameHeight = 0;
    double FrameAspectRatio = 0;
    AVPixelFormat FramePixelFormat = AV_PIX_FMT_NONE;
    int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
    bool IntraOnly = false, VideoDisable = false;
    int VideoDiscard = 0;
    double VideoQScale = 0; // 0: not set
    std::string RcOverride;
    int MeThreshold = 0;
    bool SameQuality = false;
    int DoPass = 0;
    std::string PassLogFile;
    bool DoDeinterlace = false, DoPsnr = false;
    std::string VStatsFile;
    std::string VideoFilters;
    int TopFieldFirst = -1;
    int IntraDcPrecision = 8;
    uint32_t VideoCodecTag = 0, AudioCodecTag = 0, SubtitleCodecTag = 0;
    std::string VideoLanguage, AudioLanguage, SubtitleLanguage;
    bool QpHistogram = false, ForceFps = false;
    double AudioQScale = -99999.0;
    int AudioSampleRate = 44100;
    int AudioChannels = 2;
    bool AudioDisable = false;
    int AudioVolume = 256;
    double TruePeakCeiling = 0; // dBTP the sound is held at or below; 0: no limiter
    AVSampleFormat AudioSampleFormat = AV_SAMPLE_FMT_NONE;
    bool SubtitleDisable = false;
    int VideoChannel = 0;
    std::string VideoStandard;
    bool InputSync = false;
    double MuxMaxDelay = 0.7, MuxPreload = 0.5;
    int ScalerFlags = 4; // bicubic
};

// One "name=value" line of an ExtOptions field; the name lower-cased.
using TOptionLine = std::pair<std::string, std::string>;
std::vector<TOptionLine> SplitOptionLines(const std::string& text);

// A task's option state and the parser that fills it from named options,
// option lines, presets and targets. The task derives from it and supplies
// what needs opened files.
class TTaskOptions {
public:
    TTaskOptions();
    virtual ~TTaskOptions();
    TTaskOptions(const TTaskOptions&) = delete;
    TTaskOptions& operator=(const TTaskOptions&) = delete;

    void ResetOptions();
    const TOptionState& Options() const { return m_State; }
    TOptionState& Options() { return m_State; }

    // Each raises FFmpegException (or std::invalid_argument for a number that
    // is not one) when the value is refused.
    void ApplyOption(const std::string& name, const std::string& value);
    void ApplyOptionLines(const std::string& text, bool inputSide);
    bool ApplyGenericOption(const std::string& name, const std::string& value);
    void ApplyPreset(const std::string& kind, const std::string& value);
    void SetTarget(const std::string& type, const std::string& norm, const std::string& defaultNorm);

    // What later code copies into each context it makes.
    const std::vector<std::string>& GenericNames() const { return m_GenericNames; }
    AVCodecContext* CodecOptions(AVMediaType type) const;
    AVFormatContext* FormatOptions() const { return m_FormatOptions; }
    SwsContext* ScalerOptions() const { return m_ScalerOptions; }
    // Copies the generic values into a codec context about to be opened and
    // returns a new dictionary with the encoder's own options (caller frees).
    AVDictionary* PrepareCodecContext(AVCodecContext* target, AVMediaType type) const;
    // The muxer's own options ("muxrate" and the like); caller frees.
    AVDictionary* MuxerOptions() const;

protected:
    // Adds a stream of the kind to the last output opened.
    virtual void AddNewStream(AVMediaType type);
    // Time bases of the video streams of the inputs opened so far, in order.
    virtual std::vector<AVRational> InputVideoTimeBases() const;
    // Adds a frame-hook plug-in; false when it cannot be loaded.
    virtual bool AddFrameHook(const std::string& commandLine);
    // Index the next input file will get.
    virtual int NextInputIndex() const;

private:
    using THandler = std::function<void(const std::string& name, const std::string& value)>;
    void RegisterHandlers();
    void FreeGenericContexts();
    void AllocateGenericContexts();
    bool SetGenericValue(const std::string& name, const std::string& value);
    bool SetEncoderPrivateValue(const std::string& name, const std::string& value);
    bool StorePrivate(AVMediaType type, const std::string& name, const std::string& value);
    std::optional<bool> ApplyLegacyOption(const std::string& name, const std::string& value);
    void ApplyGenericOrRaise(const std::string& name, const std::string& value);
    void ApplyBitrate(const std::string& name, const std::string& value);
    void ApplyCrop(const std::string& name, const std::string& value);
    void SetCodecName(const std::string& name, const std::string& value);
    TNorm DetectNorm(const std::string& norm, const std::string& defaultNorm) const;

    TOptionState m_State;
    std::unordered_map<std::string, THandler> m_Handlers;
    std::array<AVCodecContext*, AVMEDIA_TYPE_NB> m_CodecOptions{};
    AVFormatContext* m_FormatOptions = nullptr;
    SwsContext* m_ScalerOptions = nullptr;
    std::vector<std::string> m_GenericNames;
    // Options that today's library keeps with one encoder or muxer, by media type.
    std::array<std::map<std::string, std::string>, AVMEDIA_TYPE_NB> m_EncoderPrivate;
    std::map<std::string, std::string> m_MuxerPrivate;
};

} // namespace tarnwick
