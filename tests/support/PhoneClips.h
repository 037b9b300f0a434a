#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::test {

// Clips as phones write them, made from the ffmpeg program's test sources.

// A display matrix: stored pixel (x, y) shows at (a x + c y, b x + d y), in 16.16, y down.
using TDisplayMatrix = std::array<int32_t, 9>;
// The matrix of a picture that players show turned by degrees clockwise, then mirrored left to right (a
// phone's portrait clip: 90, which ffprobe reports as a rotation of -90).
TDisplayMatrix TurnMatrix(double degreesClockwise, bool mirrored);
// Copies a file's packets into an MP4 whose video stream carries the matrix.
void WriteWithDisplayMatrix(const std::string& source, const std::string& target, const TDisplayMatrix& matrix);

// A 10-bit HEVC clip of the test picture in BT.2020 with the PQ ("smpte2084") or HLG ("arib-std-b67")
// transfer, SDR white at 100 nits.
void MakeHdrClip(const std::string& path, const std::string& transfer, int width, int height, double seconds);

// The same frame of a file as the ffmpeg program shows it after the filters, as rgb24 bytes.
std::vector<uint8_t> FilteredPictureAt(const std::string& path, double seconds, const std::string& filters);
// Peak signal-to-noise ratio of two rgb24 pictures of one size, in dB.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

} // namespace tarnwick::test
