// The sample battle's world as the player sees it: the island's layout
// restored by its map script; the pictures of the sky and the sun, the
// horizon band, the plateau with its buildings and river, both forests, the
// coast line and its waves, the open sea, a cruiser mirrored in it, a splash
// and a burning ship, each part told apart from the others by its own
// colour; the weather of a rainy battle, the moving sea, a house bombed
// down, and a battle that the world's options leave as it was.

#include "TLLeftoverChecks.h"
#include "TLWorldViews.h"

#include "CWaterCoastManager.h"
#include "ColourDifference.h"
#include "TLCloudManager.h"
#include "TLExplosionManager.h"
#include "TLModuleServices.h"
#include "TLRiver.h"
#include "TLRiverManager.h"
#include "TLShip.h"
#include "TLSimpleRenderable.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLTerrainManager.h"
#include "TLTreeManager.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUIMinimap.h"
#include "TLUnitManager.h"
#include "TextConvert.h"

#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreParticleSystem.h>
#include <OgreRenderSystem.h>
#include <OgreRenderWindow.h>
#include <OgreRoot.h>
#include <OgreSceneNode.h>
#include <OgreSubMesh.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The sample data's colours: the buildings' unlit materials
// (statics.material), the trees' leaves (sample_palm.tga, sample_pine.tga),
// the river's water over the plateau ("River.png", alpha 230), and the
// middle of the sun's disc (SunDisc.png).
const Ogre::ColourValue WORLD_HOUSE_WALL(0.8f, 0.6f, 0.2f);
const Ogre::ColourValue WORLD_HANGAR(0.5f, 0.55f, 0.3f);
const Ogre::ColourValue WORLD_PALM_LEAVES(160 / 255.0f, 200 / 255.0f, 40 / 255.0f);
const Ogre::ColourValue WORLD_PINE_LEAVES(20 / 255.0f, 80 / 255.0f, 70 / 255.0f);
const Ogre::ColourValue WORLD_RIVER_WATER(40 / 255.0f, 120 / 255.0f, 220 / 255.0f);
const float WORLD_RIVER_ALPHA = 230 / 255.0f;
const Ogre::ColourValue WORLD_SUN_DISC(1.0f, 244 / 255.0f, 214 / 255.0f);
// A burning ship's flames over a fire port (component_smoke1 of
// unit_effects.particle).
const Ogre::ColourValue WORLD_SHIP_FIRE(1.0f, 0.5f, 0.1f);
// The splash's particles (explosions.particle).
const Ogre::ColourValue WORLD_SPLASH(0.7f, 0.9f, 1.0f);
// The sample cruiser's hull as the unit samples colour it (unlit), and its
// far model, which the water mirrors.
const Ogre::ColourValue WORLD_CRUISER_HULL(0.45f, 0.47f, 0.5f);
const Ogre::ColourValue WORLD_CRUISER_FAR(0.6f, 0.2f, 0.7f);
// A thick cloud's middle: its puffs' texture is white, and the clear
// weathers light them fully (the environments' "LuminosityCoeff").
const Ogre::ColourValue WORLD_CLOUD_WHITE(1.0f, 1.0f, 1.0f);

// Off the island's east coast, low over the sea.
const Ogre::Vector3 WORLD_EAST_SEA(6000.0f, 150.0f, 1500.0f);

// Log lines telling of something the sample data lacks.
std::vector<std::string> worldMissingLines(const std::string& log)
{
    static const char* const words[] = {"missing",        "not found",     "can't find", "cannot find",
                                        "no material",    "cannot load",   "no template", "unknown template",
                                        "no such",        "particle template"};
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.find("WARNING") == std::string::npos && line.find("ERROR") == std::string::npos)
            continue;
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (std::any_of(std::begin(words), std::end(words),
                        [&](const char* word) { return lower.find(word) != std::string::npos; }))
            lines.push_back(line);
    }
    return lines;
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// The drawn ground between the heightmap's samples lies between the
// heights of the four around the point.
::testing::AssertionResult onDrawnGround(const TLTerrainManager& terrain, const Ogre::Vector3& at)
{
    const float sample = 8000.0f / 256.0f;
    float low = at.y + 1000.0f, high = at.y - 1000.0f;
    for (float dx : {0.0f, sample})
        for (float dz : {0.0f, sample})
        {
            const float ground = terrain.getHeight(at.x + dx, at.z + dz);
            low = std::min(low, ground);
            high = std::max(high, ground);
        }
    if (at.y >= low - 0.5f && at.y <= high + 0.5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not between the ground's " << low << " and " << high;
}

// The place `distance` out from the middle of the hangar's wall that faces
// away from `towards`, on the side `towards` points to most (east or west,
// else north or south), so that the hangar stands between it and there.
Ogre::Vector3 hangarWallFacing(const TLStaticObject& hangar, const Ogre::Vector3& towards, float distance)
{
    const Ogre::AxisAlignedBox& box = hangar.getBoundingBox();
    Ogre::Vector3 place = box.getCenter();
    if (std::abs(towards.x) >= std::abs(towards.z))
        place.x = towards.x < 0.0f ? box.getMaximum().x + distance : box.getMinimum().x - distance;
    else
        place.z = towards.z < 0.0f ? box.getMaximum().z + distance : box.getMinimum().z - distance;
    return place;
}

// Where the cruiser's hull stands, seen from near enough for its full model.
Ogre::AxisAlignedBox cruiserHull(StagedGame& game, TLUnit& cruiser)
{
    world_views::see(game, {"near the cruiser", cruiser.getPosition() + Ogre::Vector3(150.0f, 20.0f, 0.0f),
                            cruiser.getPosition()});
    return world_views::worldBoxOfMesh(*cruiser.getSceneNode(), "sample_cruiser.mesh");
}

// The dome above its horizon glow: the morning's tint, else the clear day's.
Ogre::ColourValue domeColourOf(const std::string& environment)
{
    return environment == "res://sunrise.env" ? SUNRISE_SKY_COLOUR : DAY_SKY_COLOUR;
}

// The share of the fog's colour the scene's fog gives a point `depth` ahead
// of the camera.
float worldFogShare(const Ogre::SceneManager& scene, float depth)
{
    switch (scene.getFogMode())
    {
    case Ogre::FOG_LINEAR:
        return std::clamp((depth - scene.getFogStart()) / (scene.getFogEnd() - scene.getFogStart()), 0.0f, 1.0f);
    case Ogre::FOG_EXP:
        return 1.0f - std::exp(-scene.getFogDensity() * depth);
    case Ogre::FOG_EXP2:
        return 1.0f - std::exp(-std::pow(scene.getFogDensity() * depth, 2.0f));
    default:
        return 0.0f;
    }
}

// How many of the cloud's puffs stand within a third of its radius of its
// middle: how thick the middle is.
std::size_t worldPuffsAtMiddle(const TLCloud& cloud)
{
    return std::size_t(std::count_if(cloud.getPuffs().begin(), cloud.getPuffs().end(), [&](const TLCloudPuff& puff) {
        return puff.offset.length() < cloud.getRadius() / 3.0f;
    }));
}

// The cloud of the thickest middle whose middle and the place `back` from it
// stand over the open sea, clear of the island's hills.
const TLCloud* worldThickCloudOverSea(const TLCloudManager& clouds, const Ogre::Vector3& back)
{
    const TLCloud* thickest = nullptr;
    for (const auto& cloud : clouds.getClouds())
    {
        const Ogre::Vector3 centre = cloud->getCentre();
        const Ogre::Vector3 eye = centre + back;
        const bool overSea = Ogre::Vector2(centre.x, centre.z).length() > 4500.0f &&
                             Ogre::Vector2(eye.x, eye.z).length() > 4500.0f;
        if (overSea && (thickest == nullptr || worldPuffsAtMiddle(*cloud) > worldPuffsAtMiddle(*thickest)))
            thickest = cloud.get();
    }
    return thickest;
}

class TacticLevelSampleWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        // The coast line is the one part the sample configuration leaves off.
        world_views::setLevelOption<BooleanAttribute>(game, "ShowCoast", true);
        // The clouds stand where chance puts them, over any view's probes:
        // the cloud's own view switches them on.
        world_views::setLevelOption<BooleanAttribute>(game, "ShowClouds", false);
        ASSERT_TRUE(world_views::startSampleBattle(game, 20));
        game.level->sendSetPause(true);
        world_views::showTheWorldAlone(game);
    }

    // The view's picture kept as `file`, its probes checked, and no colour
    // covering most of it.
    void expectView(const world_views::View& view, const std::vector<world_views::Probe>& probes)
    {
        SCOPED_TRACE(view.name);
        const Frame seen = world_views::see(game, view);
        world_views::keepPicture(game, "world_" + view.name + ".png");
        world_views::expectProbes(seen, *game.level->getCamera(), probes);
        EXPECT_LE(seen.largestColourShare(), 0.6);
        all.insert(all.end(), probes.begin(), probes.end());
    }

    StagedGame game;
    std::vector<world_views::Probe> all;
};
}

TEST_F(TacticLevelSampleWorld, theMapScriptRestoresTheIslandsRiverBuildingsAndForestsWithNothingMissing)
{
    ASSERT_NE(nullptr, game.level->getRiverManager());
    const auto& rivers = game.level->getRiverManager()->getRivers();
    ASSERT_EQ(1u, rivers.size());
    const TLRiver& river = *rivers.begin()->second;
    EXPECT_GE(river.getNumPoints(), 7u);
    TLTerrainManager& terrain = *game.level->getTerrainManager();
    // From the plateau down into the sea.
    const Ogre::Vector3& source = river.getPoint(0);
    const Ogre::Vector3& mouth = river.getPoint(river.getNumPoints() - 1);
    EXPECT_NEAR(PLATEAU.y, terrain.getHeight(source.x, source.z), 1e-3);
    EXPECT_LT(terrain.getHeight(mouth.x, mouth.z), 0.0f);
    for (std::size_t i = 0; i < river.getNumPoints(); ++i)
        EXPECT_GT(river.getPoint(i).y, std::max(0.0f, terrain.getHeight(river.getPoint(i).x, river.getPoint(i).z)))
            << "point " << i << " lies above the ground and the sea";

    ASSERT_NE(nullptr, game.level->getStaticObjectManager());
    std::map<std::string, int> prototypes;
    for (const auto& [name, object] : game.level->getStaticObjectManager()->getObjects())
        ++prototypes[object->getPrototypeName()];
    EXPECT_EQ((std::map<std::string, int>{{"sample_hangar", 1}, {"sample_house", 4}, {"sample_tank", 1}}), prototypes);

    TLTreeManager* trees = game.level->getTreeManager();
    ASSERT_NE(nullptr, trees);
    for (const char* kind : {"SamplePalm", "SamplePine"})
    {
        const TLTreeManager::ForestRef forest = trees->getForest(kind);
        ASSERT_TRUE(forest) << kind;
        EXPECT_GT(forest->countTrees(), 200u) << kind;
        for (const TLTreeInstance& tree : world_views::treesOf(*forest))
            EXPECT_TRUE(onDrawnGround(terrain, tree.position)) << kind << " at " << tree.position;
    }

    const std::vector<std::string> missing = worldMissingLines(game.installation.log());
    EXPECT_TRUE(missing.empty()) << joinedLines(missing);
    const std::vector<std::string> errors = sample_fight::errorLines(game.installation.log());
    EXPECT_TRUE(errors.empty()) << joinedLines(errors);
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

TEST_F(TacticLevelSampleWorld, theNamedViewsShowEachPartOfTheWorldInItsOwnColour)
{
    using world_views::Probe;
    using world_views::View;
    TLStaticObjectManager& statics = *game.level->getStaticObjectManager();
    TLTreeManager& trees = *game.level->getTreeManager();
    const TLStaticObject* house = statics.getObject("sample_isle_house_4");
    const TLStaticObject* hangar = statics.getObject("sample_isle_hangar");
    ASSERT_TRUE(house != nullptr && hangar != nullptr);

    // Over the plateau from the south-east, towards the sea beyond it: a
    // house's south wall, the hangar's roof and the open ground between them.
    expectView({"plateau", Ogre::Vector3(-1250.0f, PLATEAU.y + 63.0f, 900.0f),
                Ogre::Vector3(-1480.0f, PLATEAU.y + 20.0f, 700.0f)},
               {{"a house's wall", house->getPosition() + Ogre::Vector3(0, 4, 6), WORLD_HOUSE_WALL},
                {"the hangar's roof", hangar->getPosition() + Ogre::Vector3(0, 12, 0), WORLD_HANGAR},
                {"the plateau", Ogre::Vector3(-1430.0f, PLATEAU.y, 690.0f), PLATEAU_GREEN}});

    // Along the river from the plateau's edge down to the sea.
    const TLRiver& river = *game.level->getRiverManager()->getRivers().begin()->second;
    const Ogre::Vector3 upstream = river.getPoint(1);
    const Ogre::Vector3 onPlateau = river.getPoint(3);
    const Ogre::Vector3 mouth = river.getPoint(river.getNumPoints() - 1);
    expectView({"river", upstream + Ogre::Vector3(0, 150, 0), Ogre::Vector3(mouth.x, 0.0f, mouth.z)},
               {{"the river's water", onPlateau,
                 WORLD_RIVER_WATER * WORLD_RIVER_ALPHA + PLATEAU_GREEN * (1.0f - WORLD_RIVER_ALPHA)},
                {"the water disc", Ogre::Vector3(mouth.x - 250.0f, 0.0f, mouth.z + 150.0f), SEA_COLOUR}});

    // At the south-western shore, the palms above the beach.
    const Ogre::Vector3 shore(-1663.0f, 80.0f, 2375.0f);
    const TLTreeInstance palm = world_views::nearestTree(*trees.getForest("SamplePalm"), shore);
    expectView({"shore", shore, palm.position + Ogre::Vector3(0, 8, 0)},
               {{"a palm's crown", world_views::pointOfTree(palm, Ogre::Vector3(0, 13, 0)), WORLD_PALM_LEAVES}});

    // The coast line below the palms and, within 300 frames, a wave rolling
    // onto it, from 350 out and 120 up.
    ASSERT_FALSE(game.level->getTerrainManager()->getEntries().empty());
    const CWaterCoastManager* coast = game.level->getTerrainManager()->getEntries().front()->coast;
    ASSERT_TRUE(coast != nullptr && coast->isEnabled());
    const std::vector<CoastVertex>& strip = coast->getStripVertices();
    ASSERT_FALSE(strip.empty());
    const Ogre::Vector3 beach = Ogre::Vector3(shore.x, 0.0f, shore.z).normalisedCopy() * 2556.0f;
    std::size_t nearest = 0;
    for (std::size_t group = 0; group < strip.size(); group += 6)
        if (coastVertexPosition(strip[group]).squaredDistance(beach) <
            coastVertexPosition(strip[nearest]).squaredDistance(beach))
            nearest = group;
    const Ogre::Vector3 line = world_views::coastStripMiddle(strip, nearest);
    const View coastView{"coast", line + Ogre::Vector3(line.x, 0.0f, line.z).normalisedCopy() * 350.0f +
                                      Ogre::Vector3(0.0f, 120.0f, 0.0f),
                         line};
    const Ogre::ColourValue ambient = game.level->getAmbientLight();
    bool covered = false;
    for (const auto& wave : coast->getWaves())
        covered = covered || (wave->getRenderable() != nullptr &&
                              wave->getRenderable()->getBoundingBox().intersects(Ogre::Sphere(line, 10.0f)));
    if (!covered)
        expectView(coastView, {{"the coast line", line, Ogre::ColourValue(ambient.r, ambient.g, ambient.b)}});
    const std::vector<Ogre::ColourValue> waveColours = world_views::waveFrameColours();
    bool waveSeen = false;
    for (int frame = 0; frame < 300 && !waveSeen; ++frame)
    {
        ASSERT_TRUE(game.frame());
        const Frame shown(game.window());
        for (const auto& wave : coast->getWaves())
            if (wave->getRenderable() != nullptr)
                for (const Ogre::ColourValue& colour : waveColours)
                    waveSeen = waveSeen || shows(shown.at(*game.level->getCamera(), world_views::coastWaveMiddle(*wave)), colour);
    }
    world_views::keepPicture(game, "world_coast_wave.png");
    EXPECT_TRUE(waveSeen) << "a wave at the shore";

    // North of the ridge, its pines.
    const Ogre::Vector3 ridge(940.0f, 400.0f, -2600.0f);
    const TLTreeInstance pine = world_views::nearestTree(*trees.getForest("SamplePine"), ridge);
    expectView({"ridge", ridge, pine.position + Ogre::Vector3(0, 5, 0)},
               {{"a pine's crown", world_views::pointOfTree(pine, Ogre::Vector3(0, 5, 0)), WORLD_PINE_LEAVES}});

    // Up past the hangar's wall at the sun, a little aside so that the lens
    // flares leave its disc alone, and the dome beside it.
    const Ogre::Vector3 towardsSun = -game.level->getLightDirection();
    const float sunElevation = Ogre::Math::ASin(towardsSun.y).valueDegrees();
    // A high sun is looked at from nearer the wall, so that its top still
    // stands a little above the middle of the view.
    const float eyeHeight = PLATEAU.y + 2.0f;
    const float wallAbove = hangar->getBoundingBox().getMaximum().y - eyeHeight;
    const float nearWall = wallAbove / Ogre::Math::Tan(Ogre::Degree(std::max(sunElevation - 8.0f, 1.0f)));
    const Ogre::Vector3 underHangar = hangarWallFacing(*hangar, towardsSun, std::min(12.0f, nearWall));
    const Ogre::Vector3 sunEye(underHangar.x, eyeHeight, underHangar.z);
    expectView({"sun", sunEye, sunEye + world_views::bearing(towardsSun, 6.0f, sunElevation - 10.0f) * 100.0f},
               {{"the sky dome", sunEye + world_views::bearing(towardsSun, 15.0f, sunElevation + 5.0f) * 20000.0f,
                 domeColourOf(game.level->getEnvName())},
                {"the sun's disc", sunEye + towardsSun * 12000.0f, WORLD_SUN_DISC}});
    const Ogre::Vector3 outwards = Ogre::Vector3(WORLD_EAST_SEA.x, 0.0f, WORLD_EAST_SEA.z).normalisedCopy();
    expectView({"horizon", WORLD_EAST_SEA, WORLD_EAST_SEA + world_views::bearing(outwards, 0.0f, 3.0f) * 1000.0f},
               {{"the horizon band", world_views::onRing(WORLD_EAST_SEA, outwards, 12000.0f, 300.0f), HORIZON_COLOUR}});

    // Out past the horizon band's ring, high over the open sea and looking
    // out: the far sea turns into the fog's colour as the fog's distances
    // say, more than the near sea does.
    const Ogre::Vector3 farEye(0.0f, 2000.0f, 13500.0f);
    const View farView{"far sea", farEye, farEye + Ogre::Vector3(0.0f, -70.0f, 1000.0f)};
    const Ogre::Vector3 farSea(farEye.x, 0.0f, farEye.z + 13300.0f);
    const Ogre::Vector3 nearSea(farEye.x, 0.0f, farEye.z + 6000.0f);
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    const Ogre::FogMode fogMode = scene.getFogMode();
    const Ogre::ColourValue fogColour = scene.getFogColour();
    const float fogDensity = scene.getFogDensity(), fogStart = scene.getFogStart(), fogEnd = scene.getFogEnd();
    scene.setFog(Ogre::FOG_NONE);
    const Ogre::ColourValue unfogged = world_views::see(game, farView).at(*game.level->getCamera(), farSea);
    scene.setFog(fogMode, fogColour, fogDensity, fogStart, fogEnd);
    const float depth = -(game.level->getCamera()->getViewMatrix() * farSea).z;
    const float share = worldFogShare(scene, depth);
    EXPECT_GT(share, 0.5f) << "the far sea lies deep in the fog";
    const Frame fogged = world_views::see(game, farView);
    const Ogre::ColourValue farSeen = fogged.at(*game.level->getCamera(), farSea);
    EXPECT_LT(colour_difference::largest(farSeen, fogColour),
              colour_difference::largest(fogged.at(*game.level->getCamera(), nearSea), fogColour))
        << "the far sea nearer the fog's colour than the near sea";
    expectView(farView, {{"the fog over the far sea", farSea, unfogged * (1.0f - share) + fogColour * share}});

    // A thick cloud over the sea from below its sunny side, looking away
    // from the sun: its middle white over the sky, the dome there once the
    // clouds are switched off.
    world_views::setLevelOption<BooleanAttribute>(game, "ShowClouds", true);
    game.level->applyOptions();
    ASSERT_NE(nullptr, game.level->getCloudManager());
    const Ogre::Vector3 sunward = Ogre::Vector3(towardsSun.x, 0.0f, towardsSun.z).normalisedCopy();
    const Ogre::Vector3 underCloud = sunward * 3000.0f - Ogre::Vector3(0.0f, 800.0f, 0.0f);
    const TLCloud* cloud = worldThickCloudOverSea(*game.level->getCloudManager(), underCloud);
    ASSERT_NE(nullptr, cloud);
    const View cloudView{"cloud", cloud->getCentre() + underCloud, cloud->getCentre()};
    look(*game.level->getCamera(), cloudView.eye, cloudView.target);
    game.level->getCloudManager()->rebuildGeometry();
    expectView(cloudView, {{"a cloud's white", cloud->getCentre(), WORLD_CLOUD_WHITE}});
    const Ogre::Vector3 cloudMiddle = cloud->getCentre();
    world_views::setLevelOption<BooleanAttribute>(game, "ShowClouds", false);
    game.level->applyOptions();
    EXPECT_TRUE(shows(world_views::see(game, cloudView).at(*game.level->getCamera(), cloudMiddle),
                      domeColourOf(game.level->getEnvName())))
        << "the sky behind the cloud";

    // Out at sea east of the island, towards it: the water disc before the
    // camera.
    const Ogre::Vector3 seaLevelEye(WORLD_EAST_SEA.x, 0.0f, WORLD_EAST_SEA.z);
    const Ogre::Vector3 towardsIsland = -seaLevelEye.normalisedCopy();
    expectView({"out at sea towards the island", WORLD_EAST_SEA, Ogre::Vector3(0.0f, PLATEAU.y, 0.0f)},
               {{"the water disc", seaLevelEye + towardsIsland * 600.0f, SEA_COLOUR}});

    // Low over the sample cruiser: its side above the water.
    TLUnit* cruiser = game.level->getUnitManager()->getUnit("Cruiser1").get();
    ASSERT_NE(nullptr, cruiser);
    const Ogre::AxisAlignedBox hull = cruiserHull(game, *cruiser);
    ASSERT_FALSE(hull.isNull());
    const Ogre::Vector3 waterline(hull.getMaximum().x, 0.0f, hull.getCenter().z);
    const float up = 0.5f * hull.getMaximum().y;
    // Its grey is near the coast line's ambient shade; the side is a place
    // for the view, not one of the world's parts told apart.
    const Frame low = world_views::see(game, {"cruiser", waterline + Ogre::Vector3(90.0f, 12.0f, 0.0f), waterline});
    world_views::keepPicture(game, "world_cruiser.png");
    EXPECT_TRUE(shows(low.at(*game.level->getCamera(), waterline + Ogre::Vector3(0.0f, up, 0.0f)), WORLD_CRUISER_HULL))
        << "the cruiser's side";
    // Its mirror image in the water, deeper than its own hull reaches below
    // the sea: the reflection copies the cruiser's far model.
    const Ogre::Vector3 mirrored(waterline.x, 0.5f * (hull.getMinimum().y - hull.getMaximum().y), waterline.z);
    const Probe mirror{"the cruiser mirrored in the sea", mirrored, WORLD_CRUISER_FAR};
    world_views::expectProbes(low, *game.level->getCamera(), {mirror});
    EXPECT_FALSE(shows(low.at(*game.level->getCamera(), waterline + Ogre::Vector3(0.0f, 0.5f * hull.getMinimum().y, 0.0f)),
                       WORLD_CRUISER_HULL))
        << "the water hides the hull below it";
    all.push_back(mirror);

    // A splash where a shell lands on the open sea north of the island,
    // clear of the battle's ships; the battle runs on for its particles.
    game.level->sendSetPause(false);
    const Ogre::Vector3 northSea(3000.0f, 0.0f, 5000.0f);
    look(*game.level->getCamera(), northSea + Ogre::Vector3(0, 20, 300), northSea);
    ASSERT_TRUE(game.frame());
    const Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Vector3 splash = northSea + Ogre::Vector3(0, 4, 0);
    game.level->createExplosion("WaterSmallExplo_1", splash, 1.0f, "", -1, 0.0f);
    TLExplosionManager& explosions = *game.level->getExplosionManager();
    const std::uint32_t made = explosions.getTickCount();
    while (explosions.getTickCount() < made + 5)
        ASSERT_TRUE(game.frame());
    const Frame splashed(game.window());
    world_views::keepPicture(game, "world_splash.png");
    const Probe splashProbe{"a splash", splash, WORLD_SPLASH};
    world_views::expectProbes(splashed, camera, {splashProbe});
    EXPECT_LE(splashed.largestColourShare(), 0.6);
    all.push_back(splashProbe);

    // The cruiser hit hard: fires burn on its fire ports.
    cruiser->setHealthFraction(0.2f);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(game.frame());
    auto* ship = dynamic_cast<TLShip*>(cruiser);
    ASSERT_NE(nullptr, ship);
    ASSERT_GT(ship->getFireCount(), 0u);
    // Each fire seen from above, where the ship's own parts hide none, until
    // its flames stand thick enough for their own colour.
    bool fire = false;
    Ogre::Vector3 burning = Ogre::Vector3::ZERO;
    for (std::size_t i = 0; i < ship->getFireCount() && !fire; ++i)
    {
        burning = ship->getFireSystem(i)->getParentNode()->_getDerivedPosition();
        for (int frame = 0; frame < 120 && !fire; ++frame)
        {
            const Frame seen =
                world_views::see(game, {"fire", burning + Ogre::Vector3(30.0f, 50.0f, 0.0f), burning}, 1);
            fire = world_views::boxShows(seen, camera,
                                         Ogre::AxisAlignedBox(burning - Ogre::Vector3(10, 2, 10),
                                                              burning + Ogre::Vector3(10, 15, 10)),
                                         WORLD_SHIP_FIRE);
        }
    }
    world_views::keepPicture(game, "world_ship_fire.png");
    EXPECT_TRUE(fire) << "the fire's colour over the burning cruiser";
    all.push_back({"a ship's fire", burning, WORLD_SHIP_FIRE});

    EXPECT_TRUE(world_views::probesAreDistinct(all));
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

namespace
{
// The rain's streaks as "weather.particle" colours them.
const Ogre::ColourValue WORLD_RAIN_STREAK(0.78f, 0.82f, 0.88f);

// The sample battle handed over from the map at 14:00, a cyclone 25 and
// clouds 5 away.
ObjectAttributeRef rainyBattle()
{
    ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
    ObjectAttributeRef common = getChildObject(tree, "CommonInfo", true);
    writeChildValue<StringAttribute>(common, "Time", "14:00");
    writeChildValue<FloatAttribute>(common, "CycloneDist", 25.0);
    writeChildValue<FloatAttribute>(common, "CloudsDist", 5.0);
    return tree;
}
}

TEST(TacticLevelSampleWorldWeather, aRainyBattleShowsItsOvercastAndRainWithoutTheSunAndSlowsTheShips)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    game.application->getInterModuleData() = rainyBattle();
    game.activate();
    ASSERT_TRUE(game.frame());
    world_views::showTheWorldAlone(game);
    EXPECT_EQ("res://cloudy_foggy.env", game.level->getEnvName());
    const Ogre::MeshPtr dome = Ogre::MeshManager::getSingleton().getByName("skydome.mesh");
    ASSERT_TRUE(dome);
    EXPECT_EQ("SkyDome2", dome->getSubMesh(0)->getMaterialName());
    const StringW& report = game.level->getWeatherInfluence().infoWeather;
    EXPECT_NE(StringW::npos, report.find(getTacticLevelText("IDS_RAIN") + u": 7 (")) << utf16ToUtf8(report);
    EXPECT_NE(StringW::npos, report.find(getTacticLevelText("IDS_WIND") + u": 5 (")) << utf16ToUtf8(report);
    EXPECT_FLOAT_EQ(0.65f, game.level->getShipSpeedWeatherFactor());

    // Towards where the sun would stand, over the sea: streaks before the
    // camera, and no disc.
    const Ogre::Vector3 towardsSun = -game.level->getLightDirection();
    const Ogre::Vector3 ahead = world_views::bearing(towardsSun, 0.0f, 5.0f);
    int streaks = 0;
    for (int frame = 0; frame < 3; ++frame)
    {
        const Frame seen = world_views::see(game, {"rain", WORLD_EAST_SEA, WORLD_EAST_SEA + ahead * 1000.0f}, 2);
        streaks = std::max(streaks, world_views::pointsShowing(seen, WORLD_RAIN_STREAK, 0.05f, 0.3f, 0.95f, 0.7f));
        if (game.level->getSunNode() != nullptr)
        {
            EXPECT_FALSE(shows(seen.at(*game.level->getCamera(), game.level->getSunNode()->_getDerivedPosition()),
                               WORLD_SUN_DISC));
        }
    }
    world_views::keepPicture(game, "world_rain.png");
    EXPECT_GE(streaks, 10) << "points of the window's middle show the rain";
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

TEST(TacticLevelSampleWorldWeather, theMovingSeaShowsItsOwnColourMovesAndHidesTheHullBelowTheWater)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    world_views::setLevelOption<IntegerAttribute>(game, "WaterTechnique", 1);
    ASSERT_TRUE(world_views::startSampleBattle(game, 20));
    world_views::showTheWorldAlone(game);
    // From the sea west of the island towards its plateau.
    const world_views::View west{"west", Ogre::Vector3(-3600.0f, 350.0f, 300.0f),
                                 Ogre::Vector3(-1600.0f, PLATEAU.y, 300.0f)};
    const std::vector<Ogre::Vector3> sea = {{-2700.0f, 0.0f, 300.0f}, {-2700.0f, 0.0f, 150.0f},
                                            {-2700.0f, 0.0f, 450.0f}};
    const Ogre::Vector3 plateau(-1800.0f, PLATEAU.y, 300.0f);
    const Frame disc = world_views::see(game, west);
    world_views::keepPicture(game, "world_disc_sea.png");

    world_views::setLevelOption<IntegerAttribute>(game, "WaterTechnique", 2);
    game.level->applyOptions();
    ASSERT_TRUE(game.level->isAdvancedWaterActive()) << game.installation.log();
    const Frame first = world_views::see(game, west);
    world_views::keepPicture(game, "world_moving_sea.png");
    const Ogre::Camera& camera = *game.level->getCamera();
    for (const Ogre::Vector3& at : sea)
        EXPECT_GT(colour_difference::largest(disc.at(camera, at), first.at(camera, at)), 0.05f)
            << "the moving sea unlike the disc at " << at;
    EXPECT_TRUE(shows(first.at(camera, plateau), PLATEAU_GREEN));
    for (int step = 0; step < 50; ++step)
        ASSERT_TRUE(game.frame());
    const Frame later(game.window());
    EXPECT_EQ(first.at(camera, plateau), later.at(camera, plateau)) << "the plateau stood still";
    // Out over the open sea, away from the island: its waves show in the
    // band below the horizon, where it mirrors the sky.
    const Ogre::Vector3 outEye(-3600.0f, 60.0f, 300.0f);
    const Frame openSea = world_views::see(game, {"open sea", outEye, Ogre::Vector3(-4200.0f, 0.0f, 300.0f)}, 1);
    world_views::keepPicture(game, "world_open_sea.png");
    for (int step = 0; step < 50; ++step)
        ASSERT_TRUE(game.frame());
    const Frame openSeaLater(game.window());
    int moved = 0;
    for (int column = 1; column < 10; ++column)
        for (float row : {0.42f, 0.45f, 0.48f})
            moved += colour_difference::largest(openSea.atScreen(0.1f * float(column), row),
                                                openSeaLater.atScreen(0.1f * float(column), row)) > 0.01f
                         ? 1
                         : 0;
    EXPECT_GE(moved, 5) << "of 27 points of the sea changed in 50 steps";

    // Low beside the cruiser: its side above the water shows, the water
    // hides it below.
    TLUnit* cruiser = game.level->getUnitManager()->getUnit("Cruiser1").get();
    ASSERT_NE(nullptr, cruiser);
    const Ogre::AxisAlignedBox hull = cruiserHull(game, *cruiser);
    ASSERT_FALSE(hull.isNull());
    ASSERT_LT(hull.getMinimum().y, -1.0f) << "the hull reaches below the water";
    const Ogre::Vector3 side(hull.getMaximum().x, 0.0f, hull.getCenter().z);
    const Frame low = world_views::see(game, {"cruiser", side + Ogre::Vector3(40.0f, 2.0f, 0.0f), side}, 2);
    world_views::keepPicture(game, "world_moving_sea_cruiser.png");
    EXPECT_TRUE(shows(low.at(camera, side + Ogre::Vector3(0.0f, 0.5f * hull.getMaximum().y, 0.0f)), WORLD_CRUISER_HULL));
    EXPECT_FALSE(shows(low.at(camera, side + Ogre::Vector3(0.0f, 0.5f * hull.getMinimum().y, 0.0f)), WORLD_CRUISER_HULL));
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

namespace
{
// The options that switch the world's parts, as the player sets them.
struct WorldParts
{
    const char* name;
    bool clouds;
    bool coast;
    std::int32_t water;
    bool fastStatics;
    bool explosions;
};

constexpr std::int32_t WORLD_COMPARED_STEPS = 500;

// The sample battle from one seed with the parts as given, drawn every tenth
// step; its digest after every hundredth.
sample_fight::Digests worldRunDigests(const WorldParts& parts)
{
    sample_fight::Digests digests;
    StagedGame game;
    if (!game.ready())
    {
        ADD_FAILURE() << game.installation.log();
        return digests;
    }
    world_views::setLevelOption<BooleanAttribute>(game, "ShowClouds", parts.clouds);
    world_views::setLevelOption<BooleanAttribute>(game, "ShowCoast", parts.coast);
    world_views::setLevelOption<IntegerAttribute>(game, "WaterTechnique", parts.water);
    world_views::setLevelOption<BooleanAttribute>(game, "SOFastUpdateEnabled", parts.fastStatics);
    world_views::setLevelOption<BooleanAttribute>(game, "ExplosionsEnabled", parts.explosions);
    // The explosions' and buildings' switches are read once per program run:
    // each case must read its own, or every run keeps the first one's.
    TLExplosionManager::resetRunSettings();
    TLStaticObjectManager::resetRunSettings();
    sample_fight::startMission(game, "sample_battle.mis", 20);
    game.level->setRetreatingDisabled(true);
    std::int32_t next = sample_fight::SampleBattleRun::DIGEST_EVERY;
    while (game.level->getOnFrameStartedCount() < WORLD_COMPARED_STEPS)
    {
        const std::int32_t step = game.level->getOnFrameStartedCount();
        if (!(step % 10 == 0 ? game.frame() : game.step()))
        {
            ADD_FAILURE() << parts.name << ": the loop ended at step " << step;
            break;
        }
        if (game.level->getOnFrameStartedCount() >= next)
        {
            digests.emplace_back(game.level->getOnFrameStartedCount(), game.level->battleDigest());
            next += sample_fight::SampleBattleRun::DIGEST_EVERY;
        }
    }
    game.deactivate();
    return digests;
}
}

TEST(TacticLevelSampleWorldDeterminism, switchingTheWorldsPartsLeavesTheBattleAsItWas)
{
    SKIP_WITHOUT_DISPLAY();
    const sample_fight::Digests sample = worldRunDigests({"the sample's parts", false, false, 1, true, true});
    ASSERT_EQ(std::size_t(WORLD_COMPARED_STEPS / sample_fight::SampleBattleRun::DIGEST_EVERY), sample.size());
    // The buildings' health is part of what must agree.
    EXPECT_NE(std::string::npos, sample.back().second.find("sample_isle_hangar"));
    const WorldParts switched[] = {
        {"clouds, coast, the plain sea, slow buildings, no explosions", true, true, 0, false, false},
        {"clouds, coast and the moving sea", true, true, 2, true, true},
    };
    for (const WorldParts& parts : switched)
    {
        SCOPED_TRACE(parts.name);
        sample_fight::expectEqualDigests(sample, worldRunDigests(parts));
    }
}

namespace
{
// The buildings' death fire (Explosion/Fire of explosions.particle) and the
// house's dead mesh (Statics/HouseRuin).
const Ogre::ColourValue WORLD_DEATH_FIRE(1.0f, 0.45f, 0.05f);
const Ogre::ColourValue WORLD_HOUSE_RUIN(0.3f, 0.2f, 0.35f);

// The fire burns inside the house and shows where its flames rise over the
// roof; a flame is soft, so those pixels lie near its colour, not on it.
bool fireAbove(const Frame& frame, const Ogre::Camera& camera, const Ogre::AxisAlignedBox& box)
{
    const Ogre::Vector3 low = box.getMinimum();
    const Ogre::Vector3 size = box.getSize();
    for (int i = 0; i <= 8; ++i)
        for (int j = 8; j <= 12; ++j)
            for (int k = 0; k <= 8; ++k)
            {
                const Ogre::Vector3 along(float(i) / 8.0f, float(j) / 8.0f, float(k) / 8.0f);
                const Ogre::ColourValue seen = frame.at(camera, low + size * along);
                if (seen.r >= 0.0f && colour_difference::largest(seen, WORLD_DEATH_FIRE) < 0.15f)
                    return true;
            }
    return false;
}
}

TEST_F(TacticLevelSampleWorld, aBombersBombBringsAHouseDownInFireAndItsRuinShowsThirtyOneStepsLater)
{
    game.level->sendSetPause(false);
    TLStaticObject* house = game.level->getStaticObjectManager()->getObject("sample_isle_house_4");
    ASSERT_NE(nullptr, house);
    TLUnit* bomber = game.level->getUnitManager()->getUnit("Bomber1").get();
    ASSERT_NE(nullptr, bomber);
    const Ogre::Vector3 at = house->getPosition();
    const Ogre::AxisAlignedBox box = house->getBoundingBox();
    const Ogre::Camera& camera = *game.level->getCamera();
    const Frame standing = world_views::see(game, {"house", at + Ogre::Vector3(0, 30, 60), at + Ogre::Vector3(0, 5, 0)});
    EXPECT_TRUE(world_views::boxShows(standing, camera, box, WORLD_HOUSE_WALL));
    EXPECT_FALSE(world_views::boxShows(standing, camera, box, WORLD_HOUSE_RUIN));

    // The bomber's bombs, each let go just over the roof, until the house falls.
    const float healthBefore = house->getHealth();
    bool damaged = false;
    for (int bomb = 0; bomb < 5 && house->getHealth() > 0.0f; ++bomb)
    {
        TLUnit* dropped = bomber->getAmmo()->dropUnit("sample_bomb");
        ASSERT_NE(nullptr, dropped);
        dropped->setPosition(Ogre::Vector3(at.x, box.getMaximum().y + 3.0f, at.z));
        dropped->Speed = Ogre::Vector3(0, -50, 0);
        for (int frame = 0; frame < 20 && house->getHealth() > 0.0f; ++frame)
            ASSERT_TRUE(game.frame());
        damaged = damaged || house->getHealth() < healthBefore;
    }
    EXPECT_TRUE(damaged);
    ASSERT_LE(house->getHealth(), 0.0f) << "the bombs brought the house down";
    const std::int32_t died = game.level->getOnFrameStartedCount();
    // The sample's buildings are in fast mode: the house stands through its
    // death's fire, as it does in the other mode.
    ASSERT_TRUE(game.level->getStaticObjectManager()->isFastUpdate());
    bool fire = false;
    for (int frame = 0; frame < 6; ++frame)
    {
        ASSERT_TRUE(game.frame());
        const Frame falling(game.window());
        fire = fire || fireAbove(falling, camera, box);
        EXPECT_FALSE(world_views::boxShows(falling, camera, box, WORLD_HOUSE_RUIN)) << "the ruin too early";
    }
    world_views::keepPicture(game, "world_house_falls.png");
    EXPECT_TRUE(fire) << "the death's fire";
    while (game.level->getOnFrameStartedCount() < died + 31)
        ASSERT_TRUE(game.frame());
    const Frame fallen(game.window());
    world_views::keepPicture(game, "world_house_ruin.png");
    EXPECT_TRUE(world_views::boxShows(fallen, camera, box, WORLD_HOUSE_RUIN)) << "the dead mesh";
    EXPECT_FALSE(world_views::boxShows(fallen, camera, box, WORLD_HOUSE_WALL)) << "the wall is gone";
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}

namespace
{
// The materials the engine holds whose name ends in `suffix`.
std::vector<std::string> worldMaterialsEndingIn(const std::string& suffix)
{
    std::vector<std::string> names;
    auto materials = Ogre::MaterialManager::getSingleton().getResourceIterator();
    while (materials.hasMoreElements())
    {
        const std::string& name = materials.getNext()->getName();
        if (leftovers::endsIn(name, suffix))
            names.push_back(name);
    }
    return names;
}

// What a battle may leave for the next one: the material of a font its
// interface loaded, and the minimap's two targets, which the next minimap
// finds again by name.
bool worldKeptForTheNextBattle(const std::string& name)
{
    if (leftovers::isFontMaterial(name))
        return true;
    for (const char* minimap : {TLUIMinimap::MAP_TEXTURE, TLUIMinimap::FRUSTUM_TEXTURE})
        if (leftovers::endsIn(name, std::string("/") + minimap))
            return true;
    return false;
}

// The names of `now` not in `before` that the battle should have taken with it.
std::vector<std::string> worldNamesLeft(const std::set<std::string>& before, const std::set<std::string>& now)
{
    std::vector<std::string> left = leftovers::namesAdded(before, now);
    left.erase(std::remove_if(left.begin(), left.end(), worldKeptForTheNextBattle), left.end());
    return left;
}
}

TEST(TacticLevelSampleWorldCleanUp, theBattleLeavesNoMaterialCopyParticleSystemThreadOrTargetAndItsCacheGoesNextTime)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    world_views::setLevelOption<BooleanAttribute>(game, "ShowCoast", true);
    world_views::setLevelOption<IntegerAttribute>(game, "WaterTechnique", 2);
    // The buildings' geometry streams in on a thread of the battle's own.
    world_views::setLevelOption<BooleanAttribute>(game, "SOFastUpdateEnabled", false);
    const std::set<std::string> materials = leftovers::materialNames();
    const std::set<std::string> targets = leftovers::targetNames();
    const std::size_t threads = leftovers::threadCount();
    ASSERT_TRUE(world_views::startSampleBattle(game, 20));
    ASSERT_TRUE(game.level->isAdvancedWaterActive());
    game.level->createExplosion("WaterSmallExplo_1", Ogre::Vector3(3000.0f, 4.0f, 5000.0f), 1.0f, "", -1, 0.0f);
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_TRUE(game.frame());
    // The open sea mirrors the sky with a copy of its material, each
    // aircraft's engine glows with copies of its own, the sea draws into
    // targets of its own, and the buildings' loader runs.
    ASSERT_FALSE(worldMaterialsEndingIn("/SeaMirror").empty()) << "the open sea mirrors the sky";
    const std::vector<std::string> copies = leftovers::namesAdded(materials, leftovers::materialNames());
    const auto numbered = [](const std::string& name) { return name.rfind("un", 0) == 0; };
    ASSERT_TRUE(std::any_of(copies.begin(), copies.end(), numbered)) << joinedLines(copies);
    ASSERT_FALSE(leftovers::namesAdded(targets, leftovers::targetNames()).empty());
    ASSERT_GT(leftovers::threadCount(), threads);
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
    const std::vector<std::string> leftMaterials = worldNamesLeft(materials, leftovers::materialNames());
    EXPECT_TRUE(leftMaterials.empty()) << joinedLines(leftMaterials);
    const std::vector<std::string> leftTargets = worldNamesLeft(targets, leftovers::targetNames());
    EXPECT_TRUE(leftTargets.empty()) << joinedLines(leftTargets);
    EXPECT_LE(leftovers::threadCount(), threads) << "a thread of the battle runs on";

    // A cache file the battle left behind is gone once the next one starts.
    const fs::path cache = game.installation.path("data/modules/tl/objectcache");
    fs::create_directories(cache);
    std::ofstream(cache / "left.svb") << "x";
    std::ofstream(cache / "left.sog") << "x";
    game.activate();
    EXPECT_FALSE(fs::exists(cache / "left.svb"));
    EXPECT_FALSE(fs::exists(cache / "left.sog"));
    game.deactivate();
}

namespace
{
// night.env's ambient light as a share of the daylight the sample colours
// are made for (an ambient of 0.3), and its sky: the dome's grey above the
// horizon glow tinted by "SkyDome/Night".
const Ogre::ColourValue WORLD_NIGHT_DIMMING(0.12f / 0.3f, 0.12f / 0.3f, 0.2f / 0.3f);
const Ogre::ColourValue WORLD_NIGHT_SKY(0.7f * 0.1f, 0.7f * 0.12f, 0.7f * 0.25f);
}

TEST(TacticLevelSampleWorldNight, theForcedNightShowsItsSkyOverADarkIslandAndSea)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    // As "--environment night" asks.
    game.level->setForceEnvironment("night");
    world_views::setLevelOption<BooleanAttribute>(game, "ShowClouds", false);
    ASSERT_TRUE(world_views::startSampleBattle(game, 20));
    game.level->sendSetPause(true);
    world_views::showTheWorldAlone(game);
    const TLStaticObject* house = game.level->getStaticObjectManager()->getObject("sample_isle_house_4");
    ASSERT_NE(nullptr, house);
    const Ogre::Camera& camera = *game.level->getCamera();

    const world_views::View plateau{"night_plateau", Ogre::Vector3(-1250.0f, PLATEAU.y + 63.0f, 900.0f),
                                    Ogre::Vector3(-1480.0f, PLATEAU.y + 20.0f, 700.0f)};
    const Frame overPlateau = world_views::see(game, plateau);
    world_views::keepPicture(game, "world_night_plateau.png");
    world_views::expectProbes(overPlateau, camera,
                              {{"the plateau", Ogre::Vector3(-1430.0f, PLATEAU.y, 690.0f),
                                PLATEAU_GREEN * WORLD_NIGHT_DIMMING},
                               {"a house's wall", house->getPosition() + Ogre::Vector3(0, 4, 6),
                                WORLD_HOUSE_WALL * WORLD_NIGHT_DIMMING}});

    const Ogre::Vector3 seaLevelEye(WORLD_EAST_SEA.x, 0.0f, WORLD_EAST_SEA.z);
    const Ogre::Vector3 towardsIsland = -seaLevelEye.normalisedCopy();
    const world_views::View sea{"night_sea", WORLD_EAST_SEA, Ogre::Vector3(0.0f, PLATEAU.y, 0.0f)};
    const Frame atSea = world_views::see(game, sea);
    world_views::keepPicture(game, "world_night_sea.png");
    world_views::expectProbes(
        atSea, camera,
        {{"the water disc", seaLevelEye + towardsIsland * 600.0f, SEA_COLOUR * WORLD_NIGHT_DIMMING},
         {"the night sky", WORLD_EAST_SEA + world_views::bearing(towardsIsland, 0.0f, 20.0f) * 20000.0f,
          WORLD_NIGHT_SKY}});
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(*game.level->getSceneManager()));
}
