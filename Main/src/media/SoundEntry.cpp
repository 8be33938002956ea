#include "SoundEntry.h"


#include <algorithm>
#include <cmath>

SoundEntry::SoundEntry(std::unique_ptr<SoundBuffer> buffer, CWaveRef wave, std::string name, int index,
                       std::uint16_t priority, bool looping)
    : mBuffer(std::move(buffer)), mWave(std::move(wave)), mName(std::move(name)), mLooping(looping),
      mPriority(priority), mIndex(index)
{
    if (mBuffer)
        mFrequency = mBuffer->getFrequency();
}

bool SoundEntry::play(std::uint32_t startPosition, std::uint32_t now)
{
    if (!mBuffer)
        return false;
    if (startPosition != 0 && !mBuffer->setPlayPosition(startPosition))
        return false;
    if (!mBuffer->play(mLooping))
        return false;
    mStartTick = now;
    return true;
}

bool SoundEntry::stop()
{
    mStopped = true;
    return mBuffer && mBuffer->stop();
}

bool SoundEntry::isPlaying() const
{
    return !mStopped && mBuffer && mBuffer->isPlaying();
}

void SoundEntry::setLooping(bool looping)
{
    if (mBuffer)
        mBuffer->play(looping);
    mLooping = looping;
}

void SoundEntry::setPosition(const Ogre::Vector3& position)
{
    if (!has3DBuffer())
        return;
    mBuffer->setPosition(position);
    mPosition = position;
}

void SoundEntry::setFrequency(int hertz)
{
    if (hertz >= 0 && mBuffer)
        mBuffer->setFrequency(hertz);
}

float SoundEntry::getProgress() const
{
    std::uint32_t cursor = 0;
    if (!mBuffer || !mWave || mWave->getSize() == 0 || !mBuffer->getPlayCursor(cursor))
        return -1.0f;
    return static_cast<float>(cursor) / static_cast<float>(mWave->getSize());
}

int SoundEntry::attenuationFor(int volume, float share)
{
    const int level = std::clamp(static_cast<int>(static_cast<float>(volume) * share), 0, 100);
    // Whole decibels: the device's own scale had no finer steps.
    const int decibels = level == 0 ? -100 : static_cast<int>(20.0 * std::log10(level / 100.0));
    return decibels * 100;
}

void SoundEntry::applyVolume(int volume, float share)
{
    // A NaN share from a script counts as silence.
    mRelativeVolume = share > 1.0f ? 1.0f : (share >= 0.0f ? share : 0.0f);
    if (mBuffer)
        mBuffer->setVolume(attenuationFor(volume, mRelativeVolume));
}
