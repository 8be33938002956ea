#include "FfmpegAudioDecoder.h"

#include <algorithm>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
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

FfmpegAudioDecoder::~FfmpegAudioDecoder()
{
    close();
}

void FfmpegAudioDecoder::close()
{
    swr_free(&mResampler);
    av_packet_free(&mPacket);
    av_frame_free(&mFrame);
    avcodec_free_context(&mCodec);
    avformat_close_input(&mFormat);
    mChannels = 0;
    mRate = 0;
}

bool FfmpegAudioDecoder::open(const std::string& path, std::string& error)
{
    close();
    if (openStream(path, error))
        return true;
    close();
    return false;
}

bool FfmpegAudioDecoder::openStream(const std::string& path, std::string& error)
{
    int result = avformat_open_input(&mFormat, path.c_str(), nullptr, nullptr);
    if (result < 0 || (result = avformat_find_stream_info(mFormat, nullptr)) < 0)
    {
        error = errorText(result);
        return false;
    }
    const AVCodec* codec = nullptr;
    mStream = av_find_best_stream(mFormat, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (mStream < 0 || !codec)
    {
        error = "no audio stream";
        return false;
    }
    mCodec = avcodec_alloc_context3(codec);
    if (!mCodec || avcodec_parameters_to_context(mCodec, mFormat->streams[mStream]->codecpar) < 0
        || (result = avcodec_open2(mCodec, codec, nullptr)) < 0)
    {
        error = "cannot open the audio decoder " + errorText(result);
        return false;
    }
    mRate = mCodec->sample_rate;
    const int sourceChannels = mCodec->ch_layout.nb_channels;
    if (mRate <= 0 || sourceChannels <= 0)
    {
        error = "no sample rate or channels";
        return false;
    }
    // OpenAL plays mono and stereo only.
    mChannels = sourceChannels == 1 ? 1 : 2;
    AVChannelLayout sourceLayout = {};
    if (mCodec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&sourceLayout, sourceChannels);
    else
        av_channel_layout_copy(&sourceLayout, &mCodec->ch_layout);
    AVChannelLayout targetLayout = {};
    av_channel_layout_default(&targetLayout, mChannels);
    result = swr_alloc_set_opts2(&mResampler, &targetLayout, AV_SAMPLE_FMT_S16, mRate, &sourceLayout,
                                 mCodec->sample_fmt, mRate, 0, nullptr);
    av_channel_layout_uninit(&sourceLayout);
    av_channel_layout_uninit(&targetLayout);
    if (result < 0 || (result = swr_init(mResampler)) < 0)
    {
        error = "cannot convert the samples " + errorText(result);
        return false;
    }
    mFrame = av_frame_alloc();
    mPacket = av_packet_alloc();
    mFlushing = false;
    return mFrame && mPacket;
}

bool FfmpegAudioDecoder::receive(std::vector<std::int16_t>& samples)
{
    if (avcodec_receive_frame(mCodec, mFrame) < 0)
        return false;
    const int room = swr_get_out_samples(mResampler, mFrame->nb_samples);
    samples.resize(static_cast<std::size_t>(std::max(room, 0)) * static_cast<std::size_t>(mChannels));
    auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
    const int converted = swr_convert(mResampler, &out, room, const_cast<const std::uint8_t**>(mFrame->extended_data),
                                      mFrame->nb_samples);
    av_frame_unref(mFrame);
    samples.resize(static_cast<std::size_t>(std::max(converted, 0)) * static_cast<std::size_t>(mChannels));
    return true;   // an empty piece is not the end: the caller reads on
}

bool FfmpegAudioDecoder::read(std::vector<std::int16_t>& samples)
{
    if (!mCodec)
        return false;
    for (;;)
    {
        if (receive(samples))
            return true;
        if (mFlushing)
            return false;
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
