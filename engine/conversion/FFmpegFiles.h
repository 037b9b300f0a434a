#pragma once

// The files of a task, shared by the code that opens them and the run.

#include "engine/conversion/FFmpegTask.h"
#include "engine/ffmpeg/AmrNbEncoder.h"
#include "engine/options/CodecNames.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tarnwick {

struct TCustomFFmpeg::TInputFile {
    std::string Name;
    AVFormatContext* Context = nullptr;
    AVIOContext* OwnIO = nullptr;        // our file protocol, for unicode URLs
    int64_t TimeOffset = 0;              // microseconds added to every time stamp
    int64_t StartTime = 0;               // microseconds of the input skipped ("ss")
    std::array<double, kMaxStreams> TsScale{};
    std::string VideoDecoder, AudioDecoder, SubtitleDecoder; // forced by name
    TInputEdits Edits;

    // Microseconds of the file a run uses: from the start position, at most the edit's length; -1 unknown.
    int64_t UsedDuration() const;
    // Why the edits cannot apply to the file (nothing left after the trim, a crop past the picture); empty when
    // they can.
    std::string EditsRefusal() const;

    ~TInputFile();
};

// One stream of an output file as the options described it when it was made.
struct TOutputStreamPlan {
    AVMediaType Type = AVMEDIA_TYPE_UNKNOWN;
    AVStream* Stream = nullptr;
    bool Copy = false;
    TFoundCodec Encoder;
    AVCodecContext* EncoderContext = nullptr; // configured, opened by the run
    AVDictionary* EncoderOptions = nullptr;   // the encoder's own options
    std::vector<std::string> BitstreamFilters;
    // Video
    AVRational FrameRate{25, 1};
    int Width = 0, Height = 0;
    int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
    std::string VideoFilters;
    int VideoSync = -1;
    // Audio
    int SampleRate = 0;
    AVChannelLayout ChannelLayout{};
    int Volume = 256;
    double TruePeakCeiling = 0; // dBTP; 0: no limiter
    int AudioSync = 0;
    double AudioDriftThreshold = 0.1;

    TOutputStreamPlan() = default;
    TOutputStreamPlan(const TOutputStreamPlan&) = delete;
    TOutputStreamPlan& operator=(const TOutputStreamPlan&) = delete;
    ~TOutputStreamPlan();
};

struct TCustomFFmpeg::TOutputFile {
    std::string Name;
    // Where the run writes until the output is complete: a hidden file beside Name, renamed to it at
    // the end; empty when Name itself is written (devices, pipes, protocols, muxers writing their own
    // files).
    std::string PartName;
    AVFormatContext* Context = nullptr;
    AVIOContext* OwnIO = nullptr;
    std::vector<std::unique_ptr<TOutputStreamPlan>> Streams;
    AVDictionary* MuxerOptions = nullptr;
    bool HeaderWritten = false;
    bool TrailerWritten = false;

    // Closes the file: a usable output of a run that did not fail takes its name, anything else
    // goes. False with the reason when a finished output could not take its name.
    bool Finish(bool runFailed, std::string& error);
    ~TOutputFile();

private:
    void Close();
    bool m_Finished = false;
};

// The hidden name beside an output that a run of this process writes until the output is complete.
std::string PartNameFor(const std::string& fileName);
// Removes the part files in the folder that runs killed outright left behind (their process is gone).
void RemoveAbandonedParts(const std::string& folder);

} // namespace tarnwick
