#pragma once

#include "tests/support/TempDir.h"

#include <string>
#include <vector>

namespace tarnwick::test {

// The three clips the join benchmarks use: 640x480 25 fps MPEG-4 + AAC 44.1 kHz
// stereo; 1280x720 30 fps H.264 + AAC 48 kHz; 320x240 15 fps MJPEG + PCM mono.
std::vector<std::string> MakeJoinClips(const TTempDir& folder, double seconds);

// The ffmpeg program's filter graph that joins three inputs as our join does: each picture scaled to the
// frame at the rate, each sound to 44.1 kHz stereo; the joined streams come out as [<video>] and [a].
std::string PeerJoinGraph(int width, int height, int rate, const std::string& video = "v");

// The middle value of a benchmark's runs.
double Median(std::vector<double> values);

} // namespace tarnwick::test
