#include "AVI_media.h"

#include "CaptureLog.h"
#include "FakeVideo.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

namespace
{
struct VideoFolderPlayer
{
    VideoFolderPlayer()
    {
        for (const char* name : {"a.avi", "b.avi", "c.avi", "bad.avi"})
            testmedia::writeFile(folder.file(name), {0});
    }
    std::string file(const char* name) const { return folder.file(name); }
    // The name of the file that opened last, without the folder.
    std::string last() const
    {
        return state->opened.empty() ? "" : std::filesystem::path(state->opened.back()).filename().string();
    }
    void end() { state->position = state->duration; }

    testmedia::TempFolder folder;
    std::shared_ptr<FakeVideoState> state = std::make_shared<FakeVideoState>();
    AVI_media player{std::make_unique<FakeVideoBackend>(state)};
};
}

TEST(AVI_media, playsTheListInTurnAndAnswersTrueOnTheStartingFrame)
{
    VideoFolderPlayer p;
    p.player.setPlaylist({p.file("a.avi"), p.file("b.avi")});
    EXPECT_FALSE(p.player.isIdle());
    struct Step { bool ended; bool result; const char* playing; bool idle; };
    const Step steps[] = {
        {false, true, "a.avi", false},    // started this frame
        {false, false, "a.avi", false},
        {true, true, "b.avi", false},     // a ended, b started
        {false, false, "b.avi", false},
        {true, false, "b.avi", true},     // the list ends: still false on that frame
        {false, true, "b.avi", true},     // idle
    };
    for (const Step& s : steps)
    {
        if (s.ended)
            p.end();
        EXPECT_EQ(s.result, p.player.update());
        EXPECT_EQ(s.playing, p.last());
        EXPECT_EQ(s.idle, p.player.isIdle());
    }
    EXPECT_EQ(0, p.state->live);
}

TEST(AVI_media, missingAndUnplayableFilesArePassedOver)
{
    VideoFolderPlayer p;
    p.state->unplayable = {p.file("bad.avi")};
    p.player.setPlaylist({p.file("gone.avi"), p.file("bad.avi"), p.file("c.avi")});
    CaptureLog log;
    EXPECT_TRUE(p.player.update());
    EXPECT_EQ("c.avi", p.last());
    EXPECT_EQ(2, p.player.getCurrent());
    EXPECT_EQ(1, log.count(3));   // only the unplayable one
    EXPECT_TRUE(log.contains("file_name = " + p.file("bad.avi")));
}

TEST(AVI_media, nothingPlayableLeavesItIdle)
{
    VideoFolderPlayer p;
    p.player.setPlaylist({p.file("gone.avi")});
    EXPECT_FALSE(p.player.update());
    EXPECT_TRUE(p.player.isIdle());
    p.player.setPlaylist({});
    EXPECT_TRUE(p.player.isIdle());
    EXPECT_TRUE(p.player.update());
}

TEST(AVI_media, skipAndStop)
{
    VideoFolderPlayer p;
    p.player.setPlaylist({p.file("a.avi"), p.file("b.avi")});
    p.player.update();
    EXPECT_TRUE(p.player.skip());          // to b at the next update
    EXPECT_EQ(0, p.state->live);
    EXPECT_TRUE(p.player.update());
    EXPECT_EQ("b.avi", p.last());
    EXPECT_FALSE(p.player.skip());         // past the end
    EXPECT_TRUE(p.player.isIdle());
    p.player.setPlaylist({p.file("a.avi")});
    p.player.update();
    p.player.stop();
    EXPECT_TRUE(p.player.isIdle());
    EXPECT_EQ(0, p.state->live);
}

TEST(AVI_media, unreadableTimesKeepTheVideoRunning)
{
    VideoFolderPlayer p;
    p.player.setPlaylist({p.file("a.avi")});
    p.player.update();
    p.state->timesReadable = false;
    p.end();
    EXPECT_FALSE(p.player.update());
    EXPECT_EQ(1u, p.state->opened.size());
}
