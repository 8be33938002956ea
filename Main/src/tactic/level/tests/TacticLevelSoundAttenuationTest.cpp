// Battle sounds are quieter from inside a unit: the factor of the local
// player's view, as the configuration gives it.

#include "TacticLevelModule.h"

#include "FakeSoundDevice.h"
#include "MediaCenter.h"
#include "TLExplosionManager.h"
#include "TLLevelTestSupport.h"
#include "TLUnit.h"
#include "TestMedia.h"

#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace
{
// The cockpits of units come later; here a test says which is active.
class CockpitModule : public TacticLevelModule
{
public:
    using TacticLevelModule::TacticLevelModule;
    // A unit with no entry in the map counts as having no active cockpit, which is the -1 the
    // table of cases below also gives directly.
    int activeCockpitKind(const TLUnit& unit) const override
    {
        const auto found = kinds.find(&unit);
        return found != kinds.end() ? found->second : -1;
    }
    // Keyed by address and not owned: the unit is not touched through the key, so each test sets
    // the map anew for the unit it seats.
    std::map<const TLUnit*, int> kinds;
};

class TacticLevelSoundAttenuationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
    }

    // The caller owns the unit, which hangs under the root node of the module's scene. A test
    // therefore has to clear the player slot holding it before the pointer goes out of scope.
    std::unique_ptr<TLUnit> unit(TacticLevelModule& module, const std::string& name)
    {
        return std::make_unique<TLUnit>(name, makeObjectAttribute("records_" + name),
                                         module.getSceneManager()->getRootSceneNode());
    }
    // The section with the given keys; none at all when `keys` is null.
    void configure(const std::map<std::string, double>* keys)
    {
        // A fresh tree for each call, so keys of an earlier case cannot leak into the next one.
        env.shell->config = makeObjectAttribute("Config");
        if (keys == nullptr)
            return;
        ObjectAttributeRef section = env.shell->config;
        // Walks down from the root one level per name, creating what is missing. An empty map thus
        // leaves a section without keys, which is a different case from no section at all.
        for (const char* name : {"Loader", "Media", "TacticLevelAttenuations", "Common"})
            section = getChildObject(section, name, true);
        for (const auto& [key, value] : *keys)
            getChildAttribute<FloatAttribute>(section, key, true)->setValue(value);
    }

    LevelEnvironment env;
};
}

TEST_F(TacticLevelSoundAttenuationTest, theFactorFollowsWhereTheLocalPlayerSits)
{
    CockpitModule& module = env.make<CockpitModule>();
    auto own = unit(module, "own");
    auto last = unit(module, "last_slot");
    // The four factors all differ, so a factor read from the wrong key shows up as a wrong result.
    const std::map<std::string, double> full{
        {"Outside", 0.9}, {"InCockpit", 0.45}, {"InTurret", 0.65}, {"InBombBay", 0.85}};
    const std::map<std::string, double> withoutCockpit{{"Outside", 0.9}, {"InTurret", 0.65}};
    const std::map<std::string, double> empty{};
    struct Case
    {
        const char* label;
        int myPlayer;
        bool unitInSlot;
        bool dead;
        const std::map<std::string, double>* section;
        int cockpitKind;
        float expected;
    };
    // Kinds 0, 1 and 2 read InCockpit, InTurret and InBombBay; 3 and -1 read Outside. A missing
    // key does not fall back on another one: without InCockpit the result is 0.5 although Outside
    // says 0.9, and without Outside it is 1. No unit, a dead unit or no section also gives 1,
    // whatever the cockpit kind.
    const Case cases[] = {
        {"no unit in the local slot", 2, false, false, &full, 0, 1.0f},
        {"a dead unit", 2, true, true, &full, 0, 1.0f},
        {"no section, in a cockpit", 2, true, false, nullptr, 0, 1.0f},
        {"section without the cockpit's key", 2, true, false, &withoutCockpit, 0, 0.5f},
        {"in a cockpit", 2, true, false, &full, 0, 0.45f},
        {"in a turret", 2, true, false, &full, 1, 0.65f},
        {"in a bomb bay", 2, true, false, &full, 2, 0.85f},
        {"a cockpit of another kind", 2, true, false, &full, 3, 0.9f},
        {"no cockpit", 2, true, false, &full, -1, 0.9f},
        {"no cockpit, no outside key", 2, true, false, &empty, -1, 1.0f},
        {"player 9 reads the last slot", 9, true, false, &full, 1, 0.65f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        configure(c.section);
        module.setMyPlayer(c.myPlayer);
        // The bound is inclusive, so the slot numbered PLAYER_SLOTS is emptied too and a unit
        // seated by an earlier case cannot answer for this one.
        for (int slot = 0; slot <= TacticLevelModule::PLAYER_SLOTS; ++slot)
            module.setPlayerUnit(slot, nullptr);
        // Player 9 has no slot of its own in this table: the unit is put in slot 8 and the module
        // must find it there.
        TLUnit* seated = c.myPlayer == 9 ? last.get() : own.get();
        if (c.unitInSlot)
            module.setPlayerUnit(c.myPlayer == 9 ? 8 : c.myPlayer, seated);
        // Set in both directions, because the same unit serves many cases: the second one kills it
        // and the third needs it alive again.
        seated->setDead(c.dead);
        module.kinds = {{seated, c.cockpitKind}};
        EXPECT_FLOAT_EQ(c.expected, module.getSoundAttenuation());
        // What units and explosions ask of the level is the same factor.
        EXPECT_FLOAT_EQ(c.expected, static_cast<const TLUnitHost&>(module).getViewSoundAttenuation());
    }
    // The slots hold plain pointers to the units above, which are destroyed when the test returns,
    // before the fixture's level.
    for (int slot = 0; slot <= TacticLevelModule::PLAYER_SLOTS; ++slot)
        module.setPlayerUnit(slot, nullptr);
}

// An explosion's sound goes out at the view's factor: compared with the
// same sound played by hand at the volume expected.
TEST_F(TacticLevelSoundAttenuationTest, anExplosionIsHeardQuieterFromTheCockpit)
{
    testmedia::TempFolder folder;
    // One wave per sound: the mixer refuses a second copy of a sound just started.
    for (const char* name : {"boom.wav", "half.wav", "full.wav"})
        testmedia::writeFile(folder.file(name), testmedia::makeWave(1000));
    // Shared with the fake device, so the voices it records can still be read here once the device
    // has moved into the media center.
    auto sound = std::make_shared<FakeDeviceState>();
    MediaServices services;
    services.config = makeObjectAttribute();
    services.windowActive = [] { return true; };
    services.soundFolder = folder.path();
    services.soundDevice = std::make_unique<FakeSoundDevice>(sound);
    services.ticks = [] { return 0u; };
    MediaCenter media(std::move(services));
    media.setSoundEnabled(true);
    env.level.env.provider.resources["explosions.xml"] =
        "<?xml version=\"1.0\" ?><root><object name=\"Explosions\"><object name=\"Boom\">"
        "<string name=\"Path\" value=\"boom\" /><object name=\"Effects\" /></object></object></root>";
    // The reset is static and so reaches beyond this test's module; it is made before the battle
    // starts and again at the end.
    TLExplosionManager::resetRunSettings();
    CockpitModule& module = env.make<CockpitModule>();
    env.shell->media = &media;
    std::map<std::string, double> factors{{"InCockpit", 0.5}};
    configure(&factors);
    // Has to follow configure(), which replaces the whole configuration and would drop this
    // switch.
    getChildAttribute<BooleanAttribute>(getChildObject(env.shell->config, "TLevel", true), "ExplosionsEnabled", true)
        ->setValue(true);
    module.activate();
    {
        // The inner block ends the pilot's life before the battle is deactivated, and its slot is
        // emptied first.
        auto pilot = unit(module, "pilot");
        module.setPlayerUnit(module.getMyPlayerNum(), pilot.get());
        module.kinds = {{pilot.get(), 0}};
        const Ogre::Vector3 where(10.0f, 0.0f, 10.0f);
        // The device's own scale for volumes is not assumed: 0.5 and 1 are played by hand, and the
        // first gives the value the explosion must match. The check that the two differ matters,
        // since otherwise the final comparison would hold at any factor.
        ASSERT_GE(media.playSound3D("half", where, false, 0, 0.5f), 0);
        const int half = sound->voices.back()->volume;
        ASSERT_GE(media.playSound3D("full", where, false, 0, 1.0f), 0);
        ASSERT_NE(half, sound->voices.back()->volume) << "the device hears the volumes apart";
        module.createExplosion("Boom", where, 1.0f, "", -1, 0.0f);
        // Two sounds by hand and one from the explosion. The count proves that the last voice is
        // the explosion's and not the full one again.
        ASSERT_EQ(3u, sound->voices.size());
        EXPECT_EQ(half, sound->voices.back()->volume);
        module.setPlayerUnit(module.getMyPlayerNum(), nullptr);
    }
    module.deactivate();
    media.stopAllSounds(true);
    TLExplosionManager::resetRunSettings();
}
