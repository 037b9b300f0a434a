#pragma once

// One run of a task: read and decode on the task's thread; convert pictures,
// encode and write on stage threads joined by small queues; in join mode the
// inputs follow one another on one output time line. The code is split by
// stage: ConversionSetup, ConversionRead, ConversionDecode, ConversionCopy,
// ConversionPicture, ConversionSound, ConversionWrite, ConversionJoin.
#include "engine/conversion/Chapters.h"
#include "engine/conversion/ColourPlan.h"
#include "engine/conversion/FFmpegFiles.h"
#include "engine/conversion/StageThread.h"
#include "engine/ffmpeg/LibraryPointers.h"
#include "engine/ffmpeg/PictureCorrection.h"
#include "engine/options/Transitions.h"
#include "engine/sound/PeakLimiter.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

namespace tarnwick {

inline constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

[[noreturn]] void Refuse(const std::string& message);

inline TFramePtr NewFrame() { return TFramePtr(av_frame_alloc()); }
// A reference to the frame's data that a job of another stage can hold.
std::shared_ptr<AVFrame> SharedFrame(const AVFrame* frame);

// How long a packet or frame of the stream lasts, in the time base "into": sound by its samples when they
// are known, else its own duration (in the stream's time base), else one codec frame of sound or one picture
// at the stream's rate.
int64_t NominalLength(const AVStream* stream, int64_t ownDuration, AVRational into, int samples = -1,
                      int sampleRate = 0);

class TConversion {
public:
    explicit TConversion(TCustomFFmpeg& task);
    ~TConversion();
    TConversion(const TConversion&) = delete;
    TConversion& operator=(const TConversion&) = delete;

    void Run();
    // Drains the stages and encoders and writes the trailer; after an error (failing) too, so that what is
    // written stays playable.
    void Finish(bool failing);

private:
    struct TInStream {
        int File = 0;
        int Index = 0;
        AVStream* Stream = nullptr;
        AVCodecContext* Decoder = nullptr;
        bool Used = false;
        bool Ended = false;
        bool PastEnd = false; // a frame at or past the end of the input's used length came
        int64_t NextDts = AV_NOPTS_VALUE; // microseconds, where the next packet should start
        int64_t LastPacketTime = AV_NOPTS_VALUE; // of the last packet sent to the decoder, stream time base
        // Decoded video: turns pictures upright and tone-maps HDR; used by the picture stage only.
        std::unique_ptr<TPictureCorrector> Corrector;
    };
    // Each part belongs to one thread: the reading thread (set-up, copied and subtitle streams, the segment's
    // content end), the picture or sound stage, or the stream's encoding stage. What the reading thread
    // needs to know of the others' progress is in the atomics.
    struct TOutStream {
        TOutputStreamPlan* Plan = nullptr;
        AVStream* Stream = nullptr;
        // Reading thread
        int Source = -1; // input stream of the current segment, -1 = none
        int64_t ContentEnd = AV_NOPTS_VALUE; // microseconds: where the segment's own content ends
        int64_t LastDts = AV_NOPTS_VALUE;    // copied packets of a join: the last one written
        // The thread that makes the stream's frames (picture or sound stage; reading thread for copies and
        // subtitles)
        int64_t NextPts = 0; // frames (video) or samples (audio) on the output time line
        bool SegmentStarted = false;
        AVFilterGraph* Graph = nullptr;
        AVFilterContext* GraphSource = nullptr;
        AVFilterContext* GraphSink = nullptr;
        int GraphWidth = 0, GraphHeight = 0, GraphFormat = -1, GraphInput = -1;
        TColourTags Colours; // what the encoded pictures are in (video)
        TFramePtr LastPicture;
        // Transitions (picture stage): the segment's last TailSlots pictures wait in Tail until its end decides
        // what they become; a dissolve hands them on to Outgoing, to be mixed one by one into the next segment's
        // first pictures; a fade brings the next segment's first IncomingSlots pictures up from Black.
        std::deque<std::shared_ptr<AVFrame>> Tail, Outgoing;
        size_t TailSlots = 0;
        int64_t IncomingSlots = 0, IncomingDone = 0;
        TFramePtr Black;
        SwrContext* Resampler = nullptr;
        AVChannelLayout ResamplerLayout{};
        int ResamplerRate = 0, ResamplerFormat = -1;
        AVAudioFifo* Fifo = nullptr;        // planar float, the encoder's rate and channels
        SwrContext* SampleConverter = nullptr; // planar float to the encoder's sample format, when it differs
        int FadeInLength = 0, FadeInLeft = 0; // samples of the segment's start to fade in, and still to
        bool FadeInKeepsPower = false;        // a crossfade's rise, not a fade's
        // A dissolve's outgoing sound, already faded out, mixed into the next segment's first samples.
        std::vector<std::vector<float>> Crossfade;
        size_t CrossfadeAt = 0;
        int SoundSegment = 0;               // the input whose sound arrives now
        // The true-peak limiter between the queue and the encoder: its output waits in Limited; its first
        // LimiterSkip samples are its own delay.
        std::unique_ptr<TPeakLimiter> Limiter;
        AVAudioFifo* Limited = nullptr;
        int LimiterSkip = 0;
        bool LimiterFlushed = false;
        int64_t EncodedSamples = 0;
        // The encoding stage (the sound stage encodes its own)
        AVCodecContext* Encoder = nullptr; // opened at set-up; the plan owns it
        std::unique_ptr<TAmrNbEncoder> Amr;
        AVRational EncoderTimeBase{1, 1};
        int64_t Bytes = 0;
        std::vector<AVBSFContext*> Filters;
        FILE* PassLog = nullptr; // first-pass statistics
        bool EncoderFailed = false; // an encoder that refused once is not asked for its last packets
        // Told to the reading thread
        std::atomic<int64_t> Reached{0}; // microseconds the stream has reached on the output time line
        std::atomic<int64_t> Frames{0};  // packets handed to the muxer
        std::atomic<int64_t> Pictures{0}; // pictures handed to the encoder (only the picture stage adds)
        std::atomic<float> Quality{-1.0f};
        // The stages that work for the stream: none for copies and subtitles
        std::unique_ptr<TStageThread> Encoding; // video: encoder and muxer
        TStageThread* Maker = nullptr;          // the picture or sound stage
    };
    // What went wrong with each input without stopping the run, told when it ends.
    struct TDamage {
        int Count = 0;
        int64_t From = AV_NOPTS_VALUE; // microseconds into the part in use
        void Note(int64_t at);
    };
    struct TInputTrouble {
        std::string ReadError;
        TDamage Refused;  // packets and frames the decoders refused
        TDamage Repaired; // damaged packets and frames decoded as well as possible
        int64_t Reached = AV_NOPTS_VALUE; // the latest content delivered, microseconds into the part in use
    };
    enum class TDamageKind { Refused, Repaired };

    // Set-up
    void Prepare();
    void BuildStreams();
    void MapSegment(int segment);
    int BestInputStream(int file, AVMediaType type) const;
    void OpenDecoders();
    void OpenEncoders();
    // Every encoded video output can carry the HDR of its inputs.
    bool OutputKeepsHdr() const;
    void ChooseColours(TOutStream& out) const;
    void PrepareTwoPass(TOutStream& out, int index);
    void CopyMetadata();
    void CopyChapters();
    void WriteHeaders();
    void LogStreamMapping();
    void StartStages();
    void PlanTransitions();

    // Reading
    int ChooseInput();
    bool LimitsReached();
    void HandlePacket(int file, AVPacket* packet);
    void FixDiscontinuity(TInStream& in, AVPacket* packet);
    void WaitForNativeRate(const TInStream& in, const AVPacket* packet);
    int64_t OutputTime(const TInStream& in, int64_t pts) const; // microseconds, or AV_NOPTS_VALUE
    int64_t SegmentOrigin() const { return m_Join ? m_SegmentStart : 0; }
    bool PastUsedEnd(const TInStream& in, int64_t time) const;
    // After the last packet of an input, or when the part of it in use is done: true ends the run.
    bool EndInput(int file);
    bool UsedPartDone(int file) const;
    int64_t RecordingLimit() const;
    void NoteReached(int file, int64_t outputTime);
    void NoteDamage(const TInStream& in, TDamageKind kind, int64_t pts = AV_NOPTS_VALUE);
    void TellTrouble(int file);

    // Decoding
    void DecodeAndDeliver(TInStream& in, const AVPacket* packet);
    // A decoded frame in the part of its input in use: to the output streams it feeds.
    void DeliverFrame(TInStream& in, AVFrame* frame, int64_t time);
    void DecodeSubtitle(TInStream& in, const AVPacket* packet);
    void SubtitleOut(TOutStream& out, AVSubtitle& subtitle, int64_t outputTime);
    void ReleaseDecoders(int file);

    // Copying
    void CopyPacket(TOutStream& out, TInStream& in, const AVPacket* packet);
    void KeepCopiedPacketInLine(TOutStream& out, const TInStream& in, AVPacket* packet);

    // Pictures (the picture stage)
    struct TPictureJob {
        std::shared_ptr<AVFrame> Frame;
        int64_t Time = AV_NOPTS_VALUE; // on the output time line
        int64_t OwnTime = AV_NOPTS_VALUE; // in its file, for the hooks
        int File = 0;
        TPictureCorrector* Corrector = nullptr;
        int64_t SegmentTime = INT64_MIN;
        std::vector<TOutStream*> Outputs;
    };
    void ConvertPicture(const TPictureJob& job);
    void FilterVideo(TOutStream& out, AVFrame* frame, int file);
    void FlushVideoGraph(TOutStream& out);
    std::string VideoChain(const TOutStream& out, const AVFrame* frame, int file) const;
    void ConfigureVideoGraph(TOutStream& out, const AVFrame* frame, int file);
    void EmitVideo(TOutStream& out, const AVFrame* picture, int64_t outputTime);
    void EncodeVideoFrame(TOutStream& out, const AVFrame* picture);
    void PadVideo(TOutStream& out, int64_t untilMicroseconds);
    void HoldOrSend(TOutStream& out, std::shared_ptr<AVFrame> frame);
    void SendPicture(TOutStream& out, std::shared_ptr<AVFrame> frame);
    const AVFrame& BlackFor(TOutStream& out);

    // Sound (each sound stream's stage)
    void AudioOut(TOutStream& out, AVFrame* frame, int64_t outputTime);
    void OpenSoundQueue(TOutStream& out, const AVChannelLayout& layout, AVSampleFormat format, int rate);
    void ConfigureResampler(TOutStream& out, const AVFrame* frame);
    void QueueSilence(TOutStream& out, int64_t samples);
    // Into the queue, with what a dissolve still has of the segment before mixed in.
    void QueueSamples(TOutStream& out, const std::vector<void*>& planes, int count);
    void FitAudio(TOutStream& out, int64_t untilMicroseconds);
    void EndSoundSegment(TOutStream& out, int64_t untilMicroseconds, const TTransition& transition,
                         int64_t nextStart);
    void RewriteQueue(TOutStream& out, int keep, int fadeOut);
    void SetAsideCrossfade(TOutStream& out, int count);
    void FadeIn(TOutStream& out, const std::vector<void*>& planes, int count);
    void PassThroughLimiter(TOutStream& out, int count, bool draining);
    float SegmentGain(const TOutStream& out) const;
    void EncodeQueuedAudio(TOutStream& out, bool draining);
    static int SoundRate(const TOutStream& out);
    static int SoundChannels(const TOutStream& out);

    // Encoding and writing
    void SendToEncoder(TOutStream& out, const AVFrame* frame);
    void WriteTwoPassStatistics(TOutStream& out);
    void Write(TOutStream& out, AVPacket* packet, AVRational timeBase);
    // Where the stream's next frame or sample goes, in microseconds; by the thread that makes them.
    int64_t NextTime(const TOutStream& out) const;
    void PublishReached(TOutStream& out) { out.Reached = NextTime(out); }
    void DrainStages(bool rethrow);
    void LogStageCosts();
    void Report(bool last, int fileIndex);

    // Joins
    void EndSegment();
    // Transitions: into the segment after this one (none after the last, or when a stream is copied)
    TTransition TransitionAfter(int segment) const;
    // Reading thread: where the next segment starts, on the picture's grid when there is one.
    int64_t NextSegmentStart(int64_t end, const TTransition& transition) const;
    // Picture stage: how many of the segment's last pictures wait for its end.
    void HoldTail(TOutStream& out, int segment);
    // Picture stage, at the segment's end: fades its tail to black, or hands it on to be dissolved.
    void EndPictureSegment(TOutStream& out, const TTransition& transition, int64_t nextStart);
    // A picture of the next segment as its transition shows it.
    std::shared_ptr<AVFrame> TransitionPicture(TOutStream& out, const AVFrame* picture);
    // What still waits at the end of the run, as it is.
    void SendHeldPictures(TOutStream& out);
    int64_t Slots(const TOutStream& out, int64_t microseconds) const;
    int64_t CurrentSegmentEnd(bool stopped) const;
    bool WantsJoinChapters() const;
    std::vector<TJoinChapter> JoinChapters(bool final) const;

    TCustomFFmpeg& m_Task;
    const TOptionState& m_Options;
    std::vector<std::unique_ptr<TCustomFFmpeg::TInputFile>>& m_Inputs;
    TCustomFFmpeg::TOutputFile& m_Output;
    std::vector<TInStream> m_InStreams;
    std::vector<int> m_FirstStream; // per input file
    std::vector<bool> m_FileEnded;
    std::vector<TInputTrouble> m_Trouble;
    std::deque<TOutStream> m_OutStreams; // a deque: the streams hold atomics and never move
    bool m_Join = false;
    int m_Segment = 0;
    int64_t m_SegmentStart = 0; // microseconds on the output time line
    std::vector<int64_t> m_SegmentEnds; // of the segments done
    std::vector<int64_t> m_SegmentStarts{0}; // of the segments begun: a dissolve starts one before the last ends
    int64_t m_SoundHold = 0; // microseconds of sound queued in a join, so that its end can still be cut or mixed
    int64_t m_StartClock = 0;
    double m_ReadingCpuStart = 0; // the reading thread's processor time at the start
    int64_t m_LastReport = 0;
    int64_t m_ReportedTime = 0;
    std::atomic<int> m_Duplicated{0}, m_Dropped{0};
    std::atomic<bool> m_DupDropSinceReport{false};
    bool m_Finished = false;
    std::mutex m_MuxLock; // the muxer and the output file's position
    TPacketPtr m_Packet{av_packet_alloc()};
    TFramePtr m_Frame = NewFrame();
    // Last, so that they stop before anything they use goes.
    std::unique_ptr<TStageThread> m_PictureStage;
    std::vector<std::unique_ptr<TStageThread>> m_SoundStages;
};

} // namespace tarnwick
