// The sample warships fight by themselves off the terrain's sample island:
// nobody gives an order, the guns choose, lay, throw and fire, and the unit
// manager's step decides what their rounds hit.

#include "AINode.h"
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
#include "TLTerrainManager.h"
#include "TLUnitControllerManager.h"
#include "TLUnitSceneComponent.h"
#include "TLUnitTemplateInfo.h"
#include "WeaponsTestSupport.h"
#include "XmlValues.h"

#include <OgreMaterialManager.h>
#include <OgreResourceGroupManager.h>

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int BATTLE_STEPS = 3000;
constexpr float STEP_SECONDS = 0.03f;
// The ships lie beam to beam west of the island, whose slopes would stop
// their flat shots, the cruiser to the south, the destroyer as far north of
// it as the sample battle's enemy destroyer lies from its cruiser.
const Ogre::Vector3 CRUISER_PLACE(-400.0f, 0.0f, -1872.0f);
// A round that ends this close to the destroyer has landed round it.
constexpr float NEAR_TARGET = 150.0f;

// Where the sample battle's mission puts the unit of that name, on the sea.
Ogre::Vector3 missionPlace(const std::string& name)
{
    TiXmlDocument document;
    TiXmlElement* units =
        findXmlChildElement(loadXmlDocument(QM_DATA_DIR "/arch0000/missions/sample_battle.mis", document), "Units");
    for (TiXmlElement* unit = units != nullptr ? units->FirstChildElement("Unit") : nullptr; unit != nullptr;
         unit = unit->NextSiblingElement("Unit"))
    {
        const TiXmlElement* named = unit->FirstChildElement("Name");
        const TiXmlElement* at = unit->FirstChildElement("Position");
        if (named == nullptr || at == nullptr || named->Attribute("value") == nullptr || name != named->Attribute("value"))
            continue;
        double x = 0.0;
        double z = 0.0;
        at->QueryDoubleAttribute("x", &x);
        at->QueryDoubleAttribute("z", &z);
        return Ogre::Vector3(static_cast<float>(x), 0.0f, static_cast<float>(z));
    }
    ADD_FAILURE() << name << " is not in the sample battle";
    return Ogre::Vector3::ZERO;
}

// What the battle left to look at.
struct BattleRecord
{
    float destroyerHealthBefore = 0.0f;
    float destroyerHealth = 0.0f;
    float crossingHealth = 0.0f;
    int circlingDownAt = -1;
    int roundsThrown = 0;
    int roundsNearTarget = 0;
    int hits = 0;
    int aaBurstSteps = 0;
    bool cruiserChoseDestroyer = false;
    bool destroyerChoseCruiser = false;
    // Every gun's angles and reloads and every unit's health, in the
    // manager's order, and the table's place at the end.
    std::vector<float> state;
    std::uint16_t tablePlace = 0;
};

// The level as the battle needs it: it makes the rounds the guns throw and
// takes a unit that goes out of the AI's tree, so nobody keeps aiming at it.
class BattleHost : public WeaponsTestHost
{
public:
    void releasePlayerUnit(TLUnit* unit) override { releaseAIUnit(roots, unit); }
    AINodeList roots;
};

class SampleGunBattle : public ::testing::Test
{
protected:
    SampleGunBattle() : world({QM_OGRE_PLUGIN_FOLDER "/Codec_STBI"})
    {
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        host.parent = world.scene->getRootSceneNode();
        TLUnitHost::install(&host);
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", "General");
        Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup("General");
        if (!Ogre::MaterialManager::getSingleton().resourceExists("Test/Terrain", "General"))
            Ogre::MaterialManager::getSingleton().create("Test/Terrain", "General");
        TLAISupervisor::setCurrentMission("");
    }
    ~SampleGunBattle() override
    {
        cruiser = TLUnitRef();
        destroyer = TLUnitRef();
        world.manager.reset();
        terrain.reset();
        TLUnitHost::install(&world.host);
        TLAISupervisor::resetDefaultModifications();
        setResourceProvider(nullptr);
    }

    // A fresh battle: the island, the cruiser of player 0 and the destroyer
    // of player 1, then `seed` for everything that follows.
    void stage(std::uint32_t seed)
    {
        cruiser = TLUnitRef();
        destroyer = TLUnitRef();
        world.manager.reset();
        terrain.reset();
        terrain = std::make_unique<TLTerrainManager>(world.scene->getRootSceneNode(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                            Ogre::Vector3::UNIT_SCALE, false);
        host.ground = [this](float x, float z) { return terrain->getHeight(x, z); };
        world.makeManager();
        host.roots.clear();
        OgreExt::Math::buildRandTable(seed);
        const float apart = missionPlace("Cruiser1").distance(missionPlace("Destroyer2"));
        cruiser = warship("SampleCruiser", "Cruiser", 0, CRUISER_PLACE);
        destroyer = warship("SampleDestroyer", "Destroyer", 1, CRUISER_PLACE + Ogre::Vector3(0.0f, 0.0f, apart));
    }

    TLUnitRef warship(const std::string& templateName, const std::string& name, std::int32_t player,
                      const Ogre::Vector3& at)
    {
        const TLUnitRef unit = world.manager->instantiate(world.scene->getRootSceneNode(), templateName, name, true);
        EXPECT_TRUE(unit) << templateName;
        if (!unit)
            return unit;
        AINode* node = appendNewAINode(host.roots)->addChild(unit.get());
        EXPECT_EQ(unit.get(),
                  TLAISupervisor::applyModification("Ships." + templateName + ".Prototype", node, true, ""));
        unit->setPlayerId(player, true);
        auto* ship = dynamic_cast<TLShip*>(unit.get());
        EXPECT_NE(nullptr, ship) << templateName;
        if (ship == nullptr)
            return TLUnitRef();
        ship->setPosition(at);
        ship->BasePos = at;
        return unit;
    }

    // A plain aircraft of player 1, of a bomber's size, that the test flies
    // by hand.
    TLUnitRef aircraft(const std::string& name, float health, const Ogre::Vector3& at)
    {
        auto* plane = new TLUnit(name, makeObjectAttribute("BattlePlane"), world.scene->getRootSceneNode());
        const TLUnitRef ref(plane);
        plane->Flags = TLUnit::UF_IS_PLANE | TLUnit::UF_UPDATEABLE;
        plane->IsIntersectionUnit = true;
        plane->setTemplateParams(&planeInfo);
        plane->BoundingRadius = 15.0f;
        plane->EPR = 30.0f;
        plane->setMaxHealth(100.0f);
        plane->setHealth(health);
        // Bullets wear down the one part it has, and its health with it.
        auto* body = new TLUnitSceneComponent(makeObjectAttribute("Fuselage"));
        body->mName = "Fuselage";
        body->mPortKind = TLUnitComponent::PORT_MESH;
        body->mDamageable = true;
        body->mHealth = health;
        plane->addComponent(body);
        plane->setPosition(at);
        world.manager->add(ref);
        plane->setPlayerId(1, true);
        return ref;
    }

    std::vector<TLCannonUnit*> guns(TLUnit& ship)
    {
        std::vector<TLUnit*> found;
        ship.getAllSubUnits(found, [](const TLUnit& unit) { return unit.isCannon(); });
        std::vector<TLCannonUnit*> cannons;
        for (TLUnit* unit : found)
            cannons.push_back(static_cast<TLCannonUnit*>(unit));
        return cannons;
    }

    // Runs the battle of `seed` for its full length.
    BattleRecord fight(std::uint32_t seed)
    {
        stage(seed);
        BattleRecord record;
        if (!cruiser || !destroyer)
            return record;
        record.destroyerHealthBefore = destroyer->getHealth();
        // One crosses the cruiser's beam 300 off at 100 high, the other
        // circles it 350 off, one hit from falling.
        const TLUnitRef crossing = aircraft("Crossing", 100.0f, crossingPlace(0));
        const TLUnitRef circling = aircraft("Circling", 1.0f, circlingPlace(0));
        std::map<std::string, Ogre::Vector3> flying;
        std::set<std::string> seen;
        float lastDestroyerHealth = record.destroyerHealthBefore;
        for (int step = 0; step < BATTLE_STEPS; ++step)
        {
            if (!crossing->isDead())
                crossing->setPosition(crossingPlace(step));
            if (!circling->isDead())
                circling->setPosition(circlingPlace(step));
            world.manager->update(STEP_SECONDS);
            followRounds(flying, seen, record);
            noteTargets(record, *crossing, *circling);
            if (destroyer->getHealth() < lastDestroyerHealth)
                ++record.hits;
            lastDestroyerHealth = destroyer->getHealth();
            if (record.circlingDownAt < 0 && circling->isDead())
                record.circlingDownAt = step;
        }
        record.destroyerHealth = destroyer->getHealth();
        record.crossingHealth = crossing->getHealth();
        noteFinalState(record);
        return record;
    }

    static Ogre::Vector3 crossingPlace(int step)
    {
        return CRUISER_PLACE + Ogre::Vector3(300.0f, 100.0f, -1000.0f + 0.7f * static_cast<float>(step));
    }
    static Ogre::Vector3 circlingPlace(int step)
    {
        const float turn = 0.006f * static_cast<float>(step);
        return CRUISER_PLACE + Ogre::Vector3(350.0f * std::cos(turn), 120.0f, 350.0f * std::sin(turn));
    }

    // Whom the living ships' guns aim at, and the bursts at the aircraft.
    void noteTargets(BattleRecord& record, const TLUnit& crossing, const TLUnit& circling)
    {
        if (!cruiser->isDead())
            for (TLCannonUnit* gun : guns(*cruiser))
            {
                record.cruiserChoseDestroyer |= gun->Target == destroyer.get();
                if (gun->mWasFireOnThisCadr && (gun->Target == &crossing || gun->Target == &circling))
                    ++record.aaBurstSteps;
            }
        if (!destroyer->isDead())
            for (TLCannonUnit* gun : guns(*destroyer))
                record.destroyerChoseCruiser |= gun->Target == cruiser.get();
    }

    // Every unit's health and every gun's angles and reloads, in the
    // manager's order, and the table's place.
    void noteFinalState(BattleRecord& record)
    {
        for (const TLUnitRef& unit : world.manager->getUpdateList())
        {
            record.state.push_back(unit->getHealth());
            const Ogre::Vector3& at = unit->getPosition();
            record.state.insert(record.state.end(), {at.x, at.y, at.z});
            if (auto* gun = dynamic_cast<TLCannonUnit*>(unit.get()))
                record.state.insert(record.state.end(), {gun->mMyYAngle, gun->mWeaponYAngle,
                                                         static_cast<float>(gun->TimeToReloadBomb)});
        }
        record.tablePlace = OgreExt::Math::GetRandomPos();
    }

    // Rounds in flight by name; one that has ended (hit, burst or fell in)
    // is counted where it flew last.
    void followRounds(std::map<std::string, Ogre::Vector3>& flying, std::set<std::string>& seen,
                      BattleRecord& record)
    {
        std::map<std::string, Ogre::Vector3> now;
        for (const TLUnitRef& unit : world.manager->getUpdateList())
        {
            if ((unit->Flags & TLUnit::UF_DROPPED_ROUND) == 0)
                continue;
            record.roundsThrown += seen.insert(unit->getNameRef()).second ? 1 : 0;
            if ((unit->Flags & TLUnit::UF_REMOVE) == 0 && !unit->isDead())
                now[unit->getNameRef()] = unit->getPosition();
        }
        for (const auto& [name, where] : flying)
        {
            if (now.count(name) != 0)
                continue;
            const Ogre::Vector3 offset = where - destroyer->getPosition();
            if (Ogre::Vector2(offset.x, offset.z).length() < NEAR_TARGET)
                ++record.roundsNearTarget;
        }
        flying.swap(now);
    }

    ModelTestScene world;
    BattleHost host;
    TLUnitControllerManager controllers;
    OgreResourceProvider archives;
    TLUnitTemplateInfo planeInfo;
    std::unique_ptr<TLTerrainManager> terrain;
    // Held: a ship that has sunk leaves the manager.
    TLUnitRef cruiser;
    TLUnitRef destroyer;
};
}

TEST_F(SampleGunBattle, theWarshipsAndTheCruisersAAGunsFightByThemselves)
{
    // The rounds, the hit chances and the target choice all draw: the ships'
    // duel is sure in every run, the bursts at the aircraft only tell over
    // several.
    int crossingsHit = 0;
    int circlingDowned = 0;
    for (std::uint32_t seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE(seed);
        const BattleRecord battle = fight(seed);
        EXPECT_TRUE(battle.cruiserChoseDestroyer);
        EXPECT_TRUE(battle.destroyerChoseCruiser);
        // Two turrets of two barrels at 16 steps and one of the destroyer
        // until one side sinks: well over a hundred rounds.
        EXPECT_GT(battle.roundsThrown, 100);
        EXPECT_GT(battle.roundsNearTarget, battle.roundsThrown / 5);
        EXPECT_GT(battle.hits, 0);
        EXPECT_LT(battle.destroyerHealth, battle.destroyerHealthBefore);
        EXPECT_GT(battle.aaBurstSteps, 0);
        crossingsHit += battle.crossingHealth < 100.0f ? 1 : 0;
        circlingDowned += battle.circlingDownAt >= 0 ? 1 : 0;
    }
    EXPECT_GT(crossingsHit, 0);
    // The visibility pass's draws moved the stream: two of the eight runs
    // down the circling aircraft now.
    EXPECT_GE(circlingDowned, 2);
}

TEST_F(SampleGunBattle, twoRunsOfOneSeedEndAlikeAndAnotherSeedDiffers)
{
    const BattleRecord first = fight(11);
    const BattleRecord again = fight(11);
    const BattleRecord other = fight(12);
    ASSERT_FALSE(first.state.empty());
    EXPECT_EQ(first.state, again.state);
    EXPECT_EQ(first.roundsThrown, again.roundsThrown);
    EXPECT_EQ(first.circlingDownAt, again.circlingDownAt);
    EXPECT_EQ(first.tablePlace, again.tablePlace);
    EXPECT_NE(first.state, other.state);
}
