#include "OpenAlMusicStream.h"

#include "MusicPlayer.h"
#include "OpenAlMusicBackend.h"
#include "OpenAlTestSupport.h"

#include <gtest/gtest.h>

using testmedia::NullOutput;
using testmedia::waitFor;

TEST_F(NullOutput, trackLengthPositionAndEnd)
{
    testmedia::writeFile(folder.file("short.wav"), testmedia::makeWave(4410, 2, 44100));   // 0.1 s
    auto stream = OpenAlMusicStream::open(folder.file("short.wav"));
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(4410, stream->getLength());
    EXPECT_EQ(0, stream->getPosition());
    EXPECT_FALSE(stream->isPlaying());
    stream->play();
    EXPECT_TRUE(stream->isPlaying());
    ASSERT_TRUE(waitFor([&] { return !stream->isPlaying(); }));
    EXPECT_EQ(4410, stream->getPosition());
    stream->play();   // a track at its end stays there
    EXPECT_FALSE(stream->isPlaying());
}

TEST_F(NullOutput, unreadableFilesGiveNoStream)
{
    testmedia::writeFile(folder.file("junk.ogg"), {'O', 'g', 'g', 'S', 0, 0});
    EXPECT_EQ(nullptr, OpenAlMusicStream::open(folder.file("junk.ogg")));
    EXPECT_EQ(nullptr, OpenAlMusicStream::open(folder.file("missing.ogg")));
}

TEST_F(NullOutput, playlistStreamsAndFadesIn)
{
    // Ten seconds: longer than the queue, so the feeder thread must refill.
    testmedia::writeFile(folder.file("track.wav"), testmedia::makeWave(220500, 1, 22050));
    OpenAlMusicBackend backend(context);
    std::uint32_t now = 0;   // no quarter second since the last fade step yet
    MusicPlayer player(backend, nullptr, nullptr, [&] { return now; });
    player.enable();
    player.setTracks({folder.file("track.wav")});
    player.update();
    ASSERT_NE(nullptr, player.getStream());
    EXPECT_FLOAT_EQ(0.0f, player.getFade());
    const MusicStream& stream = *player.getStream();

    // Beyond the 32768 frames queued at the start: the feeder has refilled.
    std::int64_t last = 0;
    ASSERT_TRUE(waitFor([&] {
        player.update();   // the clock stands still: no fade step
        const std::int64_t position = stream.getPosition();
        EXPECT_GE(position, last);
        last = position;
        return position > 40000;
    }));
    EXPECT_FLOAT_EQ(0.0f, player.getFade());
    for (int i = 1; i <= 10; ++i)
    {
        now += 251;
        player.update();
        EXPECT_NEAR(0.02f * i, player.getFade(), 1e-5f);
    }
    EXPECT_TRUE(stream.isPlaying());
    player.pause();
    const std::int64_t paused = stream.getPosition();
    EXPECT_FALSE(stream.isPlaying());
    player.resume();
    EXPECT_GE(stream.getPosition(), paused);
}
