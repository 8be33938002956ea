#include "TacticLevelModule.h"

#include "AINode.h"
#include "ColourDifference.h"
#include "PGSurface.h"
#include "StagedGame.h"
#include "TLAISupervisor.h"
#include "TLUnit.h"
#include "TLSceneChecks.h"
#include "TreeValues.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreRenderQueueListener.h>
#include <OgreRenderTargetListener.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
const Ogre::uint8 WATER_QUEUE = 20;
// Off the island's east coast, over the open sea.
const Ogre::Vector3 EYE(6000.0f, 60.0f, 1500.0f);
// Nothing of the sample battle has this colour.
const Ogre::ColourValue HULL_COLOUR(1.0f, 0.0f, 1.0f);

// Counts the frames whose water group the battle's hook drew in place of
// the disc: the hook holds the group back from the engine once it drew the
// surface.
class SurfaceCount : public Ogre::RenderQueueListener
{
public:
    explicit SurfaceCount(TacticLevelModule& level) : mLevel(level) {}
    void renderQueueEnded(Ogre::uint8, const Ogre::String&, bool&) override {}
    void renderQueueStarted(Ogre::uint8 queue, const Ogre::String&, bool& skip) override
    {
        if (queue == WATER_QUEUE && !mLevel.isInReflectionPass() && skip)
            ++draws;
    }
    int draws = 0;

private:
    TacticLevelModule& mLevel;
};

// A wall of one colour standing from `bottom` to `top` across the view,
// unlit and opaque, as a hull's side is.
void raiseHull(Ogre::SceneManager& scene, const Ogre::Vector3& foot, const Ogre::Vector3& across, float bottom,
               float top)
{
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Test/SeaGridHull", Ogre::RGN_DEFAULT);
    Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
    pass->setLightingEnabled(false);
    pass->setCullingMode(Ogre::CULL_NONE);
    pass->setFog(true, Ogre::FOG_NONE);
    Ogre::TextureUnitState* unit = pass->createTextureUnitState();
    unit->setColourOperationEx(Ogre::LBX_SOURCE1, Ogre::LBS_MANUAL, Ogre::LBS_CURRENT, HULL_COLOUR);
    Ogre::ManualObject* hull = scene.createManualObject("TestSeaGridHull");
    hull->begin("Test/SeaGridHull", Ogre::RenderOperation::OT_TRIANGLE_LIST);
    const Ogre::Vector3 side = across * 60.0f;
    hull->position(foot - side + Ogre::Vector3(0.0f, bottom, 0.0f));
    hull->position(foot + side + Ogre::Vector3(0.0f, bottom, 0.0f));
    hull->position(foot + side + Ogre::Vector3(0.0f, top, 0.0f));
    hull->position(foot - side + Ogre::Vector3(0.0f, top, 0.0f));
    hull->quad(0, 1, 2, 3);
    hull->end();
    scene.getRootSceneNode()->createChildSceneNode("TestSeaGridHullNode")->attachObject(hull);
}

// The sample cruiser's hull as the unit samples colour it (unlit).
const Ogre::ColourValue CRUISER_HULL(0.45f, 0.47f, 0.5f);

// Where the visible models of `meshName` under `node` stand in the world.
Ogre::AxisAlignedBox worldBoxOf(Ogre::SceneNode& node, const std::string& meshName)
{
    Ogre::AxisAlignedBox box;
    for (Ogre::MovableObject* object : node.getAttachedObjects())
    {
        auto* entity = dynamic_cast<Ogre::Entity*>(object);
        if (entity != nullptr && entity->isVisible() && entity->getMesh()->getName() == meshName)
            box.merge(entity->getWorldBoundingBox(true));
    }
    for (Ogre::Node* child : node.getChildren())
        box.merge(worldBoxOf(*static_cast<Ogre::SceneNode*>(child), meshName));
    return box;
}

float brightness(const Ogre::ColourValue& colour)
{
    return colour.r + colour.g + colour.b;
}

// Points of the open sea in front of the eye, across the lower half of the view.
std::vector<Ogre::Vector3> seaProbes(const Ogre::Vector3& forward)
{
    const Ogre::Vector3 side = forward.crossProduct(Ogre::Vector3::UNIT_Y);
    std::vector<Ogre::Vector3> probes;
    for (float along : {250.0f, 400.0f, 700.0f})
        for (float across : {-0.4f, 0.0f, 0.4f})
            probes.push_back(Ogre::Vector3(EYE.x, 0.0f, EYE.z) + forward * along + side * (across * along));
    return probes;
}

// Level, across the sunlight and away from the island (west of the eye):
// neither the sun's glint nor the land is in the view.
Ogre::Vector3 acrossTheSun(const Ogre::Vector3& light)
{
    Ogre::Vector3 across(light.z, 0.0f, -light.x);
    across.normalise();
    return across.x >= 0.0f ? across : -across;
}
}

TEST(TacticLevelSampleSeaGrid, theAdvancedSeaShadesMovesSealsAndShinesOverTheSampleBattle)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef config = game.application->getConfig();
    writeChildValue<IntegerAttribute>(getChildObject(config, "TLevel", true), "WaterTechnique", 2);
    game.activate();
    ASSERT_TRUE(game.frame());
    TacticLevelModule& level = *game.level;
    ASSERT_NE(nullptr, level.getSeaSurface()) << game.installation.log();
    ASSERT_TRUE(level.isAdvancedWaterActive());
    ASSERT_TRUE(level.isAdvancedWaterActive());
    Ogre::SceneManager& scene = *level.getSceneManager();
    Ogre::Camera& camera = *level.getCamera();
    const Ogre::Vector3 forward = acrossTheSun(level.getReflectedLightDirection());
    look(camera, EYE, Ogre::Vector3(EYE.x, 0.0f, EYE.z) + forward * 600.0f);

    // The reflecting disc alone, without the battle's hook, then the surface
    // the hook draws in its place.
    scene.removeRenderQueueListener(&level);
    ASSERT_TRUE(game.frame());
    const Frame disc(game.window());
    scene.addRenderQueueListener(&level);
    // Hears each group after the battle's hook.
    SurfaceCount count(level);
    scene.addRenderQueueListener(&count);
    ASSERT_TRUE(game.frame());
    const Frame first(game.window());
    EXPECT_GT(count.draws, 0);
    const char* wanted = std::getenv("QM_SEA_GRID_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted : game.installation.path("seagrid.png").string());
    int unlikeDisc = 0;
    for (const Ogre::Vector3& probe : seaProbes(forward))
    {
        const Ogre::ColourValue seen = first.at(camera, probe);
        // Near by the water's own colour shows; far off it mirrors the sky.
        if (probe.distance(Ogre::Vector3(EYE.x, 0.0f, EYE.z)) < 500.0f)
        {
            EXPECT_GT(seen.b, seen.r) << "the sea is water-coloured at " << probe << ": " << seen;
        }
        unlikeDisc += colour_difference::largest(seen, disc.at(camera, probe)) > 0.04f ? 1 : 0;
    }
    EXPECT_GE(unlikeDisc, 7) << "of 9 probes differ from the disc's water";

    for (int step = 0; step < 50; ++step)
        ASSERT_TRUE(game.frame());
    const Frame later(game.window());
    // The waves show where the sea mirrors the sky, in the band below the
    // horizon; a sea standing still would change no pixel there.
    int moved = 0;
    for (int i = 1; i < 10; ++i)
        for (float y : {0.42f, 0.45f, 0.48f})
            moved += colour_difference::largest(first.atScreen(0.1f * float(i), y), later.atScreen(0.1f * float(i), y)) > 0.01f
                         ? 1
                         : 0;
    EXPECT_GE(moved, 5) << "of 27 probes of the sea changed in 50 frames";

    // A hull half under the water: the depth seal hides its lower half.
    const Ogre::Vector3 foot = Ogre::Vector3(EYE.x, 0.0f, EYE.z) + forward * 500.0f;
    raiseHull(scene, foot, forward.crossProduct(Ogre::Vector3::UNIT_Y), -40.0f, 40.0f);
    ASSERT_TRUE(game.frame());
    const Frame sealed(game.window());
    EXPECT_LT(colour_difference::largest(HULL_COLOUR, sealed.at(camera, foot + Ogre::Vector3(0.0f, 20.0f, 0.0f))), 0.05f);
    EXPECT_GT(colour_difference::largest(HULL_COLOUR, sealed.at(camera, foot + Ogre::Vector3(0.0f, -20.0f, 0.0f))), 0.4f);
    scene.destroySceneNode("TestSeaGridHullNode");
    scene.destroyManualObject("TestSeaGridHull");

    // Facing the sun's reflection: the highlight outshines the sea beside it.
    Ogre::Vector3 light = level.getReflectedLightDirection();
    ASSERT_LT(light.y, 0.0f);
    const Ogre::Vector3 towardsGlint(-light.x, light.y, -light.z);
    const Ogre::Vector3 glint = EYE + towardsGlint * (EYE.y / -light.y);
    look(camera, EYE, glint);
    ASSERT_TRUE(game.frame());
    const Frame shining(game.window());
    const Ogre::Vector3 sideways = towardsGlint.crossProduct(Ogre::Vector3::UNIT_Y).normalisedCopy();
    const float distance = glint.distance(EYE);
    for (float side : {-0.4f, 0.4f})
        EXPECT_GT(brightness(shining.at(camera, glint)),
                  brightness(shining.at(camera, glint + sideways * (side * distance))) + 0.3f)
            << side;

    // The sample cruiser seen from beside it, the eye just above the water:
    // its side shows above the waterline and the seal hides it below.
    TLUnit* cruiser = TLAISupervisor::createDefaultUnitModification(
        "SealCruiser", "SampleCruiser", 0, appendNewAINode(level.getPlayerData(0).aiRoots), foot, false, "", "");
    ASSERT_NE(nullptr, cruiser);
    ASSERT_TRUE(game.frame());
    const Ogre::AxisAlignedBox hull = worldBoxOf(*cruiser->getSceneNode(), "sample_cruiser.mesh");
    ASSERT_FALSE(hull.isNull());
    ASSERT_LT(hull.getMinimum().y, -1.0f) << "the hull reaches below the water";
    const Ogre::Vector3 side(hull.getMaximum().x, 0.0f, hull.getCenter().z);
    look(camera, side + Ogre::Vector3(40.0f, 2.0f, 0.0f), side);
    ASSERT_TRUE(game.frame());
    const Frame cruiserSeen(game.window());
    const Ogre::Vector3 aboveWater = side + Ogre::Vector3(0.0f, 0.5f * hull.getMaximum().y, 0.0f);
    const Ogre::Vector3 underWater = side + Ogre::Vector3(0.0f, 0.5f * hull.getMinimum().y, 0.0f);
    const Ogre::ColourValue above = cruiserSeen.at(camera, aboveWater);
    const Ogre::ColourValue under = cruiserSeen.at(camera, underWater);
    EXPECT_LT(colour_difference::largest(CRUISER_HULL, above), 0.06f) << above;
    EXPECT_GT(colour_difference::largest(CRUISER_HULL, under), 0.1f) << under;
    const char* cruiserPicture = std::getenv("QM_SEA_GRID_CRUISER_PICTURE");
    game.window().writeContentsToFile(cruiserPicture != nullptr ? cruiserPicture
                                                                : game.installation.path("seagrid_cruiser.png").string());

    scene.removeRenderQueueListener(&count);
    game.deactivate();
}

// The reflection's alpha tells the water where something was mirrored.  The
// open sea mirrors the sky, which makes its far waves show; the reflecting
// disc, which has no Fresnel term, leaves the sky out, the horizon's band
// too, and shades its far sea itself.
TEST(TacticLevelSampleSeaGrid, theOpenSeaMirrorsTheSkyWhichTheReflectingDiscLeavesOut)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    const ObjectAttributeRef tlevel = getChildObject(game.application->getConfig(), "TLevel", true);
    writeChildValue<IntegerAttribute>(tlevel, "WaterTechnique", 2);
    game.activate();
    ASSERT_TRUE(game.frame());
    TacticLevelModule& level = *game.level;
    ASSERT_TRUE(level.isAdvancedWaterActive()) << game.installation.log();
    const Ogre::Vector3 forward = acrossTheSun(level.getReflectedLightDirection());
    look(*level.getCamera(), EYE, EYE + forward * 1000.0f);
    ASSERT_TRUE(game.frame());
    ASSERT_NE(nullptr, level.getReflectionTarget());
    // Looking level, the mirrored sky fills about half the reflection.
    EXPECT_GT(opaqueShare(*level.getReflectionTarget()), 0.3);
    // A sky of another tint, as a mission sets it, is what the sea mirrors then.
    const Ogre::ColourValue clear = opaqueMeanColour(*level.getReflectionTarget());
    level.setSkyMaterial("SkyDome2");
    ASSERT_TRUE(game.frame());
    const Ogre::ColourValue overcast = opaqueMeanColour(*level.getReflectionTarget());
    // The overcast dome is greyer: less blue over its red.
    EXPECT_LT(overcast.b - overcast.r, clear.b - clear.r - 0.04f) << clear << " then " << overcast;

    writeChildValue<IntegerAttribute>(tlevel, "WaterTechnique", 1);
    level.applyOptions();
    ASSERT_FALSE(level.isAdvancedWaterActive());
    ASSERT_TRUE(game.frame());
    ASSERT_NE(nullptr, level.getReflectionTarget());
    // Over the open sea nothing stands to be mirrored.
    EXPECT_LT(opaqueShare(*level.getReflectionTarget()), 0.01);
    game.deactivate();
}
