/*
 * Builds a clip with known pictures and a known tone, so that a test can tell from the decoded
 * result what was shown and when. makeAvi() opens the encoders and the container, writes the
 * header, then the pictures, then the sound, and last the trailer. Pictures and sound both pass
 * through writeAviFrames(), which takes a null frame as the end of a stream. The container owns
 * the streams, while makeAvi() releases the codec contexts and closes the file.
 */
#pragma once

// A tiny AVI written through libavcodec: `frames` MPEG-4 pictures of 32 × 32,
// each picture one flat grey, dark and light in turn; with `audioRate` above
// 0 also a mono 32-bit float sound track as long as the pictures, a 440 Hz
// sine at half scale.

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace testmedia
{
inline bool writeAviFrames(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    // A null frame tells the encoder that no more will come, and the loop below then collects what
    // it still held back.
    if (avcodec_send_frame(codec, frame) < 0)
        return false;
    AVPacket* packet = av_packet_alloc();
    while (avcodec_receive_packet(codec, packet) == 0)
    {
        // Encoder and container may count in different units, since writing the header can change
        // a stream's time base.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        av_interleaved_write_frame(format, packet);
    }
    av_packet_free(&packet);
    return true;
}

inline AVCodecContext* addSineTrack(AVFormatContext* format, AVStream*& stream, int rate)
{
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_F32LE);
    stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = encoder && stream ? avcodec_alloc_context3(encoder) : nullptr;
    if (!codec)
        return nullptr;
    codec->sample_fmt = AV_SAMPLE_FMT_FLT;
    codec->sample_rate = rate;
    codec->time_base = AVRational{1, rate};
    av_channel_layout_default(&codec->ch_layout, 1);
    // On failure the free also sets codec to null, and that null is what the caller gets; the
    // stream stays with the container.
    if (avcodec_open2(codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        avcodec_free_context(&codec);
    else
        stream->time_base = codec->time_base;
    return codec;
}

inline bool writeSine(AVFormatContext* format, AVCodecContext* codec, AVStream* stream, int samples)
{
    const int piece = 1024;
    AVFrame* frame = av_frame_alloc();
    bool ok = frame != nullptr;
    // Half a second at 22050 Hz is 11025 samples: ten pieces of 1024 and a last one of 785.
    for (int start = 0; ok && start < samples; start += piece)
    {
        // The unref at the end of the round wipes the frame, so format, size and layout are set
        // again before a buffer is asked for.
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        frame->nb_samples = std::min(piece, samples - start);
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        ok = av_frame_get_buffer(frame, 0) >= 0;
        auto* values = reinterpret_cast<float*>(frame->data[0]);
        for (int i = 0; ok && i < frame->nb_samples; ++i)
            values[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * (start + i) / codec->sample_rate));
        frame->pts = start;
        ok = ok && writeAviFrames(format, codec, stream, frame);
        av_frame_unref(frame);
    }
    if (ok)
        writeAviFrames(format, codec, stream, nullptr);
    av_frame_free(&frame);
    return ok;
}

inline bool makeAvi(const std::string& path, int frames, int fps, int audioRate = 0)
{
    AVFormatContext* format = nullptr;
    if (avformat_alloc_output_context2(&format, nullptr, "avi", path.c_str()) < 0)
        return false;
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    bool ok = codec && stream;
    if (ok)
    {
        codec->width = 32;
        codec->height = 32;
        codec->pix_fmt = AV_PIX_FMT_YUV420P;
        codec->time_base = AVRational{1, fps};
        codec->framerate = AVRational{fps, 1};
        // Makes each picture a key frame, which decodes without the one before it.
        codec->gop_size = 1;
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(codec, encoder, nullptr) == 0
             && avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    }
    AVStream* audioStream = nullptr;
    AVCodecContext* audio = ok && audioRate > 0 ? addSineTrack(format, audioStream, audioRate) : nullptr;
    ok = ok && (audioRate <= 0 || audio);
    if (ok)
    {
        stream->time_base = codec->time_base;
        ok = avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(format, nullptr) >= 0;
    }
    AVFrame* frame = av_frame_alloc();
    if (ok)
    {
        frame->format = codec->pix_fmt;
        frame->width = codec->width;
        frame->height = codec->height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
    }
    for (int i = 0; ok && i < frames; ++i)
    {
        // The encoder may still hold a reference to the buffer of the previous picture; writing
        // into it directly would change that picture too.
        av_frame_make_writable(frame);
        // Row by row, because a line in memory may be longer than the picture is wide.
        for (int y = 0; y < frame->height; ++y)
            std::memset(frame->data[0] + y * frame->linesize[0], i % 2 ? 220 : 40, static_cast<std::size_t>(frame->width));
        // The two colour planes are 16 × 16 in this format, and 128 in both means no colour.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < frame->height / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128, static_cast<std::size_t>(frame->width / 2));
        frame->pts = i;
        ok = writeAviFrames(format, codec, stream, frame);
    }
    if (ok)
        writeAviFrames(format, codec, stream, nullptr);
    // The product is formed in 64 bits before the division: 22050 × 5 / 10 = 11025 samples for
    // five pictures at 10 a second.
    if (ok && audio)
        ok = writeSine(format, audio, audioStream, static_cast<int>(static_cast<std::int64_t>(audioRate) * frames / fps));
    if (ok)
        av_write_trailer(format);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avcodec_free_context(&audio);
    // Freeing the container does not close the file it writes to.
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    return ok;
}
}
