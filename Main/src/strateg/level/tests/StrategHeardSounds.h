#pragma once

// What the campaign asks the media layer to play, read from the sound
// wrapper's slots with a device whose voices end as soon as they start.

#include "DSoundWrapper.h"
#include "FakeSoundDevice.h"
#include "MediaCenter.h"
#include "SoundEntry.h"

#include <map>
#include <memory>
#include <string>

// A voice that is over as soon as it starts, so that every request of a
// flat sound gets a slot of its own and a sound asked for twice is heard
// twice.
class ShortSoundBuffer : public FakeSoundBuffer
{
public:
    using FakeSoundBuffer::FakeSoundBuffer;
    bool isPlaying() const override { return false; }
};

class ShortSoundDevice : public FakeSoundDevice
{
public:
    ShortSoundDevice() : FakeSoundDevice(std::make_shared<FakeDeviceState>()) {}
    std::unique_ptr<SoundBuffer> createBuffer(const CWave&, bool is3D) override
    {
        auto voice = std::make_shared<FakeVoice>();
        voice->positioned = is3D;
        return std::make_unique<ShortSoundBuffer>(voice);
    }
};

using Heard = std::map<std::string, int>;

class HeardSounds
{
public:
    // The media's sound wrapper on the short device, switched on.
    bool listen(MediaCenter* media)
    {
        mSounds = media != nullptr ? media->getSoundWrapper() : nullptr;
        if (mSounds == nullptr || !mSounds->init(std::make_unique<ShortSoundDevice>()))
            return false;
        mSounds->enable();
        return true;
    }
    // How often each sound was asked for since the last look; read before
    // the media's next update, which frees the slots of finished sounds.
    Heard heard()
    {
        Heard names;
        for (int slot = 0; slot < mSounds->getPoolSize(); ++slot)
            if (const SoundEntry* entry = mSounds->getEntry(slot))
                ++names[entry->getName()];
        mSounds->stopAll(true);
        return names;
    }

private:
    DSoundWrapper* mSounds = nullptr;
};
