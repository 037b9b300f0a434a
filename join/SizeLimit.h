#pragma once

// A join that must fit a size limit: the bit rates its length leaves, and a
// picture small enough to stay watchable at those rates.
#include <cstdint>
#include <string>

namespace tarnwick {

struct TSizeLimitRequest {
    int64_t LimitBytes = 0;
    int64_t LengthUs = 0;          // the join's length, trims applied
    int Width = 0, Height = 0;     // the profile's frame
    double FrameRate = 30;         // the profile's rate
    int AudioBitRate = 128000;     // the profile's, bit/s; 0: no sound
    // Players' decoders take no more (H.264 High 4.1 allows 62.5 Mbit/s): a short join in a large limit
    // stays below the limit rather than padding it.
    int MaxVideoBitRate = 50000000;
};

struct TSizeLimitPlan {
    int64_t TargetBytes = 0;       // aimed at: the middle of 95..100 % of the limit
    int VideoBitRate = 0, AudioBitRate = 0; // bit/s
    int AudioChannels = 2, SampleRate = 48000;
    int Width = 0, Height = 0;
    double FrameRate = 30;
    bool Watchable = true;         // the picture keeps at least 360 lines and its rate at a rate it can carry
    int64_t WatchableLengthUs = 0; // the longest join that would fit with a watchable picture
    bool Fits = true;              // false: not even the sound and the container fit
    int64_t OtherBytes = 0;        // what the sound and the container take of the target
};

TSizeLimitPlan PlanSizeLimit(const TSizeLimitRequest& request);
// What the container adds to the streams: its index grows with every frame and sound packet.
int64_t ContainerOverheadBytes(int64_t lengthUs, double frameRate, int sampleRate);
// A written file within 95..100 % of its limit.
bool FitsSizeLimit(int64_t limitBytes, int64_t writtenBytes);
// The video rate, at most maxVideoBitRate, that brings a file written at videoBitRate into the limit's
// aim, taking the encoder's miss as proportional to its rate; 0 when the file fits already, when it is
// so far below the limit that the picture needed no more, or when the rate cannot change.
int CorrectedVideoBitRate(int64_t limitBytes, int64_t writtenBytes, int videoBitRate, int64_t otherBytes,
                          int maxVideoBitRate);
// Of two files written for the same limit, whether the candidate is the better fit: within the limit's
// range, else under the limit and larger, else smaller.
bool FitsBetter(int64_t limitBytes, int64_t candidateBytes, int64_t currentBytes);
// "The join is 30:00 long: in 8 MB ..."; empty when the plan is watchable.
std::string SizeLimitWarning(const TSizeLimitRequest& request, const TSizeLimitPlan& plan);

} // namespace tarnwick
