// The sample battle as a player starts it, on the staged installation: the
// game in the test process, frames driven one by one at a fixed frame time.

#include "StagedGame.h"

#include "ConfigValues.h"
#include "LoadingScreen.h"
#include "ScriptManager.h"
#include "TLAIPathManager.h"
#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"
#include "TLScriptFunctions.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// The island's plateau west of the ridge: sample value 100 of the sample
// map, whose ground is drawn in the colour map's plateau green.
const Ogre::Vector3 PLATEAU(-4000.0f + 102.5f * 8000.0f / 256.0f, -20.0f + 100.0f * 400.0f / 255.0f, 0.0f);
const Ogre::ColourValue PLATEAU_GREEN(70 / 255.0f, 140 / 255.0f, 60 / 255.0f);
// The colours of the plain sea and sky.
const Ogre::ColourValue SEA_COLOUR(0.12f, 0.3f, 0.5f);
const Ogre::ColourValue SKY_COLOUR(0.55f, 0.72f, 0.9f);
// The sample units' unlit colours: the cruiser's near hull, the fighter's body.
const Ogre::ColourValue HULL(0.45f, 0.47f, 0.5f);
const Ogre::ColourValue FIGHTER_BODY(0.35f, 0.45f, 0.3f);
// A movable set's share of its travel per logic step, before division by
// its full time.
const float MOVABLE_STEP = 0.02f;

// What the window shows, read back for pixel probes.
class Frame
{
public:
    explicit Frame(Ogre::RenderWindow& window) : mWidth(int(window.getWidth())), mHeight(int(window.getHeight()))
    {
        mPixels.assign(std::size_t(mWidth) * std::size_t(mHeight) * 4, 0);
        Ogre::PixelBox box(Ogre::uint32(mWidth), Ogre::uint32(mHeight), 1, Ogre::PF_BYTE_RGBA, mPixels.data());
        window.copyContentsToMemory(Ogre::Box(0, 0, Ogre::uint32(mWidth), Ogre::uint32(mHeight)), box);
    }
    // The colour where the world point shows through the camera.
    Ogre::ColourValue at(const Ogre::Camera& camera, const Ogre::Vector3& point) const
    {
        const Ogre::Vector3 ndc = camera.getProjectionMatrix() * camera.getViewMatrix() * point;
        const int x = int((ndc.x * 0.5f + 0.5f) * float(mWidth));
        const int y = int((0.5f - ndc.y * 0.5f) * float(mHeight));
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return Ogre::ColourValue(-1, -1, -1);
        const unsigned char* p = &mPixels[(std::size_t(y) * std::size_t(mWidth) + std::size_t(x)) * 4];
        return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }

    // The colour at a point of the window, each from 0 to 1 across it.
    Ogre::ColourValue atScreen(float x, float y) const
    {
        const int px = std::clamp(int(x * float(mWidth)), 0, mWidth - 1);
        const int py = std::clamp(int(y * float(mHeight)), 0, mHeight - 1);
        const unsigned char* p = &mPixels[(std::size_t(py) * std::size_t(mWidth) + std::size_t(px)) * 4];
        return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }
    // The share of the window that the most common colour covers, colours
    // taken alike within 8 levels of each channel.
    double largestColourShare() const
    {
        std::map<std::uint32_t, std::size_t> counts;
        for (std::size_t i = 0; i + 3 < mPixels.size(); i += 4)
            ++counts[std::uint32_t(mPixels[i] / 8) << 16 | std::uint32_t(mPixels[i + 1] / 8) << 8 |
                     std::uint32_t(mPixels[i + 2] / 8)];
        std::size_t most = 0;
        for (const auto& entry : counts)
            most = std::max(most, entry.second);
        return double(most) / double(mPixels.size() / 4);
    }
    // How many pixels of the box (window fractions) differ from the other frame's.
    int differingPixels(const Frame& other, float left, float top, float right, float bottom) const
    {
        int count = 0;
        for (int y = int(top * float(mHeight)); y < int(bottom * float(mHeight)); ++y)
        {
            for (int x = int(left * float(mWidth)); x < int(right * float(mWidth)); ++x)
            {
                const std::size_t at = (std::size_t(y) * std::size_t(mWidth) + std::size_t(x)) * 4;
                count += std::memcmp(&mPixels[at], &other.mPixels[at], 3) != 0 ? 1 : 0;
            }
        }
        return count;
    }

private:
    int mWidth;
    int mHeight;
    std::vector<unsigned char> mPixels;
};

::testing::AssertionResult shows(const Ogre::ColourValue& seen, const Ogre::ColourValue& expected)
{
    const float tolerance = 0.05f;
    if (std::abs(seen.r - expected.r) < tolerance && std::abs(seen.g - expected.g) < tolerance &&
        std::abs(seen.b - expected.b) < tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << seen << " instead of " << expected;
}

// Whatever a battle leaves in the scene when it is gone.
::testing::AssertionResult isEmpty(Ogre::SceneManager& scene)
{
    std::string left;
    const unsigned short nodes = scene.getRootSceneNode()->numChildren();
    if (nodes != 0)
        left += " " + std::to_string(nodes) + " nodes under the root;";
    if (!scene.getCameras().empty())
        left += " " + std::to_string(scene.getCameras().size()) + " cameras;";
    for (const char* type : {"Entity", "Light", "ParticleSystem", "BillboardSet", "ManualObject"})
    {
        const std::size_t count = scene.getMovableObjects(type).size();
        if (count != 0)
            left += " " + std::to_string(count) + " of " + type + ";";
    }
    if (left.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left:" << left;
}

// Looks from `eye` at `target`; the turn is the shortest from looking
// north, so the picture may roll, which no probe minds.
void look(Ogre::Camera& camera, const Ogre::Vector3& eye, const Ogre::Vector3& target)
{
    Ogre::SceneNode* node = camera.getParentSceneNode();
    node->setPosition(eye);
    node->setOrientation(Ogre::Quaternion::IDENTITY);
    node->lookAt(target, Ogre::Node::TS_WORLD);
    node->_update(true, false);
}

void lookDownOn(Ogre::Camera& camera, const Ogre::Vector3& target, float height)
{
    look(camera, target + Ogre::Vector3(0.0f, height, 0.0f), target);
}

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
        names.insert(it->first);
        const ObjectAttributeRef part = it->second && it->second->typeCode() == ATTR_OBJECT
                                            ? ObjectAttributeRef(it->second)
                                            : ObjectAttributeRef();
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

TEST(TacticLevelSampleBattle, withoutAMapOrAHandedOverBattleTheDefaultBattleInfoBuildsTheIslandAlone)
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
    ASSERT_NE(nullptr, game.level->getUnitManager());
    EXPECT_TRUE(game.level->getUnitManager()->getUnits().empty());

    Ogre::Camera& camera = *game.level->getCamera();
    lookDownOn(camera, PLATEAU, 300.0f);
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(shows(Frame(game.window()).at(camera, PLATEAU), PLATEAU_GREEN));

    game.deactivate();
    EXPECT_TRUE(isEmpty(*game.level->getSceneManager()));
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

    // The plateau, the open sea 3 km ahead, short of the island, and the sky
    // far above the horizon straight ahead.
    const Ogre::Vector3 eye = camera.getDerivedPosition();
    const Ogre::Vector3 ahead = camera.getDerivedDirection();
    const Ogre::Vector3 level = Ogre::Vector3(ahead.x, 0.0f, ahead.z).normalisedCopy();
    const Ogre::Vector3 sea(eye.x + level.x * 3000.0f, 0.0f, eye.z + level.z * 3000.0f);
    const Ogre::Vector3 sky = eye + level * 20000.0f + Ogre::Vector3(0.0f, 3000.0f, 0.0f);
    struct Probe
    {
        const char* what;
        Ogre::Vector3 point;
        Ogre::ColourValue colour;
    };
    const Probe probes[] = {
        {"land", PLATEAU, PLATEAU_GREEN},
        {"sea", sea, SEA_COLOUR},
        {"sky", sky, SKY_COLOUR},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(shows(first.at(camera, p.point), p.colour));
    }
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
class TacticLevelSampleMissionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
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
    ASSERT_FALSE(isEmpty(*scene));
    game.deactivate();
    EXPECT_TRUE(isEmpty(*scene));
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
        EXPECT_TRUE(isEmpty(*game.level->getSceneManager()));
    }
}
