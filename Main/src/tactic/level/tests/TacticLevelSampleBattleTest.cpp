// The sample battle as a player starts it, on the staged installation: the
// game in the test process, frames driven one by one at a fixed frame time.

#include "SampleBaseBattleStart.h"
#include "StagedGame.h"
#include "TLSceneChecks.h"

#include "ConfigValues.h"
#include "LoadingScreen.h"
#include "QMCC.h"
#include "ScriptManager.h"
#include "TLAIPathManager.h"
#include "TLExplosionManager.h"
#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"
#include "TLScriptFunctions.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The sample units' unlit colours: the cruiser's near hull, the fighter's body.
const Ogre::ColourValue HULL(0.45f, 0.47f, 0.5f);
const Ogre::ColourValue FIGHTER_BODY(0.35f, 0.45f, 0.3f);
// A movable set's share of its travel per logic step, before division by
// its full time.
const float MOVABLE_STEP = 0.02f;

// The names of the unit's parts, and those its template lists, sub-parts
// included.
std::set<std::string> partsOf(const TLUnit& unit)
{
    std::set<std::string> names;
    for (auto it = unit.componentsBegin(); it != unit.componentsEnd(); ++it)
        names.insert((*it)->mName);
    return names;
}
void addTemplateParts(const ObjectAttributeRef& components, std::set<std::string>& names)
{
    if (!components)
        return;
    for (auto it = components->childrenBegin(); it != components->childrenEnd(); ++it)
    {
        const ObjectAttributeRef part = it->second && it->second->typeCode() == ATTR_OBJECT
                                            ? ObjectAttributeRef(it->second)
                                            : ObjectAttributeRef();
        // Small static meshes are merged into the unit's batches, not parts.
        if (part && getStringValue(part->getChild("ConcreteType"), "") == "DPort")
            continue;
        names.insert(it->first);
        addTemplateParts(getChildObject(part, "SubComponents", false), names);
    }
}
std::set<std::string> templateParts(const TLUnitManager& units, const TLUnit& unit)
{
    std::set<std::string> names;
    addTemplateParts(getChildObject(units.getTemplate(unit.getPrototypeName()), "Components", false), names);
    return names;
}
}

TEST(TacticLevelSampleBattle, withoutAMapOrAHandedOverBattleTheDefaultBattleInfoBuildsTheSampleBattleOnTheIsland)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    ASSERT_EQ(nullptr, game.application->getInterModuleData().get());
    game.activate();
    ASSERT_TRUE(game.frame());

    EXPECT_FALSE(isSplashScreenVisible());
    EXPECT_FALSE(game.level->isLoadingProgressVisible());
    const std::string log = game.installation.log();
    EXPECT_EQ(std::string::npos, log.find("not find file battleinfo.xml")) << "the sample's file was not read";
    EXPECT_EQ("sample_isle", getStringValue(findConfigValue(game.level->getBattleInfo(), "Map"), ""));
    EXPECT_NE(std::string::npos, log.find("tl_load_map: sample_isle"));
    TLTerrainManager* terrain = game.level->getTerrainManager();
    ASSERT_NE(nullptr, terrain);
    ASSERT_NE(nullptr, terrain->findPiece("isle"));
    EXPECT_NEAR(PLATEAU.y, terrain->getHeight(PLATEAU.x, PLATEAU.z), 1e-3);
    // The forces of the mission the file names, with its script run.
    EXPECT_EQ("sample_battle", game.level->getMissionRecord().missionName);
    EXPECT_NE(std::string::npos, log.find("tl_interface.lua: interface bound"));
    TLUnitManager* units = game.level->getUnitManager();
    ASSERT_NE(nullptr, units);
    for (const char* name : {"Cruiser1", "Destroyer1", "Destroyer2", "Destroyer3", "Fighter1", "Bomber1",
                             "Divebomber1"})
        EXPECT_NE(nullptr, units->getUnit(name).get()) << name;

    Ogre::Camera& camera = *game.level->getCamera();
    lookDownOn(camera, PLATEAU, 300.0f);
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(shows(Frame(game.window()).at(camera, PLATEAU), PLATEAU_GREEN));

    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

namespace
{
// The sample buildings' plain colours.
const Ogre::ColourValue WALL(0.8f, 0.6f, 0.2f);
const Ogre::ColourValue ROOF(0.6f, 0.1f, 0.1f);
const Ogre::ColourValue RUIN(0.3f, 0.2f, 0.35f);

// The house at `at` seen from the front, the battle held still and without
// the cursor, which stands where the probes look; the picture goes where
// the environment variable says, or into the installation as `fileName`.
Frame lookAtHouse(StagedGame& game, const Ogre::Vector3& at, const char* variable, const char* fileName)
{
    game.level->sendSetPause(true);
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    look(*game.level->getCamera(), at + Ogre::Vector3(0, 30, 45), at + Ogre::Vector3(0, 4, 0));
    // The buildings near the camera are chosen at the next visit of their cluster.
    for (int frame = 0; frame < 6; ++frame)
        EXPECT_TRUE(game.frame());
    const char* wanted = std::getenv(variable);
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path(fileName).string());
    return Frame(game.window());
}
}

TEST(TacticLevelSampleBattle, theIslandsFourHousesStandOnThePlateauInTheirColours)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    ASSERT_TRUE(game.frame());
    TLStaticObjectManager* statics = game.level->getStaticObjectManager();
    ASSERT_NE(nullptr, statics);
    // Each building on the ground, lifted by its prototype's "DeltaH".
    const std::map<std::string, float> lifts = {{"sample_isle_hangar", 0.0f}, {"sample_isle_house_1", 0.0f},
                                                {"sample_isle_house_2", 0.0f}, {"sample_isle_house_3", 0.0f},
                                                {"sample_isle_house_4", 0.0f}, {"sample_isle_tank", 0.5f}};
    std::vector<std::string> names;
    for (const auto& entry : statics->getObjects())
    {
        ASSERT_EQ(1u, lifts.count(entry.first)) << entry.first;
        const Ogre::Vector3 on = entry.second->getPosition();
        EXPECT_NEAR(game.level->getTerrainManager()->getHeight(on.x, on.z) + lifts.at(entry.first), on.y, 1e-2)
            << entry.first << " stands on the ground";
        if (entry.first.rfind("sample_isle_house_", 0) == 0)
            names.push_back(entry.first);
    }
    EXPECT_EQ(lifts.size(), statics->getObjects().size());
    const TLStaticObject* house = statics->getObject("sample_isle_house_1");
    ASSERT_NE(nullptr, house);
    const Ogre::Vector3 at = house->getPosition();

    const Frame seen = lookAtHouse(game, at, "QM_SAMPLE_HOUSES_PICTURE", "sample_houses.png");
    const Ogre::Camera& camera = *game.level->getCamera();
    EXPECT_TRUE(shows(seen.at(camera, at + Ogre::Vector3(0, 4, 6)), WALL)) << "the front wall";
    EXPECT_TRUE(shows(seen.at(camera, at + Ogre::Vector3(0, 11, 0)), ROOF)) << "the roof";
    EXPECT_TRUE(shows(seen.at(camera, at + Ogre::Vector3(25, 0, 0)), PLATEAU_GREEN)) << "the plateau beside it";
    // Every other house's roof where the map puts it, however it is turned.
    for (std::size_t other = 1; other < names.size(); ++other)
    {
        SCOPED_TRACE(names[other]);
        const Ogre::Vector3 on = statics->getObject(names[other])->getPosition();
        const Frame roof = lookAtHouse(game, on, "QM_SAMPLE_OTHER_HOUSE_PICTURE", "sample_other_house.png");
        EXPECT_TRUE(shows(roof.at(camera, on + Ogre::Vector3(0, 11, 0)), ROOF));
    }

    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

// The planner's sample battle for the island, handed over with the sample
// campaign base, whose three "House" records keep the first three of the
// map's four houses in name order.
TEST(TacticLevelSampleBattle, aBasesRecordsKeepOnlyItsHousesOnTheMapAndTakeTheirDamageBack)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef handedOver = startSampleBaseBattle(game);
    ASSERT_TRUE(handedOver);
    const std::string houses = "Base.7.Buildings.House.Buildings.";
    ASSERT_TRUE(handedOver->findByDottedPath(houses + "House_2"));
    TLStaticObjectManager* statics = game.level->getStaticObjectManager();
    ASSERT_NE(nullptr, game.level->getBattleOnBase());
    // Each kept house as damaged as its record: 600, 900 and 800 of 800.
    const std::pair<const char*, float> kept[] = {
        {"sample_isle_house_1", 75.0f}, {"sample_isle_house_2", 100.0f}, {"sample_isle_house_3", 100.0f}};
    for (const auto& [name, percent] : kept)
    {
        const TLStaticObject* house = statics->getObject(name);
        ASSERT_NE(nullptr, house) << name;
        EXPECT_FLOAT_EQ(percent, house->getHealthPercent()) << name;
    }
    EXPECT_EQ(nullptr, statics->getObject("sample_isle_house_4"));
    TLStaticObject* first = statics->getObject("sample_isle_house_1");
    const Ogre::Vector3 at = first->getPosition();

    // Where the removed houses stood, from the map.
    const Ogre::Camera& camera = *game.level->getCamera();
    struct Removed
    {
        Ogre::Vector3 gone;
        const char* variable;
        const char* picture;
    };
    const Removed removed[] = {
        {{-1480.0f, at.y, 720.0f}, "QM_BASE_REMOVED_HOUSE_4_PICTURE", "base_removed_house_4.png"},
    };
    for (const auto& [gone, variable, picture] : removed)
    {
        SCOPED_TRACE(picture);
        const Frame empty = lookAtHouse(game, gone, variable, picture);
        EXPECT_FALSE(shows(empty.at(camera, gone + Ogre::Vector3(0, 4, 6)), WALL)) << "no wall where it stood";
        EXPECT_FALSE(shows(empty.at(camera, gone + Ogre::Vector3(0, 11, 0)), ROOF)) << "no roof where it stood";
        EXPECT_TRUE(shows(empty.at(camera, gone + Ogre::Vector3(0, 0, 6)), PLATEAU_GREEN)) << "the plateau instead";
    }
    const Frame standing = lookAtHouse(game, at, "QM_BASE_KEPT_HOUSE_PICTURE", "base_kept_house.png");
    EXPECT_TRUE(shows(standing.at(camera, at + Ogre::Vector3(0, 4, 6)), WALL)) << "the kept house's wall";
    EXPECT_TRUE(shows(standing.at(camera, at + Ogre::Vector3(0, 11, 0)), ROOF)) << "the kept house's roof";

    // A tenth of the first house's 800 points of health lost, the second
    // house brought down.
    first->applyDamage(80.0f);
    statics->getObject("sample_isle_house_2")->applyDamage(1.0e6f);
    ASSERT_TRUE(game.frame());
    game.deactivate();

    const AttributeRef health = handedOver->findByDottedPath(houses + "House_0.Health");
    ASSERT_TRUE(health);
    EXPECT_NEAR(520.0, getFloatValue(health, 0.0), 1e-3);
    EXPECT_FALSE(handedOver->findByDottedPath(houses + "House_1")) << "the fallen house's record is gone";
    EXPECT_NEAR(800.0, getFloatValue(handedOver->findByDottedPath(houses + "House_2.Health"), 0.0), 1e-3);
    // The map has no port: the base's port record stays as it was.
    EXPECT_NEAR(1000.0, getFloatValue(handedOver->findByDottedPath("Base.7.Buildings.Port.Buildings.Port_0.Health"), 0.0),
                1e-3);
}

TEST(TacticLevelSampleBattle, aBombOnAHousesRoofLeavesItsRuinStanding)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    ASSERT_TRUE(game.frame());
    TLStaticObject* house = game.level->getStaticObjectManager()->getObject("sample_isle_house_1");
    ASSERT_NE(nullptr, house);
    TLUnit* bomber = game.level->getUnitManager()->getUnit("Bomber1").get();
    ASSERT_NE(nullptr, bomber);
    const Ogre::Vector3 at = house->getPosition();
    // The bomber's bombs until the house falls, each let go just over its roof.
    for (int bomb = 0; bomb < 5 && house->getHealth() > 0.0f; ++bomb)
    {
        TLUnit* dropped = bomber->getAmmo()->dropUnit("sample_bomb");
        ASSERT_NE(nullptr, dropped);
        dropped->setPosition(Ogre::Vector3(at.x, house->getBoundingBox().getMaximum().y + 3.0f, at.z));
        dropped->Speed = Ogre::Vector3(0, -50, 0);
        for (int frame = 0; frame < 20; ++frame)
            ASSERT_TRUE(game.frame());
    }
    ASSERT_LE(house->getHealth(), 0.0f) << "the bombs brought the house down";
    // The ruin takes the house's place once its death has been seen, and
    // stands clear once the death's smoke has blown away.
    ASSERT_TRUE(game.run(1000, 100));
    const Frame seen = lookAtHouse(game, at, "QM_SAMPLE_RUIN_PICTURE", "sample_ruin.png");
    const Ogre::Camera& camera = *game.level->getCamera();
    EXPECT_TRUE(shows(seen.at(camera, at + Ogre::Vector3(0, 1.5f, 6)), RUIN)) << "the ruin's front";
    EXPECT_FALSE(shows(seen.at(camera, at + Ogre::Vector3(0, 6, 7)), WALL)) << "the wall is gone";
    EXPECT_FALSE(shows(seen.at(camera, at + Ogre::Vector3(0, 11, 0)), ROOF)) << "the roof is gone";
    game.deactivate();
}

TEST(TacticLevelSampleBattle, aSavedBattleBringsItsHousesBackAsDamagedAsTheyWere)
{
    SKIP_WITHOUT_DISPLAY();
    AttributeRef saved;
    std::string healths;
    {
        StagedGame game;
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.activate();
        ASSERT_TRUE(game.frame());
        TLStaticObjectManager* statics = game.level->getStaticObjectManager();
        ASSERT_NE(nullptr, statics);
        statics->getObject("sample_isle_house_1")->applyDamage(60.0f);
        statics->getObject("sample_isle_house_2")->applyDamage(1.0e6f);
        saved = AttributeRef(game.level->saveAll());
        std::ostringstream digest;
        statics->writeDigest(digest);
        healths = digest.str();
        game.deactivate();
    }
    ASSERT_NE(std::string::npos, healths.find("sample_isle_house_3"));
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.level->setSavedBattle(saved);
    game.activate();
    // The ruin was mourned by the battle that saved it: it does not burst or
    // burn again.
    EXPECT_TRUE(game.level->getExplosionManager()->getExplosions().empty());
    EXPECT_EQ(0u, game.level->getExplosionManager()->getDelayedCount());
    ASSERT_TRUE(game.frame());
    std::ostringstream digest;
    game.level->getStaticObjectManager()->writeDigest(digest);
    EXPECT_EQ(healths, digest.str());
    EXPECT_GT(game.level->getStaticObjectManager()->getObject("sample_isle_house_1")->getHealth(), 0.0f);
    const TLStaticObject* ruin = game.level->getStaticObjectManager()->getObject("sample_isle_house_2");
    EXPECT_LE(ruin->getHealth(), 0.0f);
    // Its ruin stands from the first visit, clear of any smoke.
    const Ogre::Vector3 at = ruin->getPosition();
    const Frame seen = lookAtHouse(game, at, "QM_SAMPLE_LOADED_RUIN_PICTURE", "sample_loaded_ruin.png");
    EXPECT_EQ(TLStaticObject::DEAD_LIST, ruin->getCurrentBaseList());
    EXPECT_NE(TLStaticObject::DEAD_LIST,
              game.level->getStaticObjectManager()->getObject("sample_isle_house_1")->getCurrentBaseList());
    const Ogre::Camera& camera = *game.level->getCamera();
    EXPECT_TRUE(shows(seen.at(camera, at + Ogre::Vector3(0, 1.5f, 6)), RUIN)) << "the ruin's front";
    EXPECT_FALSE(shows(seen.at(camera, at + Ogre::Vector3(0, 6, 7)), WALL)) << "the wall is gone";
    EXPECT_FALSE(shows(seen.at(camera, at + Ogre::Vector3(0, 11, 0)), ROOF)) << "the roof is gone";
    game.deactivate();
}

TEST(TacticLevelSampleBattle, firstViewShowsTheIslandTheSeaAndTheSkyWithTheCursorAndThePausePanel)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    ASSERT_TRUE(game.frame());
    Ogre::Camera& camera = *game.level->getCamera();
    const Frame first(game.window());
    const char* wanted = std::getenv("QM_FIRST_VIEW_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted
                                                        : game.installation.path("first_view.png").string());

    // The open sea 700 m ahead, short of the player's ships, and the sky far
    // above the horizon straight ahead.
    const Ogre::Vector3 eye = camera.getDerivedPosition();
    const Ogre::Vector3 ahead = camera.getDerivedDirection();
    const Ogre::Vector3 level = Ogre::Vector3(ahead.x, 0.0f, ahead.z).normalisedCopy();
    const Ogre::Vector3 sea(eye.x + level.x * 700.0f, 0.0f, eye.z + level.z * 700.0f);
    const Ogre::Vector3 sky = eye + level * 20000.0f + Ogre::Vector3(0.0f, 3000.0f, 0.0f);
    struct Probe
    {
        const char* what;
        Ogre::Vector3 point;
        Ogre::ColourValue colour;
    };
    const Probe probes[] = {
        {"sea", sea, SEA_COLOUR},
        {"sky", sky, SUNRISE_SKY_COLOUR},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(shows(first.at(camera, p.point), p.colour));
    }
    // The island's lowland 3 km ahead, across the ships: the green of grass,
    // lit as its slope is, neither sea nor sky.
    TLTerrainManager* terrain = game.level->getTerrainManager();
    ASSERT_NE(nullptr, terrain);
    Ogre::Vector3 lowland(eye.x + level.x * 3000.0f, 0.0f, eye.z + level.z * 3000.0f);
    lowland.y = terrain->getHeight(lowland.x, lowland.z);
    ASSERT_GT(lowland.y, 0.0f) << "3 km ahead is no land";
    const Ogre::ColourValue land = first.at(camera, lowland);
    EXPECT_TRUE(land.g > land.r && land.g > land.b) << land;
    EXPECT_LE(first.largestColourShare(), 0.6);

    // The cursor stands at the window's centre, its top-left corner there.
    const float cursorRight = 0.5f + 32.0f / float(game.window().getWidth());
    const float cursorBottom = 0.5f + 32.0f / float(game.window().getHeight());
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    ASSERT_TRUE(game.frame());
    EXPECT_GT(Frame(game.window()).differingPixels(first, 0.5f, 0.5f, cursorRight, cursorBottom), 50)
        << "no cursor";
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->show();

    // As the pause key's script pauses the battle.
    game.level->getScriptFunctions()->setPaused(true, false);
    ASSERT_TRUE(game.frame());
    const Frame paused(game.window());
    const char* wantedPaused = std::getenv("QM_PAUSED_VIEW_PICTURE");
    game.window().writeContentsToFile(wantedPaused != nullptr ? wantedPaused
                                                              : game.installation.path("paused.png").string());
    // The panel's box, left of the cursor.
    EXPECT_GT(paused.differingPixels(first, 0.41f, 0.455f, 0.49f, 0.495f), 500) << "no pause panel";
    game.deactivate();
}

namespace
{
// The seed the synchronised table starts from in a new process.
constexpr std::uint32_t FRESH_GAME_SEED = 0x51A7C0DEu;
constexpr std::uint32_t WHEELS_LEFT_ALONE_SEED = 1;

class TacticLevelSampleMissionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        // Single play keeps drawing where the last battle of the process
        // stopped; each test starts where a fresh game would.
        OgreExt::Math::buildRandTable(FRESH_GAME_SEED);
        // As the main menu's mission list starts a mission.
        game.level->setMapToLoad("sample_isle");
        game.level->setMissionToLoad("res://sample_mission.mis");
        game.activate();
        ASSERT_TRUE(game.frame());
        units = game.level->getUnitManager();
        ASSERT_NE(nullptr, units);
    }

    TLUnit* unit(const std::string& name) const { return units->getUnit(name).get(); }
    float wheels() const { return fighter->MovableComponents->getCurrentState("wheels"); }
    unsigned long frameNumber() const { return game.application->getRoot()->getNextFrameNumber(); }

    StagedGame game;
    TLUnitManager* units = nullptr;
    TLUnit* fighter = nullptr;
    float wheelsFullTime = 0.0f;
};
}

TEST_F(TacticLevelSampleMissionTest, firstFrameShowsTheMissionsIslandUnitsAndScript)
{
    EXPECT_FALSE(isSplashScreenVisible());
    EXPECT_FALSE(game.level->isLoadingProgressVisible());
    TLTerrainManager* terrain = game.level->getTerrainManager();
    ASSERT_NE(nullptr, terrain);
    EXPECT_NE(nullptr, terrain->findPiece("isle"));

    // The mission file's two units and the cruiser its script adds.
    for (const char* name : {"Cruiser1", "Fighter1", "Cruiser2"})
    {
        SCOPED_TRACE(name);
        TLUnit* made = unit(name);
        ASSERT_NE(nullptr, made);
        EXPECT_FALSE(partsOf(*made).empty());
        EXPECT_EQ(templateParts(*units, *made), partsOf(*made));
    }
    EXPECT_EQ(0, unit("Cruiser1")->getPlayerId());
    EXPECT_EQ(1, unit("Fighter1")->getPlayerId());

    const TLMissionInfo& mission = game.level->getMissionRecord();
    EXPECT_EQ("res://sample_mission.mis", mission.fileName);
    EXPECT_EQ("sample_isle", mission.mapName);
    EXPECT_EQ("IDS_SAMPLE_MISSION_TASK", mission.task);
    const ScriptContextRef context = ScriptManager::getSingleton().getCurrentContext();
    EXPECT_TRUE(context->getGlobal("sample_mission_loaded").getBoolean());
    EXPECT_TRUE(context->getGlobal("sample_mission_escort").isTable());
}

TEST_F(TacticLevelSampleMissionTest, cameraSeesTheUnitsAndTheIslandInTheirMaterials)
{
    // Held still, so that what the probes aim at stays where it was drawn,
    // and without the cursor, which stands where they look.
    game.level->sendSetPause(true);
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    struct Case
    {
        const char* what;
        Ogre::Vector3 target;
        Ogre::Vector3 eyeOffset;
        Ogre::ColourValue colour;
    };
    const Ogre::Vector3 cruiser = unit("Cruiser1")->getSceneNode()->_getDerivedPosition();
    const Ogre::Vector3 fighterAt = unit("Fighter1")->getSceneNode()->_getDerivedPosition();
    const Case cases[] = {
        {"the cruiser's hull from its side", cruiser + Ogre::Vector3(0, 1, 0), {0, 30, 300}, HULL},
        {"the fighter's body from behind", fighterAt, {0, 2, 30}, FIGHTER_BODY},
        {"the island's plateau from above", PLATEAU, {0, 300, 0}, PLATEAU_GREEN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        look(camera, c.target + c.eyeOffset, c.target);
        ASSERT_TRUE(game.frame());
        EXPECT_TRUE(shows(Frame(game.window()).at(camera, c.target), c.colour));
    }

    // The whole scene for the record: the island's southern shore, the
    // cruisers off it and the fighter above them, all within the units'
    // visibility range, through a wider lens.
    camera.setFOVy(Ogre::Degree(70.0f));
    look(camera, {0, 700, 4300}, {0, 50, 3450});
    ASSERT_TRUE(game.frame());
    const char* wanted = std::getenv("QM_SAMPLE_BATTLE_PICTURE");
    const std::string picture = wanted != nullptr ? wanted : game.installation.path("sample_battle.png").string();
    game.window().writeContentsToFile(picture);
    EXPECT_GT(fs::file_size(picture), 0u);
}

TEST_F(TacticLevelSampleMissionTest, fighterWheelsMoveByLogicStepsAtEverySpeedAndStandStillPaused)
{
    fighter = unit("Fighter1");
    ASSERT_NE(nullptr, fighter);
    TLUnitMovableComponentManager::ComponentSet* set = fighter->MovableComponents->getComponentSet("wheels");
    ASSERT_NE(nullptr, set);
    wheelsFullTime = set->mFullTime;
    ASSERT_GT(wheelsFullTime, 0.0f);
    ASSERT_EQ(0.0f, wheels());
    // The pilot pulls the wheels up at random, in one logic step of 200 on
    // the average; the table restarts from a seed that draws no such step
    // while this test moves them.
    OgreExt::Math::buildRandTable(WHEELS_LEFT_ALONE_SEED);
    ASSERT_TRUE(fighter->MovableComponents->setTargetState("wheels", 1.0f));

    // Each speed moves the wheels by whole steps, as many as the clock's time
    // at that speed holds (give or take the one a frame boundary splits).
    double owedSteps = 0.0;
    for (const float speed : {1.0f, 3.0f, 0.5f, 0.25f})
    {
        game.level->sendSetGameSpeed(speed);
        for (int n = 1; n <= 12 && wheels() < 1.0f; ++n)
        {
            ASSERT_TRUE(game.frame());
            owedSteps += double(StagedGame::FRAME_MS) * speed / 30.0;
            if (wheels() >= 1.0f)
                break;
            const float stepsTaken = wheels() * wheelsFullTime / MOVABLE_STEP;
            EXPECT_NEAR(std::round(stepsTaken), stepsTaken, 1e-3) << "speed " << speed << ", frame " << n;
            EXPECT_NEAR(owedSteps, stepsTaken, 1.0 + 1e-3) << "speed " << speed << ", frame " << n;
        }
    }
    game.level->sendSetGameSpeed(1.0f);
    game.level->sendSetPause(true);
    const float held = wheels();
    for (int n = 1; n <= 5; ++n)
    {
        const unsigned long before = frameNumber();
        ASSERT_TRUE(game.frame());
        EXPECT_EQ(before + 1, frameNumber()) << "paused frames are still drawn";
        EXPECT_EQ(held, wheels()) << "paused, frame " << n;
    }
    game.level->sendSetPause(false);
    // On to the end of the travel, where the state stops at 1.
    for (int n = 0; n < 1000 && wheels() < 1.0f; ++n)
        ASSERT_TRUE(game.frame());
    EXPECT_EQ(1.0f, wheels());
}

TEST_F(TacticLevelSampleMissionTest, deactivationLeavesTheSceneEmpty)
{
    Ogre::SceneManager* scene = game.level->getSceneManager();
    ASSERT_FALSE(sceneIsEmpty(*scene));
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*scene));
    EXPECT_EQ(nullptr, game.level->getUnitManager());
    EXPECT_EQ(nullptr, game.level->getTerrainManager());
}

TEST_F(TacticLevelSampleMissionTest, pathGridCoversTheMapAndNotesRegisteredUnitsInEveryRunningStep)
{
    TLAIPathManager* paths = game.level->getAIPathManager();
    ASSERT_NE(nullptr, paths);
    EXPECT_EQ(paths, theTLAIPathManager);
    // The map script asks for a grid of 64 cells a side over its one piece.
    EXPECT_EQ(64, paths->getWidth());
    EXPECT_FLOAT_EQ(8000.0f / 64.0f, paths->getCellWidth());
    EXPECT_FALSE(paths->isPointFree(PLATEAU));

    // Ships enter the grid by being built, once each; the fighter does not.
    TLUnit* cruiser = unit("Cruiser1");
    TLUnit* other = unit("Cruiser2");
    ASSERT_NE(nullptr, cruiser);
    ASSERT_NE(nullptr, other);
    cruiser->setPosition(Ogre::Vector3(-3990.0f, 0.0f, 3990.0f));
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const auto& entries = paths->getUnitEntries();
    ASSERT_EQ(2u, entries.size());
    const auto entryOf = [&entries](const TLUnit* wanted) {
        return std::find_if(entries.begin(), entries.end(),
                             [wanted](const auto& entry) { return entry.unit == wanted; });
    };
    ASSERT_NE(entries.end(), entryOf(cruiser));
    ASSERT_NE(entries.end(), entryOf(other));
    const TLAIPathCell at = paths->getCell(cruiser->getPosition());
    EXPECT_EQ(at.x, entryOf(cruiser)->cellX);
    EXPECT_EQ(at.z, entryOf(cruiser)->cellZ);

    // A paused battle leaves the grid's units as they were.
    game.level->sendSetPause(true);
    ASSERT_TRUE(paths->unregisterUnit(cruiser));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(game.frame());
    EXPECT_EQ(2u, entries.size());
    game.level->sendSetPause(false);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(other, entries[0].unit);

    game.deactivate();
    EXPECT_EQ(nullptr, game.level->getAIPathManager());
    EXPECT_EQ(nullptr, theTLAIPathManager);
}

TEST(TacticLevelSampleBattle, everyBattleLaysANewPathGridOverItsTerrainAndTheTerrainsEndClearsIt)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(pass);
        EXPECT_EQ(nullptr, theTLAIPathManager);
        game.activate();
        ASSERT_TRUE(game.frame());
        TLAIPathManager* paths = game.level->getAIPathManager();
        ASSERT_NE(nullptr, paths);
        EXPECT_TRUE(paths->hasGrid());
        EXPECT_FALSE(paths->isPointFree(PLATEAU));
        TLAIPathManager::Route route;
        EXPECT_TRUE(paths->getPath(nullptr, {-3800.0, 0.0}, {3800.0, 0.0}, route));
        EXPECT_GT(route.size(), 3u);
        // What the terrain manager's end does, before the level deletes it.
        game.level->onTerrainDestroyed();
        EXPECT_FALSE(paths->hasGrid());
        EXPECT_TRUE(paths->isPointFree(PLATEAU));
        game.deactivate();
        EXPECT_EQ(nullptr, game.level->getAIPathManager());
        EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
    }
}
