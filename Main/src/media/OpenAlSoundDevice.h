#pragma once

#include "SoundDevice.h"

#include <set>

class OpenAlContext;
class OpenAlSoundBuffer;

// The effects device over OpenAL: one source and one buffer per voice.  The
// 3-D settings of voices and listener are held back until
// commitDeferredSettings(), as the slot rules expect.  The context must outlive
// the device and its voices.  Main thread only.
class OpenAlSoundDevice : public SoundDevice
{
public:
    explicit OpenAlSoundDevice(OpenAlContext& context);
    ~OpenAlSoundDevice() override;

    std::unique_ptr<SoundBuffer> createBuffer(const CWave& wave, bool is3D) override;
    int getMaxHardware3DBuffers() const override;
    void setListenerPosition(const Ogre::Vector3& position) override;
    void setListenerOrientation(const Ogre::Vector3& front, const Ogre::Vector3& top) override;
    void commitDeferredSettings() override;
    void setMasterGain(float gain) override;

    // Decibel hundredths to an OpenAL gain; -10000 and below is silence.
    static float gainFor(int attenuation);

    // Voices report their birth and death so that a commit reaches them all.
    void addVoice(OpenAlSoundBuffer* voice) { mVoices.insert(voice); }
    void removeVoice(OpenAlSoundBuffer* voice) { mVoices.erase(voice); }

private:
    OpenAlContext& mContext;
    std::set<OpenAlSoundBuffer*> mVoices;
    Ogre::Vector3 mListenerPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 mListenerFront = Ogre::Vector3::NEGATIVE_UNIT_Z;
    Ogre::Vector3 mListenerUp = Ogre::Vector3::UNIT_Y;
    bool mListenerDirty = true;
};
