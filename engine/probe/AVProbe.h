#pragma once

#include "engine/common/FFBaseComponent.h"

#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVIOContext;
struct AVStream;

namespace tarnwick {

struct TFileStreamInfo {
    int64_t StartTime = -1; // microseconds; -1: none
    int64_t Duration = -1;  // microseconds; -1: none
    int BitRate = -1;
    int64_t TimeStamp = -1; // creation time, seconds since 1970; 0: none
    int Year = -1;
    int Track = -1;
    std::string Title, Author, Copyright, Comment, Album, Genre;
};

struct TAudioStreamInfo {
    std::string Language;
    std::string CodecName;
    int64_t StartTime = -1; // stream time base, as reported
    int64_t StartTimeUs = -1;
    int64_t Duration = -1; // stream time base, as reported
    int64_t DurationUs = -1;
    int BitRate = -1;
    int Channels = -1;
    int SampleRate = -1;
    int SampleFormat = -1;
};

struct TVideoStreamInfo {
    std::string Language;
    std::string CodecName;
    int64_t StartTime = -1;
    int64_t StartTimeUs = -1;
    int64_t Duration = -1;
    int64_t DurationUs = -1;
    int BitRate = -1;
    int Height = -1;
    int Width = -1;
    float AspectRatio = -1.0f; // display aspect ratio; 0 when the sample aspect ratio is unknown
    int PixelFormat = -1;
    int FrameRateNum = -1;
    int FrameRateDen = -1;
    // Width, Height and AspectRatio are of the upright picture; the stored one is turned by Rotation
    // degrees clockwise (then mirrored) to stand upright.
    int Rotation = 0;
    bool Mirrored = false;
    std::string Hdr; // "PQ" or "HLG" for HDR pictures
};

// "360x640, rotation: 90°", "3840x2160, HDR (HLG)": the upright size and what players do to the stored picture.
std::string PictureText(const TVideoStreamInfo& info);

// Opens a media file (or describes a context someone else opened) and answers
// questions about its container and streams.
class TCustomAVProbe : public TFFBaseComponent {
public:
    TCustomAVProbe() = default;
    ~TCustomAVProbe() override;
    TCustomAVProbe(const TCustomAVProbe&) = delete;
    TCustomAVProbe& operator=(const TCustomAVProbe&) = delete;

    // File names are the file system's bytes; an empty format name detects it.
    bool LoadFile(const std::string& fileName, const std::string& formatName = "");
    virtual void RefreshCounts();
    // Describes a context the caller keeps owning; the caller detaches (CloseFile)
    // before closing it.
    virtual void AttachContext(AVFormatContext* context);
    virtual void CloseFile();

    bool GetFileStreamInfo(TFileStreamInfo& info);
    // A negative index means the first stream of that kind.
    bool GetAudioStreamInfo(int index, TAudioStreamInfo& info);
    bool GetVideoStreamInfo(int index, TVideoStreamInfo& info);
    std::string GetInfoText();
    std::string GetFileName();
    std::string GetFormatName();
    bool IsAudioStream(int index);
    bool IsVideoStream(int index);
    // Throws when a library the probe needs is not loaded.
    static void CheckLibraries();

    AVFormatContext* FormatContext() const { return m_FormatContext; }
    bool OwnsContext() const { return m_OwnsContext; }
    const std::string& LastError() const { return m_LastError; }
    const std::string& ForcedFormat() const { return m_ForcedFormat; }
    int64_t FileSize() const { return m_FileSize; }
    int StreamCount() const { return m_StreamCount; }
    int ProgramCount() const { return m_ProgramCount; }
    int AudioStreamCount() const { return m_AudioStreamCount; }
    int VideoStreamCount() const { return m_VideoStreamCount; }
    int SubtitleStreamCount() const { return m_SubtitleStreamCount; }
    int FirstAudioStream() const { return m_FirstAudioStream; }
    int FirstVideoStream() const { return m_FirstVideoStream; }
    int FirstSubtitleStream() const { return m_FirstSubtitleStream; }

protected:
    // level: the library's 16 (error) or 24 (warning).
    void SetError(int level, const std::string& text);

private:
    bool IsLoaded(); // sets "file not loaded." when not
    AVStream* StreamOfKind(int index, int mediaType, const char* kindName);
    bool IsStreamOfType(int index, int mediaType);
    std::string StreamLine(int index);
    std::string DisplayLine(int index);
    void ReleaseContext();

    AVFormatContext* m_FormatContext = nullptr;
    AVIOContext* m_OwnIO = nullptr; // our file protocol's context, for unicode URLs
    bool m_OwnsContext = false;
    std::string m_LastError;
    std::string m_ForcedFormat;
    int64_t m_FileSize = -1;
    int m_StreamCount = -1;
    int m_ProgramCount = -1;
    int m_AudioStreamCount = -1;
    int m_VideoStreamCount = -1;
    int m_SubtitleStreamCount = -1;
    int m_FirstAudioStream = -1;
    int m_FirstVideoStream = -1;
    int m_FirstSubtitleStream = -1;
};

// The probe the engine, the player and the application create.
class TAVProbe final : public TCustomAVProbe {
public:
    TAVProbe() = default;
};

} // namespace tarnwick
