/*
 * Delivers the pictures of a video stream as packed BGRA with a time in seconds for each. Opening
 * reads size, time base and duration once; nextFrame() then pulls frames from mInput and passes
 * them to convert(). mLastTime links the pictures: it supplies the time of one without a stamp
 * and, at the end, a missing duration.
 */
#include "FfmpegDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

FfmpegDecoder::~FfmpegDecoder()
{
    close();
}

void FfmpegDecoder::close()
{
    sws_freeContext(mScaler);
    // sws_freeContext leaves the pointer as it was, and convert() would hand the stale one to
    // sws_getCachedContext.
    mScaler = nullptr;
    mInput.close();
    // A decoder opened again must not keep the last file's figures.
    mWidth = 0;
    mHeight = 0;
    mDuration = 0.0;
    mDurationKnown = false;
}

bool FfmpegDecoder::open(const std::string& path, std::string& error)
{
    close();
    if (mInput.open(path, FSK_VIDEO, error) && readTimes(error))
        return true;
    close();
    return false;
}

bool FfmpegDecoder::readTimes(std::string& error)
{
    mWidth = mInput.getCodec()->width;
    mHeight = mInput.getCodec()->height;
    if (mWidth <= 0 || mHeight <= 0)
    {
        error = "no picture size";
        return false;
    }
    AVFormatContext* format = mInput.getFormat();
    AVStream* stream = mInput.getStream();
    mTimeBase = av_q2d(stream->time_base);
    const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
    // The rate inverted: 25/1 gives 0.04 s, which is also the value for an unknown rate.
    mFrameTime = rate.num > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    // The stream counts its duration in time-base ticks, the container in AV_TIME_BASE units,
    // where 5000000 is 5 s.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        mDuration = stream->duration * mTimeBase;
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        mDuration = static_cast<double>(format->duration) / AV_TIME_BASE;
    mDurationKnown = mDuration > 0.0;
    mLastTime = -1.0;
    return true;
}

bool FfmpegDecoder::convert(const AVFrame& frame, std::vector<std::uint8_t>& bgra, double& seconds)
{
    // The scaler is reused until the frame's size or format changes; the output keeps the size
    // read at opening.
    mScaler = sws_getCachedContext(mScaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                   mWidth, mHeight, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!mScaler)
        return false;
    bgra.resize(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) * 4);
    std::uint8_t* planes[4] = {bgra.data(), nullptr, nullptr, nullptr};
    int strides[4] = {mWidth * 4, 0, 0, 0};
    sws_scale(mScaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    const std::int64_t stamp = frame.best_effort_timestamp;
    // Without a stamp the picture follows the last one; a first picture at 25 per second gets -1 +
    // 0.04 = -0.96, raised to 0 below.
    seconds = stamp != AV_NOPTS_VALUE ? stamp * mTimeBase : mLastTime + mFrameTime;
    if (seconds < 0.0)
        seconds = 0.0;
    mLastTime = seconds;
    return true;
}

bool FfmpegDecoder::nextFrame(std::vector<std::uint8_t>& bgra, double& seconds)
{
    if (!mInput.isOpen())
        return false;
    while (const AVFrame* frame = mInput.nextFrame())
        if (convert(*frame, bgra, seconds))
            return true;
    // mLastTime is still -1 when no picture was converted, and the duration then stays unknown.
    if (!mDurationKnown && mLastTime >= 0.0)
    {
        mDuration = mLastTime + mFrameTime;
        mDurationKnown = true;
    }
    return false;
}
