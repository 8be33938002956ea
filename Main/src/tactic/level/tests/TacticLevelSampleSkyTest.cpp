// The sample battle's morning as the player sees it: the sunrise sky dome,
// the sun's disc, the horizon band before the far sea, and the lens flares that the
// island hides when the sun goes down behind it.

#include "StagedGame.h"
#include "TLSceneChecks.h"

#include "ConfigValues.h"
#include "TLTerrainManager.h"
#include "TreeValues.h"

#include <OgreCamera.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{
// The colours "sunrise.env" and its materials give besides the sky: the sun
// disc's middle and the horizon band.
const Ogre::ColourValue SUN_DISC(1.0f, 244.0f / 255.0f, 214.0f / 255.0f);

// Off the island's east coast, low over the sea.
const Ogre::Vector3 EAST_SEA(6000.0f, 150.0f, 1500.0f);

// The direction `degrees` to the side of `forward` (turning about the
// vertical), raised `elevation` degrees over the horizon.
Ogre::Vector3 turned(const Ogre::Vector3& forward, float degrees, float elevation)
{
    const Ogre::Vector3 level = Ogre::Quaternion(Ogre::Degree(degrees), Ogre::Vector3::UNIT_Y) *
                                Ogre::Vector3(forward.x, 0.0f, forward.z).normalisedCopy();
    const float up = Ogre::Math::Tan(Ogre::Degree(elevation));
    return (level + Ogre::Vector3(0.0f, up, 0.0f)).normalisedCopy();
}

void setLevelOption(StagedGame& game, const char* key, bool on)
{
    const ObjectAttributeRef config = game.application->getConfig();
    getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), key, true)->setValue(on);
}

// A place low on the island's ridge from which the ground hides the sun.
std::optional<Ogre::Vector3> behindTheRidge(const TLTerrainManager& terrain, const Ogre::Vector3& towardsSun)
{
    for (float x = 300.0f; x < 1700.0f; x += 10.0f)
    {
        const Ogre::Vector3 eye(x, terrain.getHeight(x, 0.0f) + 3.0f, 0.0f);
        const TLRayHit hit = terrain.rayIntersect(Ogre::Ray(eye, towardsSun), false);
        if (hit.first && hit.second < 3000.0f)
            return eye;
    }
    return std::nullopt;
}
}

TEST(TacticLevelSampleSky, theMorningShowsItsDomeSunAndFogAndTheBattleLeavesNothingBehind)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.activate();
    ASSERT_TRUE(game.frame());
    ASSERT_EQ("res://sunrise.env", game.level->getEnvName());

    // The sun up and to the left; the sky's probe as far to the right, well
    // above the horizon glow; the far sea straight ahead, past the fog's end.
    const Ogre::Vector3 towardsSun = -game.level->getLightDirection();
    const Ogre::Vector3 ahead = turned(towardsSun, -20.0f, 8.0f);
    Ogre::Camera& camera = *game.level->getCamera();
    look(camera, EAST_SEA, EAST_SEA + ahead * 1000.0f);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame morning(game.window());
    const char* wanted = std::getenv("QM_SUNRISE_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("sunrise.png").string());

    const Ogre::Vector3 sun = game.level->getSunNode()->_getDerivedPosition();
    EXPECT_TRUE(sun.positionEquals(EAST_SEA + 12000.0f * towardsSun, 1.0f)) << sun;
    const Ogre::Vector3 sky = EAST_SEA + turned(towardsSun, -40.0f, 14.0f) * 20000.0f;
    // The horizon band rings the scene 12 km from its middle, short of the
    // fog's start here: it hides the far sea and shows its own colour.
    const Ogre::Vector3 level = Ogre::Vector3(ahead.x, 0.0f, ahead.z).normalisedCopy();
    const Ogre::Vector3 flatEye(EAST_SEA.x, 0.0f, EAST_SEA.z);
    const float along = level.dotProduct(flatEye);
    const float toBand = -along + std::sqrt(along * along - flatEye.squaredLength() + 12000.0f * 12000.0f);
    const Ogre::Vector3 band = flatEye + level * toBand + Ogre::Vector3(0.0f, 300.0f, 0.0f);
    const struct
    {
        const char* what;
        Ogre::Vector3 point;
        Ogre::ColourValue colour;
    } probes[] = {{"the dome far above the horizon", sky, SUNRISE_SKY_COLOUR},
                  {"the sun's disc", sun, SUN_DISC},
                  {"the horizon band over the far sea", band, HORIZON_COLOUR}};
    for (const auto& probe : probes)
    {
        SCOPED_TRACE(probe.what);
        EXPECT_TRUE(shows(morning.at(camera, probe.point), probe.colour));
    }
    ASSERT_NE(nullptr, game.level->getFlaresRootNode());
    EXPECT_NE(nullptr, game.level->getFlaresRootNode()->getParent()) << "the flares are shown";

    game.deactivate();
    const Ogre::MeshPtr dome = Ogre::MeshManager::getSingleton().getByName("skydome.mesh");
    ASSERT_TRUE(dome);
    EXPECT_EQ("SkyDome2", dome->getSubMesh(0)->getMaterialName());
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

TEST(TacticLevelSampleSky, withoutOcclusionQueriesTheIslandHidesTheFlares)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    setLevelOption(game, "OcclusionTest", true);
    game.activate();
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.level->hasOcclusionQueries());
    // As the options menu re-applies the player's choice.
    setLevelOption(game, "OcclusionTest", false);
    game.level->applyOptions();
    ASSERT_FALSE(game.level->hasOcclusionQueries());

    const Ogre::Vector3 towardsSun = -game.level->getLightDirection();
    ASSERT_NE(nullptr, game.level->getTerrainManager());
    const std::optional<Ogre::Vector3> hidden = behindTheRidge(*game.level->getTerrainManager(), towardsSun);
    ASSERT_TRUE(hidden) << "no place on the ridge where the ground hides the sun";
    const Ogre::Vector3 overTheRidge = *hidden + Ogre::Vector3(0.0f, 1500.0f, 0.0f);
    Ogre::Camera& camera = *game.level->getCamera();
    const struct
    {
        const char* where;
        Ogre::Vector3 eye;
        Ogre::Vector3 target;
        bool shown;
    } views[] = {
        {"high, looking at the sun", overTheRidge, overTheRidge + towardsSun, true},
        {"behind the ridge, looking at the sun", *hidden, *hidden + towardsSun, false},
        {"high, looking away from the sun", overTheRidge, overTheRidge - towardsSun, false},
        {"high again, looking at the sun", overTheRidge, overTheRidge + towardsSun, true},
    };
    for (const auto& view : views)
    {
        look(camera, view.eye, view.target);
        ASSERT_TRUE(game.frame());
        EXPECT_EQ(view.shown, game.level->getFlaresRootNode()->getParent() != nullptr) << view.where;
    }
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}
