#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <memory>

class CWave;

// One voice of the effects device: a copy of a wave's samples that plays flat
// or positioned.  Stopping keeps the play position, so a later play() goes on
// from there.  Main thread only.
class SoundBuffer
{
public:
    virtual ~SoundBuffer() = default;

    // Plays from the current position (continues when already playing) with the
    // given looping; false when the device refuses.
    virtual bool play(bool looping) = 0;
    virtual bool setPlayPosition(std::uint32_t byteOffset) = 0;
    virtual bool stop() = 0;
    virtual bool isPlaying() const = 0;
    // Hundredths of a decibel, -10000 (silence) to 0 (full).
    virtual bool setVolume(int attenuation) = 0;
    // Samples per second; the pitch follows.
    virtual bool setFrequency(int hertz) = 0;
    // -1 when it cannot be read.
    virtual int getFrequency() const = 0;
    virtual bool getPlayCursor(std::uint32_t& byteOffset) const = 0;

    // Positioned voices only.  These settings are deferred: the device applies
    // them at its next commitDeferredSettings().
    virtual bool is3D() const = 0;
    virtual void setPosition(const Ogre::Vector3& position) = 0;
    virtual void setDistances(float minDistance, float maxDistance) = 0;
};

// The effects device with its one listener.  Listener settings are deferred
// like the voices' 3-D settings.  Main thread only.
class SoundDevice
{
public:
    virtual ~SoundDevice() = default;

    // A voice holding a copy of the wave's samples; null when the device cannot
    // make it (format not playable, out of voices).
    virtual std::unique_ptr<SoundBuffer> createBuffer(const CWave& wave, bool is3D) = 0;
    // How many positioned voices the hardware can mix at once; 0 for no limit.
    virtual int getMaxHardware3DBuffers() const = 0;
    virtual void setListenerPosition(const Ogre::Vector3& position) = 0;
    // `top` in the game's convention for the listener: the camera's up vector
    // negated.
    virtual void setListenerOrientation(const Ogre::Vector3& front, const Ogre::Vector3& top) = 0;
    virtual void commitDeferredSettings() = 0;
    // The game's own master level for effects, 0 to 1 (the system mixer is
    // never touched).
    virtual void setMasterGain(float gain) = 0;
};
