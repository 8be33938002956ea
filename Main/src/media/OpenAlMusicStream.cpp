/*
 * Streams one sound file through OpenAL. open() checks the file and start() fills the first
 * buffers; from then on the feeder thread calls pump(), which refills played buffers and notices
 * the end. play() and stop() record in mWanted what the caller asked for, and pump() compares that
 * with what the source is really doing. mLock guards the state both threads touch.
 */
#include "OpenAlMusicStream.h"

#include "Thread.h"

#include <AL/alc.h>
#include <sndfile.h>

#include <vector>

class OpenAlMusicStream::Feeder : public Thread
{
public:
    explicit Feeder(OpenAlMusicStream& stream) : mStream(stream) {}
    ~Feeder() override { terminate(0); }

protected:
    std::int32_t run() override
    {
        // The queue holds about three quarters of a second; a turn every 20 ms
        // keeps it full with room to spare.
        while (!isStopRequested())
        {
            mStream.pump();
            sleep(20);
        }
        return 0;
    }

private:
    OpenAlMusicStream& mStream;
};

std::unique_ptr<OpenAlMusicStream> OpenAlMusicStream::open(const std::string& path)
{
    if (!alcGetCurrentContext())
        return nullptr;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return nullptr;
    // Until start() takes the file over, each rejection has to close it here; afterwards the
    // stream's destructor does, even when start() fails.
    if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0)
    {
        sf_close(file);
        return nullptr;
    }
    std::unique_ptr<OpenAlMusicStream> stream(new OpenAlMusicStream());
    if (!stream->start(file, info.channels, info.samplerate, info.frames))
        return nullptr;
    return stream;
}

bool OpenAlMusicStream::start(SNDFILE* file, int channels, int rate, std::int64_t frames)
{
    mFile = file;
    mChannels = channels;
    mRate = rate;
    mLength = frames;
    if (!mSource.create())
        return false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (unsigned buffer : mSource.getBuffers())
            if (!fill(buffer))
                break;
    }
    // The thread starts last, when the file, the source and the first buffers are in place.
    mFeeder = std::make_unique<Feeder>(*this);
    mFeeder->start();
    return true;
}

OpenAlMusicStream::~OpenAlMusicStream()
{
    mFeeder.reset();   // the thread is gone before what it feeds
    if (mFile)
        sf_close(mFile);
}

bool OpenAlMusicStream::fill(unsigned buffer)
{
    if (mDecoderAtEnd)
        return false;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(BUFFER_FRAMES * mChannels));
    const sf_count_t frames = sf_readf_short(mFile, samples.data(), BUFFER_FRAMES);
    if (frames <= 0)
    {
        mDecoderAtEnd = true;
        return false;
    }
    // A short read is the last one, but its frames are still queued. A file of 20000 frames fills
    // 8192, 8192 and 3616, and a fourth call returns false.
    if (frames < BUFFER_FRAMES)
        mDecoderAtEnd = true;
    mSource.queue(buffer, samples.data(), frames, mChannels, mRate);
    return true;
}

void OpenAlMusicStream::pump()
{
    std::lock_guard<std::mutex> guard(mLock);
    for (unsigned buffer : mSource.takeBackPlayed())
        fill(buffer);
    // Decoding finishes before playback does, so the track has ended only when the queue is empty
    // as well.
    if (!mSource.hasQueued() && mDecoderAtEnd)
    {
        mEnded = true;
        mWanted = false;
    }
    else if (mWanted && !mSource.isPlaying())
        mSource.play();   // the queue ran dry before the refill: go on
}

void OpenAlMusicStream::play()
{
    std::lock_guard<std::mutex> guard(mLock);
    // An ended stream can't be replayed; hearing the track again takes a new stream.
    if (mEnded)
        return;
    mWanted = true;
    mSource.play();
}

void OpenAlMusicStream::stop()
{
    std::lock_guard<std::mutex> guard(mLock);
    // Were this left set, the next pump() would start the paused source again.
    mWanted = false;
    mSource.pause();
}

bool OpenAlMusicStream::isPlaying() const
{
    std::lock_guard<std::mutex> guard(mLock);
    // Goes by the request, not the source's state, so a queue that briefly runs dry isn't taken
    // for the end of the track.
    return mWanted && !mEnded;
}

void OpenAlMusicStream::setVolume(float volume)
{
    std::lock_guard<std::mutex> guard(mLock);
    mSource.setGain(volume);
}

std::int64_t OpenAlMusicStream::getLength() const
{
    // Needs no lock: the length is written once, before the feeder thread exists.
    return mLength;
}

std::int64_t OpenAlMusicStream::getPosition() const
{
    std::lock_guard<std::mutex> guard(mLock);
    // An ended track has nothing queued: all it played has been taken back.
    return mSource.getHeardFrames();
}
