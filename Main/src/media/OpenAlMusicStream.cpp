#include "OpenAlMusicStream.h"

#include "Thread.h"

#include <AL/al.h>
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
    alGetError();
    alGenSources(1, &mSource);
    if (alGetError() != AL_NO_ERROR)
    {
        mSource = 0;
        return false;
    }
    alGenBuffers(BUFFER_COUNT, mBuffers);
    if (alGetError() != AL_NO_ERROR)
    {
        mBuffers[0] = 0;
        return false;
    }
    // Music is heard flat, wherever the listener is.
    alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(mSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (unsigned buffer : mBuffers)
            if (!fill(buffer))
                break;
    }
    mFeeder = std::make_unique<Feeder>(*this);
    mFeeder->start();
    return true;
}

OpenAlMusicStream::~OpenAlMusicStream()
{
    mFeeder.reset();   // the thread is gone before what it feeds
    if (mSource)
    {
        alSourceStop(mSource);
        alSourcei(mSource, AL_BUFFER, 0);
        alDeleteSources(1, &mSource);
    }
    if (mBuffers[0])
        alDeleteBuffers(BUFFER_COUNT, mBuffers);
    if (mFile)
        sf_close(mFile);
}

bool OpenAlMusicStream::fill(unsigned buffer)
{
    if (mDecoderAtEnd)
        return false;
    std::vector<short> samples(static_cast<std::size_t>(BUFFER_FRAMES * mChannels));
    const sf_count_t frames = sf_readf_short(mFile, samples.data(), BUFFER_FRAMES);
    if (frames <= 0)
    {
        mDecoderAtEnd = true;
        return false;
    }
    if (frames < BUFFER_FRAMES)
        mDecoderAtEnd = true;
    alBufferData(buffer, mChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(frames * mChannels * static_cast<sf_count_t>(sizeof(short))), mRate);
    alSourceQueueBuffers(mSource, 1, &buffer);
    mQueued.emplace_back(buffer, frames);
    return true;
}

void OpenAlMusicStream::pump()
{
    std::lock_guard<std::mutex> guard(mLock);
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !mQueued.empty(); --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        mFramesDone += mQueued.front().second;
        mQueued.pop_front();
        fill(buffer);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    if (mQueued.empty() && mDecoderAtEnd)
    {
        mEnded = true;
        mWanted = false;
    }
    else if (mWanted && state != AL_PLAYING)
        alSourcePlay(mSource);   // the queue ran dry before the refill: go on
}

void OpenAlMusicStream::play()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mEnded)
        return;
    mWanted = true;
    alSourcePlay(mSource);
}

void OpenAlMusicStream::stop()
{
    std::lock_guard<std::mutex> guard(mLock);
    mWanted = false;
    alSourcePause(mSource);
}

bool OpenAlMusicStream::isPlaying() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mWanted && !mEnded;
}

void OpenAlMusicStream::setVolume(float volume)
{
    std::lock_guard<std::mutex> guard(mLock);
    alSourcef(mSource, AL_GAIN, volume);
}

std::int64_t OpenAlMusicStream::getLength() const
{
    return mLength;
}

std::int64_t OpenAlMusicStream::getPosition() const
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mEnded)
        return mFramesDone;
    ALint offset = 0;
    alGetSourcei(mSource, AL_SAMPLE_OFFSET, &offset);
    return mFramesDone + offset;
}
