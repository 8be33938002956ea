#include "OpenAlVideoSound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>

namespace
{
// How far the sound may run ahead of the picture before it waits, and how
// far behind before it jumps; the gap between them keeps it from stuttering
// on frame-time jitter.
const double HOLD_AHEAD = 0.1;
const double RESUME_AHEAD = 0.02;
const double JUMP_BEHIND = 0.25;
// A tenth of a second per buffer.
const int BUFFERS_PER_SECOND = 10;
}

std::unique_ptr<OpenAlVideoSound> OpenAlVideoSound::open(std::unique_ptr<FfmpegAudioDecoder> decoder)
{
    if (!decoder || decoder->getChannels() < 1 || decoder->getRate() <= 0 || !alcGetCurrentContext())
        return nullptr;
    std::unique_ptr<OpenAlVideoSound> sound(new OpenAlVideoSound(std::move(decoder)));
    if (!sound->createSource())
        return nullptr;
    return sound;
}

OpenAlVideoSound::OpenAlVideoSound(std::unique_ptr<FfmpegAudioDecoder> decoder) : mDecoder(std::move(decoder)) {}

bool OpenAlVideoSound::createSource()
{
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
    // The video's sound is heard flat, wherever the listener is.
    alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(mSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    mFree.assign(mBuffers, mBuffers + BUFFER_COUNT);
    return true;
}

OpenAlVideoSound::~OpenAlVideoSound()
{
    if (mSource)
    {
        alSourceStop(mSource);
        alSourcei(mSource, AL_BUFFER, 0);
        alDeleteSources(1, &mSource);
    }
    if (mBuffers[0])
        alDeleteBuffers(BUFFER_COUNT, mBuffers);
}

bool OpenAlVideoSound::fill(unsigned buffer)
{
    const auto channels = static_cast<std::size_t>(mDecoder->getChannels());
    const std::size_t wanted = static_cast<std::size_t>(mDecoder->getRate() / BUFFERS_PER_SECOND) * channels;
    std::vector<std::int16_t> piece;
    while (mSpare.size() < wanted && !mAtEnd)
    {
        if (mDecoder->read(piece))
            mSpare.insert(mSpare.end(), piece.begin(), piece.end());
        else
            mAtEnd = true;
    }
    const std::size_t count = std::min(wanted, mSpare.size());
    if (count == 0)
        return false;
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, mSpare.data(),
                 static_cast<ALsizei>(count * sizeof(std::int16_t)), mDecoder->getRate());
    mSpare.erase(mSpare.begin(), mSpare.begin() + static_cast<std::ptrdiff_t>(count));
    alSourceQueueBuffers(mSource, 1, &buffer);
    mQueued.emplace_back(buffer, static_cast<std::int64_t>(count / channels));
    return true;
}

void OpenAlVideoSound::takeBackPlayed()
{
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !mQueued.empty(); --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        mFramesDone += mQueued.front().second;
        mQueued.pop_front();
        mFree.push_back(buffer);
        ++mProcessedBuffers;
    }
}

void OpenAlVideoSound::skipTo(double seconds)
{
    const auto target = static_cast<std::int64_t>(seconds * mDecoder->getRate());
    const std::int64_t queueStart = mFramesDone + mFramesSkipped;
    std::int64_t queued = 0;
    for (const auto& entry : mQueued)
        queued += entry.second;
    if (target < queueStart + queued)
    {
        // Still in the queue: move the play point there.
        mDroppedFrames += target - heardFrames();
        alSourcei(mSource, AL_SAMPLE_OFFSET, static_cast<ALint>(target - queueStart));
        return;
    }
    const std::int64_t heard = heardFrames();
    // A stopped source hands back every buffer; what they held is skipped.
    alSourceStop(mSource);
    for (const auto& entry : mQueued)
    {
        ALuint buffer = entry.first;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        mFramesSkipped += entry.second;
        mFree.push_back(buffer);
    }
    mQueued.clear();
    const auto channels = static_cast<std::ptrdiff_t>(mDecoder->getChannels());
    std::vector<std::int16_t> piece;
    for (;;)
    {
        const std::int64_t position = mFramesDone + mFramesSkipped;
        if (position >= target)
            break;
        if (mSpare.empty())
        {
            if (mAtEnd)
                break;
            if (mDecoder->read(piece))
                mSpare.swap(piece);   // may be empty: read on
            else
                mAtEnd = true;
            continue;
        }
        const auto frames = std::min(static_cast<std::int64_t>(mSpare.size()) / channels, target - position);
        mSpare.erase(mSpare.begin(), mSpare.begin() + static_cast<std::ptrdiff_t>(frames) * channels);
        mFramesSkipped += frames;
    }
    mDroppedFrames += mFramesDone + mFramesSkipped - heard;
}

void OpenAlVideoSound::update(double pictureSeconds)
{
    takeBackPlayed();
    const double ahead = getPosition() - pictureSeconds;
    if (ahead < -JUMP_BEHIND)
        skipTo(pictureSeconds);
    while (!mFree.empty() && fill(mFree.front()))
        mFree.pop_front();
    if (mHeld ? ahead > RESUME_AHEAD : ahead > HOLD_AHEAD)
    {
        mHeld = true;
        alSourcePause(mSource);
        return;
    }
    mHeld = false;
    ALint state = AL_STOPPED;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    // Also after the queue ran dry between two frames: go on.
    if (state != AL_PLAYING && !mQueued.empty())
        alSourcePlay(mSource);
}

std::int64_t OpenAlVideoSound::heardFrames() const
{
    ALint offset = 0;
    if (!mQueued.empty())
        alGetSourcei(mSource, AL_SAMPLE_OFFSET, &offset);
    return mFramesDone + mFramesSkipped + offset;
}

double OpenAlVideoSound::getPosition() const
{
    return static_cast<double>(heardFrames()) / mDecoder->getRate();
}

bool OpenAlVideoSound::isPlaying() const
{
    ALint state = AL_STOPPED;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}
