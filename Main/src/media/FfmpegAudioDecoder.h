#pragma once

#include "FfmpegInput.h"

#include <cstdint>
#include <string>
#include <vector>

struct SwrContext;

// Reads the sound of a video file as 16-bit interleaved samples, mono or
// stereo (more channels are mixed down to two), at the stream's own rate.
// It reads the file through a demuxer of its own so the pictures and the
// sound never wait for each other's packets.  One thread at a time.
class FfmpegAudioDecoder
{
public:
    FfmpegAudioDecoder() = default;
    ~FfmpegAudioDecoder();
    FfmpegAudioDecoder(const FfmpegAudioDecoder&) = delete;
    FfmpegAudioDecoder& operator=(const FfmpegAudioDecoder&) = delete;

    // False when the file cannot be read or has no decodable sound; `error`
    // then says why ("no audio stream" for a silent video).
    bool open(const std::string& path, std::string& error);
    int getChannels() const { return mChannels; }
    int getRate() const { return mRate; }
    // Replaces `samples` with the next decoded piece (channels × frames
    // values).  False at the end of the stream or on a damaged one.
    bool read(std::vector<std::int16_t>& samples);

private:
    bool openResampler(std::string& error);
    void close();

    FfmpegInput mInput;
    SwrContext* mResampler = nullptr;
    int mChannels = 0;
    int mRate = 0;
};
