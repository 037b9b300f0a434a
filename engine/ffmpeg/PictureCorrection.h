#pragma once

// What a decoded picture needs before anyone sees it: turned upright by the
// stream's display matrix, and an HDR picture tone-mapped for an SDR screen.
#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct AVFilterGraph;
struct AVFilterContext;
struct AVStream;

namespace tarnwick {

// How the stored picture is turned to stand upright: Degrees clockwise, then
// flipped left to right when Mirrored.
struct TPictureTurn {
    int Degrees = 0; // 0, 90, 180 or 270
    bool Mirrored = false;
    bool None() const { return Degrees == 0 && !Mirrored; }
    // Width and height trade places.
    bool Swaps() const { return Degrees == 90 || Degrees == 270; }
    bool operator==(const TPictureTurn&) const = default;
};

// The turn a display matrix (nine 16.16/2.30 values) asks for; nothing when it
// is not a turn by a multiple of 90 degrees, mirrored or not.
std::optional<TPictureTurn> TurnFromDisplayMatrix(const int32_t* matrix);
// The stream's turn; a matrix that is no such turn is logged once (by sender)
// and ignored.
TPictureTurn StreamTurn(const AVStream* stream, const void* sender = nullptr);
// The size of the stream's pictures once upright.
void UprightSize(const AVStream* stream, int& width, int& height);
// The filters that make the turn, e.g. "transpose=clock"; empty for none.
std::string TurnFilters(TPictureTurn turn);
// For people: "rotation: 90°", "rotation: 180°, mirrored", "mirrored"; empty for none.
std::string TurnText(TPictureTurn turn);

// The transfer is PQ (HDR10) or HLG.
bool IsHdrTransfer(AVColorTransferCharacteristic transfer);
// Mastering and light-level blocks with values no display has are taken off
// the frame, so that the tone map goes by the transfer alone.
void DropImplausibleHdrBlocks(AVFrame* frame);
// The filters that tone-map an HDR picture to SDR BT.709 in the pixel format.
std::string ToneMapFilters(AVPixelFormat format);

struct TPictureCorrection {
    TPictureTurn Turn;
    bool ToneMap = false; // HDR pictures are tone-mapped (not when the output keeps HDR)
};

// Turns and tone-maps one stream's decoded pictures; pictures that need
// neither pass untouched. The filter graph is rebuilt when the picture's size,
// format or transfer changes.
class TPictureCorrector {
public:
    explicit TPictureCorrector(TPictureCorrection correction = {});
    ~TPictureCorrector();
    TPictureCorrector(const TPictureCorrector&) = delete;
    TPictureCorrector& operator=(const TPictureCorrector&) = delete;

    const TPictureCorrection& Correction() const { return m_Correction; }
    // Whether this picture would be changed.
    bool Changes(const AVFrame* frame) const;
    // The corrected picture, valid until the next call (the frame itself when
    // nothing changes); throws std::runtime_error when the filters fail.
    AVFrame* Correct(AVFrame* frame);
    // The filters applied to such a picture, e.g. "transpose=clock".
    std::string Filters(const AVFrame* frame) const;

private:
    void Configure(const AVFrame* frame);
    void FreeGraph();

    TPictureCorrection m_Correction;
    AVFilterGraph* m_Graph = nullptr;
    AVFilterContext* m_Source = nullptr;
    AVFilterContext* m_Sink = nullptr;
    int m_Width = 0, m_Height = 0, m_Format = -1, m_Transfer = -1;
    AVFrame* m_Output = nullptr;
};

} // namespace tarnwick
