#pragma once

#include "engine/ffmpeg/PictureCorrection.h"
#include "engine/hooks/Bitmap24.h"
#include "engine/probe/AVProbe.h"
#include "media/PacketQueue.h"
#include "media/SubtitleOverlay.h"
#include "media/VideoPicture.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct SwrContext;
struct SwsContext;

namespace tarnwick {

// The inside of one playback: the read thread, the video decoding thread, the
// audio device's callback and the display routine (run by the owner's play
// thread). Audio is the master clock.
class TFFPlay {
public:
    struct TSettings {
        bool DisableAudio = false;
        bool DisableVideo = false;
        bool DisableDisplay = false;
        bool StartPaused = false;
        int ScreenWidth = 0, ScreenHeight = 0; // size of the wave picture; 0: 640 x 480
        double AspectRatio = 0;
    };
    struct TCallbacks {
        std::function<void(int64_t)> Position;          // µs from the file's start
        std::function<void()> End;                       // the end was reached
        std::function<void()> PausedAtStart;             // start paused: the first pictures are there
        std::function<void()> StepDone;                  // a step has shown its picture
        std::function<bool()> HookWanted;                // may change while playing
        std::function<void(TBitmap24&, int64_t)> Hook;  // on the video thread
    };

    TFFPlay(TSettings settings, TCallbacks callbacks, TPictureSink* sink, const std::atomic<int>& volume,
            const std::atomic<bool>& mute);
    ~TFFPlay();
    TFFPlay(const TFFPlay&) = delete;
    TFFPlay& operator=(const TFFPlay&) = delete;

    // Starts the read thread, which opens the file; OpenStatus leaves 0 then.
    void Start(const std::string& fileName);
    int OpenStatus() const { return m_OpenStatus.load(); } // 0 opening, 1 open, -1 failed
    std::string Error() const;
    // Stops every thread and frees everything; safe to call more than once.
    void Close();

    // The play thread: refreshes the display until RequestQuit.
    void RunDisplayLoop(std::mutex& playerLock);
    void RequestQuit();

    bool HasVideo() const { return m_VideoContext != nullptr; }
    bool HasAudio() const { return m_AudioContext != nullptr; }
    int64_t StartTime() const { return m_StartTime; } // µs, or AV_NOPTS_VALUE
    int64_t Duration() const { return m_Duration; }   // µs, or AV_NOPTS_VALUE
    int FrameWidth() const { return m_FrameWidth; }
    int FrameHeight() const { return m_FrameHeight; }
    bool IsImageSequence() const { return m_ImageSequence; }
    TAVProbe& Probe() { return m_Probe; }

    bool Paused() const { return m_Paused.load(); }
    void TogglePause();
    // Resumes if paused and marks the step; false when a step was already marked.
    bool StepFrame();
    // False when another seek is still pending.
    bool RequestSeek(int64_t target, int flags);
    bool SeekPending() const { return m_SeekRequest.load(); }
    // True once the last seek is done and, with video, its first picture decoded.
    bool SeekSettled() const;
    void SetAspectRatio(double aspect) { m_AspectRatio = aspect; }

    // The shown picture as 24 bits of the video's size; black before the first.
    void CurrentFrame(TBitmap24& bitmap);
    // Seconds; NaN before the first sound.
    double AudioClock() const;
    double VideoClock() const;

private:
    struct TQueuedPicture {
        std::shared_ptr<TVideoPicture> Picture;
        int Serial = 0;
        double Target = 0;
        bool TargetSet = false;
    };

    static double Now();
    void ReadThread();
    bool OpenStreams();
    bool OpenStream(int index);
    void ReadLoop();
    void DoSeek();
    void WaitForReadWork();
    void WakeReader();
    void VideoThread();
    void SubtitleThread();
    void QueueSubtitle(TSubtitle subtitle, int serial);
    void LaySubtitlesOverLocked(TVideoPicture& picture);
    void SkipUnreferencedBeforeTarget(const AVPacket& packet);
    void HandleFrame(AVFrame* frame, int serial);
    std::shared_ptr<TVideoPicture> SparePicture(std::vector<std::shared_ptr<TVideoPicture>>& pool);
    AVFrame* UprightPicture(AVFrame* frame);
    bool ConvertFrame(AVFrame* frame, TVideoPicture& picture, double pts);
    static void AudioCallback(void* self, uint8_t* stream, int length);
    void FillAudio(uint8_t* stream, int length);
    int DecodeAudio();
    void Refresh();
    void RefreshVideo(double now);
    void ShowWave();
    void ReportPosition();
    double MasterClockLocked(double now, bool& valid) const;
    void SetPaused(bool paused);
    void ResetForSeekLocked();

    TSettings m_Settings;
    TCallbacks m_Callbacks;
    TPictureSink* m_Sink;
    const std::atomic<int>& m_Volume;
    const std::atomic<bool>& m_Mute;
    std::atomic<double> m_AspectRatio{0};

    std::string m_FileName;
    TAVProbe m_Probe;
    mutable std::mutex m_ErrorLock;
    std::string m_Error;
    std::atomic<int> m_OpenStatus{0};
    std::atomic<bool> m_Abort{false};
    std::thread m_ReadThread, m_VideoThread, m_SubtitleThread;
    bool m_Closed = false;

    int64_t m_StartTime = 0, m_Duration = 0;
    bool m_ImageSequence = false, m_SeekByBytes = false;
    int m_FrameWidth = -1, m_FrameHeight = -1;

    int m_AudioIndex = -1, m_VideoIndex = -1, m_SubtitleIndex = -1;
    AVCodecContext* m_AudioContext = nullptr;
    AVCodecContext* m_VideoContext = nullptr;
    AVCodecContext* m_SubtitleContext = nullptr;
    TPacketQueue m_AudioQueue, m_VideoQueue, m_SubtitleQueue;

    // Decoded subtitles waiting for their pictures; taken after m_PictureLock when both are held.
    std::mutex m_SubtitleLock;
    std::condition_variable m_SubtitleChanged;
    std::deque<TSubtitle> m_Subtitles;

    // Seeking and the end of the input.
    std::atomic<bool> m_SeekRequest{false};
    std::mutex m_ReadWakeLock;
    std::condition_variable m_ReadWake; // the read thread's idle wait
    int64_t m_SeekTarget = 0;
    int m_SeekFlags = 0;
    std::atomic<bool> m_Eof{false};
    std::atomic<bool> m_VideoEofSent{false};
    std::atomic<bool> m_VideoDrained{false};
    std::atomic<bool> m_AudioDrained{false};
    std::atomic<bool> m_FrameDecodedAfterSeek{true};
    std::atomic<bool> m_EndReported{false};
    std::atomic<double> m_DropUntil{-1e300}; // pictures and sound before it are skipped after a seek

    // The picture queue; the serial grows with every seek, so older pictures are dropped.
    mutable std::mutex m_PictureLock;
    std::condition_variable m_PictureChanged;
    std::deque<TQueuedPicture> m_Pictures;
    std::atomic<int> m_Serial{0};
    std::shared_ptr<TVideoPicture> m_Shown;
    int m_ShownSerial = -1; // the seek generation of the picture on show
    double m_FrameTimer = 0, m_LastPts = -1, m_LastDelay = 0.04;
    double m_CurrentPts = -1, m_ShownAt = 0, m_PausedAt = 0;
    bool m_ResetTimer = true;
    int m_ShowWhilePaused = 0;
    std::atomic<double> m_SkipFactor{1.0}; // raised by the display thread, read by the decoding thread
    std::atomic<bool> m_Paused{false};
    std::atomic<bool> m_Stepping{false};
    int m_StartPausedCount = 0;
    std::atomic<bool> m_StartPausedRunning{false};

    // Video thread only.
    std::unique_ptr<TPictureCorrector> m_Corrector;
    SwsContext* m_ToPicture = nullptr;
    SwsContext* m_ToBitmap = nullptr;
    SwsContext* m_FromBitmap = nullptr;
    TBitmap24 m_HookBitmap;
    std::vector<std::shared_ptr<TVideoPicture>> m_PicturePool;
    double m_SkipCounter = 0;
    double m_LastFramePts = 0;

    // Audio (the device's callback thread, under m_AudioLock for the clock).
    uint32_t m_AudioDevice = 0;
    int m_AudioChannels = 2, m_AudioRate = 44100, m_DeviceBytes = 4096;
    SwrContext* m_Resampler = nullptr;
    AVFrame* m_AudioFrame = nullptr;
    std::vector<uint8_t> m_AudioBuffer;
    size_t m_AudioBufferSize = 0, m_AudioBufferIndex = 0;
    double m_AudioClockEnd = 0; // the time just after the decoded buffer
    bool m_AudioEofSent = false;
    mutable std::mutex m_AudioLock;
    double m_ClockBase = 0, m_ClockSpan = 0, m_CallbackTime = 0, m_LastSound = -1e300, m_FrozenClock = 0;
    bool m_ClockValid = false;
    std::vector<int16_t> m_WaveRing;
    size_t m_WaveIndex = 0;
    std::vector<std::shared_ptr<TVideoPicture>> m_WavePool;

    // The display loop.
    std::mutex m_DisplayLock;
    std::condition_variable m_DisplayWake;
    bool m_Quit = false;
    bool m_PositionReported = false;
    int64_t m_LastPosition = 0;
};

} // namespace tarnwick
