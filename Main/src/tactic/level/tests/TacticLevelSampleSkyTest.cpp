// The sample battle's morning as the player sees it: the sunrise sky dome,
// the sun's disc, the horizon band before the far sea, and the lens flares that the
// island hides when the sun goes down behind it.

#include "StagedGame.h"
#include "TLSceneChecks.h"

#include "ConfigValues.h"
#include "TLCloudManager.h"
#include "TLTerrainManager.h"
#include "TLWeather.h"
#include "TreeValues.h"

#include <OgreCamera.h>
#include <OgreMesh.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // Clear of the panels under the minimap in the window's upper right.
    const Ogre::Vector3 sky = EAST_SEA + turned(towardsSun, -25.0f, 14.0f) * 20000.0f;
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

namespace
{
// The morning's fog ("sunrise.env").
const Ogre::ColourValue MORNING_FOG(0.85f, 0.62f, 0.5f);
}

TEST(TacticLevelSampleSky, pastTheSeasFarEdgeTheWindowShowsTheFogUpToTheDome)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    // No cloud between the camera and the far sea.
    setLevelOption(game, "ShowClouds", false);
    game.activate();
    ASSERT_TRUE(game.frame());
    ASSERT_EQ("res://sunrise.env", game.level->getEnvName());
    // High over the open sea outside the horizon band's ring, looking out
    // and a little down: the sea is drawn as far as the far clip, and the
    // horizon stands above where it ends.
    const Ogre::Vector3 eye(0.0f, 2000.0f, 13500.0f);
    Ogre::Camera& camera = *game.level->getCamera();
    look(camera, eye, eye + Ogre::Vector3(0.0f, -70.0f, 1000.0f));
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame morning(game.window());
    const char* wanted = std::getenv("QM_FAR_SEA_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("far_sea.png").string());
    const Ogre::Vector3 out(0.0f, 0.0f, 1.0f);
    const Ogre::Vector3 seaBelow(eye.x, 0.0f, eye.z);
    ASSERT_GT(camera.getFarClipDistance(), 14000.0f);
    ASSERT_LT(camera.getFarClipDistance(), 20000.0f);
    // Past the far clip, under the dome's rim and near the horizon: no sky
    // below the horizon, only the fog the far sea fades into.
    for (float ahead : {20000.0f, 60000.0f})
        EXPECT_TRUE(shows(morning.at(camera, seaBelow + out * ahead), MORNING_FOG)) << ahead << " out";
    EXPECT_TRUE(shows(morning.at(camera, seaBelow + out * 13950.0f), MORNING_FOG)) << "the sea where the fog closes";
    EXPECT_FALSE(shows(morning.at(camera, seaBelow + out * 6000.0f), MORNING_FOG)) << "the near sea";
    EXPECT_TRUE(shows(morning.at(camera, eye + Ogre::Vector3(0.0f, 3500.0f, 20000.0f)), SUNRISE_SKY_COLOUR))
        << "the dome above the horizon";

    // A script that lifts the fog leaves the plain sky there.
    game.level->getSceneManager()->setFog(Ogre::FOG_NONE);
    ASSERT_TRUE(game.frame());
    const Frame clear(game.window());
    EXPECT_TRUE(shows(clear.at(camera, seaBelow + out * 20000.0f), SKY_COLOUR));
    game.deactivate();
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

namespace
{
// The rain's streaks as "weather.particle" colours them.
const Ogre::ColourValue RAIN_STREAK(0.78f, 0.82f, 0.88f);

// A battle handed over from the map at 14:00 with clouds at `cloudsDist`.
ObjectAttributeRef battleUnderClouds(float cloudsDist)
{
    ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
    ObjectAttributeRef common = getChildObject(tree, "CommonInfo", true);
    writeChildValue<StringAttribute>(common, "Time", "14:00");
    writeChildValue<FloatAttribute>(common, "CloudsDist", cloudsDist);
    return tree;
}

// Streaks are thin: a probe is a small patch of the window, rainy when any
// of its points shows the streaks' colour.
bool rainAround(const Frame& frame, float x, float y)
{
    for (float dy = -0.04f; dy <= 0.04f; dy += 0.004f)
        for (float dx = -0.04f; dx <= 0.04f; dx += 0.004f)
            if (shows(frame.atScreen(x + dx, y + dy), RAIN_STREAK))
                return true;
    return false;
}

int rainyProbes(const Frame& frame)
{
    int rainy = 0;
    for (float x : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f})
        rainy += rainAround(frame, x, 0.5f) ? 1 : 0;
    return rainy;
}

// Looks over the sea a little downwards from `eye`, so the dark water stands
// behind the streaks, and lets the rain fall for a few frames.  The streaks'
// places are the particle system's own draws, so one frame may leave a probe
// between them: the most rainy probes of three frames count.
int rainBefore(StagedGame& game, const Ogre::Vector3& eye, const char* picture)
{
    look(*game.level->getCamera(), eye, eye + Ogre::Vector3(1000.0f, -250.0f, 0.0f));
    for (int i = 0; i < 6; ++i)
        game.frame();
    const char* folder = std::getenv("QM_RAIN_PICTURES");
    if (folder != nullptr)
        game.window().writeContentsToFile(std::string(folder) + "/" + picture);
    int rainy = rainyProbes(Frame(game.window()));
    for (int i = 0; i < 2; ++i)
    {
        game.frame();
        rainy = std::max(rainy, rainyProbes(Frame(game.window())));
    }
    return rainy;
}
}

TEST(TacticLevelSampleSky, rainFallsBeforeTheCameraWhereverItGoesUnderNearCloudsOnly)
{
    SKIP_WITHOUT_DISPLAY();
    const struct
    {
        float cloudsDist;
        bool rain;
    } cases[] = {{5.0f, true}, {30.0f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cloudsDist);
        StagedGame game;
        ASSERT_TRUE(game.ready()) << game.installation.log();
        game.application->getInterModuleData() = battleUnderClouds(c.cloudsDist);
        game.activate();
        ASSERT_TRUE(game.frame());
        if (c.rain)
        {
            EXPECT_EQ("res://cloudy_foggy.env", game.level->getEnvName());
        }
        ASSERT_NE(nullptr, game.level->getWeather());
        EXPECT_EQ(c.rain, game.level->getWeather()->getRainSystem() != nullptr);
        const std::string name = c.rain ? "rain" : "clear";
        const int here = rainBefore(game, EAST_SEA, (name + ".png").c_str());
        const Ogre::Vector3 moved = EAST_SEA + Ogre::Vector3(2000.0f, 0.0f, 0.0f);
        const int there = rainBefore(game, moved, (name + "_moved.png").c_str());
        if (c.rain)
        {
            EXPECT_GE(here, 3);
            EXPECT_GE(there, 3) << "the rain stayed behind";
        }
        else
        {
            EXPECT_EQ(0, here);
            EXPECT_EQ(0, there);
        }
        game.deactivate();
        EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
    }
}

namespace
{
// One puff at its cloud's centre (alpha 0.5), 500 across each way from its
// middle, fully lit, from the first quarter of the puff texture.
std::unique_ptr<TLCloud> onePuffCloud()
{
    const std::vector<float> draws{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 1.0f, 0.2f, 0.2f};
    auto next = std::make_shared<std::size_t>(0);
    return std::make_unique<TLCloud>(1500.0f, 1, 9.0, [draws, next] { return draws.at((*next)++); });
}

// How far each channel of `seen` went from `under` towards white.
::testing::AssertionResult blendsWhiteOver(const Ogre::ColourValue& seen, const Ogre::ColourValue& under)
{
    for (int channel = 0; channel < 3; ++channel)
    {
        const float share = (seen[channel] - under[channel]) / (1.0f - under[channel]);
        if (!(share > 0.25f && share < 0.55f))
            return ::testing::AssertionFailure() << "shows " << seen << " over " << under << ": channel " << channel
                                                 << " is " << share << " of the way to white";
    }
    return ::testing::AssertionSuccess();
}
}

TEST(TacticLevelSampleSky, aCloudPuffShowsWhiteOverTheDomeFacingTheCameraFromEverySide)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    setLevelOption(game, "ShowClouds", true);
    game.activate();
    ASSERT_TRUE(game.frame());
    TLCloudManager* clouds = game.level->getCloudManager();
    ASSERT_NE(nullptr, clouds);
    EXPECT_EQ(clouds, theTLCloudManager);
    clouds->setNumberOfClouds(0);
    clouds->createClouds();
    TLCloud& cloud = clouds->addCloud(onePuffCloud());
    const float size = cloud.getPuffs().at(0).size;
    ASSERT_FLOAT_EQ(500.0f, size);

    const Ogre::Vector3 eye = EAST_SEA;
    const Ogre::Vector3 puff = eye + Ogre::Vector3(0.0f, 1500.0f, 3000.0f);
    cloud.setCentre(puff);
    Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Vector3 sideways = Ogre::Vector3(-3000.0f, -1500.0f, 0.0f);
    const char* wanted = std::getenv("QM_CLOUD_PICTURE");
    int view = 0;
    for (const Ogre::Vector3& from : {eye, puff + sideways})
    {
        SCOPED_TRACE(view == 0 ? "from the south" : "from the west");
        look(camera, from, puff);
        clouds->rebuildGeometry();
        ASSERT_TRUE(game.frame());
        ASSERT_TRUE(game.frame());
        const Frame frame(game.window());
        game.window().writeContentsToFile(wanted != nullptr ? std::string(wanted) + std::to_string(view) + ".png"
                                                            : game.installation.path("cloud.png").string());
        const Ogre::Vector3 right = camera.getDerivedRight();
        // The dome just beside the quad, on either side.
        for (float side : {-1.0f, 1.0f})
        {
            const Ogre::ColourValue dome = frame.at(camera, puff + right * side * 1.6f * size);
            EXPECT_TRUE(shows(dome, frame.at(camera, puff + right * side * 2.2f * size)));
            // Across the quad's width, whichever way the camera looks at it.
            for (float across : {0.0f, 0.25f})
                EXPECT_TRUE(blendsWhiteOver(frame.at(camera, puff + right * side * across * size), dome))
                    << "at " << side * across << " of the size";
        }
        ++view;
    }
    game.deactivate();
    EXPECT_EQ(nullptr, theTLCloudManager);
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}
