#include "OpenAlVideoSound.h"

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
    if (!sound->mSource.create())
        return nullptr;
    const auto& buffers = sound->mSource.getBuffers();
    sound->mFree.assign(buffers.begin(), buffers.end());
    return sound;
}

OpenAlVideoSound::OpenAlVideoSound(std::unique_ptr<FfmpegAudioDecoder> decoder) : mDecoder(std::move(decoder)) {}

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
    mSource.queue(buffer, mSpare.data(), static_cast<std::int64_t>(count / channels), mDecoder->getChannels(),
                  mDecoder->getRate());
    mSpare.erase(mSpare.begin(), mSpare.begin() + static_cast<std::ptrdiff_t>(count));
    return true;
}

void OpenAlVideoSound::takeBackPlayed()
{
    for (unsigned buffer : mSource.takeBackPlayed())
    {
        mFree.push_back(buffer);
        ++mProcessedBuffers;
    }
}

void OpenAlVideoSound::skipTo(double seconds)
{
    const auto target = static_cast<std::int64_t>(seconds * mDecoder->getRate());
    const std::int64_t queueStart = mSource.getTakenBackFrames() + mFramesSkipped;
    const std::int64_t queued = mSource.getQueuedFrames();
    if (target < queueStart + queued)
    {
        // Still in the queue: move the play point there.
        mDroppedFrames += target - heardFrames();
        mSource.seekInQueue(target - queueStart);
        return;
    }
    const std::int64_t heard = heardFrames();
    // What the queue held is skipped.
    for (unsigned buffer : mSource.takeBackAll())
        mFree.push_back(buffer);
    mFramesSkipped += queued;
    const auto channels = static_cast<std::ptrdiff_t>(mDecoder->getChannels());
    std::vector<std::int16_t> piece;
    for (;;)
    {
        const std::int64_t position = mSource.getTakenBackFrames() + mFramesSkipped;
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
    mDroppedFrames += mSource.getTakenBackFrames() + mFramesSkipped - heard;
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
        mSource.pause();
        return;
    }
    mHeld = false;
    // Also after the queue ran dry between two frames: go on.
    if (!mSource.isPlaying() && mSource.hasQueued())
        mSource.play();
}

std::int64_t OpenAlVideoSound::heardFrames() const
{
    return mSource.getHeardFrames() + mFramesSkipped;
}

double OpenAlVideoSound::getPosition() const
{
    return static_cast<double>(heardFrames()) / mDecoder->getRate();
}

bool OpenAlVideoSound::isPlaying() const
{
    return mSource.isPlaying();
}
