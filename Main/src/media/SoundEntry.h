#pragma once

#include "CWaveManager.h"
#include "SoundDevice.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>

// One playing sound: the slot it holds in the wrapper's pool, its voice and
// the facts the slot rules compare (priority, distance, start time).  Owned
// by DSoundWrapper; callers reach it through the slot index.  Main thread only.
class SoundEntry
{
public:
    // `buffer` may be null (creation failed); a 3-D entry is one whose buffer
    // is positioned.
    SoundEntry(std::unique_ptr<SoundBuffer> buffer, CWaveRef wave, std::string name, int index,
               std::uint16_t priority, bool looping);

    // From `startPosition` bytes (0 means no seek); notes the start time.
    // `now`: the wrapper's tick count, kept as the start of this pass.
    bool play(std::uint32_t startPosition, std::uint32_t now);
    // Marks the entry stopped for good, then stops the voice.
    bool stop();
    bool isPlaying() const;
    // Plays on from the current position with the new looping.
    void setLooping(bool looping);
    void setPosition(const Ogre::Vector3& position);
    // Negative values are ignored.
    void setFrequency(int hertz);
    // Play cursor / wave size, or -1.0 when it cannot be told.
    float getProgress() const;
    // Stores the share (limited to 0..1) and sets the voice to the resulting
    // level in whole decibels.
    void applyVolume(int volume, float share);
    // Hundredths of a decibel for an effects volume 0..100 and a share.
    static int attenuationFor(int volume, float share);

    // Hands the voice over to a copy that takes the sound's place; this entry
    // keeps no voice.
    std::unique_ptr<SoundBuffer> takeBuffer() { return std::move(mBuffer); }

    bool has3DBuffer() const { return mBuffer && mBuffer->is3D(); }
    bool hasBuffer() const { return mBuffer != nullptr; }
    const std::string& getName() const { return mName; }
    const CWaveRef& getWave() const { return mWave; }
    bool isLooping() const { return mLooping; }
    bool isStopped() const { return mStopped; }
    void setStopped(bool stopped) { mStopped = stopped; }
    float getDistance() const { return mDistance; }
    void setDistance(float distance) { mDistance = distance; }
    std::uint32_t getStartTick() const { return mStartTick; }
    void setStartTick(std::uint32_t tick) { mStartTick = tick; }
    const Ogre::Vector3& getPosition() const { return mPosition; }
    std::uint16_t getPriority() const { return mPriority; }
    int getIndex() const { return mIndex; }
    int getReleaseCountdown() const { return mReleaseCountdown; }
    void setReleaseCountdown(int updates) { mReleaseCountdown = updates; }
    int getFrequency() const { return mFrequency; }
    void setFrequencyField(int hertz) { mFrequency = hertz; }
    float getRelativeVolume() const { return mRelativeVolume; }

private:
    std::unique_ptr<SoundBuffer> mBuffer;
    CWaveRef mWave;
    std::string mName;
    bool mLooping;
    float mDistance = 0.0f;
    std::uint32_t mStartTick = 0;
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    std::uint16_t mPriority;
    int mIndex;
    int mReleaseCountdown = -1;
    bool mStopped = false;
    int mFrequency = -1;
    float mRelativeVolume = 1.0f;
};
