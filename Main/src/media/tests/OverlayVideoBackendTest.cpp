/*
 * Checks video playback in a real window: a small AVI made at run time is opened through the
 * backend, and the result is read back from the texture, the overlay and the sound. Picture time
 * is a counter in the fixture that a test moves by hand before it calls for an update, so the
 * picture due is known exactly. One test goes through MediaCenter to see the music give way;
 * another opens clips first without and then with an OpenAL context.
 */
#include "OverlayVideoBackend.h"

#include "CaptureLog.h"
#include "FakeMusic.h"
#include "MediaCenter.h"
#include "OpenAlContext.h"
#include "TestMedia.h"
#include "TestVideo.h"
#include "WindowTestSkip.h"

#include <AL/al.h>

#include <Ogre.h>
#include <OgreOverlayManager.h>
#include <OgreOverlay.h>
#include <OgreOverlaySystem.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The engine with the GL render system and a small window; needs a display
// (the tests run under xvfb-run).
class VideoWindow : public ::testing::Test
{
protected:
    // TearDown() runs even when this skips or fails half way, which is why the engine pointers
    // start as null: deleting null does nothing.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
        {
            reportWindowUnavailable("no DISPLAY");
            GTEST_SKIP() << "no display: run under xvfb-run";
        }
        ASSERT_TRUE(testmedia::makeAvi(folder.file("tiny.avi"), 5, 10));
        // The root makes a log manager of its own if none exists yet. This one comes first, so
        // that the log goes neither to a file nor to the debugger output.
        mLogs = new Ogre::LogManager();
        mLogs->createLog("", true, false, true);
        mRoot = new Ogre::Root("", "", "");
        mRoot->loadPlugin("/usr/lib/x86_64-linux-gnu/OGRE/RenderSystem_GL");
        Ogre::RenderSystem* gl = mRoot->getRenderSystemByName("OpenGL Rendering Subsystem");
        ASSERT_NE(nullptr, gl);
        mRoot->setRenderSystem(gl);
        mOverlays = new Ogre::OverlaySystem();
        // No automatic window: the next line makes the small one, and with it the GL context that
        // the textures need.
        mRoot->initialise(false);
        mWindow = mRoot->createRenderWindow("media-video-test", 64, 64, false);
        Ogre::SceneManager* scene = mRoot->createSceneManager();
        scene->addRenderQueueListener(mOverlays);
        mWindow->addViewport(scene->createCamera("camera"));
        Ogre::ResourceGroupManager::getSingleton().initialiseAllResourceGroups();
    }
    void TearDown() override
    {
        delete mOverlays;  // its managers unregister from the root's resource groups
        // The root still writes to the log while it shuts down, so the log manager goes last.
        delete mRoot;
        delete mLogs;
    }

    // The green of the texture's middle pixel.
    static int probe(const std::string& textureName)
    {
        Ogre::TexturePtr texture = Ogre::TextureManager::getSingleton().getByName(
            textureName, Ogre::ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME);
        EXPECT_TRUE(texture);
        if (!texture)
            return -1;
        // Four bytes a pixel, in the order blue, green, red, alpha. In a 32 × 32 texture the byte
        // returned is (16 × 32 + 16) × 4 + 1 = 2113, the green at column 16 of row 16.
        std::vector<std::uint8_t> pixels(texture->getWidth() * texture->getHeight() * 4);
        texture->getBuffer()->blitToMemory(
            Ogre::PixelBox(texture->getWidth(), texture->getHeight(), 1, Ogre::PF_BYTE_BGRA, pixels.data()));
        return pixels[(16 * texture->getWidth() + 16) * 4 + 1];
    }

    testmedia::TempFolder folder;
    // Milliseconds, read by the backends through a lambda; picture time stands still until a test
    // adds to it.
    std::uint32_t now = 1000;
    Ogre::LogManager* mLogs = nullptr;
    Ogre::Root* mRoot = nullptr;
    Ogre::OverlaySystem* mOverlays = nullptr;
    Ogre::RenderWindow* mWindow = nullptr;
};
}

TEST_F(VideoWindow, picturesReachTheTextureAtTheirTimes)
{
    OverlayVideoBackend backend([this] { return now; });
    std::unique_ptr<VideoPlayback> playback = backend.open(folder.file("tiny.avi"));
    ASSERT_NE(nullptr, playback);
    auto* overlay = dynamic_cast<OverlayVideoPlayback*>(playback.get());
    ASSERT_NE(nullptr, overlay);
    EXPECT_EQ(1, overlay->getShownFrames());
    const int first = probe(overlay->getTextureName());
    // The dark pictures have luma 40 and the light ones 220. Taken as limited range (about 28 and
    // 238) or as full range, they stay on their own sides of 70 and 180.
    EXPECT_LT(first, 70);
    mRoot->renderOneFrame();

    now += 50;   // half way to the second picture: unchanged
    playback->update();
    EXPECT_EQ(1, overlay->getShownFrames());
    now += 50;
    playback->update();
    EXPECT_EQ(2, overlay->getShownFrames());
    const int second = probe(overlay->getTextureName());
    EXPECT_GT(second, 180);
    mRoot->renderOneFrame();

    double duration = 0.0;
    double position = 0.0;
    ASSERT_TRUE(playback->readTimes(duration, position));
    EXPECT_NE(duration, position);
    // Five pictures at 10 a second last 500 ms. This is 1100 ms after opening, and the position
    // must have stopped at the duration.
    now += 1000;
    playback->update();
    ASSERT_TRUE(playback->readTimes(duration, position));
    EXPECT_EQ(duration, position);   // the end
    EXPECT_TRUE(Ogre::OverlayManager::getSingleton().getByName("QM/Video/Overlay1")->isVisible());
    playback.reset();
    EXPECT_EQ(nullptr, Ogre::OverlayManager::getSingleton().getByName("QM/Video/Overlay1"));
}

TEST_F(VideoWindow, musicPausesWhileTheVideoPlays)
{
    MediaServices services;
    services.config = makeObjectAttribute();
    services.video = std::make_unique<OverlayVideoBackend>([this] { return now; });
    services.soundDeviceName = "no such output device";
    auto music = std::make_unique<FakeMusicBackend>();
    music->files = {"a.ogg"};
    FakeMusicBackend* tracks = music.get();
    services.music = std::move(music);
    services.ticks = [this] { return now; };
    MediaCenter center(std::move(services));
    center.setMusicEnabled(true);
    ObjectAttributeRef list = makeObjectAttribute();
    SharedRef<StringAttribute>(list->createChild(ATTR_STRING, "T"))->setValue("a.ogg");
    center.setPlaylist(list);
    center.update();
    ASSERT_TRUE(tracks->current().playing);

    ObjectAttributeRef videos = makeObjectAttribute();
    ObjectAttributeRef intro = getChildObject(videos, "Intro", true);
    SharedRef<StringAttribute>(intro->createChild(ATTR_STRING, "Path"))->setValue(folder.file("tiny.avi"));
    center.playVideoList(videos);
    int framesWithVideo = 0;
    // At 40 ms a round the 500 ms clip is over after about 13 rounds; the limit of 40 only stops
    // the loop if the video would not end.
    for (int frame = 0; frame < 40 && center.isVideoPlaying(); ++frame)
    {
        now += 40;
        center.update();
        mRoot->renderOneFrame();
        if (frame > 0 && center.isVideoPlaying())
        {
            ++framesWithVideo;
            EXPECT_FALSE(tracks->current().playing);
        }
    }
    EXPECT_GE(framesWithVideo, 10);   // half a second at 40 ms a frame
    EXPECT_FALSE(center.isVideoPlaying());
    center.update();
    EXPECT_TRUE(tracks->current().playing);
}

TEST_F(VideoWindow, soundFollowsThePictureOrIsLeftOutWithOneWarning)
{
    ASSERT_TRUE(testmedia::makeAvi(folder.file("sine.avi"), 5, 10, 22050));
    {
        CaptureLog log;
        OverlayVideoBackend backend([this] { return now; });
        // One backend opens all three, two clips with sound and one without, and must log its
        // complaint a single time.
        for (const char* name : {"sine.avi", "sine.avi", "tiny.avi"})
        {
            SCOPED_TRACE(name);
            std::unique_ptr<VideoPlayback> playback = backend.open(folder.file(name));
            ASSERT_NE(nullptr, playback);
            auto* overlay = dynamic_cast<OverlayVideoPlayback*>(playback.get());
            EXPECT_EQ(nullptr, overlay->getSound());
            now += 100;
            playback->update();
            EXPECT_EQ(2, overlay->getShownFrames());
        }
        EXPECT_EQ(1, log.count(2));
        EXPECT_TRUE(log.contains("no sound device"));
    }

    OpenAlContext context;
    ASSERT_TRUE(context.open()) << "OpenAL's null output did not open";
    CaptureLog log;
    OverlayVideoBackend backend([this] { return now; });
    std::unique_ptr<VideoPlayback> playback = backend.open(folder.file("sine.avi"));
    ASSERT_NE(nullptr, playback);
    auto* overlay = dynamic_cast<OverlayVideoPlayback*>(playback.get());
    ASSERT_NE(nullptr, overlay->getSound());
    EXPECT_TRUE(overlay->getSound()->isPlaying());
    now += 300;   // a slow frame: the sound catches up with the picture
    playback->update();
    // Counting from 0, picture 3 is due at 300 ms; pictures 1 and 2 are passed over, so the count
    // rises by one only.
    EXPECT_EQ(2, overlay->getShownFrames());
    EXPECT_GE(overlay->getSound()->getPosition(), 0.29);
    EXPECT_TRUE(overlay->getSound()->isPlaying());
    // Read before the reset, which destroys the playback that overlay points to.
    const ALuint source = overlay->getSound()->getSource();
    playback.reset();
    EXPECT_FALSE(alIsSource(source));
    EXPECT_EQ(0, log.count(2));
}
