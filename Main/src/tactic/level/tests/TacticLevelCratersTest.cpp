// Craters on the staged battle's island, placed where an explosion would
// place them, watched through the window as they fade in, lie there and go.

#include "StagedGame.h"
#include "TLSceneChecks.h"

#include "TLCraterManager.h"
#include "TLExplosionManager.h"
#include "TLTerrainManager.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreOverlay.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The blot's colour at full opacity (the generated texture, unlit).
const Ogre::ColourValue BLOT(28 / 255.0f, 22 / 255.0f, 16 / 255.0f);
const std::uint32_t CRATER_SEED = 7;

float brightness(const Ogre::ColourValue& colour) { return colour.r + colour.g + colour.b; }

// A point of the island's slope west of the plateau: the first point, going
// west, that lies `drop` below the plateau.
Ogre::Vector3 slopePoint(const TLTerrainManager& terrain, float z, float drop)
{
    Ogre::Vector3 point(PLATEAU.x, 0.0f, z);
    while (terrain.getHeight(point.x, point.z) > PLATEAU.y - drop && point.x > -4000.0f)
        point.x -= 2.0f;
    point.y = terrain.getHeight(point.x, point.z);
    return point;
}

// The update ticks the craters have seen: the age of the first of them.
int ageOf(const Ogre::Entity* crater) { return TLCraterManager::getTimeObject(crater)->age; }

// The staged battle started, with the craters its configuration asks for.
class TacticLevelCraters : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.activate();
        ASSERT_TRUE(game.frame());
        manager = game.level->getCraterManager();
        ASSERT_NE(nullptr, manager) << "the staged configuration shows craters";
        ASSERT_TRUE(game.level->hasCraters());
    }

    StagedGame game;
    TLCraterManager* manager = nullptr;
};
}

TEST_F(TacticLevelCraters, cratersOnTheIslandsSlopeFadeInShowTheirBlotsAndGoAfterTheirTime)
{
    ASSERT_EQ(3u, manager->getGroupCount());
    const TLTerrainManager& terrain = *game.level->getTerrainManager();

    // Small, medium and large, as an explosion's size class picks them,
    // each far enough from the others.
    const std::vector<Ogre::Vector3> points = {slopePoint(terrain, -60.0f, 40.0f), slopePoint(terrain, 0.0f, 40.0f),
                                              slopePoint(terrain, 70.0f, 40.0f)};
    // The same scales and turns in every run: a flat decal lies 1.2 over its
    // corners, and where the ground between them bulges more than that, part
    // of it is under the ground; these lie clear of it by half a unit.
    OgreExt::Math::buildRandTableNoNet(CRATER_SEED);
    for (int k = 0; k < 3; ++k)
        game.level->addCrater(points[k], k, 700, 0.2f);
    ASSERT_EQ(3u, manager->getCraters().size()) << game.installation.log();
    const std::vector<Ogre::Entity*> craters(manager->getCraters().begin(), manager->getCraters().end());
    for (const Ogre::Entity* crater : craters)
    {
        const Ogre::Vector3 at = crater->getParentSceneNode()->getPosition();
        EXPECT_GT(at.y, terrain.getHeight(at.x, at.z)) << "above the ground it lies on";
        EXPECT_GT((crater->getParentSceneNode()->getOrientation() * Ogre::Vector3::UNIT_Y).y, 0.0f);
    }
    // The medium kind's texture, on its own copy of the material.
    const Ogre::TextureUnitState* medium =
        craters[1]->getSubEntity(0)->getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(0);
    EXPECT_EQ("CraterBlot.png", medium->getTextureName());
    EXPECT_NE("TL/Crater", craters[1]->getSubEntity(0)->getMaterialName());

    // Fading in over the first ticks.
    float lastAlpha = -1.0f;
    for (int frame = 0; frame < 200 && ageOf(craters[0]) < 10; ++frame)
    {
        ASSERT_TRUE(game.step());
        const float alpha = float(craters[0]->getSubEntity(0)->getMaterial()->getTechnique(0)->getPass(0)
                                      ->getTextureUnitState(0)->getAlphaBlendMode().alphaArg1);
        EXPECT_GE(alpha, lastAlpha);
        lastAlpha = alpha;
    }
    EXPECT_NEAR(0.9f, lastAlpha, 1e-4f);
    for (int frame = 0; frame < 2000 && ageOf(craters[0]) < 80; ++frame)
        ASSERT_TRUE(game.step());
    ASSERT_EQ(80, ageOf(craters[0]));

    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Vector3 middle = points[1];
    // From high over the plateau, down the slope to the beach and the sea:
    // a low view lets the terrain's coarser levels of detail cover the decals.
    look(camera, middle + Ogre::Vector3(250, 500, 0), middle);
    ASSERT_TRUE(game.frame());
    const char* wanted = std::getenv("QM_SAMPLE_CRATERS_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("sample_craters.png").string());
    const Frame seen(game.window());
    for (int k = 0; k < 3; ++k)
    {
        const Ogre::Vector3 centre = craters[std::size_t(k)]->getParentSceneNode()->getPosition();
        const Ogre::Vector3 aside(centre.x, 0.0f, centre.z + (k == 0 ? -40.0f : 40.0f));
        const Ogre::Vector3 ground(aside.x, terrain.getHeight(aside.x, aside.z), aside.z);
        const Ogre::ColourValue blot = seen.at(camera, centre);
        EXPECT_LT(brightness(blot), 0.5f * brightness(seen.at(camera, ground))) << "crater " << k << " shows " << blot;
        EXPECT_LT(brightness(blot), brightness(BLOT) + 0.25f) << "crater " << k << " shows " << blot;
    }
    EXPECT_LT(seen.largestColourShare(), 0.6);

    // Gone after their time: 100 ticks, and the two after it.  The battle's
    // own explosions may leave craters of their own meanwhile.
    std::vector<std::string> names;
    for (const Ogre::Entity* crater : craters)
        names.push_back(crater->getName());
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    const auto anyLeft = [&] {
        return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return scene.hasEntity(name); });
    };
    int steps = 0;
    for (; steps < 3000 && anyLeft(); ++steps)
        ASSERT_TRUE(game.step());
    EXPECT_FALSE(anyLeft());
    EXPECT_GT(steps, 8 * 19) << "not before their time";
    game.deactivate();
    EXPECT_EQ(nullptr, game.level->getCraterManager());
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

TEST_F(TacticLevelCraters, anExplosionOnLandLeavesACraterAndOneAtSeaNone)
{
    TLExplosionManager* explosions = game.level->getExplosionManager();
    ASSERT_NE(nullptr, explosions);
    const TLTerrainManager& terrain = *game.level->getTerrainManager();
    const std::size_t before = manager->getCraters().size();

    // A plane's wreck on the plateau, then one in the sea far off the island.
    const Ogre::Vector3 land(PLATEAU.x, terrain.getHeight(PLATEAU.x, PLATEAU.z), PLATEAU.z + 300.0f);
    explosions->createExplosion("AirplaneBigExpl", land, nullptr, "Bomber1", 1.0f, true, 0);
    ASSERT_EQ(before + 1, manager->getCraters().size()) << game.installation.log();
    const Ogre::Entity* crater = manager->getCraters().back();
    EXPECT_EQ("CraterDecal15.mesh", crater->getMesh()->getName()) << "a plane leaves a medium crater";
    EXPECT_NEAR(land.x, crater->getParentSceneNode()->getPosition().x, 1e-3f);
    const int ticks = TLCraterManager::getTimeObject(crater)->timeToLive;
    EXPECT_GE(ticks, 3000 / 7);
    EXPECT_LE(ticks, 6000 / 7);

    const Ogre::Vector3 sea(3900.0f, 0.0f, 3900.0f);
    ASSERT_LT(terrain.getHeight(sea.x, sea.z), 0.0f);
    explosions->createExplosion("AirplaneBigExpl", Ogre::Vector3(sea.x, terrain.getHeight(sea.x, sea.z), sea.z),
                                nullptr, "Bomber1", 1.0f, true, 0);
    EXPECT_EQ(before + 1, manager->getCraters().size());
    EXPECT_TRUE(game.frame());
    game.deactivate();
}
