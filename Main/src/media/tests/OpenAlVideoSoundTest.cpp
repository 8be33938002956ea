#include "OpenAlVideoSound.h"

#include "OpenAlTestSupport.h"
#include "TestVideo.h"

#include <AL/al.h>

#include <gtest/gtest.h>

#include <chrono>

using testmedia::waitFor;

namespace
{
std::unique_ptr<FfmpegAudioDecoder> openDecoder(const std::string& path)
{
    auto decoder = std::make_unique<FfmpegAudioDecoder>();
    std::string error;
    EXPECT_TRUE(decoder->open(path, error)) << error;
    return decoder;
}

class VideoSoundNullOutput : public testmedia::NullOutput
{
protected:
    void SetUp() override
    {
        NullOutput::SetUp();
        if (HasFatalFailure())
            return;
        // Two seconds: far more than the queue holds, so updates must refill it.
        ASSERT_TRUE(testmedia::makeAvi(folder.file("sine.avi"), 20, 10, 22050));
    }
};
}

TEST_F(VideoSoundNullOutput, streamsOverUpdatesAndReleasesItsSource)
{
    auto sound = OpenAlVideoSound::open(openDecoder(folder.file("sine.avi")));
    ASSERT_NE(nullptr, sound);
    EXPECT_FALSE(sound->isPlaying());
    const auto start = std::chrono::steady_clock::now();
    const auto picture = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    sound->update(picture());
    EXPECT_TRUE(sound->isPlaying());
    double last = 0.0;
    ASSERT_TRUE(waitFor([&] {
        sound->update(picture());
        EXPECT_GE(sound->getPosition(), last);
        last = sound->getPosition();
        return sound->getProcessedBuffers() >= 8;   // beyond the six queued at the start
    }));
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_GT(sound->getPosition(), 0.7);
    EXPECT_EQ(0, sound->getDroppedFrames());   // the clocks agree

    const ALuint source = sound->getSource();
    ASSERT_TRUE(alIsSource(source));
    sound.reset();
    EXPECT_FALSE(alIsSource(source));
}

TEST_F(VideoSoundNullOutput, keepsInStepWithThePicture)
{
    auto sound = OpenAlVideoSound::open(openDecoder(folder.file("sine.avi")));
    ASSERT_NE(nullptr, sound);
    // The picture is a second further on (a long frame): the sound jumps there.
    sound->update(1.0);
    EXPECT_EQ(22050, sound->getDroppedFrames());
    EXPECT_NEAR(1.0, sound->getPosition(), 0.05);
    EXPECT_TRUE(sound->isPlaying());

    // The picture stands still: the sound, once ahead, waits for it.
    ASSERT_TRUE(waitFor([&] {
        sound->update(1.0);
        return !sound->isPlaying();
    }));
    const double held = sound->getPosition();
    EXPECT_GT(held, 1.1);
    sound->update(held - 0.05);   // not yet caught up
    EXPECT_FALSE(sound->isPlaying());
    sound->update(held);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_EQ(22050, sound->getDroppedFrames());

    // Behind again, but only by what is already queued: the play point moves.
    sound->update(held + 0.3);
    EXPECT_NEAR(held + 0.3, sound->getPosition(), 0.05);
    EXPECT_NEAR(22050 + 6615, sound->getDroppedFrames(), 1100);
    EXPECT_TRUE(sound->isPlaying());
}

TEST(OpenAlVideoSound, needsASoundDevice)
{
    testmedia::TempFolder folder;
    ASSERT_TRUE(testmedia::makeAvi(folder.file("sine.avi"), 3, 10, 22050));
    EXPECT_EQ(nullptr, OpenAlVideoSound::open(openDecoder(folder.file("sine.avi"))));
    EXPECT_EQ(nullptr, OpenAlVideoSound::open(nullptr));
}
