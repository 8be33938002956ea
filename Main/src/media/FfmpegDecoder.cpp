#include "FfmpegDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace
{
std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
}

FfmpegDecoder::~FfmpegDecoder()
{
    close();
}

void FfmpegDecoder::close()
{
    sws_freeContext(mScaler);
    mScaler = nullptr;
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
    avcodec_free_context(&mCodec);
    avformat_close_input(&mFormat);
}

bool FfmpegDecoder::open(const std::string& path, std::string& error)
{
    close();
    if (openStreams(path, error))
        return true;
    close();
    return false;
}

bool FfmpegDecoder::openStreams(const std::string& path, std::string& error)
{
    int result = avformat_open_input(&mFormat, path.c_str(), nullptr, nullptr);
    if (result < 0)
    {
        error = errorText(result);
        return false;
    }
    result = avformat_find_stream_info(mFormat, nullptr);
    if (result < 0)
    {
        error = errorText(result);
        return false;
    }
    const AVCodec* codec = nullptr;
    mStream = av_find_best_stream(mFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (mStream < 0 || !codec)
    {
        error = "no video stream";
        return false;
    }
    const AVStream* stream = mFormat->streams[mStream];
    mCodec = avcodec_alloc_context3(codec);
    if (!mCodec || avcodec_parameters_to_context(mCodec, stream->codecpar) < 0
        || (result = avcodec_open2(mCodec, codec, nullptr)) < 0)
    {
        error = "cannot open the decoder " + errorText(result);
        return false;
    }
    mWidth = mCodec->width;
    mHeight = mCodec->height;
    if (mWidth <= 0 || mHeight <= 0)
    {
        error = "no picture size";
        return false;
    }
    mFrame = av_frame_alloc();
    mPacket = av_packet_alloc();
    mTimeBase = av_q2d(stream->time_base);
    const AVRational rate = av_guess_frame_rate(mFormat, const_cast<AVStream*>(stream), nullptr);
    mFrameTime = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        mDuration = stream->duration * mTimeBase;
    else if (mFormat->duration != AV_NOPTS_VALUE && mFormat->duration > 0)
        mDuration = static_cast<double>(mFormat->duration) / AV_TIME_BASE;
    mDurationKnown = mDuration > 0.0;
    mLastTime = -1.0;
    mFlushing = false;
    return true;
}

bool FfmpegDecoder::receive(std::vector<std::uint8_t>& bgra, double& seconds)
{
    if (avcodec_receive_frame(mCodec, mFrame) < 0)
        return false;
    mScaler = sws_getCachedContext(mScaler, mFrame->width, mFrame->height, static_cast<AVPixelFormat>(mFrame->format),
                                   mWidth, mHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!mScaler)
    {
        av_frame_unref(mFrame);
        return false;
    }
    bgra.resize(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 4);
    std::uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {mWidth * 4, 0, 0, 0};
    sws_scale(mScaler, mFrame->data, mFrame->linesize, 0, mFrame->height, planes, strides);
    const std::int64_t stamp = mFrame->best_effort_timestamp;
    seconds = stamp != AV_NOPTS_VALUE ? stamp * mTimeBase : mLastTime + mFrameTime;
    if (seconds < 0.0)
        seconds = 0.0;
    mLastTime = seconds;
    av_frame_unref(mFrame);
    return true;
}

bool FfmpegDecoder::nextFrame(std::vector<std::uint8_t>& bgra, double& seconds)
{
    if (!mCodec)
        return false;
    for (;;)
    {
        if (receive(bgra, seconds))
            return true;
        if (mFlushing)
        {
            if (!mDurationKnown && mLastTime >= 0.0)
            {
                mDuration = mLastTime + mFrameTime;
                mDurationKnown = true;
            }
            return false;
        }
        const int result = av_read_frame(mFormat, mPacket);
        if (result < 0)
        {
            avcodec_send_packet(mCodec, nullptr);   // drain what the decoder holds
            mFlushing = true;
            continue;
        }
        if (mPacket->stream_index == mStream)
            avcodec_send_packet(mCodec, mPacket);
        av_packet_unref(mPacket);
    }
}
