/*
 * Drives DSoundWrapper with a fake device and a hand-set clock, pinning down when it plays,
 * refuses, steals, takes over and releases sounds. The fixture writes short wave files to a
 * temporary folder, starts the wrapper on them and pairs returned indexes with fake voices. A test
 * then moves the clock, a play cursor or the listener, makes a request, and checks the index, the
 * entry and what the voice recorded. The shared device state owns the voice records, so they stay
 * readable after a release.
 */
#include "DSoundWrapper.h"

#include "CaptureLog.h"
#include "FakeSoundDevice.h"
#include "TestMedia.h"

#include <OgreExt/Exception.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Ogre::Vector3;

namespace
{
const std::uint32_t WAVE_FRAMES = 1000;   // 2000 bytes of 16-bit mono

class Wrapper
{
public:
    explicit Wrapper(int slots, int hardware = 0)
    {
        for (const char* name : {"boom", "click", "gun", "engine", "splash"})
            testmedia::writeFile(folder.file(std::string(name) + ".wav"), testmedia::makeWave(WAVE_FRAMES));
        // The limit must be in the state before init gets the device, since the pool size depends
        // on it: 50 slots are cut to 16.
        state->hardware3D = hardware;
        wrapper = std::make_unique<DSoundWrapper>(slots, 2000.0f, folder.path(), [this] { return now; });
        wrapper->init(std::make_unique<FakeSoundDevice>(state));
        wrapper->enable();
    }
    // Members die in reverse order, so now would go before the wrapper, whose clock reads it.
    // Dropping the wrapper here keeps the clock valid to its end.
    ~Wrapper() { wrapper.reset(); }
    // A sound made old and far enough through that the same-name rules let
    // a further copy play.
    void age(int index)
    {
        // Byte 1000 of 2000 is past a fifth, and 1000 more on the clock is past 200; an equal copy
        // has to reach both before another may play near it.
        voiceAt(index).cursor = WAVE_FRAMES;   // half way
        now += 1000;
    }
    FakeVoice& voiceAt(int index) { return *voices.at(index); }
    int play3D(const char* name, const Vector3& at, std::uint16_t priority, bool looping = false)
    {
        const int index = wrapper->playSound(name, at, looping, priority, true, 1.0f);
        // The newest voice belongs to this index only if the call created one; a take-over returns
        // an index without a new voice. A reused index overwrites its record here, so a test must
        // fetch the old voice before the request.
        if (index >= 0)
            voices[index] = state->voices.back().get();
        return index;
    }
    int play2D(const char* name, std::uint16_t priority, bool looping = false)
    {
        const int index = wrapper->playSound(name, Vector3::ZERO, looping, priority, false, 1.0f);
        if (index >= 0)
            voices[index] = state->voices.back().get();
        return index;
    }
    // Throws for a sound that never got a voice: the test fails instead of crashing.
    FakeVoice* lastVoiceOf(int index) { return voices.at(index); }

    testmedia::TempFolder folder;
    std::shared_ptr<FakeDeviceState> state = std::make_shared<FakeDeviceState>();
    std::unique_ptr<DSoundWrapper> wrapper;
    std::uint32_t now = 5000;
    std::map<int, FakeVoice*> voices;
};
}

// Volume times share is cut to a whole percentage, turned into decibels, cut again towards zero
// and given in hundredths: 100 x 0.5 is 50, or -6.02 dB, so -600. A product of 0 gives -10000.
// Shares are limited to 0 to 1, and one that is not a number counts as 0.
TEST(DSoundWrapper, volumeInWholeDecibels)
{
    struct Case { int volume; float share; int attenuation; float storedShare; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {100, 1.0f, 0, 1.0f},      {100, 0.5f, -600, 0.5f}, {10, 1.0f, -2000, 1.0f}, {1, 1.0f, -4000, 1.0f},
        {0, 1.0f, -10000, 1.0f},   {100, 1.5f, 0, 1.0f},    {100, -0.5f, -10000, 0.0f},
        {100, nan, -10000, 0.0f},  {99, 0.999f, 0, 0.999f},  // 98.9 truncates to 98: -0.17 dB truncates to 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.volume) + " x " + std::to_string(c.share));
        auto voice = std::make_shared<FakeVoice>();
        SoundEntry entry(std::make_unique<FakeSoundBuffer>(voice), CWaveRef(), "x", 0, 1, false);
        entry.applyVolume(c.volume, c.share);
        EXPECT_EQ(c.attenuation, voice->volume);
        EXPECT_FLOAT_EQ(c.storedShare, entry.getRelativeVolume());
    }
}

// The overall volume multiplies with the sound's own share: 10 x 0.5 is 5, or -26.02 dB, so -2600.
// A negative volume is ignored, which is why the second row still expects 10, and one above 100
// becomes 100.
TEST(DSoundWrapper, setVolumeLimitsAndReappliesEveryShare)
{
    Wrapper w(4);
    const int a = w.play2D("click", 1);
    w.wrapper->setRelativeVolumeForBuf(a, 0.5f);
    EXPECT_EQ(-600, w.voiceAt(a).volume);

    struct Case { int set; int volume; int attenuation; };
    const Case cases[] = {{10, 10, -2600}, {-5, 10, -2600}, {150, 100, -600}, {0, 0, -10000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        // No row expects 1, so the check fails unless setVolume wrote to the voice again.
        w.voiceAt(a).volume = 1;
        w.wrapper->setVolume(c.set);
        EXPECT_EQ(c.volume, w.wrapper->getVolume());
        EXPECT_EQ(c.attenuation, w.voiceAt(a).volume);   // reapplied even when the volume kept its value
    }
}

// The missing name logs a line once its file is looked up, so its silent refusals show that the
// checks on effects and distance come first.
TEST(DSoundWrapper, refusesWithoutTouchingTheCache)
{
    struct Case { const char* name; bool enabled; bool looping; bool is3D; Vector3 at; bool plays; bool logged; };
    const Case cases[] = {
        {"click", false, false, false, Vector3::ZERO, false, false},   // effects off
        {"engine", false, true, false, Vector3::ZERO, true, false},    // a looping sound may start while off
        {"missing", false, false, false, Vector3::ZERO, false, false}, // refused before the file is sought
        {"missing", true, false, true, Vector3(2001, 0, 0), false, false},
        {"boom", true, false, true, Vector3(2000, 0, 0), true, false},  // at the critical distance: still played
        {"missing", true, false, false, Vector3::ZERO, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Wrapper w(4);
        if (!c.enabled)
            w.wrapper->disable();
        CaptureLog log;
        const int index = w.wrapper->playSound(c.name, c.at, c.looping, 1, c.is3D, 1.0f);
        EXPECT_EQ(c.plays, index >= 0);
        EXPECT_EQ(c.logged, log.contains("Sound file"));
    }
}

// Age does not help a flat sound: the first copy is well aged, yet an equal priority is refused. A
// higher one plays and stops the older copy, whose entry goes within two updates.
TEST(DSoundWrapper, flatSoundOfTheSameNameNeedsAHigherPriority)
{
    struct Case { std::uint16_t first; std::uint16_t second; bool plays; };
    const Case cases[] = {{5, 5, false}, {5, 4, false}, {5, 6, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        Wrapper w(4);
        const int first = w.play2D("click", c.first);
        w.age(first);
        FakeVoice* firstVoice = w.lastVoiceOf(first);
        const int second = w.play2D("click", c.second);
        EXPECT_EQ(c.plays, second >= 0);
        if (!c.plays)
            continue;
        EXPECT_NE(first, second);
        EXPECT_FALSE(firstVoice->playing);          // stopped at once
        EXPECT_TRUE(w.wrapper->getEntry(first)->isStopped());
        w.wrapper->update();
        w.wrapper->update();
        EXPECT_EQ(nullptr, w.wrapper->getEntry(first));
        EXPECT_FALSE(firstVoice->alive);
        EXPECT_TRUE(w.lastVoiceOf(second)->playing);
    }
}

// The limits are tried from both sides: age 199 against 200, and byte 399 against 400. An equal
// copy near by must reach both, while a less important copy does not block even at age 0.
TEST(DSoundWrapper, positionedCopyRefusedWhenAnEqualCopyIsFreshAndNear)
{
    // The copy plays at distance 100; the request comes from 100 + offset.
    struct Case { const char* what; std::uint16_t copyPriority; float requestX; std::uint32_t age; std::uint32_t cursor; bool plays; };
    const Case cases[] = {
        {"young", 5, 100, 199, 1000, false},
        {"old enough", 5, 100, 200, 1000, true},
        {"early in its length", 5, 100, 1000, 399, false},   // 399 of 2000 bytes is below a fifth
        {"a fifth through", 5, 100, 1000, 400, true},
        {"copy less important", 4, 100, 0, 0, true},
        {"copy more important", 6, 100, 0, 0, false},
        {"copy more than 500 farther", 5, -1, 0, 0, true},   // listener moved: copy 1100 away, request 550
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Wrapper w(8);
        const int copy = w.play3D("boom", Vector3(100, 0, 0), c.copyPriority);
        ASSERT_GE(copy, 0);
        w.lastVoiceOf(copy)->cursor = c.cursor;
        w.now += c.age;
        // A negative requestX is a marker, not a coordinate. It selects the moved listener, where
        // the gap of 1100 - 550 = 550 exceeds 500 and the copy's age of 0 no longer matters.
        const Vector3 request = c.requestX < 0 ? Vector3(-450, 0, 0) : Vector3(c.requestX, 0, 0);
        if (c.requestX < 0)
            w.wrapper->setListenerPosition(Vector3(-1000, 0, 0));
        EXPECT_EQ(c.plays, w.play3D("boom", request, 5) >= 0);
    }
}

// With no slot free, even priority 9 does not help a 3-D request. A flat one may take a slot, but
// the looping engine is spared although it is farthest at 1500, so gun at 900 goes rather than
// boom at 100.
TEST(DSoundWrapper, fullPoolStealsOnlyForAFlatSoundNotPlaying)
{
    struct Case { const char* what; bool is3D; const char* name; bool plays; int victim; };
    // Pool: 0 boom 3-D prio 5 at 100; 1 gun 3-D prio 5 at 900; 2 click flat; 3 engine 3-D looping prio 1 at 1500.
    const Case cases[] = {
        {"3-D request", true, "splash", false, -1},
        {"flat request of a playing name", false, "click", false, -1},
        {"flat request", false, "splash", true, 1},   // the farther of the two non-looping positioned sounds
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Wrapper w(4);
        ASSERT_EQ(0, w.play3D("boom", Vector3(100, 0, 0), 5));
        ASSERT_EQ(1, w.play3D("gun", Vector3(900, 0, 0), 5));
        ASSERT_EQ(2, w.play2D("click", 1));
        ASSERT_EQ(3, w.play3D("engine", Vector3(1500, 0, 0), 1, true));
        // Fetched before the request, which reuses the victim's index and so replaces the voice
        // recorded for it.
        FakeVoice* victimVoice = c.victim >= 0 ? w.lastVoiceOf(c.victim) : nullptr;
        const int index = c.is3D ? w.play3D(c.name, Vector3(10, 0, 0), 9) : w.play2D(c.name, 9);
        EXPECT_EQ(c.plays, index >= 0);
        if (c.plays)
        {
            EXPECT_EQ(c.victim, index);
            EXPECT_FALSE(victimVoice->alive);
        }
    }
}

// Neither sound can be the victim: click is flat and engine loops, so even priority 9 gets no
// slot.
TEST(DSoundWrapper, fullPoolWithoutPositionedVictimRefuses)
{
    Wrapper w(2);
    w.play2D("click", 1);
    w.play3D("engine", Vector3(10, 0, 0), 1, true);
    EXPECT_EQ(-1, w.play2D("splash", 9));
}

// Each pair is compared both ways, because one false answer cannot tell equivalent from reversed.
// Priority decides unless the more important sound lies beyond 2000 and the other inside; with
// both beyond, as in the last row, it decides again.
TEST(DSoundWrapper, soundOrderRanksPriorityThenDistance)
{
    Wrapper w(8);
    struct Case { std::uint16_t pa; float da; std::uint16_t pb; float db; bool aBeforeB; bool bBeforeA; };
    const Case cases[] = {
        {5, 100, 5, 200, true, false},
        {5, 200, 5, 200, false, false},
        {6, 900, 5, 100, true, false},
        {6, 2100, 5, 100, false, false},   // beyond the critical distance against one inside: equivalent
        {6, 2100, 5, 2100, true, false},
    };
    for (const Case& c : cases)
    {
        SoundEntry a(nullptr, CWaveRef(), "a", 0, c.pa, false);
        SoundEntry b(nullptr, CWaveRef(), "b", 1, c.pb, false);
        a.setDistance(c.da);
        b.setDistance(c.db);
        EXPECT_EQ(c.aBeforeB, w.wrapper->ranksBefore(a, b));
        EXPECT_EQ(c.bBeforeA, w.wrapper->ranksBefore(b, a));
    }
}

// With three copies of a name playing, a fourth gets a new entry but the voice of the least
// important copy, here the one at 300. Each copy is aged first, or the next would be refused as
// too fresh.
TEST(DSoundWrapper, fourthPositionedCopyTakesOverAVoice)
{
    Wrapper w(8);
    int copies[3];
    for (int i = 0; i < 3; ++i)
    {
        copies[i] = w.play3D("boom", Vector3(100.0f * (i + 1), 0, 0), 5);
        ASSERT_GE(copies[i], 0);
        w.age(copies[i]);
    }
    FakeVoice* farthest = w.lastVoiceOf(copies[2]);
    const int playsBefore = farthest->playCalls;
    const std::size_t voicesBefore = w.state->voices.size();

    // Called directly because play3D fixes the share at 1; here 100 x 0.5 gives the -600 expected
    // below.
    const int moved = w.wrapper->playSound("boom", Vector3(0, 0, 50), false, 6, true, 0.5f);
    ASSERT_GE(moved, 0);
    EXPECT_NE(copies[2], moved);
    EXPECT_EQ(voicesBefore, w.state->voices.size());       // no new voice
    EXPECT_EQ(playsBefore, farthest->playCalls);            // not restarted
    EXPECT_TRUE(farthest->playing);
    EXPECT_EQ(-600, farthest->volume);
    EXPECT_EQ(Vector3(0, 0, 50), farthest->pendingPosition);
    EXPECT_FALSE(w.wrapper->setBufferPos(copies[2], Vector3::ZERO));   // the old handle is dead
    EXPECT_TRUE(w.wrapper->setBufferPos(moved, Vector3(0, 0, 60)));
    // The old entry is dropped within these two updates. If it still owned the voice, the voice
    // would die with it.
    w.wrapper->update();
    w.wrapper->update();
    EXPECT_EQ(nullptr, w.wrapper->getEntry(copies[2]));
    EXPECT_TRUE(farthest->alive);   // the voice went with the new entry
}

// A higher priority wins even at 1900 against 300, and a lower one loses even at 10. With equal
// priority the request must be clearly nearer: 250 gains 50 and fails, 199 gains 101 and succeeds.
// A loop needs no such gap and succeeds with 50.
TEST(DSoundWrapper, takeOverRules)
{
    // Three copies at 100, 200 and the victim's distance; the least important
    // (the farthest, same priority) is the candidate.
    struct Case { const char* what; std::uint16_t victimPriority; float victimX; std::uint16_t request; float requestX; bool looping; bool taken; };
    const Case cases[] = {
        {"higher priority", 5, 300, 6, 1900, false, true},
        {"lower priority, victim inside", 5, 300, 4, 10, false, false},
        {"equal, victim nearer than request", 5, 300, 5, 400, false, false},
        {"equal, request nearer but too close", 5, 300, 5, 250, false, false},
        {"equal, request nearer, looping ignores separation", 5, 300, 5, 250, true, true},
        {"equal, request nearer by the separation", 5, 300, 5, 199, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Wrapper w(8);
        // The two kept copies are nearer and more important than the victim.
        for (float x : {100.0f, 200.0f})
        {
            const int i = w.play3D("boom", Vector3(x, 0, 0), 9, c.looping);
            w.age(i);
        }
        const int victim = w.play3D("boom", Vector3(-c.victimX, 0, 0), c.victimPriority, c.looping);
        w.age(victim);
        const int index = w.play3D("boom", Vector3(0, c.requestX, 0), c.request, c.looping);
        EXPECT_EQ(c.taken, index >= 0);
        EXPECT_EQ(c.taken, w.wrapper->getEntry(victim)->isStopped());
    }
}

// Positions and the listener reach the device at once but take effect together, when update
// commits them. The maximum distance of the voice is the critical distance given to the wrapper.
TEST(DSoundWrapper, threeDSettingsWaitForTheUpdate)
{
    Wrapper w(4);
    const int i = w.play3D("boom", Vector3(10, 0, 0), 1);
    FakeVoice* voice = w.lastVoiceOf(i);
    EXPECT_EQ(Vector3(10, 0, 0), voice->pendingPosition);
    EXPECT_FLOAT_EQ(100.0f, voice->minDistance);
    EXPECT_FLOAT_EQ(2000.0f, voice->maxDistance);
    EXPECT_TRUE(w.wrapper->setBufferPos(i, Vector3(20, 0, 0)));
    w.wrapper->setListenerPosition(Vector3(0, 5, 0));
    w.wrapper->setListenerOrientation(Vector3(0, 0, -1), Vector3(0, 1, 0));
    EXPECT_EQ(Vector3(-1, -1, -1), voice->committedPosition);
    EXPECT_EQ(Vector3(-1, -1, -1), w.state->committedListener);   // nothing committed before the update
    w.wrapper->update();
    EXPECT_EQ(Vector3(20, 0, 0), voice->committedPosition);
    EXPECT_EQ(Vector3(0, 5, 0), w.state->committedListener);
    EXPECT_EQ(Vector3(0, -1, 0), w.state->top);   // the device gets the negated up vector
}

// Small listener moves leave the stored distance as it was. 20.5 is more than 10 from both the
// start and the first move, and 100 - 20.5 gives 79.5.
TEST(DSoundWrapper, distancesFollowTheListenerOnlyBeyondTenUnits)
{
    Wrapper w(4);
    const int i = w.play3D("boom", Vector3(100, 0, 0), 1);
    w.wrapper->setListenerPosition(Vector3(10, 0, 0));   // exactly 10: not recomputed
    EXPECT_FLOAT_EQ(100.0f, w.wrapper->getEntry(i)->getDistance());
    w.wrapper->setListenerPosition(Vector3(20.5f, 0, 0));
    EXPECT_FLOAT_EQ(79.5f, w.wrapper->getEntry(i)->getDistance());
}

// A finished one-shot goes at the next update, a countdown of 3 at the third, and a loop once the
// listener is 2000 away, although playSound still accepts a sound at that distance. A loop that is
// merely silent stays. Kept sounds run into the cap of 5 updates and are reported as 0.
TEST(DSoundWrapper, updateReleases)
{
    struct Case { const char* what; bool looping; bool playing; int countdown; float listenerX; int updatesToGo; };
    const Case cases[] = {
        {"finished", false, false, -1, 0, 1},
        {"looping, not playing, kept", true, false, -1, 0, 0},
        {"countdown 3", true, true, 3, 0, 3},
        {"listener moved away", true, true, -1, -1900, 1},   // 2000 from the sound at 100
        {"listener almost as far", true, true, -1, -1899, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Wrapper w(4);
        const int i = w.play3D("engine", Vector3(100, 0, 0), 1, c.looping);
        w.lastVoiceOf(i)->playing = c.playing;
        if (c.countdown >= 0)
            w.wrapper->getEntry(i)->setReleaseCountdown(c.countdown);
        w.wrapper->setListenerPosition(Vector3(c.listenerX, 0, 0));
        int updates = 0;
        while (w.wrapper->getEntry(i) && updates < 5)
        {
            w.wrapper->update();
            ++updates;
        }
        EXPECT_EQ(c.updatesToGo, w.wrapper->getEntry(i) ? 0 : updates);
    }
}

// With false, stopSound silences the voice but keeps the entry, marked as stopped; with true the
// entry goes at once, without waiting for an update.
TEST(DSoundWrapper, stopSoundAndStopBuffer)
{
    Wrapper w(4);
    const int loop = w.play2D("engine", 1, true);
    FakeVoice* voice = w.lastVoiceOf(loop);
    w.wrapper->stopSound(loop, false, 0);
    EXPECT_FALSE(voice->playing);
    EXPECT_TRUE(w.wrapper->getEntry(loop)->isStopped());
    w.wrapper->stopSound(loop, true, 0);
    EXPECT_EQ(nullptr, w.wrapper->getEntry(loop));

    // Effects off: a looping sound is not playing and StopBuffer leaves it.
    const int second = w.play2D("engine", 1, true);
    w.wrapper->disable();   // stops every entry for good
    const int stopsBefore = w.lastVoiceOf(second)->stopCalls;
    w.wrapper->StopBuffer(second);
    EXPECT_EQ(stopsBefore, w.lastVoiceOf(second)->stopCalls);
}

// The valid indexes are 0 to 3, so -1 and 4 lie just outside. Calls that act on a sound throw,
// while getEntry answers null as it does for an empty slot.
TEST(DSoundWrapper, badIndexThrowsForIndexedOperations)
{
    Wrapper w(4);
    for (int index : {-1, 4})
    {
        EXPECT_THROW(w.wrapper->stopSound(index, true, 0), OgreExt::Exception);
        EXPECT_THROW(w.wrapper->StopBuffer(index), OgreExt::Exception);
        EXPECT_THROW(w.wrapper->setBufferPos(index, Vector3::ZERO), OgreExt::Exception);
        EXPECT_THROW(w.wrapper->setRelativeVolumeForBuf(index, 1.0f), OgreExt::Exception);
        EXPECT_EQ(nullptr, w.wrapper->getEntry(index));
    }
    try
    {
        w.wrapper->stopSound(-1, false, 0);
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(9, e.getNumber());
        EXPECT_EQ("Bad index.", e.getDescription());
    }
}

// A one-shot stopped by disable counts as finished, so enable drops it instead of resuming it. The
// loop restarts, but its entry keeps the stopped mark.
TEST(DSoundWrapper, disableStopsAndEnableResumesWhatIsLeft)
{
    Wrapper w(4);
    const int shot = w.play2D("click", 1);
    const int loop = w.play2D("engine", 1, true);
    FakeVoice* loopVoice = w.lastVoiceOf(loop);
    w.wrapper->disable();
    EXPECT_FALSE(loopVoice->playing);
    EXPECT_EQ(-1, w.play2D("splash", 1));
    // Set to 0 so that the 1 checked below can only come from enable.
    w.state->masterGain = 0.0f;
    w.wrapper->enable();
    EXPECT_EQ(nullptr, w.wrapper->getEntry(shot));   // finished non-looping sounds go
    EXPECT_TRUE(loopVoice->playing);                 // the loop goes on from where it was
    EXPECT_EQ(nullptr, w.wrapper->findSound("engine"));   // but counts as stopped
    EXPECT_FLOAT_EQ(1.0f, w.state->masterGain);
}

// The smaller of the requested slots and the device's limit counts, and a limit of 0 means no
// limit.
TEST(DSoundWrapper, poolNeverLargerThanTheHardware)
{
    Wrapper hardware(50, 16);
    EXPECT_EQ(16, hardware.wrapper->getPoolSize());
    Wrapper unlimited(50, 0);
    EXPECT_EQ(50, unlimited.wrapper->getPoolSize());
}

TEST(DSoundWrapper, deviceRefusingABufferGivesMinusOne)
{
    Wrapper w(4);
    w.state->refuseBuffers = true;
    EXPECT_EQ(-1, w.play2D("click", 1));
    EXPECT_EQ(nullptr, w.wrapper->getEntry(0));
}

// The request loops because a looping sound may start with effects off, so its refusal comes from
// the missing device. Both calls together log one line at level 3.
TEST(DSoundWrapper, initWithoutDeviceFails)
{
    CaptureLog log;
    DSoundWrapper wrapper(4, 2000.0f);
    EXPECT_FALSE(wrapper.init(nullptr));
    EXPECT_EQ(-1, wrapper.playSound("click", Vector3::ZERO, true, 1, false, 1.0f));
    EXPECT_EQ(1, log.count(3));
}
