/*
 * Runs the media centre against fake sound, video and music backends and checks how it ties them
 * together: effects, playlists, the pausing of music, video lists and options read from
 * configuration. The fixture hands the fakes over to the centre but keeps access to their state,
 * so a test can act through the centre and look at the result underneath. Time and window activity
 * come from callbacks that read fixture fields. Most reactions need an update, which frames()
 * supplies with the clock moved on.
 */
#include "MediaCenter.h"

#include "CaptureLog.h"
#include "FakeMusic.h"
#include "FakeSoundDevice.h"
#include "FakeVideo.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>

using Ogre::Vector3;

namespace
{
// Builds a centre on fakes. The callbacks passed to it capture this, so the object has to stay
// where it was built and the centre must not outlive the fields they read.
struct Media
{
    explicit Media(bool withSound = true)
    {
        testmedia::writeFile(folder.file("click.wav"), testmedia::makeWave(1000));
        testmedia::writeFile(folder.file("engine.wav"), testmedia::makeWave(1000));
        // One zero byte per video will do: what matters to the list tests is that these files
        // exist while "gone.avi" does not.
        for (const char* name : {"one.avi", "two.avi", "three.avi"})
            testmedia::writeFile(folder.file(name), {0});
        MediaServices services;
        services.config = makeObjectAttribute();
        services.windowActive = [this] { return active; };
        services.video = std::make_unique<FakeVideoBackend>(video);
        services.soundFolder = folder.path();
        if (withSound)
            services.soundDevice = std::make_unique<FakeSoundDevice>(sound);
        else
            services.soundDeviceName = "no such output device";
        auto musicBackend = std::make_unique<FakeMusicBackend>();
        musicBackend->files = {"a.ogg", "b.ogg"};
        // The centre takes ownership below; this plain pointer is kept for looking inside and is
        // good only while the centre lives.
        music = musicBackend.get();
        services.music = std::move(musicBackend);
        services.ticks = [this] { return now; };
        center = std::make_unique<MediaCenter>(std::move(services));
    }
    ~Media() { center.reset(); }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // 300 ms is more than the 250 ms between two fade steps of the music player, so a
            // frame is long enough for a step.
            now += 300;
            center->update();
        }
    }
    // A video-list entry.
    static void addVideo(const ObjectAttributeRef& list, const std::string& name, const std::string& path, int order)
    {
        const ObjectAttributeRef video = getChildObject(list, name, true);
        SharedRef<StringAttribute>(video->createChild(ATTR_STRING, "Path"))->setValue(path);
        // A negative order leaves the attribute out altogether, which lets a test tell "no Order"
        // from "Order 0".
        if (order >= 0)
            SharedRef<IntegerAttribute>(video->createChild(ATTR_INTEGER, "Order"))->setValue(order);
    }

    testmedia::TempFolder folder;
    // Shared with the fake device, so the voices can be inspected after the device has been moved
    // into the centre.
    std::shared_ptr<FakeDeviceState> sound = std::make_shared<FakeDeviceState>();
    std::shared_ptr<FakeVideoState> video = std::make_shared<FakeVideoState>();
    FakeMusicBackend* music = nullptr;
    bool active = true;
    std::uint32_t now = 1000;
    std::unique_ptr<MediaCenter> center;
};

// Builds a playlist object with the children Track0, Track1 and so on. The centre reads children
// in name order, so keep to ten files: compared as text, Track10 would come before Track2.
ObjectAttributeRef playlist(const std::vector<std::string>& files)
{
    ObjectAttributeRef list = makeObjectAttribute();
    for (std::size_t i = 0; i < files.size(); ++i)
        SharedRef<StringAttribute>(list->createChild(ATTR_STRING, "Track" + std::to_string(i)))->setValue(files[i]);
    return list;
}
}

TEST(MediaCenter, effectsStartOffAndPlayOnceSwitchedOn)
{
    Media m;
    EXPECT_FALSE(m.center->isSoundEnabled());
    // -1 is the answer for a sound that was not started; 0 is already a valid handle, hence the
    // checks for 0 or more below.
    EXPECT_EQ(-1, m.center->playSound("click", false, 1, 1.0f));
    m.center->setSoundEnabled(true);
    const int flat = m.center->playSound("click", false, 1, 1.0f);
    EXPECT_GE(flat, 0);
    EXPECT_FALSE(m.sound->voices.back()->positioned);
    // The count before and after shows that an empty name takes up no voice, besides returning -1.
    const std::size_t voices = m.sound->voices.size();
    EXPECT_EQ(-1, m.center->playSound3D("", Vector3(1, 2, 3), false, 1, 1.0f));
    EXPECT_EQ(voices, m.sound->voices.size());
    EXPECT_GE(m.center->playSound3D("engine", Vector3(1, 2, 3), false, 1, 1.0f), 0);
    EXPECT_TRUE(m.sound->voices.back()->positioned);
}

TEST(MediaCenter, withoutSoundDeviceEverythingIsSilentAfterOneWarning)
{
    // Has to exist before the fixture, because the warning is logged while the centre is being
    // built.
    CaptureLog log;
    Media m(false);
    EXPECT_EQ(1, log.count(2));
    EXPECT_EQ(0, log.count(3));
    EXPECT_EQ(nullptr, m.center->getSoundWrapper());
    m.center->setSoundEnabled(true);
    m.center->setSoundVolume(80.0f);
    // Without a device the switch does not stick, and the volume reads -1 instead of the 80 just
    // set.
    EXPECT_FALSE(m.center->isSoundEnabled());
    EXPECT_FLOAT_EQ(-1.0f, m.center->getSoundVolume());
    EXPECT_EQ(-1, m.center->playSound("click", true, 1, 1.0f));
    EXPECT_EQ(-1, m.center->playSound3D("click", Vector3::ZERO, true, 1, 1.0f));
    EXPECT_FALSE(m.center->setBufferPos(0, Vector3::ZERO));
    EXPECT_EQ(nullptr, m.center->getSoundBuffer(0));
    EXPECT_EQ(nullptr, m.center->findSound("click"));
    // These calls return nothing to check. They must simply do no harm with handle 0, which was
    // never given out, and the count at the end shows that they add no further warning.
    m.center->stopSound(0);
    m.center->stopAndReleaseSound(0, true, 0);
    m.center->setRelativeVolumeForBuf(0, 1.0f);
    m.center->stopAllSounds(true);
    m.center->setListenerPosition(Vector3::UNIT_X);
    m.frames(3);
    EXPECT_EQ(1, log.count(2));
}

TEST(MediaCenter, stopSoundLetsALoopFinishItsPass)
{
    Media m;
    m.center->setSoundEnabled(true);
    const int loop = m.center->playSound("engine", true, 1, 1.0f);
    const int shot = m.center->playSound("click", false, 1, 1.0f);
    ASSERT_FALSE(m.sound->voices.empty());
    // The loop was started first, so its voice is the first in the list.
    FakeVoice& loopVoice = *m.sound->voices[0];
    m.center->stopSound(loop);
    // Stopping a loop only takes its looping flag away and lets the voice run on, whereas the
    // one-shot below is released at once.
    EXPECT_TRUE(loopVoice.playing);
    EXPECT_FALSE(loopVoice.looping);
    m.center->stopSound(shot);
    EXPECT_EQ(nullptr, m.center->getSoundBuffer(shot));
    m.frames(1);
    EXPECT_NE(nullptr, m.center->getSoundBuffer(loop));   // still in its last pass
    // The fake voice does not end by itself here; the next update notices that it has stopped and
    // frees the entry.
    loopVoice.playing = false;                             // the pass ends
    m.frames(1);
    EXPECT_EQ(nullptr, m.center->getSoundBuffer(loop));
    // A caller may pass on the -1 of a failed playSound, so it must be accepted without effect.
    m.center->stopSound(-1);
    EXPECT_FALSE(m.center->setBufferPos(-1, Vector3::ZERO));
}

TEST(MediaCenter, soundsAreTimedByTheCentresClock)
{
    // The same-sound rules measure ages from these start ticks: they must come
    // from the clock the centre was given, not the wall clock.
    Media m;
    m.center->setSoundEnabled(true);
    // Set after the fixture was built, so a tick remembered from construction (1000) would not
    // pass.
    m.now = 123456;
    const int shot = m.center->playSound("click", false, 1, 1.0f);
    ASSERT_NE(nullptr, m.center->getSoundBuffer(shot));
    EXPECT_EQ(123456u, m.center->getSoundBuffer(shot)->getStartTick());
}

TEST(MediaCenter, soundVolumeIsTruncated)
{
    Media m;
    struct Case { float set; float got; };
    // The fraction is cut towards zero, 37.9 to 37 and -0.5 to 0, and the result is held within 0
    // to 100. NaN compares false with any number, so the way the limits are tested decides where
    // it ends up; 100 is expected.
    const Case cases[] = {{37.9f, 37.0f}, {-0.5f, 0.0f}, {-3.0f, 0.0f}, {250.0f, 100.0f}, {NAN, 100.0f}};
    for (const Case& c : cases)
    {
        m.center->setSoundVolume(c.set);
        EXPECT_FLOAT_EQ(c.got, m.center->getSoundVolume()) << c.set;
    }
}

TEST(MediaCenter, playlistFromChildrenInNameOrder)
{
    Media m;
    ObjectAttributeRef list = makeObjectAttribute();
    // Created in reverse, so that creation order would give the wrong list.
    SharedRef<StringAttribute>(list->createChild(ATTR_STRING, "b"))->setValue("b.ogg");
    SharedRef<StringAttribute>(list->createChild(ATTR_STRING, "A"))->setValue("a.ogg");
    EXPECT_EQ(2, m.center->setPlaylist(list));
    EXPECT_EQ((std::vector<std::string>{"a.ogg", "b.ogg"}), m.center->getMusicPlayer().getTracks());
    // An empty reference is a valid argument and clears the playlist rather than keeping the old
    // one.
    EXPECT_EQ(0, m.center->setPlaylist(AttributeRef()));
    EXPECT_EQ(0, m.center->getTrackCount());
}

TEST(MediaCenter, musicPausesWhileAVideoPlays)
{
    Media m;
    m.center->setMusicEnabled(true);
    m.center->setPlaylist(playlist({"a.ogg"}));
    m.frames(1);
    ASSERT_EQ(1u, m.music->tracks.size());
    EXPECT_TRUE(m.music->current().playing);

    const ObjectAttributeRef videos = makeObjectAttribute();
    Media::addVideo(videos, "V1", m.folder.file("one.avi"), 0);
    m.center->playVideoList(videos);
    EXPECT_TRUE(m.center->isVideoPlaying());
    // endVideo acts before the frame and music is what must hold after it. Ending the video in the
    // fourth step therefore still shows paused music, and the fifth frame is the first without a
    // video.
    struct Step { bool endVideo; bool music; };
    const Step steps[] = {
        {false, false},   // the frame the video starts: the music player pauses it at once
        {false, false},   // paused while it runs
        {false, false},
        {true, false},    // the list ends: paused on that frame still
        {false, true},    // resumed after the video
    };
    for (const Step& s : steps)
    {
        // Moving the position to the full length is how the fake video reaches its end.
        if (s.endVideo)
            m.video->position = m.video->duration;
        m.frames(1);
        EXPECT_EQ(s.music, m.music->current().playing);
    }
    // A second entry would mean that the track had been opened again and started over.
    EXPECT_EQ(1u, m.music->tracks.size());   // the same stream went on
}

TEST(MediaCenter, inactiveWindowStopsTheMusic)
{
    Media m;
    m.center->setMusicEnabled(true);
    m.center->setPlaylist(playlist({"a.ogg"}));
    m.frames(1);
    m.active = false;
    m.frames(1);
    EXPECT_FALSE(m.music->current().playing);
    m.active = true;
    m.frames(1);
    EXPECT_TRUE(m.music->current().playing);
}

TEST(MediaCenter, videoListByOrderWithoutMissingFiles)
{
    struct Entry { const char* name; const char* file; int order; };
    struct Case { const char* what; std::vector<Entry> entries; std::vector<std::string> played; };
    // In the second case A has no Order and ranks equal to B's 0, so the names decide and A comes
    // first although B was added before it.
    const Case cases[] = {
        {"order beats names", {{"A", "two.avi", 2}, {"B", "one.avi", 1}}, {"one.avi", "two.avi"}},
        {"equal orders keep name order", {{"B", "two.avi", 0}, {"A", "one.avi", -1}}, {"one.avi", "two.avi"}},
        {"missing file dropped", {{"A", "gone.avi", 0}, {"B", "three.avi", 5}}, {"three.avi"}},
        {"no Path skipped", {{"A", nullptr, 0}, {"B", "one.avi", 1}}, {"one.avi"}},
        {"nothing exists", {{"A", "gone.avi", 0}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Media m;
        const ObjectAttributeRef list = makeObjectAttribute();
        for (const Entry& e : c.entries)
        {
            if (e.file)
                Media::addVideo(list, e.name, m.folder.file(e.file), e.order);
            else
                getChildObject(list, e.name, true);
        }
        // True even when no file is left to play; whether something runs has to be asked with
        // isVideoPlaying().
        EXPECT_TRUE(m.center->playVideoList(list));
        std::vector<std::string> expected;
        for (const std::string& f : c.played)
            expected.push_back(m.folder.file(f));
        EXPECT_EQ(expected, m.center->getVideoPlayer().getPlaylist());
        EXPECT_EQ(!expected.empty(), m.center->isVideoPlaying());
    }
}

TEST(MediaCenter, startupVideoOnlyWhenEnabled)
{
    struct Case { const char* what; int enable; bool list; bool plays; };   // enable: -1 missing, 0 false, 1 true
    const Case cases[] = {{"enable missing", -1, true, false}, {"enable false", 0, true, false},
                          {"list missing", 1, false, false}, {"enabled", 1, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Media m;
        const ObjectAttributeRef config = makeObjectAttribute();
        // Creates the attribute only for 0 and 1, so -1 tests a configuration that lacks the
        // switch rather than one that says false.
        if (c.enable >= 0)
            SharedRef<BooleanAttribute>(config->getOrCreateByPath(AttributePath("Loader.Media.StartUpVideoEnable"),
                                                                   ATTR_BOOLEAN))->setValue(c.enable == 1);
        if (c.list)
        {
            const ObjectAttributeRef list(config->getOrCreateByPath(AttributePath("Loader.Media.StartUpVideo"), ATTR_OBJECT));
            Media::addVideo(list, "Intro", m.folder.file("one.avi"), 0);
        }
        m.center->playStartupVideo(config);
        EXPECT_EQ(c.plays, m.center->isVideoPlaying());
    }
}

TEST(MediaCenter, userOptionsFromConfigurationAndProfile)
{
    Media m;
    const ObjectAttributeRef config = makeObjectAttribute();
    SharedRef<BooleanAttribute>(config->getOrCreateByPath(AttributePath("Loader.Media.BackgroundMusic.Enabled"), ATTR_BOOLEAN))->setValue(true);
    SharedRef<BooleanAttribute>(config->getOrCreateByPath(AttributePath("Loader.Media.SoundFX.SFXEnabled"), ATTR_BOOLEAN))->setValue(true);
    const ObjectAttributeRef japan(config->getOrCreateByPath(AttributePath("Loader.Media.BackgroundMusic.Japan"), ATTR_OBJECT));
    SharedRef<StringAttribute>(japan->createChild(ATTR_STRING, "T1"))->setValue("a.ogg");

    m.center->applyConfigOptions(config);
    EXPECT_TRUE(m.center->isMusicEnabled());
    // The configuration above sets no volumes, so 10 for music and 50 for effects are the
    // defaults.
    EXPECT_FLOAT_EQ(10.0f, m.center->getMusicVolume());
    EXPECT_TRUE(m.center->isSoundEnabled());
    EXPECT_FLOAT_EQ(50.0f, m.center->getSoundVolume());
    EXPECT_EQ(1, m.center->getTrackCount());

    // Starts from the current options so that only the two changed fields differ when they are
    // applied again.
    MediaUserOptions options = m.center->currentOptions();
    options.musicVolume = 70.0f;
    options.soundEnabled = false;
    m.center->applyUserOptions(options, playlist({"a.ogg", "b.ogg"}));
    EXPECT_FLOAT_EQ(70.0f, m.center->getMusicVolume());
    EXPECT_FALSE(m.center->isSoundEnabled());
    EXPECT_EQ(1, m.center->getTrackCount());   // a loaded playlist is kept
}

TEST(MediaCenter, configurationSizesThePool)
{
    struct Case { int slots; bool set; int pool; };
    // The slots value of the first case is not written anywhere; 50 is the size used when the
    // setting is absent.
    const Case cases[] = {{0, false, 50}, {7, true, 7}};
    for (const Case& c : cases)
    {
        // Video backend, clock, window callback and sound folder stay unset, so the centre must be
        // constructible without them.
        MediaServices services;
        services.config = makeObjectAttribute();
        if (c.set)
            SharedRef<IntegerAttribute>(services.config->getOrCreateByPath(
                AttributePath("Loader.Media.SoundFX.MaxCountBuffers"), ATTR_INTEGER))->setValue(c.slots);
        services.soundDevice = std::make_unique<FakeSoundDevice>(std::make_shared<FakeDeviceState>());
        services.music = std::make_unique<FakeMusicBackend>();
        MediaCenter center(std::move(services));
        EXPECT_EQ(c.pool, center.getSoundWrapper()->getPoolSize());
    }
}
