#pragma once

#include "core/TaskRecord.h"
#include "engine/options/OptionRecords.h"

#include <cstdint>
#include <string>

namespace tarnwick {

class TMessageService;

// What the probe found in the source file that the builder needs.
struct TSourceFacts {
    bool HasVideo = false;
    int Width = 0, Height = 0;
    int64_t VideoBitRate = 0; // bit/s
    int SampleRate = 0;       // Hz
    int64_t AudioBitRate = 0; // bit/s
    double DisplayAspect = 0; // width / height as shown; 0 when unknown (square pixels are assumed)
};

// Turns a profile, the user's choices for it, a file's record and its probe
// into the engine's option records, and names output files. Reads the two
// INI files afresh on every call.
class TOutputOptionsBuilder {
public:
    TOutputOptionsBuilder(std::string settingsFile, std::string catalogFile, TMessageService& messages);

    void BuildOutputOptions(TlvFilesRecord& record, int code, TOutputOptions& output, const TSourceFacts& source,
                            TInputOptions& input) const;
    // Whether a source value lies inside the range of the profile's choice list;
    // kind is "audiosamplerate", "audiobitrate" or "videobitrate" (bit rates in bit/s).
    bool SourceFitsRange(int code, const std::string& kind, double value) const;
    // What the profile holds constant as chosen: "quality" (CRF), "bitrate" or "size".
    std::string RateControl(int code) const;
    // The constant-quality value (CRF) chosen; empty unless the rate control is "quality".
    std::string ChosenQuality(int code) const;
    // The size the output must stay under, in bytes; 0 unless the rate control is "size".
    int64_t SizeLimitBytes(int code) const;
    // The output folder + the source's name without its extension + "_(new)"
    // (or "_(new_N)") + tail, avoiding files that exist.
    std::string MakeOutputName(const std::string& sourcePath, const std::string& tail) const;
    // The muxer the profile names where the file's extension would not choose it; empty otherwise.
    std::string ContainerFormat(int code, bool sourceHasVideo) const;
    // A folder to write to instead of the settings' output folder (the command line's --out).
    void SetOutputFolder(const std::string& folder) { m_OutputFolder = folder; }

private:
    void BuildAudioOnly(int code, TOutputOptions& output, const TSourceFacts& source, TInputOptions& input) const;
    void BuildVideo(int code, TOutputOptions& output, const TSourceFacts& source) const;
    void ApplySampleRate(int code, TOutputOptions& output, const TSourceFacts& source, bool testProfile) const;
    void ApplyAudioBitRate(int code, TOutputOptions& output, const TSourceFacts& source, bool testProfile) const;
    void ApplyVolume(int code, TOutputOptions& output) const;
    void ApplyFrameSize(int code, const std::string& format, TOutputOptions& output, const TSourceFacts& source) const;

    std::string m_SettingsFile;
    std::string m_CatalogFile;
    TMessageService& m_Messages;
    std::string m_OutputFolder;
};

} // namespace tarnwick
