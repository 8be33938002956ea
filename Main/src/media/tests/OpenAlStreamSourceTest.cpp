/*
 * Checks the bookkeeping of a streaming source on OpenAL's null output: how many frames are
 * queued, heard and taken back, and which buffers come back in which order. A test creates the
 * source, fills some of its buffers, plays them and then takes them back, either those that were
 * played or the whole queue. The last tests cover the release of OpenAL objects and creation
 * without a device.
 */
#include "OpenAlStreamSource.h"

#include "OpenAlTestSupport.h"

#include <AL/al.h>

#include <gtest/gtest.h>

using testmedia::waitFor;

namespace
{
// Mono at 22050 per second: a buffer of 2205 frames lasts a tenth of a second.
const int RATE = 22050;
const std::int64_t FRAMES = 2205;

class StreamSourceNullOutput : public testmedia::NullOutput
{
protected:
    // Queues `count` buffers of a quiet square wave, each FRAMES long.
    void queueBuffers(OpenAlStreamSource& source, int count)
    {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(FRAMES));
        // The sign changes after 20 frames, so one wave takes 40 frames, about 551 per second.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = (i / 20) % 2 ? 0x1000 : -0x1000;
        // count must not exceed the number of buffers the source was made with, as it indexes them
        // directly.
        for (int i = 0; i < count; ++i)
            source.queue(source.getBuffers()[static_cast<std::size_t>(i)], samples.data(), FRAMES, 1, RATE);
    }
};
}

TEST_F(StreamSourceNullOutput, countsWhatItPlayedAndTakesBackInOrder)
{
    OpenAlStreamSource source(3);
    ASSERT_TRUE(source.create());
    ASSERT_EQ(3u, source.getBuffers().size());
    queueBuffers(source, 2);
    EXPECT_TRUE(source.hasQueued());
    EXPECT_EQ(2 * FRAMES, source.getQueuedFrames());
    EXPECT_EQ(0, source.getHeardFrames());
    source.play();
    EXPECT_TRUE(source.isPlaying());

    // Nothing is taken back while it plays, so it runs dry; what it has heard
    // never goes back, also once it has stopped.
    std::int64_t last = 0;
    ASSERT_TRUE(waitFor([&] {
        // Asked before the heard frames: once this says stopped, the count read after it is final.
        const bool playing = source.isPlaying();
        const std::int64_t heard = source.getHeardFrames();
        EXPECT_GE(heard, last);
        last = heard;
        return !playing;
    }));
    EXPECT_EQ(2 * FRAMES, source.getHeardFrames());
    EXPECT_EQ(0, source.getTakenBackFrames());

    const std::vector<unsigned> expected = {source.getBuffers()[0], source.getBuffers()[1]};
    EXPECT_EQ(expected, source.takeBackPlayed());
    EXPECT_FALSE(source.hasQueued());
    EXPECT_EQ(2 * FRAMES, source.getTakenBackFrames());
    // What is heard is the frames taken back plus the place in the queue, so the total stays 4410
    // while the buffers move from one part to the other.
    EXPECT_EQ(2 * FRAMES, source.getHeardFrames());
    EXPECT_TRUE(source.takeBackPlayed().empty());
}

TEST_F(StreamSourceNullOutput, takingBackAllCountsNothingHeard)
{
    OpenAlStreamSource source(3);
    ASSERT_TRUE(source.create());
    queueBuffers(source, 3);
    source.play();
    // Frame 2215 is 10 frames into the second buffer. Playback runs on meanwhile, hence the check
    // for at least that much.
    source.seekInQueue(FRAMES + 10);   // into the second buffer
    EXPECT_GE(source.getHeardFrames(), FRAMES + 10);
    // Unlike takeBackPlayed(), this also returns buffers not yet played, stops the source and sets
    // the counts back to zero.
    EXPECT_EQ(source.getBuffers(), source.takeBackAll());
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(source.hasQueued());
    EXPECT_EQ(0, source.getQueuedFrames());
    EXPECT_EQ(0, source.getTakenBackFrames());
    EXPECT_EQ(0, source.getHeardFrames());

    // Queued afresh: not heard before it plays.
    queueBuffers(source, 1);
    EXPECT_EQ(0, source.getHeardFrames());
    EXPECT_TRUE(source.takeBackPlayed().empty());
    EXPECT_EQ(0, source.getTakenBackFrames());
}

TEST_F(StreamSourceNullOutput, givesSourceAndBuffersBackWhenDestroyed)
{
    ALuint name = 0;
    std::vector<unsigned> buffers;
    {
        OpenAlStreamSource source(2);
        ASSERT_TRUE(source.create());
        queueBuffers(source, 2);
        // Left playing with buffers queued on purpose: OpenAL refuses to delete a buffer still
        // attached to a source, so the destructor has to detach them first.
        source.play();
        // Names are copied out because the object is gone when they are checked.
        name = source.getSource();
        buffers = source.getBuffers();
        ASSERT_TRUE(alIsSource(name));
    }
    EXPECT_FALSE(alIsSource(name));
    for (unsigned buffer : buffers)
        EXPECT_FALSE(alIsBuffer(buffer)) << buffer;
}

// Uses no fixture, so no context has been opened for it; create() must report that and leave the
// source name at 0.
TEST(OpenAlStreamSource, needsASoundDevice)
{
    OpenAlStreamSource source(2);
    EXPECT_FALSE(source.create());
    EXPECT_EQ(0u, source.getSource());
}
