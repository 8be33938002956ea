/*
 * Opens a media file, picks one stream and decodes it frame by frame. nextFrame() asks the decoder
 * for a frame and calls feed() for another packet whenever it has none to give. One packet and one
 * frame are reused throughout, so a returned frame lasts only until the next call or close().
 */
#include "FfmpegInput.h"

#include "FfmpegLog.h"

#include <cerrno>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

FfmpegInput::~FfmpegInput()
{
    close();
}

void FfmpegInput::close()
{
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
    avcodec_free_context(&mCodec);
    avformat_close_input(&mFormat);
    mStreamIndex = -1;
    mDraining = false;
}

std::string FfmpegInput::errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

AVStream* FfmpegInput::getStream() const
{
    return mFormat && mStreamIndex >= 0 ? mFormat->streams[mStreamIndex] : nullptr;
}

bool FfmpegInput::open(const std::string& path, FfmpegStreamKind kind, std::string& error)
{
    close();
    FfmpegLog::install();
    if (openDecoder(path, kind, error))
        return true;
    close();
    return false;
}

bool FfmpegInput::openDecoder(const std::string& path, FfmpegStreamKind kind, std::string& error)
{
    int result = avformat_open_input(&mFormat, path.c_str(), nullptr, nullptr);
    if (result < 0 || (result = avformat_find_stream_info(mFormat, nullptr)) < 0)
    {
        error = errorText(result);
        return false;
    }
    const AVMediaType type = kind == FSK_AUDIO ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
    const std::string kindName = av_get_media_type_string(type);
    const AVCodec* codec = nullptr;
    // Negative when no stream of the kind exists or none has a decoder; both cases give the same
    // message.
    mStreamIndex = av_find_best_stream(mFormat, type, -1, -1, &codec, 0);
    if (mStreamIndex < 0 || !codec)
    {
        error = "no " + kindName + " stream";
        return false;
    }
    mCodec = avcodec_alloc_context3(codec);
    result = mCodec ? avcodec_parameters_to_context(mCodec, getStream()->codecpar) : AVERROR(ENOMEM);
    if (result < 0 || (result = avcodec_open2(mCodec, codec, nullptr)) < 0)
    {
        error = "cannot open the " + kindName + " decoder " + errorText(result);
        return false;
    }
    mFrame = av_frame_alloc();
    mPacket = av_packet_alloc();
    if (!mFrame || !mPacket)
    {
        error = errorText(AVERROR(ENOMEM));
        return false;
    }
    return true;
}

bool FfmpegInput::feed()
{
    if (mDraining)
        return false;
    // Any read failure counts as the end of the file; the null packet makes the decoder give out
    // the frames it still holds.
    if (av_read_frame(mFormat, mPacket) < 0)
    {
        avcodec_send_packet(mCodec, nullptr);
        mDraining = true;
        return true;
    }
    if (mPacket->stream_index == mStreamIndex)
        avcodec_send_packet(mCodec, mPacket);
    // Packets of other streams hold data too, so each one is released before the next read.
    av_packet_unref(mPacket);
    return true;
}

AVFrame* FfmpegInput::nextFrame()
{
    if (!mCodec)
        return nullptr;
    av_frame_unref(mFrame);
    do
    {
        // Asked before feeding, since one packet can yield several frames. A decoding error is
        // handled like a need for input: the next packet is tried.
        if (avcodec_receive_frame(mCodec, mFrame) >= 0)
            return mFrame;
    } while (feed());
    return nullptr;
}
