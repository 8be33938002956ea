#pragma once

#include "FfmpegAudioDecoder.h"
#include "OpenAlStreamSource.h"

#include <cstdint>
#include <deque>
#include <memory>

// The sound of a video, streamed through one OpenAL source and kept in step
// with the picture clock.  Fed from the video's per-frame update on the main
// thread; the queue holds enough for a slow frame or two.  Destroying it
// stops the source and gives it and its buffers back.
class OpenAlVideoSound
{
public:
    // Null when OpenAL has no current context or no source is free.
    static std::unique_ptr<OpenAlVideoSound> open(std::unique_ptr<FfmpegAudioDecoder> decoder);
    ~OpenAlVideoSound() = default;
    OpenAlVideoSound(const OpenAlVideoSound&) = delete;
    OpenAlVideoSound& operator=(const OpenAlVideoSound&) = delete;

    // Once per frame with the picture's time in seconds: refills the queue,
    // drops sound the picture has already passed and holds the sound while it
    // runs ahead of the picture.
    void update(double pictureSeconds);
    // Seconds of sound heard so far.
    double getPosition() const;
    bool isPlaying() const;
    // The OpenAL source's name, for checks that it is given back.
    unsigned getSource() const { return mSource.getSource(); }
    // Buffers played and taken back since the start.
    int getProcessedBuffers() const { return mProcessedBuffers; }
    // Sample frames thrown away to catch up with the picture.
    std::int64_t getDroppedFrames() const { return mDroppedFrames; }

private:
    explicit OpenAlVideoSound(std::unique_ptr<FfmpegAudioDecoder> decoder);
    void takeBackPlayed();
    void skipTo(double seconds);
    std::int64_t heardFrames() const;
    // Decodes into `buffer` and queues it; false at the end of the sound.
    bool fill(unsigned buffer);

    static const int BUFFER_COUNT = 6;

    std::unique_ptr<FfmpegAudioDecoder> mDecoder;
    OpenAlStreamSource mSource{BUFFER_COUNT};
    std::deque<unsigned> mFree;
    std::vector<std::int16_t> mSpare;   // decoded but not yet queued
    std::int64_t mFramesSkipped = 0;    // frames the sound jumped over, never queued
    std::int64_t mDroppedFrames = 0;
    int mProcessedBuffers = 0;
    bool mAtEnd = false;
    bool mHeld = false;
};
