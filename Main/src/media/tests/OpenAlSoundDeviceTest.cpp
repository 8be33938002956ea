/*
 * Plays sounds through the real OpenAL device class and its wrapper, and checks handles,
 * positions, stopping and the conversion of attenuation to gain. The fixture opens the context
 * first, then gives the wrapper a device built on it. Where it matters, results are read back from
 * OpenAL itself.
 */
#include "OpenAlSoundDevice.h"

#include "DSoundWrapper.h"
#include "OpenAlContext.h"
#include "TestMedia.h"

#include <AL/al.h>

#include <gtest/gtest.h>

using Ogre::Vector3;

namespace
{
// The tests run with ALSOFT_DRIVERS=null: OpenAL's null output mixes in time
// but writes nowhere.
class NullDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(context.open()) << "OpenAL's null output did not open";
        testmedia::writeFile(folder.file("shot.wav"), testmedia::makeWave(22050));   // one second
        wrapper = std::make_unique<DSoundWrapper>(8, 2000.0f, folder.path());
        ASSERT_TRUE(wrapper->init(std::make_unique<OpenAlSoundDevice>(context)));
        wrapper->enable();
    }
    // The device inside the wrapper refers to the context, so it goes while the context is still
    // open.
    void TearDown() override { wrapper.reset(); }

    testmedia::TempFolder folder;
    OpenAlContext context;
    std::unique_ptr<DSoundWrapper> wrapper;
};
}

TEST_F(NullDevice, playsFlatAndPositioned)
{
    const int flat = wrapper->playSound("shot", Vector3::ZERO, false, 1, false, 0.5f);
    const int placed = wrapper->playSound("shot", Vector3(300, 0, 0), false, 2, true, 1.0f);
    ASSERT_GE(flat, 0);
    ASSERT_GE(placed, 0);
    EXPECT_TRUE(wrapper->getEntry(flat)->isPlaying());
    EXPECT_TRUE(wrapper->getEntry(placed)->isPlaying());
    EXPECT_EQ(22050, wrapper->getEntry(placed)->getFrequency());
    // The listener has not been moved yet, so the distance to (300, 0, 0) is 300.
    EXPECT_FLOAT_EQ(300.0f, wrapper->getEntry(placed)->getDistance());
    // Real time passes between the calls, so no exact progress can be expected.
    EXPECT_GE(wrapper->getEntry(placed)->getProgress(), 0.0f);

    wrapper->setListenerPosition(Vector3(0, 0, 50));
    wrapper->update();
    ALfloat listener[3] = {};
    alGetListenerfv(AL_POSITION, listener);
    EXPECT_FLOAT_EQ(50.0f, listener[2]);

    wrapper->stopSound(placed, true, 0);
    EXPECT_EQ(nullptr, wrapper->getEntry(placed));
    // OpenAL keeps the first error until it is asked, so one query at the end covers the calls
    // before it.
    EXPECT_EQ(AL_NO_ERROR, alGetError());
}

TEST_F(NullDevice, stopKeepsThePlaceAndLoopingResumes)
{
    const int loop = wrapper->playSound("shot", Vector3::ZERO, true, 1, false, 1.0f);
    ASSERT_GE(loop, 0);
    wrapper->disable();
    // Disabling silences the sound but keeps its entry, so the handle still works.
    EXPECT_FALSE(wrapper->getEntry(loop)->isPlaying());
    wrapper->enable();
    // Resumed, but it counts as stopped for the same-name rules.
    EXPECT_EQ(nullptr, wrapper->findSound("shot"));
    EXPECT_EQ(AL_NO_ERROR, alGetError());
}

TEST(OpenAlSoundDevice, gainFromHundredthsOfADecibel)
{
    struct Case { int attenuation; float gain; };
    // Gain is 10 to the power of attenuation / 2000: -600 gives 10^-0.3 = 0.501187. From -10000
    // down it counts as silence, and positive values are held at 1.
    const Case cases[] = {{0, 1.0f}, {-600, 0.501187f}, {-2000, 0.1f}, {-10000, 0.0f}, {-20000, 0.0f}, {300, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.gain, OpenAlSoundDevice::gainFor(c.attenuation), 1e-5f) << c.attenuation;
}

TEST(OpenAlContext, unknownDeviceDoesNotOpen)
{
    OpenAlContext context;
    // A wrong name must fail and not fall back to the default device.
    EXPECT_FALSE(context.open("no such output device"));
    EXPECT_FALSE(context.isOpen());
}
