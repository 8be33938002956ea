// The sample island's forests in the staged battle: the map's own grove,
// two hundred trees of each kind on the plateau, each kind drawn in one
// call, and a battle without trees when the player switched them off.

#include "StagedGame.h"
#include "TLSceneChecks.h"

#include "ConfigValues.h"
#include "TLForest.h"
#include "TLTerrainManager.h"
#include "TLTreeManager.h"
#include "TLUnitManager.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// The leaves of the generated pictures (sample_palm.tga, sample_pine.tga).
const Ogre::ColourValue PALM_LEAVES(160 / 255.0f, 200 / 255.0f, 40 / 255.0f);
const Ogre::ColourValue PINE_LEAVES(20 / 255.0f, 80 / 255.0f, 70 / 255.0f);

// Where the tree planted at `position` puts its local point `local`.
Ogre::Vector3 treePoint(TLForest& forest, const Ogre::Vector3& position, const Ogre::Vector3& local)
{
    TLForestCell* leaf = forest.getGrid().findLeaf(position);
    if (leaf != nullptr)
        for (const TLTreeInstance& tree : leaf->getTrees())
            if (tree.position == position)
                return *tree.transform * local + position;
    ADD_FAILURE() << "no tree at " << position;
    return position;
}

// A patch of `count` trees, rows 12 apart, from `corner` towards -x and -z.
void plant(TLForest& forest, const Ogre::Vector3& corner, int count)
{
    for (int i = 0; i < count; ++i)
        forest.addTree(corner - Ogre::Vector3(12.0f * float(i % 20), 0.0f, 12.0f * float(i / 20)));
}

std::size_t batches(StagedGame& game)
{
    EXPECT_TRUE(game.frame());
    return game.window().getStatistics().batchCount;
}
}

TEST(TacticLevelSampleForest, twoHundredTreesOfEachKindShowTheirGreensOnThePlateauAtOneDrawCallPerKind)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    ASSERT_TRUE(game.frame());
    TLTreeManager* trees = game.level->getTreeManager();
    ASSERT_NE(nullptr, trees);
    const TLTreeManager::ForestRef palms = trees->getForest("SamplePalm");
    const TLTreeManager::ForestRef pines = trees->getForest("SamplePine");
    ASSERT_TRUE(palms && pines);
    // The map's grove: its entries became trees, not units.
    EXPECT_EQ(6, palms->getTreeCounter());
    EXPECT_EQ(6, pines->getTreeCounter());
    EXPECT_FALSE(game.level->getUnitManager()->getUnit("sample_isle_palm_1"));
    EXPECT_EQ(std::string::npos, game.installation.log().find("cannot be made"));

    const float ground = game.level->getTerrainManager()->getHeight(-700.0f, -800.0f);
    EXPECT_NEAR(PLATEAU.y, ground, 1e-3);
    plant(*palms, Ogre::Vector3(-900, ground, -1000), 200);
    plant(*pines, Ogre::Vector3(-500, ground, -1000), 200);
    EXPECT_EQ(206u, palms->countTrees());
    EXPECT_EQ(206u, pines->countTrees());
    // The two trees the probes look at, alone in front of the patches.
    const Ogre::Vector3 palmAt(-700, ground, -800);
    const Ogre::Vector3 pineAt(-675, ground, -800);
    palms->addTree(palmAt);
    pines->addTree(pineAt);

    game.level->sendSetPause(true);
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    look(camera, Ogre::Vector3(-687.5f, ground + 10.0f, -760.0f), Ogre::Vector3(-687.5f, ground + 6.0f, -800.0f));
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(game.frame());
    const Frame seen(game.window());
    const char* wanted = std::getenv("QM_SAMPLE_FOREST_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted
                                                        : game.installation.path("sample_forest.png").string());
    EXPECT_TRUE(shows(seen.at(camera, treePoint(*palms, palmAt, Ogre::Vector3(0, 13, 0))), PALM_LEAVES))
        << "the palm's crown";
    EXPECT_TRUE(shows(seen.at(camera, treePoint(*pines, pineAt, Ogre::Vector3(0, 5, 0))), PINE_LEAVES))
        << "the pine's crown";
    EXPECT_TRUE(shows(seen.at(camera, Ogre::Vector3(-687.5f, ground, -790.0f)), PLATEAU_GREEN))
        << "the plateau between them";

    // Every kind costs the frame one draw call, whatever its trees.
    trees->getRootNode()->setVisible(false);
    const std::size_t without = batches(game);
    trees->getRootNode()->setVisible(true);
    const std::size_t with = batches(game);
    trees->getRootNode()->setVisible(false);
    EXPECT_EQ(without + 2, with);
    EXPECT_EQ(without, batches(game));

    game.deactivate();
    EXPECT_EQ(nullptr, theTLTreeManager);
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

TEST(TacticLevelSampleForest, withTheTreesSwitchedOffASinglePlayBattleHasNoTreeManagerAndTheGroveGoesToTheUnits)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef config(game.application->getConfig());
    getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), "ShowTrees", true)->setValue(false);
    game.activate();
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(nullptr, game.level->getTreeManager());
    EXPECT_EQ(nullptr, theTLTreeManager);
    EXPECT_FALSE(game.level->getSceneManager()->hasSceneNode(TLTreeManager::ROOT_NODE));
    // The sample has no unit of a tree's prototype: each entry of the grove
    // was offered to the units and left out.
    const std::string log = game.installation.log();
    for (const char* name : {"sample_isle_palm_1", "sample_isle_pine_6"})
        EXPECT_NE(std::string::npos, log.find(std::string("unit '") + name + "' of prototype")) << name;
    game.deactivate();
}

TEST(TacticLevelSampleForest, optionsSwitchTheBurningOfTreesDuringTheBattle)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef level = getChildObject(ObjectAttributeRef(game.application->getConfig()), "TLevel", true);
    getChildAttribute<BooleanAttribute>(level, "FireableTrees", true)->setValue(false);
    game.activate();
    ASSERT_TRUE(game.frame());
    ASSERT_NE(nullptr, game.level->getTreeManager());
    EXPECT_FALSE(game.level->getTreeManager()->fireableTrees);
    getChildAttribute<BooleanAttribute>(level, "FireableTrees", true)->setValue(true);
    EXPECT_TRUE(game.level->applyOptions());
    EXPECT_TRUE(game.level->getTreeManager()->fireableTrees);
    game.deactivate();
}
