/*
 * Replaces the audio hardware with plain records. createBuffer makes a FakeVoice, files it in the
 * shared state and returns a buffer that writes its calls into that record. Positions are kept
 * twice, as pending and as committed, and commitDeferredSettings copies one to the other, so a
 * test can tell a setting that was only sent from one in effect. Nothing moves by itself: cursors
 * and playing flags change only through calls or by the test's hand.
 */
#pragma once

// A sound device that records what the wrapper asks of it.  Each voice's state
// outlives the voice, so a test can look at a voice the wrapper has released.

#include "CWave.h"
#include "SoundDevice.h"

#include <memory>
#include <vector>

struct FakeVoice
{
    bool alive = true;
    bool positioned = false;
    bool playing = false;
    bool looping = false;
    int playCalls = 0;
    int stopCalls = 0;
    int volume = 1;                  // hundredths of a dB; 1 = never set
    int frequency = 22050;
    std::uint32_t cursor = 0;        // what getPlayCursor answers
    std::uint32_t waveSize = 0;
    // -1, -1, -1 marks a position that was never set, which stays distinct from a sound placed at
    // the origin.
    Ogre::Vector3 pendingPosition = Ogre::Vector3(-1, -1, -1);
    Ogre::Vector3 committedPosition = Ogre::Vector3(-1, -1, -1);
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
};

class FakeSoundBuffer : public SoundBuffer
{
public:
    explicit FakeSoundBuffer(std::shared_ptr<FakeVoice> voice) : mVoice(std::move(voice)) {}
    // The record is shared with the device state, so this flag is how a test sees that the buffer
    // was released.
    ~FakeSoundBuffer() override { mVoice->alive = false; }
    bool play(bool looping) override
    {
        // The cursor is left alone, so a stopped sound that is played again goes on from where it
        // stood.
        mVoice->looping = looping;
        mVoice->playing = true;
        ++mVoice->playCalls;
        return true;
    }
    bool setPlayPosition(std::uint32_t byteOffset) override
    {
        mVoice->cursor = byteOffset;
        return true;
    }
    bool stop() override
    {
        mVoice->playing = false;
        ++mVoice->stopCalls;
        return true;
    }
    bool isPlaying() const override { return mVoice->playing; }
    bool setVolume(int attenuation) override
    {
        mVoice->volume = attenuation;
        return true;
    }
    bool setFrequency(int hertz) override
    {
        mVoice->frequency = hertz;
        return true;
    }
    int getFrequency() const override { return mVoice->frequency; }
    bool getPlayCursor(std::uint32_t& byteOffset) const override
    {
        byteOffset = mVoice->cursor;
        return true;
    }
    bool is3D() const override { return mVoice->positioned; }
    void setPosition(const Ogre::Vector3& position) override { mVoice->pendingPosition = position; }
    void setDistances(float minDistance, float maxDistance) override
    {
        mVoice->minDistance = minDistance;
        mVoice->maxDistance = maxDistance;
    }

    std::shared_ptr<FakeVoice> mVoice;
};

struct FakeDeviceState
{
    std::vector<std::shared_ptr<FakeVoice>> voices;   // in creation order
    std::vector<FakeSoundBuffer*> live;
    bool refuseBuffers = false;
    // The wrapper treats 0 as no limit on its pool.
    int hardware3D = 0;
    Ogre::Vector3 pendingListener = Ogre::Vector3(-1, -1, -1);
    Ogre::Vector3 committedListener = Ogre::Vector3(-1, -1, -1);
    Ogre::Vector3 front, top;
    int commits = 0;
    // -1 shows that no gain has been set.
    float masterGain = -1.0f;
};

class FakeSoundDevice : public SoundDevice
{
public:
    explicit FakeSoundDevice(std::shared_ptr<FakeDeviceState> state) : mState(std::move(state)) {}

    std::unique_ptr<SoundBuffer> createBuffer(const CWave& wave, bool is3D) override
    {
        // Refuses before a voice is filed, so the number of voices counts only buffers that were
        // really made.
        if (mState->refuseBuffers)
            return nullptr;
        auto voice = std::make_shared<FakeVoice>();
        voice->positioned = is3D;
        voice->waveSize = wave.getSize();
        mState->voices.push_back(voice);
        return std::make_unique<FakeSoundBuffer>(voice);
    }
    int getMaxHardware3DBuffers() const override { return mState->hardware3D; }
    void setListenerPosition(const Ogre::Vector3& position) override { mState->pendingListener = position; }
    void setListenerOrientation(const Ogre::Vector3& front, const Ogre::Vector3& top) override
    {
        // Unlike the position, the orientation is stored directly, without a pending copy, so it
        // can be read before a commit.
        mState->front = front;
        mState->top = top;
    }
    void commitDeferredSettings() override
    {
        ++mState->commits;
        mState->committedListener = mState->pendingListener;
        // Released voices are skipped and keep the last position committed while they were alive.
        for (const auto& voice : mState->voices)
            if (voice->alive)
                voice->committedPosition = voice->pendingPosition;
    }
    void setMasterGain(float gain) override { mState->masterGain = gain; }

private:
    std::shared_ptr<FakeDeviceState> mState;
};
