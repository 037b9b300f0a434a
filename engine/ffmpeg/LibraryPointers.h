#pragma once

// Owners of the FFmpeg libraries' objects, freed the libraries' way.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

namespace tarnwick {

struct TFrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using TFramePtr = std::unique_ptr<AVFrame, TFrameDeleter>;
struct TPacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using TPacketPtr = std::unique_ptr<AVPacket, TPacketDeleter>;
struct TCodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using TCodecContextPtr = std::unique_ptr<AVCodecContext, TCodecContextDeleter>;
struct TSwrDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using TSwrPtr = std::unique_ptr<SwrContext, TSwrDeleter>;

} // namespace tarnwick
