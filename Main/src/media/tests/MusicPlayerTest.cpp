/*
 * Drives the music player with a fake backend and a clock moved by hand, and checks which files it
 * opens, how it fades and when it stops. The player does its work in update(): it starts tracks,
 * notices their end, steps the fade and asks the callbacks whether the window is active or a video
 * runs. The backend records a stream for each successful opening, so its list shows both the order
 * of plays and whether a pause kept the same stream.
 */
#include "MusicPlayer.h"

#include "FakeMusic.h"

#include <gtest/gtest.h>

namespace
{
// The player refers to the backend, and its callbacks read the other fields through this. It is
// therefore declared last: built after them and destroyed before them.
struct Player
{
    Player()
        : player(backend, [this] { return active; }, [this] { return video; }, [this] { return now; })
    {
        backend.files = {"a.ogg", "b.ogg"};
    }
    // Updates with the clock moved on by `step` ms before each.
    void run(int updates, std::uint32_t step = 251)
    {
        for (int i = 0; i < updates; ++i)
        {
            now += step;
            player.update();
        }
    }
    // The sequence of paths opened, one per play.
    std::vector<std::string> played() const
    {
        std::vector<std::string> out;
        for (const auto& t : backend.tracks)
            out.push_back(t->path);
        return out;
    }

    FakeMusicBackend backend;
    bool active = true;
    bool video = false;
    std::uint32_t now = 100000;
    MusicPlayer player;
};
}

TEST(MusicPlayer, eachTrackPlaysThreeTimesFadingInAndOut)
{
    Player p;
    p.player.enable();
    p.player.setTracks({"a.ogg", "b.ogg"});
    struct Step { const char* path; int tries; };
    // Tries count from 0, so three plays are 0, 1 and 2 before the next track begins, and after
    // the last track the list wraps round.
    const Step steps[] = {{"a.ogg", 0}, {"a.ogg", 1}, {"a.ogg", 2}, {"b.ogg", 0}, {"b.ogg", 1}, {"b.ogg", 2}, {"a.ogg", 0}};
    p.run(1);
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::string(s.path) + " try " + std::to_string(s.tries));
        ASSERT_EQ(s.path, p.backend.current().path);
        EXPECT_EQ(s.tries, p.player.getTries());
        EXPECT_TRUE(p.backend.current().playing);
        p.backend.finish();
        p.run(1);
    }
    // One opening at the start and one after each of the seven finished plays: a repeat opens the
    // file anew.
    EXPECT_EQ(8u, p.backend.tracks.size());
}

TEST(MusicPlayer, fadeInRisesOneStepPerQuarterSecondFromSilence)
{
    Player p;
    p.player.setVolume(50.0f);
    p.player.enable();
    p.player.setTracks({"a.ogg"});
    p.run(1);
    EXPECT_FLOAT_EQ(0.0f, p.backend.current().volume);   // starts from silence
    struct Step { std::uint32_t after; float fade; };
    // Steps of 0.02 at the first update more than 250 ms after the last step.
    const Step steps[] = {{251, 0.02f}, {100, 0.02f}, {150, 0.02f}, {1, 0.04f}, {250, 0.04f}, {1, 0.06f}};
    for (const Step& s : steps)
    {
        p.run(1, s.after);
        EXPECT_FLOAT_EQ(s.fade, p.player.getFade());
        // Volume 50 is a factor of 0.5, so a fade of 0.02 puts the stream at 0.01.
        EXPECT_FLOAT_EQ(0.5f * s.fade, p.backend.current().volume);
    }
    // From 0.06 some 47 steps reach 1; the rest of the 60 show that the fade stops there.
    p.run(60);
    EXPECT_FLOAT_EQ(1.0f, p.player.getFade());
    EXPECT_GE(p.backend.current().volume, 0.48f);
}

TEST(MusicPlayer, secondPlayKeepsTheLevelAndThirdFadesOverTheLastTenth)
{
    Player p;
    p.player.setVolume(100.0f);
    p.player.enable();
    p.player.setTracks({"a.ogg", "b.ogg"});
    p.run(10);                       // fade 0.2 at most by now
    const float reached = p.player.getFade();
    p.backend.finish();
    p.run(1);                        // second play
    // Ten more updates would add 0.2 if the fade-in went on during the second play.
    p.run(10);
    EXPECT_FLOAT_EQ(reached, p.player.getFade());
    p.backend.finish();
    p.run(1);                        // third play
    ASSERT_EQ(2, p.player.getTries());
    struct Step { std::int64_t position; float fade; bool playing; };
    // Length 1000: the last tenth runs from 900.
    const Step steps[] = {{899, reached, true}, {900, 1.0f, true}, {950, 0.5f, true}, {980, 0.2f, true}, {990, 0.1f, true}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.position);
        p.backend.current().position = s.position;
        p.run(1);
        EXPECT_NEAR(s.fade, p.player.getFade(), 1e-5f);
        EXPECT_EQ(s.playing, p.backend.current().playing);
    }
    p.backend.current().position = 999;   // 0.01 left: below one step, stopped
    // A single update ends the faded track and already opens the next one.
    p.run(1);
    EXPECT_EQ("b.ogg", p.backend.current().path);
    EXPECT_EQ(0, p.player.getTries());
}

TEST(MusicPlayer, unreadableFilesAreSkippedAroundTheListOnce)
{
    struct Case { std::vector<std::string> list; std::set<std::string> files; std::vector<std::string> played; };
    // Only successful openings are listed. In the first case b.ogg has its three plays, then the
    // search passes over gone.ogg and comes back to b.ogg for the fourth.
    const Case cases[] = {
        {{"gone.ogg", "b.ogg"}, {"b.ogg"}, {"b.ogg", "b.ogg", "b.ogg", "b.ogg"}},   // missing first file at the start
        {{"a.ogg", "gone.ogg", "b.ogg"}, {"a.ogg", "b.ogg"}, {"a.ogg", "a.ogg", "a.ogg", "b.ogg"}},
        {{"gone.ogg"}, {}, {}},
    };
    for (const Case& c : cases)
    {
        Player p;
        p.backend.files = c.files;
        p.player.enable();
        p.player.setTracks(c.list);
        p.run(1);
        // Finishing needs a current track, and the last case never gets one.
        for (int i = 0; i < 3 && !p.backend.tracks.empty(); ++i)   // three ends
        {
            p.backend.finish();
            p.run(1);
        }
        EXPECT_EQ(c.played, p.played());
    }
}

TEST(MusicPlayer, onlyFileMissingIsTriedOncePerUpdate)
{
    Player p;
    p.player.enable();
    p.player.setTracks({"gone.ogg"});
    p.run(3);
    // The search gives up after one round of the list, here a single file, so an update cannot
    // loop forever. The state stays playing, which makes the next update try again.
    EXPECT_EQ(3, p.backend.opens["gone.ogg"]);
    EXPECT_EQ(MusicPlayer::STATE_PLAYING, p.player.getState());
}

TEST(MusicPlayer, inactiveWindowStopsAndResumesWhereItWas)
{
    Player p;
    p.player.enable();
    p.player.setTracks({"a.ogg"});
    p.run(1);
    p.backend.current().position = 300;
    p.active = false;
    // Two updates, so that a second one with the window still inactive does not lose the note to
    // resume.
    p.run(2);
    EXPECT_FALSE(p.backend.current().playing);
    EXPECT_EQ(MusicPlayer::STATE_STOPPED, p.player.getState());
    EXPECT_TRUE(p.player.isPausedWhileInactive());
    p.active = true;
    p.run(1);
    EXPECT_TRUE(p.backend.current().playing);
    EXPECT_EQ(300, p.backend.current().position);   // not reset
    EXPECT_EQ(1u, p.backend.tracks.size());          // the same stream
    EXPECT_FALSE(p.player.isPausedWhileInactive());
}

TEST(MusicPlayer, videoPausesEveryFrame)
{
    Player p;
    p.player.enable();
    p.player.setTracks({"a.ogg"});
    p.run(1);
    p.video = true;
    p.run(1);
    EXPECT_FALSE(p.backend.current().playing);
    // Stopped here still means that the stream is kept, as the single track at the end shows.
    EXPECT_EQ(MusicPlayer::STATE_STOPPED, p.player.getState());
    p.player.resume();   // what the media centre does on a frame without video
    p.run(1);
    EXPECT_FALSE(p.backend.current().playing);   // paused again while the video runs
    p.video = false;
    p.player.resume();
    p.run(1);
    EXPECT_TRUE(p.backend.current().playing);
    EXPECT_EQ(1u, p.backend.tracks.size());
}

TEST(MusicPlayer, sameListDoesNotInterrupt)
{
    Player p;
    p.player.enable();
    p.player.setTracks({"a.ogg", "b.ogg"});
    p.run(1);
    p.player.setTracks({"a.ogg", "b.ogg"});
    EXPECT_TRUE(p.backend.current().playing);
    p.player.setTracks({"b.ogg"});
    // A different list stops the old track at once, but its replacement is opened by the next
    // update.
    EXPECT_FALSE(p.backend.current().playing);
    p.run(1);
    EXPECT_EQ("b.ogg", p.backend.current().path);
    EXPECT_EQ(1, p.player.getTries());   // the old track's plays go on counting
}

TEST(MusicPlayer, switchesAndVolume)
{
    Player p;
    p.player.setTracks({"a.ogg"});
    p.player.disable();
    p.run(2);
    EXPECT_TRUE(p.backend.tracks.empty());   // nothing started while off
    p.player.enable();
    p.run(1);
    ASSERT_EQ(1u, p.backend.tracks.size());
    p.player.disable();
    EXPECT_FALSE(p.backend.current().playing);
    EXPECT_EQ(MusicPlayer::STATE_STOPPED, p.player.getState());
    p.player.resume();   // ignored while disabled
    EXPECT_FALSE(p.backend.current().playing);
    p.player.enable();
    // The kept stream goes on within enable() itself, while the very first start above needed an
    // update.
    EXPECT_TRUE(p.backend.current().playing);

    // The stream's volume is the setting times the fade, so the fade must be at 1 for the table to
    // show the setting alone.
    p.run(60);   // faded in to full
    ASSERT_FLOAT_EQ(1.0f, p.player.getFade());
    struct Case { float volume; float streamVolume; };
    // getVolume() gives back the number as it was set, even 150 or -10; the limits of 0 and 1
    // apply to what the stream receives.
    const Case cases[] = {{50, 0.5f}, {150, 1.0f}, {-10, 0.0f}, {80, 0.8f}};
    for (const Case& c : cases)
    {
        p.player.setVolume(c.volume);
        EXPECT_FLOAT_EQ(c.volume, p.player.getVolume());
        EXPECT_FLOAT_EQ(c.streamVolume, p.backend.current().volume);
    }
}

TEST(MusicPlayer, noDeviceOpensItAndTriesAgain)
{
    Player p;
    p.backend.deviceOpen = false;
    p.player.enable();
    p.player.setTracks({"a.ogg"});
    // This update finds no device and spends itself on opening one; the track follows with the
    // next.
    p.run(1);
    EXPECT_TRUE(p.backend.tracks.empty());
    EXPECT_EQ(1, p.backend.deviceOpens);
    p.run(1);
    EXPECT_EQ(1u, p.backend.tracks.size());
}
