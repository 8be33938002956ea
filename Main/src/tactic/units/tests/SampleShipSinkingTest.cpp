/*
 * Checks how a ship burns, dies and sinks. A fixture builds either bare ships with effect ports at
 * chosen heights or the sample cruiser from the shipped data, and the tests then step them by
 * hand, without rendering a frame. Small tests call updateFires directly and inspect the particle
 * systems; the long one runs the unit manager until the hull has gone and compares the scene's
 * node, entity and particle counts with those taken before. Outcomes that depend on chance are
 * pinned by rebuilding the random table from a fixed seed just before the draws.
 */
#include "AINode.h"
#include "ConfigValues.h"
#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLAISupervisor.h"
#include "TLCannonUnit.h"
#include "TLGravityUnitController.h"
#include "TLShip.h"
#include "TLUnitControllerManager.h"
#include "TLUnitSceneComponent.h"
#include "TLUnitTemplateInfo.h"

#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgreParticleSystemManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The shipped definition of one particle system, or empty.
std::string shippedShipEffect(const std::string& name)
{
    std::ifstream file(QM_DATA_DIR "/arch0000/tactic/unit_effects.particle");
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    // The newline belongs to the search: without it "component_smoke" would also match the heading
    // of "component_smoke1". The block ends at the first closing brace that stands at the start of
    // a line, so the indented braces of emitters inside it don't cut it short.
    const std::size_t begin = all.find("particle_system " + name + "\n");
    const std::size_t end = all.find("\n}\n", begin);
    // The 3 takes in the newline, the brace and the newline found at the end: a block from 100
    // whose end is found at 250 gives 153 characters. An unreadable file leaves the text without a
    // match, so it too returns empty.
    return begin == std::string::npos || end == std::string::npos ? std::string() : all.substr(begin, end + 3 - begin);
}

// Ships in a scene with the particle machinery, the shipped ship effects and
// "Gravity"; the sample data when a test asks for it.
class ShipEffectsScene : public ::testing::Test
{
protected:
    ShipEffectsScene()
    {
        for (const char* name : {"component_smoke1", "component_smoke2", "component_smoke3", "component_smoke",
                                 "component_fire", "Ship/Wake/Bow", "Ship/Wake/Stern"})
        {
            const std::string script = shippedShipEffect(name);
            EXPECT_FALSE(script.empty()) << name;
            // The particle system manager is a singleton, so a template may already be there when
            // the fixture is built; its name can't be defined twice.
            if (!Ogre::ParticleSystemManager::getSingleton().getTemplate(name))
                HeadlessEngine::parseScript(script);
        }
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        world.makeManager();
    }
    ~ShipEffectsScene() override
    {
        // Ships made by effectShip point at the member info, so the manager lets go of its units
        // here, while the members still exist. The provider is a member as well, and the global
        // pointer to it has to be cleared before it dies.
        world.manager.reset();
        setResourceProvider(nullptr);
    }

    void useSampleData()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        world.host.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    }

    // A ship whose fire ports are effect ports at the heights given.
    TLShip& effectShip(const std::string& name, const std::vector<float>& portHeights)
    {
        auto* ship = new TLShip(name, makeObjectAttribute("EffectShip"), world.scene->getRootSceneNode());
        // Owns the ship while it is being set up. This reference ends with the function, so the
        // caller's plain reference relies on the manager holding the ship.
        const TLUnitRef ref(ship);
        ship->Flags |= TLUnit::UF_UPDATEABLE;
        for (std::size_t i = 0; i < portHeights.size(); ++i)
        {
            auto* port = new TLUnitSceneComponent(makeObjectAttribute("EPortFire" + std::to_string(i)));
            port->mName = "EPortFire" + std::to_string(i);
            port->mPortKind = TLUnitComponent::PORT_EFFECT;
            ship->addComponent(port);
            // Heights are relative to the ship. It starts at 0, the water level, so a port at 6 is
            // clear of the water until the ship is moved down.
            port->getSceneNode()->setPosition(Ogre::Vector3(0, portHeights[i], 0));
        }
        ship->setTemplateParams(&info);
        ship->buildFromPrototype();
        ship->setMaxHealth(100.0f);
        ship->setHealth(100.0f);
        world.manager->add(ref);
        return *ship;
    }
    // The template of the fire's effect, as its port keeps it.
    static std::string fireTemplate(const TLShip& ship, std::size_t fire)
    {
        // The fire must be below getFireCount, as the port found is used unchecked. The effect is
        // recognised by its particle system's address, because one port can carry several effects;
        // no match gives an empty name.
        const auto* port = dynamic_cast<const TLUnitSceneComponent*>(ship.Components[ship.getFirePortIndex(fire)]);
        for (const auto& [name, effect] : port->mEffects)
            if (effect.system == ship.getFireSystem(fire))
                return effect.templateName;
        return std::string();
    }

    // The sample cruiser with six searchlights more on deck, hit step by
    // step until it dies and has sunk out of sight; how it went down.
    std::int32_t sinkSampleCruiser()
    {
        // This reference keeps the ship readable after the manager has dropped it, which the
        // checks behind the loop need. It goes on return, so the caller can then expect the
        // scene's counts to fall back.
        const TLUnitRef cruiser =
            world.manager->instantiate(world.scene->getRootSceneNode(), "SampleCruiser", "Burning", true);
        EXPECT_TRUE(cruiser);
        if (!cruiser)
            return -1;
        AINodeList roots;
        AINode* node = appendNewAINode(roots)->addChild(cruiser.get());
        EXPECT_EQ(cruiser.get(), TLAISupervisor::applyModification("Ships.SampleCruiser.Prototype", node, true, ""));
        auto* ship = dynamic_cast<TLShip*>(cruiser.get());
        EXPECT_EQ(10u, ship->getComponentsByPrefix("EPortFire").size());
        // The guns read their rifles' calibres, as they do before the battle's first step.
        std::vector<TLUnit*> guns;
        ship->getAllSubUnits(guns, [](const TLUnit& unit) { return unit.isCannon(); });
        for (TLUnit* gun : guns)
            static_cast<TLCannonUnit*>(gun)->loadClassParams();
        for (int i = 0; i < 6; ++i)
        {
            const TLUnitRef lamp =
                world.manager->instantiateSubUnit(cruiser, "sample_lamp", "DeckLamp" + std::to_string(i), true);
            EXPECT_TRUE(lamp);
            // The lamps stand in a row along z, 10 apart, from -30 for the first to 20 for the
            // sixth.
            if (lamp)
                lamp->setPosition(Ogre::Vector3(0, 8, -30.0f + 10.0f * static_cast<float>(i)));
        }
        world.manager->update(0.03f);
        EXPECT_EQ(6, ship->AACount) << "the four sample AA guns and the two dual-purpose guns";
        std::size_t mountedAtDeath = 0;
        std::size_t keptAfterDeath = 0;
        std::size_t mostFires = 0;
        int step = 0;
        // Being taken out of the manager is the sign that the ship has sunk. The limit of 20000
        // steps is 600 seconds of battle time and keeps a ship that never sinks from hanging the
        // test; the check on step below tells the two endings apart.
        for (; step < 20000 && world.manager->getUnit("Burning"); ++step)
        {
            if (!ship->isDead())
            {
                // Hits of 3 take the last of the anti-aircraft vitality below 0.
                const float health = ship->getHealth() - 3.0f;
                // Health is never set to 0 or less here. The final hit calls makeMeDead itself, so
                // the mounted parts can be counted right before and right after the death, with no
                // update in between.
                if (health > 0.0f)
                    ship->setHealth(health);
                else
                {
                    mountedAtDeath = ship->SubUnits.size();
                    ship->makeMeDead(false, "test hit", -1, 0);
                    keptAfterDeath = ship->SubUnits.size();
                }
            }
            world.manager->update(0.03f);
            // The highest count is kept because the fires may be out again by the time the ship
            // has gone.
            mostFires = std::max(mostFires, ship->getFireCount());
        }
        EXPECT_LT(step, 20000);
        EXPECT_GT(mostFires, 0u);
        EXPECT_EQ(0, ship->AACount);
        EXPECT_LT(keptAfterDeath, mountedAtDeath) << "parts thrown off";
        // Deeper than its own bounding radius, so the whole sphere round the ship is under the
        // surface.
        EXPECT_LT(ship->BasePos.y, -ship->BoundingRadius);
        EXPECT_FALSE(ship->IsVisible);
        return ship->DeadType;
    }

    ModelTestScene world;
    TLUnitControllerManager controllers;
    OgreResourceProvider archives;
    TLUnitTemplateInfo info;
};
}

TEST_F(ShipEffectsScene, eachFireTakesTheSmokeItsDrawChooses)
{
    for (std::uint32_t seed : {1u, 2u, 3u, 4u})
    {
        // The ships of earlier seeds stay in the manager, so each gets a name of its own.
        TLShip& ship = effectShip("smoke" + std::to_string(seed), std::vector<float>(10, 6.0f));
        ship.MaxFireCount = 8;
        ship.setHealth(45.0f);
        OgreExt::Math::buildRandTable(seed);
        std::vector<std::string> expected;
        for (int i = 0; i < 4; ++i)
        {
            // Draws the same numbers updateFires is about to use: a draw of 0.3 means the first
            // smoke, 0.4 or 0.5 the second, 0.8 the third. The table is then rebuilt from the same
            // seed to start the stream again. This holds only while updateFires takes one draw per
            // fire, in order, and none before them.
            const float u = OgreExt::Math::UnitRandom();
            expected.push_back(u < 0.4f ? "component_smoke1" : u < 0.8f ? "component_smoke2" : "component_smoke3");
        }
        OgreExt::Math::buildRandTable(seed);
        ship.updateFires();
        ASSERT_EQ(4u, ship.getFireCount());
        for (std::size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(i, ship.getFirePortIndex(i));
            ASSERT_NE(nullptr, ship.getFireSystem(i));
            EXPECT_EQ(expected[i], fireTemplate(ship, i)) << seed << " fire " << i;
        }
    }
}

TEST_F(ShipEffectsScene, fireUnderWaterStopsEmittingAndGoesWithItsLastParticle)
{
    TLShip& ship = effectShip("drowning", {6.0f, 6.0f});
    ship.MaxFireCount = 2;
    ship.setHealth(40.0f);
    ship.updateFires();
    ASSERT_EQ(1u, ship.getFireCount());
    Ogre::ParticleSystem* fire = ship.getFireSystem(0);
    ASSERT_NE(nullptr, fire);
    // Nothing renders, so the particles have to be moved on by hand. Half a second is enough for
    // some to be alive when the port goes under.
    fire->_update(0.5f);
    ASSERT_GT(fire->getNumParticles(), 0u);
    const std::size_t systems = world.particleCount();

    // The fire goes out with its port; its smoke stays until it has cleared.
    ship.setPosition(Ogre::Vector3(0, -10, 0));
    // The port is now at -10 + 6 = -4, under water.
    ship.updateFires();
    EXPECT_FALSE(fire->getEmitting());
    EXPECT_EQ(0u, ship.getFireCount());
    EXPECT_EQ(systems, world.particleCount());
    // A second pass with particles still in the air must not remove the system.
    ship.updateFires();
    EXPECT_EQ(systems, world.particleCount());
    // A minute outlasts the smoke, and as emission has stopped nothing replaces it.
    fire->_update(60.0f);
    ASSERT_EQ(0u, fire->getNumParticles());
    ship.updateFires();
    // The system itself is gone now, so the fire pointer must not be used from here on.
    EXPECT_EQ(systems - 1, world.particleCount());
}

TEST_F(ShipEffectsScene, effectWhoseEmitterDipsUnderWaterStopsWhileItsPortBurnsOn)
{
    TLShip& ship = effectShip("dipping", {0.5f, 6.0f});
    ship.MaxFireCount = 2;
    ship.setHealth(40.0f);
    ship.updateFires();
    ASSERT_EQ(1u, ship.getFireCount());
    Ogre::ParticleSystem* fire = ship.getFireSystem(0);
    ASSERT_NE(nullptr, fire);
    // The port stays at 0.5, above water, while its emitter moves to 0.5 - 1 = -0.5, below it.
    // That separates the two checks: the effect stops, but the fire still counts.
    fire->getEmitter(0)->setPosition(Ogre::Vector3(0, -1, 0));
    ship.updateFires();
    EXPECT_FALSE(fire->getEmitting());
    EXPECT_EQ(1u, ship.getFireCount());
}

TEST_F(ShipEffectsScene, sampleCruiserBurnsLosesItsGunsDiesAndSinksOutOfTheScene)
{
    useSampleData();
    TLAISupervisor::setCurrentMission("");
    // One step of the empty manager comes first, so anything it sets up then is already in the
    // counts taken below.
    world.manager->update(0.03f);
    // Three runs whose hulls go down settling, straight down and capsizing.
    struct Case
    {
        std::uint32_t seed;
        std::int32_t deadType;
    };
    // Each seed is tied to its way of sinking through the whole sequence of draws. A change that
    // adds, drops or reorders draws on the way can move a seed to another type, and the pairs then
    // have to be chosen anew.
    for (const Case& c : {Case{28, 2}, Case{5, 3}, Case{6, 4}})
    {
        SCOPED_TRACE(c.seed);
        // Counted anew for each run, so something left behind shows up under the seed that left
        // it.
        const std::size_t nodes = world.scene->nodeCount();
        const std::size_t entities = world.entityCount();
        const std::size_t systems = world.particleCount();
        OgreExt::Math::buildRandTable(c.seed);
        EXPECT_EQ(c.deadType, sinkSampleCruiser());
        // The debris falls, and the manager removes it too.
        for (int step = 0; step < 5000 && !world.manager->getUpdateList().empty(); ++step)
            world.manager->update(0.03f);
        EXPECT_TRUE(world.manager->getUpdateList().empty());
        EXPECT_EQ(nodes, world.scene->nodeCount());
        EXPECT_EQ(entities, world.entityCount());
        EXPECT_EQ(systems, world.particleCount());
    }
    // The modifications are shared beyond this fixture, whose destructor doesn't reset them.
    TLAISupervisor::resetDefaultModifications();
}

TEST_F(ShipEffectsScene, deathPutsOutTheFunnelSmoke)
{
    TLShip& ship = effectShip("funnelled", {});
    auto* funnel = new TLUnitSceneComponent(makeObjectAttribute("Funnel"));
    funnel->mName = "Funnel";
    funnel->mPortKind = TLUnitComponent::PORT_EFFECT;
    ship.addComponent(funnel);
    Ogre::ParticleSystem* smoke = funnel->attachParticleSystem("FunnelSmoke", "Ship/Smoke/Funnel");
    ASSERT_NE(nullptr, smoke);
    // A second effect on the same port shows that death stops the funnel's smoke and not whatever
    // else burns there.
    Ogre::ParticleSystem* other = funnel->attachParticleSystem("FunnelSpark", "component_fire");
    ASSERT_NE(nullptr, other);
    ship.makeMeDead(false, "test", -1, 0);
    EXPECT_FALSE(smoke->getEmitting());
    EXPECT_TRUE(other->getEmitting());
}

TEST_F(ShipEffectsScene, theDefaultConfigurationNamesTheFireAndBubbleSounds)
{
    useSampleData();
    const AttributeRef config = QMCC::restoreObject(QM_CONFIG_DIR "/gamecfg.xml");
    ASSERT_TRUE(config);
    const ObjectAttributeRef root(config);
    for (const char* sound : {"ShipBurn", "SinkingBubbles"})
    {
        const std::string node = std::string("Loader.Media.SoundFX.") + sound;
        EXPECT_FALSE(getStringValue(root->findByPath(AttributePath(node + ".Path")), "").empty()) << sound;
        // A missing count reads as 0 and fails here, so the entry has to be present as well as
        // right.
        EXPECT_EQ(2, getIntValue(root->findByPath(AttributePath(node + ".SndCount")), 0)) << sound;
        EXPECT_TRUE(root->findByPath(AttributePath(std::string("Loader.Media.TacticLevelAttenuations.Misc.") + sound)))
            << sound;
    }
}
