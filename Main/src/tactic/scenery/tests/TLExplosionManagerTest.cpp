/*
 * Tests what one call of createExplosion sets off: an explosion with effects, a crater, a sound
 * and, for the nuclear blast, waves of damage. Each of these has its own conditions, so the cases
 * change one condition at a time and count all results, with the host recording craters and
 * sounds. Settings are read once per run, which is why cases that change them call
 * resetRunSettings first. Delayed explosions and nuclear waves advance with step(), while the rest
 * happens within the call itself.
 */
#include "ExplosionTestSupport.h"

#include "TLUnitAmmo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace
{
// Straight ahead of the camera and, with the fixture's ground at 0, also at ground level, so
// visibility and crater height are both satisfied.
const Ogre::Vector3 IN_VIEW(0, 0, -300);

class TLExplosionManagerTest : public ExplosionFixture
{
protected:
    // The flat ground at height 0 allows craters by default. The camera is needed because in
    // single play an explosion out of its view is not built.
    TLExplosionManagerTest()
    {
        make();
        explosionHost.ground = [](float, float) { return 0.0f; };
        makeCamera();
    }

    // The templates the cases share: a splash with three sound variants,
    // a silent one and the nuclear blast.
    WaveRecordingManager& makeSamples()
    {
        // The differences lie in the sound attributes: a count with a path gives numbered names, a
        // path without a count or with 0 gives the bare name, and a count without a path is
        // useless. Each call replaces the manager, so built() starts from 0 again.
        return makeExplosions(templateText("Splash", effectText("A", 0, 5),
                                           "<string name=\"Path\" value=\"splash\" />"
                                           "<integer name=\"SndCount\" value=\"3\" />") +
                              templateText("Plain", effectText("A", 0, 5), "<string name=\"Path\" value=\"plain\" />") +
                              templateText("Counted0", "", "<string name=\"Path\" value=\"zero\" />"
                                                           "<integer name=\"SndCount\" value=\"0\" />") +
                              templateText("Pathless", "", "<integer name=\"SndCount\" value=\"5\" />") +
                              templateText("NuclearBomb", effectText("A", 0, 5),
                                           "<string name=\"Path\" value=\"nuke\" />"));
    }
    // A unit of the battle whose shells weigh `weight`.
    TLUnit& shooter(const std::string& name, float weight, std::uint32_t flags = TLUnit::UF_UPDATEABLE)
    {
        // The weight decides the crater's size and the name is how createExplosion finds the unit.
        // `kept` holds a reference, so the returned unit stays valid for the whole test.
        const TLUnitRef made = unit(name, flags);
        made->getAmmo()->OneWeight = weight;
        manager->add(made);
        kept.push_back(made);
        return *made;
    }
    // An empty `unitName` means no shooter and therefore no crater, which sound tests use to leave
    // craters out. The last argument is the attacker that nuclear waves carry.
    void explode(const std::string& name, const Ogre::Vector3& at, const std::string& unitName = "Gun",
                 float volume = 1.0f)
    {
        explosions->createExplosion(name, at, nullptr, unitName, volume, true, 3);
    }
    std::size_t built() const { return explosions->getExplosions().size(); }
    std::size_t sounds() const { return explosionHost.sounds3D.size() + explosionHost.sounds.size(); }

    std::vector<TLUnitRef> kept;
};

TEST_F(TLExplosionManagerTest, registeringAFactoryIsLoggedAndReplacesOneOfTheSameType)
{
    // Has to exist before makeSamples, as the registration logged there is the one counted.
    AllLinesLog all;
    makeSamples();
    EXPECT_EQ(1, std::count(all.lines.begin(), all.lines.end(),
                            "TLExplosionManager::registerEffectFactory: ExplosionEffectFactory for type Fake registered."));
    // A second factory of the type takes the first one's place.
    std::vector<EffectCall> otherCalls;
    explosions->registerEffectFactory(ExplosionEffectFactoryRef(new RecordingFactory(otherCalls, now, finished)));
    explode("Plain", IN_VIEW, "");
    step();
    // The first factory got no call at all, so the effect was made by the newer one alone and not
    // by both.
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(otherCalls.empty());
}

// A missing switch counts as off, but a missing emission setting blocks nothing. The limit for
// emission lies between 0.26, which still suppresses everything, and 0.27. Whatever blocks an
// explosion blocks its crater and sound too.
TEST_F(TLExplosionManagerTest, settingsDecideWhetherAnythingHappens)
{
    struct Case
    {
        const char* name;
        const char* enabled;   // null: no "ExplosionsEnabled"
        const char* emission;  // null: no "ParticleSystemsEmission"
        bool happens;
    };
    const Case cases[] = {
        {"on", "true", nullptr, true},
        {"off", "false", nullptr, false},
        {"missing switch", nullptr, nullptr, false},
        {"emission 0.26", "true", "0.26", false},
        {"emission 0.27", "true", "0.27", true},
    };
    shooter("Gun", 100.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this the first case's answers would hold for all others, as they are kept for
        // the run.
        TLExplosionManager::resetRunSettings();
        explosionHost.config = makeObjectAttribute("Config");
        if (c.enabled != nullptr)
            setConfig("TLevel.ExplosionsEnabled", ATTR_BOOLEAN, c.enabled);
        if (c.emission != nullptr)
            setConfig("TLevel.ParticleSystemsEmission", ATTR_FLOAT, c.emission);
        explosionHost.madeCraters.clear();
        explosionHost.sounds3D.clear();
        makeSamples();
        explode("Plain", IN_VIEW);
        EXPECT_EQ(c.happens ? 1u : 0u, built());
        EXPECT_EQ(c.happens ? 1u : 0u, explosionHost.madeCraters.size());
        EXPECT_EQ(c.happens ? 1u : 0u, explosionHost.sounds3D.size());
    }
}

TEST_F(TLExplosionManagerTest, theSettingsAreReadOncePerRun)
{
    TLExplosionManager::resetRunSettings();
    explosionHost.config = makeObjectAttribute("Config");
    makeSamples();
    explode("Plain", IN_VIEW);
    // Switched on after the first explosion: the run keeps what it read.
    setConfig("TLevel.ExplosionsEnabled", ATTR_BOOLEAN, "true");
    explode("Plain", IN_VIEW);
    // The first call found no switch and stored that as off, so turning it on later changed
    // nothing.
    EXPECT_EQ(0u, built());

    // The emission setting's value is read anew from the attribute it found.
    TLExplosionManager::resetRunSettings();
    setConfig("TLevel.ParticleSystemsEmission", ATTR_FLOAT, "0.5");
    explode("Plain", IN_VIEW);
    setConfig("TLevel.ParticleSystemsEmission", ATTR_FLOAT, "0.1");
    explode("Plain", IN_VIEW);
    // One from the call at 0.5; the call at 0.1 added none. The switch is remembered by value, but
    // the emission setting follows changes within the run.
    EXPECT_EQ(1u, built());
}

// With explosions switched off the blast has no effects, crater or sound, yet its waves are
// registered and its place remembered: damage belongs to the battle and must not depend on a
// display setting.
TEST_F(TLExplosionManagerTest, aNuclearBlastKeepsItsWavesWhateverStopsTheRest)
{
    TLExplosionManager::resetRunSettings();
    explosionHost.config = makeObjectAttribute("Config");
    setConfig("TLevel.ExplosionsEnabled", ATTR_BOOLEAN, "false");
    shooter("Gun", 100.0f);
    makeSamples();
    // Before the first blast the height holds this marker, by which callers can tell that there is
    // no last position yet.
    EXPECT_EQ(TLExplosionManager::NO_NUCLEAR_HEIGHT, explosions->getLastNuclearPosition().y);
    explode("NuclearBomb", Ogre::Vector3(5, 0, 7));
    EXPECT_EQ(1u, explosions->getNuclearWaveCount());
    EXPECT_EQ(Ogre::Vector3(5, 0, 7), explosions->getLastNuclearPosition());
    EXPECT_EQ(0u, built());
    EXPECT_TRUE(explosionHost.madeCraters.empty());
    EXPECT_EQ(0u, sounds());
}

// Weights up to 500 give group 0, up to 1400 group 1 and above that group 2; both limits belong to
// the lower group. An aircraft gets group 1 whatever it carries, so 5000 does not lead to group 2.
// The lifetime is random, hence a range instead of a value.
TEST_F(TLExplosionManagerTest, craterSizeFollowsTheAmmunitionWeightOrTheAircraft)
{
    struct Case
    {
        float weight;
        std::uint32_t flags;
        int group;
    };
    const Case cases[] = {
        {500.0f, 0, 0},  {500.5f, 0, 1}, {1400.0f, 0, 1}, {1401.0f, 0, 2}, {5000.0f, TLUnit::UF_IS_PLANE, 1},
    };
    makeSamples();
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE("weight " + std::to_string(c.weight));
        // Units of earlier cases stay in the manager, so each case needs a name of its own to find
        // the right weight.
        const std::string name = "Gun" + std::to_string(index++);
        shooter(name, c.weight, TLUnit::UF_UPDATEABLE | c.flags);
        explosionHost.madeCraters.clear();
        explode("Plain", Ogre::Vector3(1, 0, -300), name);
        ASSERT_EQ(1u, explosionHost.madeCraters.size());
        const ExplosionTestHost::Crater& crater = explosionHost.madeCraters.front();
        EXPECT_EQ(c.group, crater.sizeGroup);
        EXPECT_EQ(Ogre::Vector3(1, 0, -300), crater.position);
        EXPECT_GE(crater.timeToLive, 3000);
        EXPECT_LE(crater.timeToLive, 6000);
        EXPECT_FLOAT_EQ(0.2f, crater.spread);
    }
}

// The height counts in both directions from the ground, and exactly 10 is still near enough. A
// crater that fails a condition is left out silently and doesn't hold back the sound.
TEST_F(TLExplosionManagerTest, aCraterNeedsAUnitNearTheGroundAndACraterManager)
{
    struct Case
    {
        const char* name;
        float height;
        const char* unitName;
        bool craters;
        bool made;
    };
    const Case cases[] = {
        {"10 above the ground", 10.0f, "Gun", true, true},
        {"10 below the ground", -10.0f, "Gun", true, true},
        {"10.5 above the ground", 10.5f, "Gun", true, false},
        {"no unit name", 0.0f, "", true, false},
        {"an unknown unit", 0.0f, "Nobody", true, false},
        {"no crater manager", 0.0f, "Gun", false, false},
    };
    shooter("Gun", 100.0f);
    makeSamples();
    // Ground away from 0 shows that the explosion's height is compared with the ground and not
    // with the world's zero: the first case lies at 30 and still makes a crater.
    explosionHost.ground = [](float, float) { return 20.0f; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        explosionHost.craters = c.craters;
        explosionHost.madeCraters.clear();
        explosionHost.sounds3D.clear();
        explode("Plain", Ogre::Vector3(0, 20.0f + c.height, -300), c.unitName);
        EXPECT_EQ(c.made ? 1u : 0u, explosionHost.madeCraters.size());
        EXPECT_EQ(1u, explosionHost.sounds3D.size()) << "the sound plays either way";
    }
    // Delayed explosions ask for a crater but name no unit.
    explosionHost.craters = true;
    explosionHost.madeCraters.clear();
    explosions->addDelayedExplosion("Plain", Ogre::Vector3(0, 20, -300), 0.01f);
    step();
    EXPECT_TRUE(explosionHost.madeCraters.empty());
}

// The view decides about building alone; crater and sound come regardless, since a crater stays on
// the ground and a sound is heard from behind. A network client builds everything.
TEST_F(TLExplosionManagerTest, onlyWhatTheCameraSeesIsBuiltInSinglePlay)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 where;
        bool network;
        bool built;
    };
    const Case cases[] = {
        {"in view", IN_VIEW, false, true},
        {"behind the camera", Ogre::Vector3(0, 0, 300), false, false},
        {"behind the camera, network play", Ogre::Vector3(0, 0, 300), true, true},
    };
    shooter("Gun", 100.0f);
    makeSamples();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        explosionHost.netClient = c.network;
        explosionHost.madeCraters.clear();
        explosionHost.sounds3D.clear();
        // All cases share one manager and no step runs between them, so earlier explosions are
        // still there and the growth is what counts.
        const std::size_t before = built();
        explode("Plain", c.where);
        EXPECT_EQ(c.built ? before + 1 : before, built());
        EXPECT_EQ(1u, explosionHost.madeCraters.size());
        EXPECT_EQ(1u, explosionHost.sounds3D.size());
    }
    // A nuclear blast is built wherever it is.
    explosionHost.netClient = false;
    const std::size_t before = built();
    explode("NuclearBomb", Ogre::Vector3(0, 0, 300));
    EXPECT_EQ(before + 1, built());
}

TEST_F(TLExplosionManagerTest, anExplosionOnANodeIsPlacedAndSeenWhereTheNodeIs)
{
    shooter("Gun", 100.0f);
    makeSamples();
    Ogre::SceneNode* gun = world.root()->createChildSceneNode(Ogre::Vector3(0, 0, -300));
    // Relative to the node it lies in view; in the world it would lie behind.
    explosions->createExplosion("Plain", Ogre::Vector3(0, 0, 10), gun, "Gun", 1.0f, true, 0);
    ASSERT_EQ(1u, built());
    const TLExplosion& explosion = *explosions->getExplosions().front();
    // The explosion's node becomes a child of the given one and so follows it. The position passed
    // in is local, which is why the sound's place below adds up to -300 + 10.
    EXPECT_EQ(gun, explosion.getNode()->getParentSceneNode());
    ASSERT_EQ(1u, explosionHost.sounds3D.size());
    EXPECT_EQ(Ogre::Vector3(0, 0, -290), explosionHost.sounds3D.front().position);
}

// The shooter and the height would allow a crater here, so its absence shows that an unknown name
// ends the call before craters and sounds are considered.
TEST_F(TLExplosionManagerTest, anUnknownTemplateIsLoggedAndMakesNothing)
{
    shooter("Gun", 100.0f);
    makeSamples();
    explode("X", IN_VIEW);
    EXPECT_EQ(1, world.log.countContaining("ERROR: Explosion template \"X\" is not found!"));
    EXPECT_EQ(0u, built());
    EXPECT_TRUE(explosionHost.madeCraters.empty());
    EXPECT_EQ(0u, sounds());
}

// The template's own path wins, with its own count; the configuration is asked for both when the
// path is missing. That is why Pathless, with a count of 5, is heard as one of two variants.
TEST_F(TLExplosionManagerTest, theSoundNameComesFromTheTemplateOrTheConfiguration)
{
    struct Case
    {
        const char* name;
        std::set<std::string> names;
    };
    setConfig("Loader.Media.SoundFX.Explosion.Path", ATTR_STRING, "boom");
    setConfig("Loader.Media.SoundFX.Explosion.SndCount", ATTR_INTEGER, "2");
    const Case cases[] = {
        {"Splash", {"splash_1", "splash_2", "splash_3"}},
        {"Plain", {"plain"}},
        {"Counted0", {"zero"}},
        // Without its own path the template's count is not used either.
        {"Pathless", {"boom_1", "boom_2"}},
    };
    makeSamples();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        explosionHost.sounds3D.clear();
        // The variant is drawn at random. With even draws the chance that one of three stays
        // unheard in 60 tries is below one in a billion.
        for (int i = 0; i < 60; ++i)
            explode(c.name, IN_VIEW, "");
        std::set<std::string> heard;
        for (const ExplosionTestHost::Sound3D& sound : explosionHost.sounds3D)
            heard.insert(sound.name);
        EXPECT_EQ(c.names, heard);
    }
}

// Neither the template nor the configuration names a path here. The effects are built all the
// same, so a missing sound is no error.
TEST_F(TLExplosionManagerTest, withoutAnyPathTheExplosionIsSilent)
{
    makeSamples();
    explode("Pathless", IN_VIEW, "");
    EXPECT_EQ(1u, built());
    EXPECT_EQ(0u, sounds());
}

// The ordinary sound gets 0.5 × 0.8 = 0.4 and the explosion's position. The nuclear one goes
// through the host's call without a position, as a blast is heard everywhere.
TEST_F(TLExplosionManagerTest, theVolumeIsTheViewsAttenuationTimesTheCallersAndANuclearSoundHasNoPlace)
{
    makeSamples();
    explosionHost.attenuation = 0.5f;
    explode("Plain", IN_VIEW, "", 0.8f);
    ASSERT_EQ(1u, explosionHost.sounds3D.size());
    EXPECT_FLOAT_EQ(0.4f, explosionHost.sounds3D.front().volume);
    EXPECT_EQ(IN_VIEW, explosionHost.sounds3D.front().position);
    explode("NuclearBomb", IN_VIEW, "", 0.8f);
    EXPECT_EQ(1u, explosionHost.sounds3D.size());
    ASSERT_EQ(1u, explosionHost.sounds.size());
    EXPECT_EQ("nuke", explosionHost.sounds.front().first);
    // 0.5 and not 0.4: the caller's 0.8 does not count for the nuclear sound.
    EXPECT_FLOAT_EQ(0.5f, explosionHost.sounds.front().second);
}

// One step is shorter than 0.05, so the first explosion takes two. It is at least 0.02 long, so
// the two short delays further down run out in the same pass.
TEST_F(TLExplosionManagerTest, delayedExplosionsAreMadeOnceTheirDelayHasPassed)
{
    makeSamples();
    explosions->addDelayedExplosion("Plain", IN_VIEW, 0.05f);
    step();
    EXPECT_EQ(0u, built());
    EXPECT_EQ(1u, explosions->getDelayedCount());
    step();
    EXPECT_EQ(1u, built());
    EXPECT_EQ(0u, explosions->getDelayedCount());

    // Two due in one pass are both made; the one behind them waits.
    explosions->addDelayedExplosion("Plain", IN_VIEW, 0.01f);
    explosions->addDelayedExplosion("Plain", IN_VIEW, 0.02f);
    explosions->addDelayedExplosion("Plain", IN_VIEW, 0.05f);
    step();
    // The explosion from the first part is still alive, which makes three with the two new ones.
    // Removing two entries in one pass must neither skip one nor touch the third.
    EXPECT_EQ(3u, built());
    EXPECT_EQ(1u, explosions->getDelayedCount());
}

// The counter runs from 0 to 500 and makes a wave at 1, 11, 21 and so on up to 491, which are 50.
// The blast passes its position, power and attacker unchanged to each of them.
TEST_F(TLExplosionManagerTest, aNuclearBlastDamagesInFiftyWideningWaves)
{
    makeSamples();
    explosions->createExplosion("NuclearBomb", Ogre::Vector3(1, 2, 3), nullptr, "", 1.0f, true, 4);
    step(501);
    ASSERT_EQ(50u, explosions->waves.size());
    for (std::size_t i = 0; i < explosions->waves.size(); ++i)
    {
        const WaveRecordingManager::Wave& wave = explosions->waves[i];
        // In terms of the counter c the radius is 6 × c + 5: 11 at counter 1, 71 at 11 and 2951 at
        // 491.
        EXPECT_FLOAT_EQ(static_cast<float>(11 + 60 * i), wave.radius);
        EXPECT_EQ(Ogre::Vector3(1, 2, 3), wave.position);
        EXPECT_FLOAT_EQ(10000000.0f, wave.power);
        EXPECT_FLOAT_EQ(3000.0f, wave.innerRadius);
        EXPECT_EQ(4, wave.attacker);
    }
    EXPECT_FLOAT_EQ(2951.0f, explosions->waves.back().radius);
    EXPECT_EQ(1u, explosions->getNuclearWaveCount()) << "kept through its 501st step";
    // Step 502 drops the entry and makes no further wave.
    step();
    EXPECT_EQ(0u, explosions->getNuclearWaveCount());
    EXPECT_EQ(50u, explosions->waves.size());
}

TEST_F(TLExplosionManagerTest, wavesAreCountedPerStepAtTheRightCounters)
{
    makeSamples();
    explosions->createExplosion("NuclearBomb", Ogre::Vector3::ZERO, nullptr, "", 1.0f, true, 0);
    step(1);
    EXPECT_TRUE(explosions->waves.empty()) << "counter 0 makes no wave";
    step(1);
    EXPECT_EQ(1u, explosions->waves.size()) << "counter 1 does";
    // Counters 2 to 10, none of which makes a wave; the next step is at 11.
    step(9);
    EXPECT_EQ(1u, explosions->waves.size());
    step(1);
    EXPECT_EQ(2u, explosions->waves.size()) << "counter 11";
}
}
