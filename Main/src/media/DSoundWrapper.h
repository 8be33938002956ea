#pragma once

#include "CWaveManager.h"
#include "SoundDevice.h"
#include "SoundEntry.h"

#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The sound-effects player: a fixed pool of slots over the effects device.
// Every sound that plays holds one slot, and the slot index is the handle the
// callers keep.  A battle asks for far more sounds than the pool holds, so
// requests compete by priority and distance to the listener: a request may be
// refused, steal the slot of a less important positioned sound, or take over
// the voice of a copy of the same sound that plays already.  Owned by
// MediaCenter; main thread only.
class DSoundWrapper
{
public:
    // `criticalDistance`: positioned sounds beyond it are neither started nor
    // kept.  `waveFolder` is where the effect files lie.  `ticks` gives the
    // milliseconds the same-sound rules measure ages in (the layer's clock when
    // empty).
    DSoundWrapper(int maxBuffers, float criticalDistance, const std::string& waveFolder = "../data/sndfx/",
                  std::function<std::uint32_t()> ticks = {});
    ~DSoundWrapper();
    DSoundWrapper(const DSoundWrapper&) = delete;
    DSoundWrapper& operator=(const DSoundWrapper&) = delete;

    // Takes the device; false (logged) without one.  The pool is never larger
    // than the hardware's count of positioned voices.
    bool init(std::unique_ptr<SoundDevice> device);

    // The slot index, or -1 when the sound does not play.
    int playSound(const std::string& name, const Ogre::Vector3& position, bool looping, std::uint16_t priority,
                  bool is3D, float relativeVolume);
    // With `release` and a delay of n updates the entry lingers n updates
    // (stopped); with delay 0 its slot is freed at once.  The four indexed
    // operations throw the engine exception 9 "Bad index." outside the pool.
    void stopSound(int index, bool release, int delay);
    void StopBuffer(int index);
    // False for a free slot or a stopped entry.
    bool setBufferPos(int index, const Ogre::Vector3& position);
    void setRelativeVolumeForBuf(int index, float share);
    // 0..100; a negative value keeps the volume and only reapplies it.
    void setVolume(int volume);
    int getVolume() const { return mVolume; }
    // Null outside the pool or for a free slot.
    SoundEntry* getEntry(int index) const;
    // The first playing entry of that name, in slot order.
    SoundEntry* findSound(const std::string& name) const;
    void stopAll(bool release);
    void enable();
    void disable();
    bool isEnabled() const { return mEnabled; }
    // Once per frame: releases finished sounds and commits the 3-D settings.
    void update();
    void setListenerPosition(const Ogre::Vector3& position);
    // Camera direction and up vector.
    void setListenerOrientation(const Ogre::Vector3& front, const Ogre::Vector3& up);

    int getPoolSize() const { return static_cast<int>(mPool.size()); }
    float getCriticalDistance() const { return mCriticalDistance; }

    // Entry a is more important than b.  Not a strict order: entries that do
    // not rank before each other are equivalent.
    bool ranksBefore(const SoundEntry& a, const SoundEntry& b) const;

private:
    void checkIndex(int index, const char* function) const;
    void releaseFinished();
    int findFreeSlot() const;
    int stealSlot();
    SoundEntry* leastImportant(const std::vector<SoundEntry*>& entries) const;
    int takeOver(const std::vector<SoundEntry*>& copies, const std::string& name, const Ogre::Vector3& position,
                 std::uint16_t priority, float distance, float share);
    void destroyEntry(int index);

    CWaveManager mWaveManager;
    std::function<std::uint32_t()> mTicks;
    std::unique_ptr<SoundDevice> mDevice;
    bool mEnabled = false;
    int mVolume = 100;
    Ogre::Vector3 mListenerPosition = Ogre::Vector3::ZERO;
    std::vector<std::unique_ptr<SoundEntry>> mPool;
    int mMaxBuffers;
    float mCriticalDistance;
    float mMinSeparation = 100.0f;
};
