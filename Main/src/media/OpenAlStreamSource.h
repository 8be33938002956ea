#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

// One OpenAL source with buffers of its own, heard flat wherever the listener
// is, on which a streaming player queues decoded 16-bit sound piece by piece.
// It remembers how many sample frames each queued buffer holds, so the frames
// heard can be told.  Destroying it stops the source and gives it and its
// buffers back.  Not locked: its owner keeps calls to one thread at a time.
class OpenAlStreamSource
{
public:
    explicit OpenAlStreamSource(int bufferCount);
    ~OpenAlStreamSource();
    OpenAlStreamSource(const OpenAlStreamSource&) = delete;
    OpenAlStreamSource& operator=(const OpenAlStreamSource&) = delete;

    // False when OpenAL gives no source or not enough buffers (no current
    // context, every source in use).
    bool create();
    // The OpenAL names; 0 and empty until created.
    unsigned getSource() const { return mSource; }
    const std::vector<unsigned>& getBuffers() const { return mBuffers; }

    // Fills `buffer` with `frames` frames of interleaved samples (one or two
    // channels at `rate` per second) and queues it.
    void queue(unsigned buffer, const std::int16_t* samples, std::int64_t frames, int channels, int rate);
    // Takes the buffers the source has finished back off the queue, oldest
    // first, and counts their frames as heard.
    std::vector<unsigned> takeBackPlayed();
    // Stops the source and takes every buffer off the queue; their frames do
    // not count as heard, nor do those of buffers queued next until played.
    std::vector<unsigned> takeBackAll();
    bool hasQueued() const { return !mQueued.empty(); }
    std::int64_t getQueuedFrames() const;
    // Frames of the buffers heard and taken back.
    std::int64_t getTakenBackFrames() const { return mTakenBackFrames; }
    // Those plus what has been played of the queue; a source that ran dry
    // has played all of it.
    std::int64_t getHeardFrames() const;
    // Moves the play point to `frame` frames into what is queued.
    void seekInQueue(std::int64_t frame);

    void play();
    void pause();
    bool isPlaying() const;
    void setGain(float gain);

private:
    unsigned mSource = 0;
    std::vector<unsigned> mBuffers;
    std::deque<std::pair<unsigned, std::int64_t>> mQueued;   // buffer, frames
    std::int64_t mTakenBackFrames = 0;
};
