/*
 * Moves a camera through chosen heights and coast distances and checks what the weather asks of
 * the level: sounds, volumes, sky, sun and rain particles. The fake host gives each accepted play
 * a new buffer number, and the lookups by name go through the latest one, so a restarted sound is
 * not mistaken for its stopped predecessor. The settings come from the host's config and partly
 * last for a whole run, so the fixture resets them around each test. The host must be installed
 * before a weather is made and stay until it is destroyed, because the destructor stops its sounds
 * through it.
 */
#include "TLWeather.h"

#include "HeadlessEngine.h"
#include "UnitTestScene.h"

#include "OgreExt/ParticleSystems.h"

#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// The level as the weather hears and shows through it: every sound played,
// its volume and whether it was stopped; the sky and sun it was told.
class WeatherHost : public FakeUnitHost
{
public:
    struct Played
    {
        std::string name;
        bool looped;
        std::uint16_t priority;
        float volume;
        std::int32_t buffer;
    };
    std::int32_t playSound(const std::string& name, bool looped, std::uint16_t priority, float volume) override
    {
        // A refused play returns -1 before anything is recorded, so it leaves no entry and uses up
        // no buffer number.
        if (name == refusedName)
            return -1;
        // Holds the volume the sound was started with; later changes go to `volumes` under the
        // buffer number.
        played.push_back({name, looped, priority, volume, nextBuffer});
        return nextBuffer++;
    }
    void setSoundVolume(std::int32_t buffer, float volume) override { volumes[buffer] = volume; }
    float getViewSoundAttenuation() const override { return view; }
    void setSkyMaterial(const std::string& material) override { skies.push_back(material); }
    void hideSun() override { sunShown = false; }
    void showSun() override { sunShown = true; }

    // The buffer of the last play of `name`; -1 when it never played.
    std::int32_t bufferOf(const std::string& name) const
    {
        // Searched from the newest play back, since a sound that stopped and started again has
        // several entries.
        for (auto it = played.rbegin(); it != played.rend(); ++it)
            if (it->name == name)
                return it->buffer;
        return -1;
    }
    bool isStopped(std::int32_t buffer) const
    {
        return std::find(stoppedSounds.begin(), stoppedSounds.end(), buffer) != stoppedSounds.end();
    }
    // Played and not stopped since.
    bool isPlaying(const std::string& name) const
    {
        const std::int32_t buffer = bufferOf(name);
        return buffer != -1 && !isStopped(buffer);
    }
    float volumeOf(const std::string& name) const
    {
        // Gives -1 as well when the sound plays but its volume was never set after the start.
        const auto found = volumes.find(bufferOf(name));
        return found != volumes.end() ? found->second : -1.0f;
    }

    // Not 1, so that an expected volume comes out wrong if this factor is left out.
    float view = 0.8f;
    std::string refusedName;
    // Not set back when a test clears `played`, so a new play cannot get a number that is already
    // in the list of stopped sounds.
    std::int32_t nextBuffer = 10;
    std::vector<Played> played;
    std::map<std::int32_t, float> volumes;
    std::vector<std::string> skies;
    bool sunShown = true;
};

// The coast where the test puts it.
class CoastWeather : public TLWeather
{
public:
    // Far beyond every surf distance the tests configure, so there is no surf unless a test moves
    // the coast nearer.
    float coast = 10000000.0f;

protected:
    float getDistanceToCoast(const Ogre::Vector3&) const override { return coast; }
};

// The emission rate of 40 is the base that the rain tests multiply by the intensity.
const char* const RAIN_TEMPLATE = "particle_system Rain\n"
                                  "{\n"
                                  "    material BaseWhiteNoLighting\n"
                                  "    quota 500\n"
                                  "    emitter Box\n"
                                  "    {\n"
                                  "        width 200\n"
                                  "        height 200\n"
                                  "        depth 10\n"
                                  "        emission_rate 40\n"
                                  "        velocity 100\n"
                                  "        time_to_live 2\n"
                                  "    }\n"
                                  "}\n";

class TLWeatherTest : public testing::Test
{
protected:
    TLWeatherTest()
    {
        TLUnitHost::install(&host);
        // These settings are static and would otherwise carry over from an earlier test, including
        // the finding that there are no weather sounds.
        TLWeather::resetRunSettings();
        host.unitRoot = engine.scene()->getRootSceneNode()->createChildSceneNode("UnitRoot");
        // Ground at 20 lies above the water and ground at -5 below it. The flag is read at each
        // call, so a test can change land to sea between two updates.
        host.ground = [this](float, float) { return land ? 20.0f : -5.0f; };
    }
    ~TLWeatherTest() override
    {
        // Goes first, while the host it stops its sounds through is still installed and the scene
        // with its rain still exists.
        weather.reset();
        TLWeather::resetRunSettings();
        TLUnitHost::install(nullptr);
    }

    // Creates the attribute with the given type if it is missing, then reads the value from text,
    // so numbers are passed as strings too.
    void set(const std::string& path, int type, const std::string& value)
    {
        host.config->getOrCreateByPath(AttributePath(path), type)->fromString(value);
    }
    void sound(const std::string& key, const std::string& value)
    {
        set("Loader.Media.SoundFX.Weather." + key, ATTR_STRING, value);
    }
    void number(const std::string& key, float value)
    {
        set("Loader.Media.SoundFX.Weather." + key, ATTR_FLOAT, std::to_string(value));
    }
    void attenuation(const std::string& key, float value)
    {
        set("Loader.Media.TacticLevelAttenuations.Weather." + key, ATTR_FLOAT, std::to_string(value));
    }
    // Every sound named, wind from 100 to 600, the surface as the game ships
    // it, and an attenuation of its own for each.
    void configure()
    {
        number("WindHeightMin", 100);
        number("WindHeightMax", 600);
        for (const char* size : {"Small", "Medium", "Big"})
        {
            sound(std::string("Wind_") + size, std::string("wind_") + size);
            sound(std::string("Rain_") + size, std::string("rain_") + size);
            sound(std::string("Surface.Sea_") + size, std::string("sea_") + size);
        }
        sound("Surface.Terrain", "land");
        sound("Surface.Surf", "surf");
        number("Surface.HeightMax", 100);
        number("Surface.SurfMaxDistance", 300);
        number("Surface.NonSurfMinDistance", 150);
        number("Surface.NonSurfMaxDistance", 500);
        attenuation("Wind_Small", 0.5f);
        attenuation("Rain_Small", 0.25f);
        attenuation("Surf", 0.75f);
        attenuation("Terrain", 0.4f);
        attenuation("Sea_Small", 0.6f);
        attenuation("Thunder", 0.3f);
    }
    CoastWeather& make()
    {
        // The new weather is built before the old one is destroyed. A test that makes several
        // resets `weather` in between, so that two never play at once.
        weather = std::make_unique<CoastWeather>();
        return *weather;
    }
    // A call without a coast puts it far away again; the distance of the call before is not kept.
    void at(float height, float coast = 10000000.0f)
    {
        weather->coast = coast;
        weather->update(Ogre::Vector3(0.0f, height, 0.0f));
    }

    HeadlessEngine engine{HeadlessEngine::withParticles()};
    WeatherHost host;
    bool land = false;
    std::unique_ptr<CoastWeather> weather;
};

TEST_F(TLWeatherTest, theWindRisesWithTheCameraBetweenItsTwoHeights)
{
    configure();
    make();
    // The share is the height's place between 100 and 600: 350 gives 250 / 500 = 0.5 and 225 gives
    // 0.25. At 700 it stays at 1, and at 100, the lower end itself, the sound is stopped.
    const struct
    {
        float height;
        float share;   // negative: stopped
    } steps[] = {{350, 0.5f}, {700, 1.0f}, {100, -1.0f}, {600, 1.0f}, {225, 0.25f}};
    for (const auto& s : steps)
    {
        at(s.height);
        if (s.share < 0.0f)
        {
            EXPECT_FALSE(host.isPlaying("wind_Small")) << s.height;
            continue;
        }
        ASSERT_TRUE(host.isPlaying("wind_Small")) << s.height;
        EXPECT_FLOAT_EQ(0.8f * 0.5f * s.share, host.volumeOf("wind_Small")) << s.height;
    }
    // Started looped at half volume, and again after it stopped.
    ASSERT_EQ(2, std::count_if(host.played.begin(), host.played.end(),
                               [](const WeatherHost::Played& p) { return p.name == "wind_Small"; }));
    // The first height, 350, is above the surface limit of 100, so the wind is the first sound
    // played.
    EXPECT_TRUE(host.played[0].looped);
    EXPECT_FLOAT_EQ(0.5f, host.played[0].volume);
    EXPECT_EQ(1, host.played[0].priority);
}

TEST_F(TLWeatherTest, aZeroWindSpanIsAStepAtItsHeight)
{
    configure();
    // Both ends are now 100, where a share worked out by division would divide by zero. One unit
    // above, the wind must be at its full volume.
    number("WindHeightMax", 100);
    make();
    at(101);
    ASSERT_TRUE(host.isPlaying("wind_Small"));
    EXPECT_FLOAT_EQ(0.8f * 0.5f, host.volumeOf("wind_Small"));
}

TEST_F(TLWeatherTest, theRainIntensityChoosesTheSoundAndTheThunderChance)
{
    configure();
    // The three intensities fall into three classes, which get a third, a half and the whole of
    // the chance factor 0.03.
    const struct
    {
        float intensity;
        const char* sound;
        float chance;
    } cases[] = {{2.5f, "rain_Small", 0.03f / 3.0f}, {5.0f, "rain_Medium", 0.015f}, {9.0f, "rain_Big", 0.03f}};
    for (const auto& c : cases)
    {
        // Plays of the last case are dropped, so the sound must have been started by this one.
        host.played.clear();
        TLWeather& w = make();
        w.setRainIntensity(c.intensity, false);
        at(50);
        EXPECT_TRUE(host.isPlaying(c.sound)) << c.intensity;
        EXPECT_FLOAT_EQ(c.chance, TLWeather::thunderChance(0.03f, c.intensity)) << c.intensity;
        weather.reset();
    }
    // A trace of rain is no rain to hear.
    host.played.clear();
    // The sound stays silent although the intensity is above zero.
    make().setRainIntensity(0.1f, false);
    at(500);
    EXPECT_EQ(-1, host.bufferOf("rain_Small"));
}

TEST_F(TLWeatherTest, thunderNeedsTheRainSoundAndPlaysOneOfItsVariantsOnce)
{
    configure();
    // A chance above 1 thunders every frame.
    number("Thunder.PeriodRndFactor", 30);
    set("Loader.Media.SoundFX.Weather.Thunder.SndCount", ATTR_INTEGER, "3");
    // The path is only the stem: the number of the variant is appended, which gives thunder0 to
    // thunder2 for a count of 3.
    sound("Thunder.Path", "thunder");
    // Intensity 9 asks for the big rain sound, which the host now refuses to play.
    host.refusedName = "rain_Big";
    TLWeather& w = make();
    w.setRainIntensity(9, false);
    at(500);
    // Searching backwards from position 0 finds the text only at the start of the name, so this
    // matches every variant.
    EXPECT_TRUE(std::none_of(host.played.begin(), host.played.end(),
                             [](const WeatherHost::Played& p) { return p.name.rfind("thunder", 0) == 0; }))
        << "thunder without a rain sound";
    // The weather tries the rain sound again at the next update, and thunder may follow in that
    // same update.
    host.refusedName.clear();
    at(500);
    const auto thunder = std::find_if(host.played.begin(), host.played.end(),
                                      [](const WeatherHost::Played& p) { return p.name.rfind("thunder", 0) == 0; });
    ASSERT_NE(host.played.end(), thunder);
    EXPECT_TRUE(thunder->name == "thunder0" || thunder->name == "thunder1" || thunder->name == "thunder2")
        << thunder->name;
    EXPECT_FALSE(thunder->looped);
    // A thunderclap gets its final volume when it is played, with the view's factor already in it;
    // a looped sound is adjusted afterwards.
    EXPECT_FLOAT_EQ(0.8f * 0.3f, thunder->volume);
    // No variants: no thunder.
    set("Loader.Media.SoundFX.Weather.Thunder.SndCount", ATTR_INTEGER, "0");
    host.played.clear();
    // Wind and rain are already playing and are not started again, so an empty list means that no
    // thunder was played either.
    at(500);
    EXPECT_TRUE(host.played.empty());
}

TEST_F(TLWeatherTest, surfaceSoundsFollowHeightCoastAndGround)
{
    configure();
    make();
    // Over land with no coast anywhere: the land, half heard at half height.
    land = true;
    at(50);
    ASSERT_TRUE(host.isPlaying("land"));
    // Comes to 0.4 * 0.8 * 0.5 = 0.16, the last factor being height 50 under the limit of 100.
    EXPECT_FLOAT_EQ(0.4f * 1.0f * 0.8f * 0.5f, host.volumeOf("land"));
    EXPECT_EQ(-1, host.bufferOf("surf"));
    // Over the sea, 100 from the coast: the surf, and no sea yet.
    land = false;
    // At height 0 the height takes nothing away. The surf has 200 of its 300 left, so its volume
    // is 0.75 * 2/3 * 0.8 = 0.4, while the sea needs more than 150.
    at(0, 100);
    EXPECT_FALSE(host.isPlaying("land"));
    ASSERT_TRUE(host.isPlaying("surf"));
    EXPECT_FLOAT_EQ(0.75f * (300.0f - 100.0f) / 300.0f * 0.8f, host.volumeOf("surf"));
    EXPECT_EQ(-1, host.bufferOf("sea_Small"));
    // Farther out the sea starts; coming back it fades out at 155.
    at(0, 400);
    ASSERT_TRUE(host.isPlaying("sea_Small"));
    EXPECT_FLOAT_EQ(0.6f * 0.5f * 0.8f, host.volumeOf("sea_Small"));
    // At 400 the coast is past the surf's reach of 300, so the surf is stopped and not left
    // running without volume.
    EXPECT_FALSE(host.isPlaying("surf"));
    // The two distances lie on either side of the point where the sea stops, a little before its
    // minimum of 150 is reached.
    at(0, 156);
    EXPECT_TRUE(host.isPlaying("sea_Small"));
    at(0, 155);
    EXPECT_FALSE(host.isPlaying("sea_Small"));
    // Above the surface height everything stops.
    at(0, 100);
    ASSERT_TRUE(host.isPlaying("surf"));
    // The coast stays at 100, so only the height can have stopped the surf; the limit itself
    // already counts as above.
    at(100, 100);
    EXPECT_FALSE(host.isPlaying("surf"));
}

TEST_F(TLWeatherTest, withoutTheWeatherSoundsNothingIsEverHeard)
{
    // Attenuations lie in another branch of the config, so this does not create the node of the
    // weather sounds.
    attenuation("Wind_Small", 0.5f);
    TLWeather& w = make();
    w.setRainIntensity(9, false);
    land = true;
    // The heights take in the surface and the wind, and with the rain on, each kind of sound would
    // have had its chance.
    for (float height : {0.0f, 50.0f, 350.0f, 700.0f})
        at(height, 100);
    // Added later, the node is not looked for again in this run.
    configure();
    at(350, 100);
    EXPECT_TRUE(host.played.empty());
}

TEST_F(TLWeatherTest, theDestructorStopsAndReleasesEverySoundItPlays)
{
    configure();
    // At 150 the camera is then above the wind's lower end of 100 and still below the surface
    // limit. With the coast at 200, inside the surf's 300 and beyond the sea's 150, four sounds
    // play at once.
    number("Surface.HeightMax", 200);
    const struct
    {
        bool land;
        std::vector<std::string> sounds;
    } cases[] = {{false, {"wind_Small", "rain_Small", "sea_Small", "surf"}},
                 {true, {"wind_Small", "rain_Small", "land", "surf"}}};
    for (const auto& c : cases)
    {
        host.played.clear();
        host.stoppedSounds.clear();
        land = c.land;
        make().setRainIntensity(1, false);
        at(150, 200);
        for (const std::string& name : c.sounds)
            ASSERT_TRUE(host.isPlaying(name)) << name;
        weather.reset();
        for (const std::string& name : c.sounds)
            EXPECT_TRUE(host.isStopped(host.bufferOf(name))) << name;
        // The equal count shows that no sound was stopped twice and that nothing else was stopped.
        EXPECT_EQ(c.sounds.size(), host.stoppedSounds.size());
    }
}

class TLWeatherRainTest : public TLWeatherTest
{
protected:
    // The engine is a member of the base fixture and therefore already runs when the template is
    // parsed.
    TLWeatherRainTest() { HeadlessEngine::parseScript(RAIN_TEMPLATE); }
    std::size_t systems() const { return engine.scene()->getMovableObjects("ParticleSystem").size(); }
};

TEST_F(TLWeatherRainTest, rainOnMakesOneSystemThatFollowsTheCamera)
{
    configure();
    TLWeather& w = make();
    w.setRainIntensity(4, false);
    w.setRain(true, "");
    // Rain that is already on must not get a second system.
    w.setRain(true, "");
    EXPECT_EQ(1u, systems());
    EXPECT_FALSE(host.sunShown);
    ASSERT_NE(nullptr, w.getRainSystem());
    // The intensity was set before there was a system, so it has to be applied when the system is
    // made: 4 * 40 = 160.
    EXPECT_FLOAT_EQ(4 * 40.0f, w.getRainSystem()->getEmitter(0)->getEmissionRate());
    EXPECT_TRUE(w.getRainSystem()->getEmitter(0)->getDirection().directionEquals(Ogre::Vector3(0.1f, -1.0f, 0.1f),
                                                                                  Ogre::Degree(0.1f)));
    EXPECT_EQ(host.unitRoot, w.getRainNode()->getParentSceneNode());
    // The rain is carried to the camera and falls there at once.
    const Ogre::Vector3 camera(2000.0f, 300.0f, -500.0f);
    w.update(camera);
    EXPECT_TRUE(w.getRainNode()->_getDerivedPosition().positionEquals(camera, 0.01f));
    w.update(camera);
    EXPECT_GT(w.getRainSystem()->getNumParticles(), 0u);
    // A new intensity keeps the template's rate as its base.
    w.setRainIntensity(2, false);
    // Gives 2 * 40 = 80. Taking the current rate of 160 as the base would give 320.
    EXPECT_FLOAT_EQ(2 * 40.0f, w.getRainSystem()->getEmitter(0)->getEmissionRate());
    EXPECT_TRUE(host.skies.empty());
}

TEST_F(TLWeatherRainTest, rainOffClearsTheSkyAndKeepsTheRainSound)
{
    configure();
    TLWeather& w = make();
    w.setRainIntensity(4, false);
    w.setRain(true, "");
    at(50);
    ASSERT_TRUE(host.isPlaying("rain_Medium"));
    w.setRain(false, "");
    EXPECT_EQ(0u, systems());
    EXPECT_EQ(nullptr, w.getRainSystem());
    // The rain's node goes along with its system, leaving nothing under the unit root.
    EXPECT_EQ(0u, host.unitRoot->numChildren());
    EXPECT_TRUE(host.sunShown);
    EXPECT_EQ(std::vector<std::string>{"SkyDome2"}, host.skies);
    // The sound follows the intensity, which is still 4, and not whether the particles are
    // switched on.
    EXPECT_TRUE(host.isPlaying("rain_Medium"));
    // Off again changes no sky; a material given is set whatever the rain.
    w.setRain(false, "Cloudy");
    // The rain was off already, so SkyDome2 is not set a second time and only the given material
    // is added.
    EXPECT_EQ((std::vector<std::string>{"SkyDome2", "Cloudy"}), host.skies);
}

TEST_F(TLWeatherRainTest, theRainTakesItsBaseRateWhenAskedAndWithoutTemplateNoSystem)
{
    TLWeather& w = make();
    w.setRainIntensity(4, false);
    w.setRain(true, "");
    // With true, the emitter's current rate of 160 becomes the new base, so intensity 2 gives 320
    // and not 80.
    w.setRainIntensity(2, true);
    EXPECT_FLOAT_EQ(4 * 40.0f * 2, w.getRainSystem()->getEmitter(0)->getEmissionRate())
        << "the base is the rate the emitter had";
    weather.reset();
    // Destroying the weather while it rains takes the particle system out of the scene as well.
    EXPECT_EQ(0u, systems());
    Ogre::ParticleSystemManager::getSingleton().removeTemplate("Rain");
    TLWeather& other = make();
    other.setRain(true, "");
    EXPECT_EQ(nullptr, other.getRainSystem());
    // The sun is hidden even though no system could be made.
    EXPECT_FALSE(host.sunShown);
    // An update while the rain is on must also get by without a system or a node to move.
    other.update(Ogre::Vector3(0, 50, 0));
}
}
