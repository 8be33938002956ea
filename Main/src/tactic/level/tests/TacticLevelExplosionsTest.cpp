// The battle's explosions: made with the battle, driven by its logic steps,
// asked for by its units, gone with it.

#include "StagedGame.h"
#include "TLLevelTestSupport.h"
#include "TLSampleBattle.h"
#include "TLSceneChecks.h"

#include "ScratchFolder.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLExplosion.h"
#include "TLExplosionManager.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"

#include "OgreExt/Exception.h"
#include "OgreExt/ParticleSystems.h"

#include <OgreCamera.h>
#include <OgreParticleSystem.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
// The splash's particles, as explosions.particle colours them.
const Ogre::ColourValue SPLASH_COLOUR(0.7f, 0.9f, 1.0f);
// Open sea north of the sample island, clear of the sample battle's ships.
const Ogre::Vector3 OPEN_SEA(3000.0f, 0.0f, 5000.0f);

std::size_t particleSystems(Ogre::SceneManager& scene)
{
    return scene.getMovableObjects("ParticleSystem").size();
}

// The names of the particle systems made from one template.  The battle goes
// on around a test's explosion and makes explosions of its own, so a test
// follows its explosion's systems by name rather than counting them all.
std::set<std::string> systemsOf(Ogre::SceneManager& scene, const std::string& particleTemplate)
{
    std::set<std::string> names;
    for (const auto& entry : scene.getMovableObjects("ParticleSystem"))
        if (entry.first.find(particleTemplate) != std::string::npos)
            names.insert(entry.first);
    return names;
}

std::size_t stillShown(Ogre::SceneManager& scene, const std::set<std::string>& names)
{
    std::size_t count = 0;
    for (const std::string& name : names)
        count += scene.hasMovableObject(name, "ParticleSystem") ? 1 : 0;
    return count;
}

// The switch is read once per run of the program: each test starts unread,
// with explosions on in the level's settings.
void enableExplosions(SampleBattle& battle)
{
    TLExplosionManager::resetRunSettings();
    getChildAttribute<BooleanAttribute>(getChildObject(battle.env.shell->config, "TLevel", true), "ExplosionsEnabled",
                                        true)
        ->setValue(true);
}

bool hasExplosion(const TLExplosionManager& manager, const std::string& name)
{
    for (const TLExplosionRef& explosion : manager.getExplosions())
        if (explosion->getName() == name)
            return true;
    return false;
}
}

TEST(TacticLevelExplosions, aBattleWithoutExplosionDescriptionsDoesNotStart)
{
    LevelEnvironment env;
    if (!env.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    env.level.env.provider.resources.erase("explosions.xml");
    TacticLevelModule& module = env.make();
    try
    {
        module.activate();
        ADD_FAILURE() << "activated without explosion descriptions";
    }
    catch (const OgreExt::Exception& failure)
    {
        EXPECT_EQ(8, failure.getNumber());
        EXPECT_EQ("Explosion descriptions are not found!", failure.getDescription());
        EXPECT_EQ("TacticLevelModule::activate", failure.getSource());
    }
    EXPECT_FALSE(module.isActivated());
    module.deactivate();
    EXPECT_EQ(nullptr, theTLExplosionManager);
}

TEST(TacticLevelExplosions, theManagerLivesWithTheBattleAndTakesItsExplosionsOnUnitsAlongWhenItGoes)
{
    SampleBattle battle;
    if (!battle.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    enableExplosions(battle);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        battle.module->activate();
        TLExplosionManager* manager = battle.module->getExplosionManager();
        ASSERT_NE(nullptr, manager);
        EXPECT_EQ(manager, theTLExplosionManager);
        EXPECT_TRUE(manager->hasEffectFactory("ParticleSystem"));
        battle.addSampleUnits(1);
        {
            // Let go before the battle lets go of its units.
            const TLUnitRef cruiser = battle.module->getUnitManager()->getUnit("bench0");
            ASSERT_TRUE(cruiser);
            look(*battle.module->getCamera(), cruiser->getPosition() + Ogre::Vector3(0, 100, 300),
                 cruiser->getPosition());
            // As a gun's launch effect is made: on the unit's node, moving with it.
            battle.module->createExplosion("WaterSplash", Ogre::Vector3(0, 10, 0), 1.0f, "bench0", 0, 0.0f,
                                           cruiser->getSceneNode());
            ASSERT_EQ(1u, manager->getExplosions().size());
            EXPECT_EQ(cruiser->getSceneNode(),
                      manager->getExplosions().front()->getNode()->getParentSceneNode());
        }
        Ogre::SceneManager& scene = *battle.module->getSceneManager();
        battle.module->deactivate();
        EXPECT_EQ(nullptr, battle.module->getExplosionManager());
        EXPECT_EQ(nullptr, theTLExplosionManager);
        EXPECT_TRUE(sceneIsEmpty(scene));
    }
}

TEST(TacticLevelExplosions, unitsExplosionsAreMadeAtOnceOrDelayedAndAdvanceWithTheLogicSteps)
{
    SampleBattle battle;
    if (!battle.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    enableExplosions(battle);
    battle.module->activate();
    TLExplosionManager& manager = *battle.module->getExplosionManager();
    look(*battle.module->getCamera(), OPEN_SEA + Ogre::Vector3(0, 100, 300), OPEN_SEA);
    TLUnitHost& host = *battle.module;
    host.createExplosion("WaterSplash", OPEN_SEA, 1.0f, "", -1, 0.0f);
    host.createExplosion("WaterSplash", OPEN_SEA, 1.0f, "", -1, 0.1f);
    EXPECT_EQ(1u, manager.getExplosions().size());
    EXPECT_EQ(1u, manager.getDelayedCount());
    const std::int32_t firstStep = battle.module->getOnFrameStartedCount();
    while (battle.module->getOnFrameStartedCount() < firstStep + 4)
        ASSERT_TRUE(battle.frame(30));
    EXPECT_EQ(0u, manager.getDelayedCount()) << "0.1 s is over after four steps";
    EXPECT_GE(manager.getTickCount(), 4u);

    // A paused battle's explosions stand still.
    battle.module->sendSetPause(true);
    ASSERT_TRUE(battle.frame(30));
    const std::uint32_t ticks = manager.getTickCount();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(battle.frame(30));
    EXPECT_EQ(ticks, manager.getTickCount());
    battle.module->sendSetPause(false);
}

TEST(TacticLevelExplosions, aBombDroppedIntoTheSeaLeavesAWaterExplosion)
{
    ScratchFolder scratch("tl-sea-bomb");
    SampleBattle battle;
    if (!battle.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    enableExplosions(battle);
    const std::string script = (scratch.path() / "start.lua").string();
    std::ofstream(script) << "tl_create_unit ('SampleCruiser', 'bomber', 0, 0, 5000)\n";
    getChildAttribute<StringAttribute>(getChildObject(battle.env.shell->config, "TLevel", true), "InitScript", true)
        ->setValue(script);
    battle.module->activate();
    TLUnitManager& units = *battle.module->getUnitManager();
    const TLUnitRef bomber = units.getUnit("bomber");
    ASSERT_TRUE(bomber);
    look(*battle.module->getCamera(), OPEN_SEA + Ogre::Vector3(0, 150, 400), OPEN_SEA);
    TLUnit* bomb = bomber->getAmmo()->dropUnit("sample_bomb");
    ASSERT_NE(nullptr, bomb);
    const std::string bombName = bomb->Name;
    bomb->setPosition(OPEN_SEA + Ogre::Vector3(0, 40, 0));
    bomb->Speed = Ogre::Vector3(0, -100, 0);
    std::set<std::string> seen;
    for (int frame = 0; frame < 100 && seen.empty(); ++frame)
    {
        ASSERT_TRUE(battle.frame(30));
        for (const TLExplosionRef& explosion : battle.module->getExplosionManager()->getExplosions())
            seen.insert(explosion->getName());
    }
    ASSERT_EQ(1u, seen.size());
    const std::string name = *seen.begin();
    EXPECT_EQ(0u, name.rfind("Water", 0)) << name;
    EXPECT_NE(std::string::npos, name.find("Explo_")) << name;
    EXPECT_FALSE(units.getUnit(bombName) && !units.getUnit(bombName)->isDead()) << "the bomb went off";
}

TEST(TacticLevelExplosions, aSplashShowsItsColourAndIsGoneWithItsParticles)
{
    SKIP_WITHOUT_DISPLAY();
    TLExplosionManager::resetRunSettings();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(OgreExt::ParticleSystems::hasTemplate("Explosion/Splash")) << "the staged data's particle scripts";
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    Ogre::Camera& camera = *game.level->getCamera();
    look(camera, OPEN_SEA + Ogre::Vector3(0, 100, 283), OPEN_SEA);
    ASSERT_TRUE(game.frame());
    const std::size_t systemsBefore = particleSystems(scene);
    TLExplosionManager& manager = *game.level->getExplosionManager();
    const Ogre::Vector3 splash = camera.getDerivedPosition() + camera.getDerivedDirection() * 300.0f;
    game.level->createExplosion("WaterSmallExplo_1", splash, 1.0f, "", -1, 0.0f);
    ASSERT_TRUE(hasExplosion(manager, "WaterSmallExplo_1"));
    const std::uint32_t made = manager.getTickCount();
    while (manager.getTickCount() < made + 5)
        ASSERT_TRUE(game.frame());
    EXPECT_TRUE(shows(Frame(game.window()).at(camera, splash), SPLASH_COLOUR));
    EXPECT_GT(particleSystems(scene), systemsBefore);
    const std::set<std::string> splashSystems = systemsOf(scene, "Explosion/Splash");
    EXPECT_FALSE(splashSystems.empty());
    const char* wanted = std::getenv("QM_SPLASH_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("splash.png").string());

    // Ten steps of emission, then a particle's life of 1.2 s.
    while (manager.getTickCount() < made + 80)
        ASSERT_TRUE(game.frame());
    EXPECT_FALSE(hasExplosion(manager, "WaterSmallExplo_1"));
    EXPECT_EQ(0u, stillShown(scene, splashSystems));
    game.deactivate();
}

// The player's own fighter firing at the sea: its bursts splash where the
// line of fire comes down.  The flag of the player's aircraft is set here as
// his aircraft's controller will set it.
TEST(TacticLevelExplosions, theBurstsOfThePlayersFighterSplashTheSeaWhereTheyStrike)
{
    SKIP_WITHOUT_DISPLAY();
    TLExplosionManager::resetRunSettings();
    TLUnit::resetGunImpactSetting();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef config = game.application->getConfig();
    getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), "BulletsFromAirToLand", true)
        ->setValue(true);
    game.activate();
    ASSERT_TRUE(game.frame());
    // Armed as the battle arms its fighters: with its type's guns.
    TLAISupervisor::createDefaultUnitModification("gunner", "SampleFighter", 0,
                                                  appendNewAINode(game.level->getPlayerData(0).aiRoots),
                                                  OPEN_SEA + Ogre::Vector3(0, 60, 0), false, "", "");
    {
        const TLUnitRef fighter = game.level->getUnitManager()->getUnit("gunner");
        ASSERT_TRUE(fighter);
        fighter->Flags |= TLUnit::UF_PLAYER_FLOWN;
        auto* plane = dynamic_cast<TLAirUnit*>(fighter.get());
        ASSERT_NE(nullptr, plane);
        plane->collectGunSubUnits();
        ASSERT_FALSE(plane->GunSubUnits.empty());
        // The guns aim 20 degrees down: the line of fire meets the sea
        // about 165 ahead of the fighter.
        const Ogre::Quaternion diving(Ogre::Degree(-20), Ogre::Vector3::UNIT_Z);
        const Ogre::Vector3 ahead = OPEN_SEA + Ogre::Vector3(60.0f / std::tan(Ogre::Degree(20).valueRadians()), 0, 0);
        Ogre::Camera& camera = *game.level->getCamera();
        look(camera, ahead + Ogre::Vector3(0, 60, 170), ahead);
        TLExplosionManager& manager = *game.level->getExplosionManager();
        const TLExplosion* splash = nullptr;
        // Where each burst's line of fire came down on the sea.
        std::vector<Ogre::Vector3> strikes;
        for (int step = 0; step < 60 && splash == nullptr; ++step)
        {
            // Held over the sea while it fires, and marked as the player's.
            fighter->getSceneNode()->setPosition(OPEN_SEA + Ogre::Vector3(0, 60, 0));
            fighter->getSceneNode()->_update(true, false);
            fighter->Flags |= TLUnit::UF_PLAYER_FLOWN;
            // Its wing guns fire as the player's trigger will make them,
            // loaded and laid on the sea.
            for (TLUnit* gun : plane->GunSubUnits)
            {
                Ogre::SceneNode* node = gun->getSceneNode();
                node->_setDerivedOrientation(diving);
                node->_update(true, false);
                const Ogre::Ray line(gun->getPosition(), diving * Ogre::Vector3::UNIT_X);
                strikes.push_back(line.getPoint(line.getOrigin().y / std::sin(Ogre::Degree(20).valueRadians())));
                gun->TimeReloadingCurrent = 0.0f;
                gun->TimeFiringCurrent = 0.0f;
                gun->fire(0, 1);
            }
            for (const TLExplosionRef& explosion : manager.getExplosions())
                if (explosion->getName() == "GunWater")
                    splash = explosion.get();
            ASSERT_TRUE(game.frame());
        }
        ASSERT_NE(nullptr, splash) << "no impact in 60 bursts";
        const Ogre::Vector3 where = splash->getPosition();
        EXPECT_EQ(0.0f, where.y);
        // Scattered up to 1 along x and z round one burst's point.
        bool near = false;
        for (const Ogre::Vector3& strike : strikes)
            near = near || (std::abs(strike.x - where.x) <= 1.001f && std::abs(strike.z - where.z) <= 1.001f);
        EXPECT_TRUE(near) << "at " << where;
        for (int frame = 0; frame < 4; ++frame)
            ASSERT_TRUE(game.frame());
        EXPECT_TRUE(shows(Frame(game.window()).at(camera, where + Ogre::Vector3(0, 4, 0)), SPLASH_COLOUR));
        const char* wanted = std::getenv("QM_GUN_SPLASH_PICTURE");
        game.window().writeContentsToFile(wanted != nullptr ? wanted
                                                            : game.installation.path("gun_splash.png").string());
    }
    game.deactivate();
    TLUnit::resetGunImpactSetting();
}
