// Sounds of a battle stop with it, and a sound device that fails while they
// stop must not keep the battle from being torn down.

#include "TacticLevelModule.h"

#include "FakeSoundDevice.h"
#include "MediaCenter.h"
#include "TLLevelTestSupport.h"
#include "TLWeather.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
// A buffer that plays like the recording fake but whose stop fails while the
// device is "lost".
class LosableBuffer : public FakeSoundBuffer
{
public:
    // Keeps a reference to the flag, not its value, so a test can lose the device after the buffer
    // was made. The flag must outlive the buffer.
    LosableBuffer(std::shared_ptr<FakeVoice> voice, const bool& lost) : FakeSoundBuffer(std::move(voice)), mLost(lost) {}
    bool stop() override
    {
        // Throws before the base class is reached, so the voice goes on being marked as playing.
        if (mLost)
            throw std::runtime_error("sound device lost");
        return FakeSoundBuffer::stop();
    }

private:
    const bool& mLost;
};

class LosableDevice : public FakeSoundDevice
{
public:
    LosableDevice(std::shared_ptr<FakeDeviceState> state, const bool& lost)
        : FakeSoundDevice(state), mState(state), mLost(lost)
    {
    }
    // Records the voice itself instead of calling the base class, because the buffer has to be a
    // LosableBuffer. The voice is shared between the buffer and the state, so a test can look at
    // it after the buffer is gone.
    std::unique_ptr<SoundBuffer> createBuffer(const CWave& wave, bool is3D) override
    {
        auto voice = std::make_shared<FakeVoice>();
        voice->positioned = is3D;
        voice->waveSize = wave.getSize();
        mState->voices.push_back(voice);
        return std::make_unique<LosableBuffer>(voice, mLost);
    }

private:
    std::shared_ptr<FakeDeviceState> mState;
    const bool& mLost;
};

class TacticLevelSoundStopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        testmedia::writeFile(folder.file("engine.wav"), testmedia::makeWave(1000));
        MediaServices services;
        services.config = makeObjectAttribute();
        services.windowActive = [] { return true; };
        services.soundFolder = folder.path();
        services.soundDevice = std::make_unique<LosableDevice>(sound, lost);
        services.ticks = [] { return 0u; };
        media = std::make_unique<MediaCenter>(std::move(services));
    }
    void TearDown() override
    {
        // The flag goes back first: a test that left early could still have it set, and stopping
        // sounds while the media center is destroyed would then throw.
        lost = false;
        media.reset();
    }

    LevelEnvironment env;
    testmedia::TempFolder folder;
    std::shared_ptr<FakeDeviceState> sound = std::make_shared<FakeDeviceState>();
    bool lost = false;
    // Declared last and so destroyed first, while the flag and the sound folder it refers to still
    // exist.
    std::unique_ptr<MediaCenter> media;
};
}

TEST_F(TacticLevelSoundStopTest, battleSoundsStopWithTheBattleEvenWhenTheDeviceFails)
{
    // The working device comes first, so the failure message of the second pass cannot be in the
    // log when the first one expects none.
    for (bool deviceLost : {false, true})
    {
        SCOPED_TRACE(deviceLost);
        TacticLevelModule& module = env.make();
        env.shell->media = media.get();
        module.activate();
        const int playing = media->playSound("engine", true, 1, 1.0f);
        ASSERT_GE(playing, 0);
        // Held here by a shared pointer, so its state can be read after the battle has let go of
        // the buffer.
        const std::shared_ptr<FakeVoice> voice = sound->voices.back();
        // The device is lost for the deactivation alone; starting the sound before and cleaning up
        // after need it working.
        lost = deviceLost;
        module.deactivate();
        lost = false;
        EXPECT_EQ(deviceLost, env.level.env.log.contains("stopAllSounds failed"));
        // A voice whose stop threw is still playing, one that was stopped is not.
        EXPECT_EQ(!deviceLost, !voice->playing);
        // The rest of the battle went all the same.
        EXPECT_FALSE(module.isActivated());
        EXPECT_EQ(nullptr, module.getUnitManager());
        EXPECT_EQ(0u, module.getSceneManager()->getRootSceneNode()->numChildren());
        // With the device back, this ends the voice that survived the failed stop, so the next use
        // of the media center starts without it.
        media->stopAllSounds(true);
    }
}

TEST_F(TacticLevelSoundStopTest, aStoppedSoundIsReleasedAtOnceEvenWhenItLoops)
{
    TacticLevelModule& module = env.make();
    env.shell->media = media.get();
    module.activate();
    const std::int32_t looping = module.playSound("engine", true, 1, 1.0f);
    ASSERT_GE(looping, 0);
    const std::shared_ptr<FakeVoice> voice = sound->voices.back();
    module.stopSound(looping);
    EXPECT_FALSE(voice->playing);
    // The buffer is gone right after the stop, with no update in between. A looping sound does not
    // run out, so waiting for its end would keep it for good.
    EXPECT_EQ(nullptr, media->getSoundBuffer(looping));
    // Buffers outside the pool, or gone already, are no fault.
    for (std::int32_t buffer : {looping, std::int32_t(-1), std::int32_t(100000)})
        EXPECT_NO_THROW(module.stopSound(buffer)) << buffer;
    // The battle's weather lives as long as the battle.
    ASSERT_NE(nullptr, module.getWeather());
    // The module's weather and the global are one object, and both must be null once the battle is
    // over.
    EXPECT_EQ(module.getWeather(), theTLWeather);
    module.deactivate();
    EXPECT_EQ(nullptr, module.getWeather());
    EXPECT_EQ(nullptr, theTLWeather);
}
