#pragma once

#include "MusicStream.h"
#include "OpenAlStreamSource.h"

#include <memory>
#include <mutex>
#include <string>

typedef struct sf_private_tag SNDFILE;

// A music track streamed through OpenAL: libsndfile decodes it into a few
// queued buffers, refilled by a thread of the stream's own.  The main thread
// only plays, stops and asks; both threads go through one lock.
class OpenAlMusicStream : public MusicStream
{
public:
    // Null when the file is missing, cannot be decoded, has more than two
    // channels, or OpenAL has no current context.
    static std::unique_ptr<OpenAlMusicStream> open(const std::string& path);
    ~OpenAlMusicStream() override;

    void play() override;
    void stop() override;
    bool isPlaying() const override;
    void setVolume(float volume) override;
    std::int64_t getLength() const override;
    std::int64_t getPosition() const override;

    // One refill turn: the feeder thread calls it; harmless from any thread.
    void pump();

private:
    class Feeder;
    OpenAlMusicStream() = default;
    bool start(SNDFILE* file, int channels, int rate, std::int64_t frames);
    // Decodes into buffer `buffer` and queues it; false at the end of the file.
    bool fill(unsigned buffer);

    static const int BUFFER_COUNT = 4;
    static const int BUFFER_FRAMES = 8192;

    mutable std::mutex mLock;
    SNDFILE* mFile = nullptr;
    int mChannels = 0;
    int mRate = 0;
    std::int64_t mLength = 0;
    OpenAlStreamSource mSource{BUFFER_COUNT};
    bool mDecoderAtEnd = false;
    bool mWanted = false;            // play() was called and no stop() since
    bool mEnded = false;             // everything has been played
    std::unique_ptr<Feeder> mFeeder;
};
