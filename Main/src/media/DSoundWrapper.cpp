/*
 * Starts, moves, stops and frees sound effects held in a pool of slots. playSound() gets the wave
 * from the cache, finds a slot, opens a buffer on the device and stores it as a SoundEntry; the
 * slot's index then serves the other calls. Priority and distance to the listener decide which
 * request wins, so setListenerPosition() also affects sounds already playing. init() must come
 * first, since without a device nothing plays, and one-shot sounds also need enable(). update()
 * then frees slots, but only while enabled.
 */
#include "DSoundWrapper.h"

#include "Log.h"

#include <OgreExt/Clock.h>
#include <OgreExt/Exception.h>

#include <cmath>

namespace
{
// Copies of one sound closer together than this do not make a new copy
// worthwhile; a copy younger than this or less far through is still heard.
const float SAME_SOUND_RANGE = 500.0f;
const std::uint32_t SAME_SOUND_MIN_AGE_MS = 200;
const float SAME_SOUND_MIN_PROGRESS = 0.2f;
// Positioned sounds at full level within the first, inaudible beyond the second.
const float MIN_DISTANCE = 100.0f;
const float MAX_DISTANCE = 2000.0f;
// Distances are worth recomputing only when the listener moved this far.
const float LISTENER_MOVE_STEP = 10.0f;
// A copy stopped for a more important one lingers this many updates.
const int STOPPED_COPY_UPDATES = 2;
}

DSoundWrapper::DSoundWrapper(int maxBuffers, float criticalDistance, const std::string& waveFolder,
                             std::function<std::uint32_t()> ticks)
    : mWaveManager(waveFolder),
      mTicks(ticks ? std::move(ticks) : [] { return OgreExt::Clock::getTickCount(); }),
      mMaxBuffers(maxBuffers),
      mCriticalDistance(criticalDistance)
{
}

DSoundWrapper::~DSoundWrapper()
{
    mPool.clear();   // voices go before the device
    mDevice.reset();
}

bool DSoundWrapper::init(std::unique_ptr<SoundDevice> device)
{
    if (!device)
    {
        logError("DSoundWrapper::init", "no sound device");
        return false;
    }
    mDevice = std::move(device);
    const int hardware = mDevice->getMaxHardware3DBuffers();
    if (hardware > 0 && hardware < mMaxBuffers)
        mMaxBuffers = hardware;
    mPool.clear();
    mPool.resize(static_cast<std::size_t>(std::max(mMaxBuffers, 0)));
    mDevice->setMasterGain(1.0f);
    setListenerPosition(Ogre::Vector3::ZERO);
    return true;
}

void DSoundWrapper::checkIndex(int index, const char* function) const
{
    if (index < 0 || index >= static_cast<int>(mPool.size()))
        QM_THROW(9, "Bad index.", function);
}

// Equal priorities rank by distance, nearer first. A higher priority wins unless its sound lies
// beyond the critical distance and the other within it: at a limit of 1000, priority 5 at 1200
// does not rank before priority 3 at 800, nor the other way round.
bool DSoundWrapper::ranksBefore(const SoundEntry& a, const SoundEntry& b) const
{
    if (a.getPriority() == b.getPriority())
        return a.getDistance() < b.getDistance();
    if (a.getPriority() > b.getPriority())
        return !(a.getDistance() > mCriticalDistance && b.getDistance() < mCriticalDistance);
    return false;
}

// Keeps the first entry until a later one ranks below it, so ties go to the earlier one, and with
// a pair that ranks neither way the answer depends on the order. Null for an empty list.
SoundEntry* DSoundWrapper::leastImportant(const std::vector<SoundEntry*>& entries) const
{
    SoundEntry* worst = nullptr;
    for (SoundEntry* entry : entries)
        if (!worst || ranksBefore(*worst, *entry))
            worst = entry;
    return worst;
}

int DSoundWrapper::findFreeSlot() const
{
    for (std::size_t i = 0; i < mPool.size(); ++i)
        if (!mPool[i])
            return static_cast<int>(i);
    return -1;
}

// Only positioned one-shots may lose their slot; loops and flat sounds are left alone. -1 when the
// pool holds no such entry.
int DSoundWrapper::stealSlot()
{
    std::vector<SoundEntry*> candidates;
    for (const auto& entry : mPool)
        if (entry && entry->has3DBuffer() && !entry->isLooping())
            candidates.push_back(entry.get());
    SoundEntry* victim = leastImportant(candidates);
    if (!victim)
        return -1;
    const int index = victim->getIndex();
    destroyEntry(index);
    return index;
}

void DSoundWrapper::destroyEntry(int index)
{
    mPool[static_cast<std::size_t>(index)].reset();
}

int DSoundWrapper::playSound(const std::string& name, const Ogre::Vector3& position, bool looping,
                             std::uint16_t priority, bool is3D, float relativeVolume)
{
    // While effects are off a looping request still takes a slot, so that enable() finds it; a
    // one-shot is dropped.
    if (!mDevice || (!mEnabled && !looping))
        return -1;
    const float distance = position.distance(mListenerPosition);
    if (is3D && distance > mCriticalDistance)
        return -1;
    const CWaveRef wave = mWaveManager.get(name);
    if (!wave)
        return -1;

    std::vector<SoundEntry*> copies;
    for (const auto& entry : mPool)
        if (entry && entry->isPlaying() && entry->getName() == name)
            copies.push_back(entry.get());
    if (is3D && copies.size() >= 3)
        return takeOver(copies, name, position, priority, distance, relativeVolume);

    int slot = findFreeSlot();
    if (slot < 0)
    {
        // In a full pool only a flat sound with no playing copy may steal. That also keeps the
        // pointers in copies valid, as stealing deletes an entry.
        if (is3D || !copies.empty())
            return -1;
        slot = stealSlot();
        if (slot < 0)
            return -1;
    }

    if (!copies.empty())
    {
        const std::uint32_t now = mTicks();
        for (const SoundEntry* copy : copies)
        {
            // A copy holds the request back only if it is at least as important and not more than
            // 500 farther away. With the request at 300, a copy at 900 is ignored and one at 700
            // counts; it then blocks while less than a fifth played or younger than 200 ms.
            if (copy->getPriority() < priority || copy->getDistance() - distance > SAME_SOUND_RANGE)
                continue;
            if (copy->getProgress() < SAME_SOUND_MIN_PROGRESS)
                return -1;
            if (now - copy->getStartTick() < SAME_SOUND_MIN_AGE_MS)
                return -1;
        }
        if (!is3D)
        {
            // A flat sound plays once at a time: a more important request
            // replaces the copy that plays.
            if (copies.front()->getPriority() >= priority)
                return -1;
            // The old copy stays in its slot until a later update frees it, so the new one goes
            // into the slot found above.
            stopSound(copies.front()->getIndex(), true, STOPPED_COPY_UPDATES);
        }
    }

    std::unique_ptr<SoundBuffer> buffer = mDevice->createBuffer(*wave, is3D);
    if (!buffer)
        return -1;
    if (buffer->is3D())
        buffer->setDistances(MIN_DISTANCE, MAX_DISTANCE);
    auto entry = std::make_unique<SoundEntry>(std::move(buffer), wave, name, slot, priority, looping);
    if (entry->has3DBuffer())
    {
        entry->setDistance(distance);
        entry->setPosition(position);
    }
    entry->applyVolume(mVolume, relativeVolume);
    entry->play(0, mTicks());
    mPool[static_cast<std::size_t>(slot)] = std::move(entry);
    return slot;
}

// Hands the voice of the least important positioned copy to a new entry in another slot, or
// refuses with -1. A request of higher priority than that copy passes the distance tests
// unchecked.
int DSoundWrapper::takeOver(const std::vector<SoundEntry*>& copies, const std::string& name,
                            const Ogre::Vector3& position, std::uint16_t priority, float distance, float share)
{
    std::vector<SoundEntry*> positioned;
    for (SoundEntry* copy : copies)
        if (copy->has3DBuffer())
            positioned.push_back(copy);
    SoundEntry* victim = leastImportant(positioned);
    if (!victim)
        return -1;

    const float victimDistance = victim->getDistance();
    if (priority < victim->getPriority() && victimDistance < mCriticalDistance)
        return -1;
    if (priority == victim->getPriority())
    {
        if (victimDistance < distance && victimDistance < mCriticalDistance)
            return -1;
        // Compares distances to the listener, not positions. Against a one-shot victim at 600, an
        // equal request at 550 differs by 50 and is refused; one at 450 differs by 150 and goes
        // on.
        if (!victim->isLooping() && mMinSeparation > std::fabs(distance - victimDistance))
            return -1;
    }
    const int slot = findFreeSlot();
    if (slot < 0)
        return -1;

    // The voice moves on from where it is: no restart, so a burst of requests
    // for a busy sound is heard as one sound that moves.
    auto entry = std::make_unique<SoundEntry>(victim->takeBuffer(), victim->getWave(), name, slot, priority,
                                              victim->isLooping());
    // The start tick is carried over too, so the age test in playSound() counts from the voice's
    // first start. Looping also follows the victim, whatever the request asked for.
    entry->setFrequencyField(victim->getFrequency());
    entry->setStartTick(victim->getStartTick());
    entry->setPosition(position);
    entry->setDistance(distance);
    entry->applyVolume(mVolume, share);
    mPool[static_cast<std::size_t>(slot)] = std::move(entry);
    // The victim has given up its buffer but still holds its slot; the countdown frees it on the
    // second releaseFinished() at the latest. Marked as stopped, it makes setBufferPos() return
    // false for the old index meanwhile.
    victim->setReleaseCountdown(STOPPED_COPY_UPDATES);
    victim->setStopped(true);
    return slot;
}

void DSoundWrapper::StopBuffer(int index)
{
    checkIndex(index, "DSoundWrapper::StopBuffer");
    SoundEntry* entry = mPool[static_cast<std::size_t>(index)].get();
    if (!entry || entry->isStopped())
        return;
    // A looping sound that is not playing (effects were switched off) keeps
    // its state until it is released.
    if (entry->isPlaying() || !entry->isLooping())
        entry->stop();
}

void DSoundWrapper::stopSound(int index, bool release, int delay)
{
    checkIndex(index, "DSoundWrapper::stopSound");
    StopBuffer(index);
    if (!release)
        return;
    SoundEntry* entry = mPool[static_cast<std::size_t>(index)].get();
    if (delay != 0)
    {
        if (entry)
        {
            entry->setReleaseCountdown(delay);
            entry->setStopped(true);
        }
        return;
    }
    destroyEntry(index);
}

bool DSoundWrapper::setBufferPos(int index, const Ogre::Vector3& position)
{
    checkIndex(index, "DSoundWrapper::setBufferPos");
    SoundEntry* entry = mPool[static_cast<std::size_t>(index)].get();
    if (!entry || entry->isStopped())
        return false;
    // A flat sound has no place to update, yet the call still returns true because the entry is
    // live.
    if (entry->has3DBuffer())
    {
        entry->setPosition(position);
        entry->setDistance(position.distance(mListenerPosition));
    }
    return true;
}

void DSoundWrapper::setRelativeVolumeForBuf(int index, float share)
{
    checkIndex(index, "DSoundWrapper::setRelativeVolumeForBuf");
    if (SoundEntry* entry = mPool[static_cast<std::size_t>(index)].get())
        entry->applyVolume(mVolume, share);
}

void DSoundWrapper::setVolume(int volume)
{
    if (volume >= 0)
        mVolume = std::min(volume, 100);
    for (const auto& entry : mPool)
        if (entry)
            entry->applyVolume(mVolume, entry->getRelativeVolume());
}

SoundEntry* DSoundWrapper::getEntry(int index) const
{
    if (index < 0 || index >= static_cast<int>(mPool.size()))
        return nullptr;
    return mPool[static_cast<std::size_t>(index)].get();
}

SoundEntry* DSoundWrapper::findSound(const std::string& name) const
{
    for (const auto& entry : mPool)
        if (entry && entry->isPlaying() && entry->getName() == name)
            return entry.get();
    return nullptr;
}

void DSoundWrapper::stopAll(bool release)
{
    for (int i = 0; i < static_cast<int>(mPool.size()); ++i)
        stopSound(i, release, 0);
}

void DSoundWrapper::releaseFinished()
{
    for (int i = 0; i < static_cast<int>(mPool.size()); ++i)
    {
        SoundEntry* entry = mPool[static_cast<std::size_t>(i)].get();
        if (!entry)
            continue;
        // A loop that does not play is kept, so that enable() can start it again after disable().
        bool release = !entry->isPlaying() && !entry->isLooping();
        // -1 stands for no countdown. A delay of 2 goes to 1 on one pass and frees the slot at 0
        // on the next.
        if (!release && entry->getReleaseCountdown() != -1)
        {
            entry->setReleaseCountdown(entry->getReleaseCountdown() - 1);
            release = entry->getReleaseCountdown() == 0;
        }
        // Applies to loops as well, and measures from the position, as small moves of the listener
        // do not refresh the stored distance.
        if (!release && entry->has3DBuffer())
            release = entry->getPosition().distance(mListenerPosition) >= mCriticalDistance;
        if (release)
            stopSound(i, true, 0);
    }
}

void DSoundWrapper::update()
{
    if (!mEnabled)
        return;
    releaseFinished();
    if (mDevice)
        mDevice->commitDeferredSettings();
}

void DSoundWrapper::enable()
{
    if (mEnabled)
        return;
    // Must come before the loop below, which plays whatever is left: one-shots cut off by
    // disable() are dropped here instead of starting again.
    releaseFinished();
    for (const auto& entry : mPool)
        if (entry)
            entry->play(0, mTicks());
    if (mDevice)
        mDevice->setMasterGain(1.0f);
    mEnabled = true;
}

void DSoundWrapper::disable()
{
    if (!mEnabled)
        return;
    for (const auto& entry : mPool)
        if (entry)
            entry->stop();
    mEnabled = false;
}

void DSoundWrapper::setListenerPosition(const Ogre::Vector3& position)
{
    if (!mDevice)
        return;
    mDevice->setListenerPosition(position);
    if (position.distance(mListenerPosition) > LISTENER_MOVE_STEP)
        for (const auto& entry : mPool)
            if (entry && entry->has3DBuffer())
                entry->setDistance(entry->getPosition().distance(position));
    mListenerPosition = position;
}

void DSoundWrapper::setListenerOrientation(const Ogre::Vector3& front, const Ogre::Vector3& up)
{
    // Callers pass the camera's real up vector; it is negated here for the device.
    if (mDevice)
        mDevice->setListenerOrientation(front, -up);
}
