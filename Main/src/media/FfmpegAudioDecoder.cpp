/*
 * Turns the audio stream of a media file into 16-bit samples, one decoded frame per read. Opening
 * first opens mInput and then builds the resampler from its codec's figures; read() pulls a frame
 * from mInput and passes it through the resampler. Both sides run at the same rate, so only the
 * sample format and channel layout change.
 */
#include "FfmpegAudioDecoder.h"

#include <algorithm>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

FfmpegAudioDecoder::~FfmpegAudioDecoder()
{
    close();
}

void FfmpegAudioDecoder::close()
{
    swr_free(&mResampler);
    mInput.close();
    mChannels = 0;
    mRate = 0;
}

bool FfmpegAudioDecoder::open(const std::string& path, std::string& error)
{
    close();
    if (mInput.open(path, FSK_AUDIO, error) && openResampler(error))
        return true;
    // A half-finished open may hold the input or a resampler; both go, and the getters answer 0.
    close();
    return false;
}

bool FfmpegAudioDecoder::openResampler(std::string& error)
{
    const AVCodecContext* codec = mInput.getCodec();
    mRate = codec->sample_rate;
    const int sourceChannels = codec->ch_layout.nb_channels;
    if (mRate <= 0 || sourceChannels <= 0)
    {
        error = "no sample rate or channels";
        return false;
    }
    // OpenAL plays mono and stereo only.
    mChannels = sourceChannels == 1 ? 1 : 2;
    // A stream may give only a channel count; the usual layout for that count then tells the mixer
    // which channel is which.
    AVChannelLayout sourceLayout = {};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&sourceLayout, sourceChannels);
    else
        av_channel_layout_copy(&sourceLayout, &codec->ch_layout);
    AVChannelLayout targetLayout = {};
    av_channel_layout_default(&targetLayout, mChannels);
    int result = swr_alloc_set_opts2(&mResampler, &targetLayout, AV_SAMPLE_FMT_S16, mRate, &sourceLayout,
                                     codec->sample_fmt, mRate, 0, nullptr);
    // The resampler keeps its own copies, so both layouts are freed here on success and failure
    // alike.
    av_channel_layout_uninit(&sourceLayout);
    av_channel_layout_uninit(&targetLayout);
    if (result < 0 || (result = swr_init(mResampler)) < 0)
    {
        error = "cannot convert the samples " + FfmpegInput::errorText(result);
        return false;
    }
    return true;
}

bool FfmpegAudioDecoder::read(std::vector<std::int16_t>& samples)
{
    const AVFrame* frame = mInput.nextFrame();
    if (!frame)
        return false;
    // An upper bound per channel, counting samples the resampler still holds.
    const int room = swr_get_out_samples(mResampler, frame->nb_samples);
    samples.resize(static_cast<std::size_t>(std::max(room, 0)) * static_cast<std::size_t>(mChannels));
    auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
    const int converted = swr_convert(mResampler, &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
    // Cut from the estimate to what was written: 1000 stereo frames leave 2000 values, an error
    // leaves none.
    samples.resize(static_cast<std::size_t>(std::max(converted, 0)) * static_cast<std::size_t>(mChannels));
    return true;   // an empty piece is not the end: the caller reads on
}
