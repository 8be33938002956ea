#include "OpenAlStreamSource.h"

#include <AL/al.h>

OpenAlStreamSource::OpenAlStreamSource(int bufferCount) : mBuffers(static_cast<std::size_t>(bufferCount), 0u) {}

bool OpenAlStreamSource::create()
{
    alGetError();
    alGenSources(1, &mSource);
    if (alGetError() != AL_NO_ERROR)
    {
        mSource = 0;
        return false;
    }
    alGenBuffers(static_cast<ALsizei>(mBuffers.size()), mBuffers.data());
    if (alGetError() != AL_NO_ERROR)
    {
        mBuffers.clear();
        return false;
    }
    alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(mSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    return true;
}

OpenAlStreamSource::~OpenAlStreamSource()
{
    if (mSource)
    {
        alSourceStop(mSource);
        alSourcei(mSource, AL_BUFFER, 0);
        alDeleteSources(1, &mSource);
    }
    if (!mBuffers.empty() && mBuffers[0])
        alDeleteBuffers(static_cast<ALsizei>(mBuffers.size()), mBuffers.data());
}

void OpenAlStreamSource::queue(unsigned buffer, const std::int16_t* samples, std::int64_t frames, int channels,
                               int rate)
{
    const auto bytes = frames * channels * static_cast<std::int64_t>(sizeof(std::int16_t));
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples, static_cast<ALsizei>(bytes),
                 rate);
    alSourceQueueBuffers(mSource, 1, &buffer);
    mQueued.emplace_back(buffer, frames);
}

std::vector<unsigned> OpenAlStreamSource::takeBackPlayed()
{
    std::vector<unsigned> played;
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !mQueued.empty(); --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        mTakenBackFrames += mQueued.front().second;
        mQueued.pop_front();
        played.push_back(buffer);
    }
    return played;
}

std::vector<unsigned> OpenAlStreamSource::takeBackAll()
{
    // A stopped source counts every queued buffer as processed, so all of
    // them can come off.
    alSourceStop(mSource);
    std::vector<unsigned> buffers;
    for (const auto& entry : mQueued)
    {
        ALuint buffer = entry.first;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        buffers.push_back(buffer);
    }
    mQueued.clear();
    // Back to the initial state, so that what is queued next counts as
    // unplayed until the source plays it.
    alSourceRewind(mSource);
    return buffers;
}

std::int64_t OpenAlStreamSource::getQueuedFrames() const
{
    std::int64_t frames = 0;
    for (const auto& entry : mQueued)
        frames += entry.second;
    return frames;
}

std::int64_t OpenAlStreamSource::getHeardFrames() const
{
    if (mQueued.empty())
        return mTakenBackFrames;
    ALint offset = 0;
    alGetSourcei(mSource, AL_SAMPLE_OFFSET, &offset);
    // A source that ran dry reads offset 0 until its buffers are taken back,
    // yet it has played them all.  The state is read after the offset, so a
    // source that stops in between still counts in full.
    ALint state = AL_INITIAL;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED)
        return mTakenBackFrames + getQueuedFrames();
    return mTakenBackFrames + offset;
}

void OpenAlStreamSource::seekInQueue(std::int64_t frame)
{
    alSourcei(mSource, AL_SAMPLE_OFFSET, static_cast<ALint>(frame));
}

void OpenAlStreamSource::play()
{
    alSourcePlay(mSource);
}

void OpenAlStreamSource::pause()
{
    alSourcePause(mSource);
}

bool OpenAlStreamSource::isPlaying() const
{
    ALint state = AL_STOPPED;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void OpenAlStreamSource::setGain(float gain)
{
    alSourcef(mSource, AL_GAIN, gain);
}
