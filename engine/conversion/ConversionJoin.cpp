// Joins: where each input's segment ends on the output time line, and the chapters at the joins.
#include "engine/conversion/Conversion.h"

#include <algorithm>

namespace tarnwick {

// The segment ends with its picture; without a picture, with its sound,
// else with its container's length. A copied stream cannot be cut, so the
// segment lasts at least as long as its packets. A run stopped within the
// segment ends it where the furthest stream got to.
int64_t TConversion::CurrentSegmentEnd(bool stopped) const
{
    int64_t end = m_SegmentStart;
    bool decided = false;
    for (const TOutStream& out : m_OutStreams)
        if ((out.Plan->Type == AVMEDIA_TYPE_VIDEO || out.Plan->Copy || stopped) && out.ContentEnd != AV_NOPTS_VALUE) {
            end = std::max(end, out.ContentEnd);
            decided = true;
        }
    if (!decided)
        for (const TOutStream& out : m_OutStreams)
            if (out.ContentEnd != AV_NOPTS_VALUE) {
                end = std::max(end, out.ContentEnd);
                decided = true;
            }
    const int64_t used = m_Inputs[static_cast<size_t>(m_Segment)]->UsedDuration();
    if (!decided && used >= 0 && !stopped)
        end = m_SegmentStart + used;
    return end;
}

// The current input file has ended: drain its decoders, close the segment on one end time for every stream
// (each stream's stage pads or cuts after the segment's last frame), and move to the next file.
void TConversion::EndSegment()
{
    for (TInStream& in : m_InStreams)
        if (in.File == m_Segment && in.Decoder && in.Used)
            DecodeAndDeliver(in, nullptr);
    const int64_t end = CurrentSegmentEnd(false);
    const TTransition transition = TransitionAfter(m_Segment);
    const int64_t nextStart = NextSegmentStart(end, transition);
    const int next = m_Segment + 1;
    for (TOutStream& out : m_OutStreams) {
        if (out.Plan->Copy || !out.Maker)
            continue;
        if (out.Plan->Type == AVMEDIA_TYPE_VIDEO)
            out.Maker->Post([this, &out, end, transition, nextStart, next] {
                FlushVideoGraph(out);
                PadVideo(out, end);
                EndPictureSegment(out, transition, nextStart);
                HoldTail(out, next);
                PublishReached(out);
            });
        else if (out.Plan->Type == AVMEDIA_TYPE_AUDIO)
            out.Maker->Post([this, &out, end, transition, nextStart] {
                EndSoundSegment(out, end, transition, nextStart);
                PublishReached(out);
            });
    }
    for (TOutStream& out : m_OutStreams)
        out.ContentEnd = AV_NOPTS_VALUE;
    ReleaseDecoders(m_Segment);
    m_SegmentEnds.push_back(end);
    m_SegmentStart = nextStart;
    m_SegmentStarts.push_back(nextStart);
    ++m_Segment;
    if (m_Segment < static_cast<int>(m_Inputs.size()))
        MapSegment(m_Segment);
}

bool TConversion::WantsJoinChapters() const { return m_Join && m_Task.JoinChapters; }

// One chapter per file of a join, from where its picture begins to show to where the next one's does. Before
// the header the times come from the files' lengths, so that muxers that need chapters from the start know of
// them; at the end they are the times the join really took.
std::vector<TJoinChapter> TConversion::JoinChapters(bool final) const
{
    std::vector<TJoinChapter> chapters;
    int64_t start = 0;
    for (size_t f = 0; f < m_Inputs.size(); ++f) {
        int64_t end = start + std::max<int64_t>(m_Inputs[f]->UsedDuration(), 0);
        int64_t next = end - TransitionOverlap(TransitionAfter(static_cast<int>(f)));
        if (final) {
            if (f < m_SegmentEnds.size()) {
                end = m_SegmentEnds[f];
                next = m_SegmentStarts[f + 1];
            } else if (f == m_SegmentEnds.size()) {
                end = next = CurrentSegmentEnd(true); // a run stopped in this file
            } else {
                break;
            }
        }
        chapters.push_back({start, f + 1 < m_Inputs.size() ? std::max(start, next) : end,
                            JoinChapterTitle(m_Inputs[f]->Name)});
        start = std::max(start, next);
    }
    return chapters;
}

} // namespace tarnwick
