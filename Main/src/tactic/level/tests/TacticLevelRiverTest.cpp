// A river in the staged sample battle: laid across the island's plateau by a
// map layout that a script restores, seen from above in its water's colour,
// and gone with the battle.

#include "StagedGame.h"
#include "StagedScript.h"
#include "TLSceneChecks.h"

#include "ObjectAttribute.h"
#include "TLRiverManager.h"
#include "TreeValues.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreOverlay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
// Sample value 100 of the sample map, 3 units up: the plateau west of the
// ridge, which the river crosses from west to east.
const float RIVER_Y = -20.0f + 100.0f * 400.0f / 255.0f + 3.0f;
const float RIVER_Z = 300.0f;
// The water of "River.png" with its alpha, from the sample data.
const Ogre::ColourValue RIVER_WATER(40 / 255.0f, 120 / 255.0f, 220 / 255.0f, 230 / 255.0f);

// A layout that holds a river of six points 300 apart and no unit.
std::string riverLayout()
{
    std::string points;
    for (int i = 0; i < 6; ++i)
        points += "<object name=\"p" + std::to_string(i) + "\"><float name=\"X\" value=\"" +
                  std::to_string(-1500 + 300 * i) + "\"/><float name=\"Y\" value=\"" + std::to_string(RIVER_Y) +
                  "\"/><float name=\"Z\" value=\"" + std::to_string(RIVER_Z) + "\"/></object>";
    return "<?xml version=\"1.0\" ?><root><object name=\"Units\"><object name=\"Rivers\">"
           "<object name=\"Plateau\"><float name=\"Width\" value=\"200\"/>"
           "<float name=\"SegmentLength\" value=\"25\"/><object name=\"Points\">" +
           points + "</object></object></object></object></root>";
}

std::size_t countNodes(const Ogre::Node& node)
{
    std::size_t count = 1;
    for (const Ogre::Node* child : node.getChildren())
        count += countNodes(*child);
    return count;
}

std::size_t countMovables(const Ogre::SceneNode& node)
{
    std::size_t count = node.numAttachedObjects();
    for (const Ogre::Node* child : node.getChildren())
        count += countMovables(static_cast<const Ogre::SceneNode&>(*child));
    return count;
}

class TacticLevelRiverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.level->setMapToLoad("sample_isle");
        game.level->setMissionToLoad("res://sample_mission.mis");
        game.activate();
        ASSERT_TRUE(game.frame());
        // The layouts a script restores come from the test's folder.
        const ObjectAttributeRef config(game.application->getConfig());
        getChildAttribute<StringAttribute>(getChildObject(config, "TLevel", true), "PathToSVG", true)
            ->setValue(game.installation.path("").string() + "/");
        std::ofstream(game.installation.path("river_layout.svg")) << riverLayout();
    }

    void savePicture(const char* name)
    {
        // QM_RIVER_PICTURES=<folder> keeps what the test looked at.
        const char* folder = std::getenv("QM_RIVER_PICTURES");
        game.window().writeContentsToFile(folder != nullptr ? std::string(folder) + "/" + name
                                                            : game.installation.path(name).string());
    }

    StagedGame game;
};
}

TEST_F(TacticLevelRiverTest, aRiverAcrossThePlateauShowsItsWaterAndGoesWithTheBattle)
{
    game.level->sendSetPause(true);
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Vector3 middle(-750.0f, RIVER_Y, RIVER_Z);
    lookDownOn(camera, middle, 600.0f);
    ASSERT_TRUE(game.frame());
    const Ogre::ColourValue ground = Frame(game.window()).at(camera, middle);
    const std::size_t nodes = countNodes(*scene.getRootSceneNode());
    const std::size_t movables = countMovables(*scene.getRootSceneNode());

    StagedScript script;
    script.run("tl_restore_units ('river_layout')");
    ASSERT_TRUE(script.passed()) << script.failures();
    ASSERT_NE(nullptr, game.level->getRiverManager());
    const SharedRef<TLRiver> river = game.level->getRiverManager()->getRiver("Plateau");
    ASSERT_TRUE(river);
    ASSERT_EQ(6u, river->getNumPoints());
    EXPECT_EQ(nodes, countNodes(*scene.getRootSceneNode()));
    EXPECT_EQ(movables + 1, countMovables(*scene.getRootSceneNode()));

    lookDownOn(camera, middle, 600.0f);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame shown(game.window());
    savePicture("river.png");
    const Ogre::ColourValue water = RIVER_WATER * RIVER_WATER.a + ground * (1.0f - RIVER_WATER.a);
    EXPECT_TRUE(shows(shown.at(camera, middle), water)) << "the ground showed " << ground;
    // Beyond its banks the plateau is as it was.
    const Ogre::Vector3 bank(-750.0f, RIVER_Y, RIVER_Z + 200.0f);
    EXPECT_FALSE(shows(shown.at(camera, bank), water));

    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(scene));
    EXPECT_EQ(0u, scene.getRootSceneNode()->numAttachedObjects());
    EXPECT_EQ(nullptr, theTLRiverManager);
}
