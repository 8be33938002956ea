// The sample island's forests in the staged battle: the map's own grove,
// two hundred trees of each kind on the plateau, each kind drawn in one
// call, and a battle without trees when the player switched them off.

#include "StagedGame.h"
#include "TLSceneChecks.h"

#include "ConfigValues.h"
#include "ScriptContext.h"
#include "TLBurningTree.h"
#include "TLForest.h"
#include "TLTerrainManager.h"
#include "TLTreeManager.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreRenderWindow.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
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

bool hasTreeNear(TLForest& forest, const Ogre::Vector3& position)
{
    TLForestCell* leaf = forest.getGrid().findLeaf(position);
    return leaf != nullptr && std::any_of(leaf->getTrees().begin(), leaf->getTrees().end(), [&](const TLTreeInstance& tree) {
               return tree.position.distance(position) < 0.01f;
           });
}

// A patch of `count` trees, rows 12 apart, from `corner` towards -x and -z.
void plant(TLForest& forest, const Ogre::Vector3& corner, int count)
{
    for (int i = 0; i < count; ++i)
        forest.addTree(corner - Ogre::Vector3(12.0f * float(i % 20), 0.0f, 12.0f * float(i / 20)));
}

// The burning trees' fire (trees_damage.particle) and the plateau under the
// trees' shadow material, black at 0.35.
const Ogre::ColourValue FIRE_ORANGE(1.0f, 0.55f, 0.1f);
const Ogre::ColourValue SHADED_PLATEAU = PLATEAU_GREEN * 0.65f;

// A flame is soft and fades over its life, so where the fire shows its
// pixels lie near the fire's colour, not on it.
bool showsFire(const Ogre::ColourValue& seen)
{
    return seen.r >= 0.0f && colour_difference::largest(seen, FIRE_ORANGE) < 0.15f;
}

void writePicture(StagedGame& game, const char* variable, const char* fallback)
{
    const char* wanted = std::getenv(variable);
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path(fallback).string());
}

// The player's option that lets the trees a blast reaches burn.
void setFireableTrees(StagedGame& game, bool on)
{
    const ObjectAttributeRef level = getChildObject(ObjectAttributeRef(game.application->getConfig()), "TLevel", true);
    getChildAttribute<BooleanAttribute>(level, "FireableTrees", true)->setValue(on);
}

// A bomb the unit drops, or null; no reference to the unit outlives the call,
// so none outlives the battle.
TLUnit* dropBomb(StagedGame& game, const std::string& unitName)
{
    const TLUnitRef bomber = game.level->getUnitManager()->getUnit(unitName);
    return bomber ? bomber->getAmmo()->dropUnit("sample_bomb") : nullptr;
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
    // The map's grove: its entries became trees, not units, beside the
    // trees of the map's own forests.
    EXPECT_TRUE(hasTreeNear(*palms, Ogre::Vector3(-1440.0f, PLATEAU.y, 560.0f))) << "sample_isle_palm_1";
    EXPECT_TRUE(hasTreeNear(*pines, Ogre::Vector3(-1550.0f, PLATEAU.y, 520.0f))) << "sample_isle_pine_6";
    EXPECT_FALSE(game.level->getUnitManager()->getUnit("sample_isle_palm_1"));
    EXPECT_EQ(std::string::npos, game.installation.log().find("cannot be made"));
    const std::size_t mapPalms = palms->countTrees();
    const std::size_t mapPines = pines->countTrees();

    const float ground = game.level->getTerrainManager()->getHeight(-700.0f, -800.0f);
    EXPECT_NEAR(PLATEAU.y, ground, 1e-3);
    plant(*palms, Ogre::Vector3(-900, ground, -1000), 200);
    plant(*pines, Ogre::Vector3(-500, ground, -1000), 200);
    EXPECT_EQ(mapPalms + 200, palms->countTrees());
    EXPECT_EQ(mapPines + 200, pines->countTrees());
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
    writePicture(game, "QM_SAMPLE_FOREST_PICTURE", "sample_forest.png");
    EXPECT_TRUE(shows(seen.at(camera, treePoint(*palms, palmAt, Ogre::Vector3(0, 13, 0))), PALM_LEAVES))
        << "the palm's crown";
    EXPECT_TRUE(shows(seen.at(camera, treePoint(*pines, pineAt, Ogre::Vector3(0, 5, 0))), PINE_LEAVES))
        << "the pine's crown";
    // Between their trunks and clear of their shadows; nearer, the action
    // panel at the foot of the screen covers the ground.
    EXPECT_TRUE(shows(seen.at(camera, Ogre::Vector3(-687.5f, ground, -801.0f)), PLATEAU_GREEN))
        << "the plateau between them";

    // Every kind costs the frame one draw call, whatever its trees, and the
    // shadows of all near trees one more.
    trees->getRootNode()->setVisible(false);
    const std::size_t without = batches(game);
    trees->getRootNode()->setVisible(true);
    const std::size_t with = batches(game);
    trees->getRootNode()->setVisible(false);
    EXPECT_EQ(without + 3, with);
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
    setFireableTrees(game, false);
    game.activate();
    ASSERT_TRUE(game.frame());
    ASSERT_NE(nullptr, game.level->getTreeManager());
    EXPECT_FALSE(game.level->getTreeManager()->fireableTrees);
    setFireableTrees(game, true);
    EXPECT_TRUE(game.level->applyOptions());
    EXPECT_TRUE(game.level->getTreeManager()->fireableTrees);
    game.deactivate();
}

TEST(TacticLevelSampleForest, aBombAmongThePlateauPalmsSetsThemBurningUntilTheyVanishAndNearTreesCastShadows)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    setFireableTrees(game, true);
    game.activate();
    ASSERT_TRUE(game.frame());
    TLTreeManager* trees = game.level->getTreeManager();
    ASSERT_NE(nullptr, trees);
    ASSERT_TRUE(trees->fireableTrees);
    const TLTreeManager::ForestRef palms = trees->getForest("SamplePalm");
    ASSERT_TRUE(palms);
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    const float ground = game.level->getTerrainManager()->getHeight(-700.0f, -800.0f);
    const Ogre::Vector3 target(-700, ground, -800);

    // A palm alone, looked at from the side: its shadow lies on the plateau
    // beside its trunk, under its crown.
    const Ogre::Vector3 shaded = target + Ogre::Vector3(200, 0, 0);
    palms->addTree(shaded);
    look(camera, shaded + Ogre::Vector3(0, 8, 40), shaded + Ogre::Vector3(0, 2, 0));
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(game.frame());
    writePicture(game, "QM_TREE_SHADOW_PICTURE", "tree_shadow.png");
    const Frame shadowed(game.window());
    EXPECT_TRUE(shows(shadowed.at(camera, shaded + Ogre::Vector3(-3.5f, 0.2f, 4.0f)), SHADED_PLATEAU))
        << "beside the trunk";
    EXPECT_TRUE(shows(shadowed.at(camera, shaded + Ogre::Vector3(-9.0f, 0.0f, 4.0f)), PLATEAU_GREEN))
        << "beyond the shadow";

    // Three palms around the point where the bomb falls.
    const Ogre::Vector3 burning[] = {target + Ogre::Vector3(-12, 0, 0), target + Ogre::Vector3(12, 0, 0),
                                     target + Ogre::Vector3(0, 0, -14)};
    for (const Ogre::Vector3& p : burning)
        palms->addTree(p);
    const std::size_t planted = palms->countTrees();
    look(camera, target + Ogre::Vector3(0, 30, 90), target + Ogre::Vector3(0, 4, 0));
    ASSERT_EQ(0, game.level->getScriptContext()->doString("tl_create_unit ('SampleCruiser', 'bomber', 0, 0, 5000)"));
    TLUnit* bomb = dropBomb(game, "bomber");
    ASSERT_NE(nullptr, bomb);
    bomb->setPosition(target + Ogre::Vector3(0, 40, 0));
    bomb->Speed = Ogre::Vector3(0, -100, 0);
    for (int frame = 0; frame < 100 && palms->getBurningTrees().empty(); ++frame)
        ASSERT_TRUE(game.frame());
    ASSERT_EQ(3u, palms->getBurningTrees().size());
    EXPECT_EQ(planted, palms->countTrees()) << "burning trees stand until their end";

    // The fire shows within ten steps under a burning crown (the blast's own
    // flash may still hide one of them).
    const std::int32_t lit = game.level->getOnFrameStartedCount();
    std::vector<Ogre::Vector3> fires;
    std::int32_t lastEnd = 0;
    for (const TLBurningTree& tree : palms->getBurningTrees())
    {
        // Beside the trunk, which stands in front of half the fire.
        fires.push_back(tree.getNode()->getPosition() + Ogre::Vector3(2.5f, 0, 0));
        lastEnd = std::max(lastEnd, tree.getEndStep());
    }
    bool seen = false;
    std::vector<Ogre::ColourValue> probed;
    while (!seen && game.level->getOnFrameStartedCount() < lit + 10)
    {
        ASSERT_TRUE(game.frame());
        const Frame frame(game.window());
        probed.clear();
        for (const Ogre::Vector3& at : fires)
            probed.push_back(frame.at(camera, at));
        seen = std::any_of(probed.begin(), probed.end(), showsFire);
    }
    writePicture(game, "QM_BURNING_TREES_PICTURE", "burning_trees.png");
    EXPECT_TRUE(seen) << "the fire by step " << game.level->getOnFrameStartedCount() << ": "
                      << testing::PrintToString(probed);

    // Gone after the last end step: the plateau shows where they burnt.
    while (game.level->getOnFrameStartedCount() < lastEnd)
        ASSERT_TRUE(game.run(20, 20));
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(palms->getBurningTrees().empty());
    EXPECT_EQ(planted - 3, palms->countTrees());
    writePicture(game, "QM_BURNT_TREES_PICTURE", "burnt_trees.png");
    const Frame after(game.window());
    for (const Ogre::Vector3& at : fires)
        EXPECT_TRUE(shows(after.at(camera, at), PLATEAU_GREEN)) << at;
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}
