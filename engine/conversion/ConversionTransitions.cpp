// Transitions between the segments of a join: a fade through black, or a dissolve that overlaps the two.
// The reading thread decides where the next segment starts; the picture stage holds each segment's last
// pictures until its end, then darkens them or mixes them into the next segment's first ones. The sound
// stage does the same to the sound (ConversionSound).
#include "engine/conversion/Conversion.h"
#include "engine/ffmpeg/PictureBlend.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tarnwick {

TTransition TConversion::TransitionAfter(int segment) const
{
    if (!m_Join || segment < 0 || segment + 1 >= static_cast<int>(m_Inputs.size()))
        return {};
    // Copied packets cannot be faded or overlapped.
    for (const TOutStream& out : m_OutStreams)
        if (out.Plan->Copy)
            return {};
    return m_Inputs[static_cast<size_t>(segment)]->Edits.Next;
}

int64_t TConversion::Slots(const TOutStream& out, int64_t microseconds) const
{
    return av_rescale_q_rnd(microseconds, kMicroseconds, av_inv_q(out.Plan->FrameRate),
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF));
}

// A dissolve starts the next segment its length before this one ends (never before this one started), on a
// picture's slot so that both segments' pictures meet one to one.
int64_t TConversion::NextSegmentStart(int64_t end, const TTransition& transition) const
{
    const int64_t overlap = std::min(TransitionOverlap(transition), end - m_SegmentStart);
    if (overlap <= 0)
        return end;
    for (const TOutStream& out : m_OutStreams)
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO && out.Maker) {
            const int64_t endSlot = Slots(out, end);
            const int64_t startSlot = std::max(endSlot - Slots(out, overlap), Slots(out, m_SegmentStart));
            return std::min(end, av_rescale_q(startSlot, av_inv_q(out.Plan->FrameRate), kMicroseconds));
        }
    return end - overlap;
}

void TConversion::HoldTail(TOutStream& out, int segment)
{
    out.TailSlots = static_cast<size_t>(Slots(out, TransitionShare(TransitionAfter(segment))));
}

void TConversion::SendPicture(TOutStream& out, std::shared_ptr<AVFrame> frame)
{
    if (out.Encoding)
        out.Encoding->Post([this, &out, frame = std::move(frame)] { SendToEncoder(out, frame.get()); });
    else
        SendToEncoder(out, frame.get());
}

void TConversion::HoldOrSend(TOutStream& out, std::shared_ptr<AVFrame> frame)
{
    if (out.TailSlots == 0) {
        SendPicture(out, std::move(frame));
        return;
    }
    out.Tail.push_back(std::move(frame));
    while (out.Tail.size() > out.TailSlots) {
        SendPicture(out, std::move(out.Tail.front()));
        out.Tail.pop_front();
    }
}

const AVFrame& TConversion::BlackFor(TOutStream& out)
{
    if (!out.Black) {
        const auto format = out.Encoder->pix_fmt;
        const char* name = av_get_pix_fmt_name(format);
        const bool fullRange = out.Colours.Range == AVCOL_RANGE_JPEG || (name && std::string(name).rfind("yuvj", 0) == 0);
        out.Black = BlackPicture(out.Encoder->width, out.Encoder->height, format,
                                 fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG);
        if (!out.Black)
            Refuse("av_frame_alloc fail");
    }
    return *out.Black;
}

namespace {

std::shared_ptr<AVFrame> Shared(TFramePtr frame)
{
    if (!frame)
        Refuse("av_frame_alloc fail");
    return {frame.release(), [](AVFrame* f) { av_frame_free(&f); }};
}

} // namespace

void TConversion::EndPictureSegment(TOutStream& out, const TTransition& transition, int64_t nextStart)
{
    std::deque<std::shared_ptr<AVFrame>> tail;
    tail.swap(out.Tail);
    size_t kept = tail.size(); // sent as they are
    out.IncomingSlots = out.IncomingDone = 0;
    if (transition.Kind == TTransitionKind::Fade) {
        kept = 0;
        // Down to black on the last picture.
        const double count = static_cast<double>(tail.size());
        for (size_t i = 0; i < tail.size(); ++i) {
            std::shared_ptr<AVFrame> dark =
                Shared(BlendPictures(BlackFor(out), *tail[i], 1.0 - static_cast<double>(i + 1) / count));
            dark->pts = tail[i]->pts;
            dark->pict_type = AV_PICTURE_TYPE_NONE;
            SendPicture(out, std::move(dark));
        }
        out.IncomingSlots = Slots(out, TransitionShare(transition));
        // A gap before the next file's first picture holds black, not the picture faded out.
        if (out.LastPicture) {
            av_frame_unref(out.LastPicture.get());
            av_frame_ref(out.LastPicture.get(), &BlackFor(out));
        }
    } else if (transition.Kind == TTransitionKind::Dissolve) {
        const int64_t overlap = std::clamp<int64_t>(out.NextPts - Slots(out, nextStart), 0,
                                                    static_cast<int64_t>(tail.size()));
        kept = tail.size() - static_cast<size_t>(overlap);
        out.Outgoing.assign(tail.begin() + static_cast<ptrdiff_t>(kept), tail.end());
        out.NextPts -= overlap;
        out.Pictures -= overlap; // they come again, mixed
        out.IncomingSlots = overlap;
    }
    for (size_t i = 0; i < kept; ++i)
        SendPicture(out, std::move(tail[i]));
}

std::shared_ptr<AVFrame> TConversion::TransitionPicture(TOutStream& out, const AVFrame* picture)
{
    if (out.IncomingDone >= out.IncomingSlots)
        return SharedFrame(picture);
    const double slots = static_cast<double>(out.IncomingSlots);
    std::shared_ptr<AVFrame> mixed;
    if (!out.Outgoing.empty()) {
        mixed = Shared(BlendPictures(*out.Outgoing.front(), *picture, (static_cast<double>(out.IncomingDone) + 0.5) / slots));
        out.Outgoing.pop_front();
    } else {
        // Up from black, which the first one still is.
        mixed = Shared(BlendPictures(BlackFor(out), *picture, static_cast<double>(out.IncomingDone) / slots));
    }
    ++out.IncomingDone;
    return mixed;
}

void TConversion::SendHeldPictures(TOutStream& out)
{
    for (std::deque<std::shared_ptr<AVFrame>>* held : {&out.Outgoing, &out.Tail}) {
        for (std::shared_ptr<AVFrame>& frame : *held)
            SendToEncoder(out, frame.get());
        held->clear();
    }
}

} // namespace tarnwick
