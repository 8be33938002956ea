#pragma once

// The sample battle's world as a player looks at it: the battle started as
// the main menu starts it, the camera put on named views, frames driven by
// the staged game's injected clock, each frame read back and kept as a
// picture (in the folder QM_WORLD_PICTURE_DIR names, else with the
// installation), and probes at projected world points against the sample
// data's own colours.

#include "StagedGame.h"
#include "TLSampleFightSupport.h"
#include "TLSceneChecks.h"

#include "CoastVertex.h"
#include "CoastWave.h"
#include "ConfigValues.h"
#include "TLForest.h"
#include "TLForestCell.h"
#include "TreeValues.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreImage.h>
#include <OgreMesh.h>
#include <OgreOverlay.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace world_views
{
// A place the camera looks from, and at what.
struct View
{
    std::string name;
    Ogre::Vector3 eye;
    Ogre::Vector3 target;
};

// A world point and the colour the picture must show there.
struct Probe
{
    std::string what;
    Ogre::Vector3 point;
    Ogre::ColourValue colour;
};

// The sample battle from `seed`, held still, with nothing of the interface
// over the world: the probes look at the whole window.
inline bool startSampleBattle(StagedGame& game, std::uint32_t seed)
{
    sample_fight::startMission(game, "sample_battle.mis", seed);
    return game.frame();
}

inline void showTheWorldAlone(StagedGame& game)
{
    if (OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr())
        cursor->getOverlay()->hide();
    if (Ogre::Viewport* view = game.level->getCamera()->getViewport())
        view->setOverlaysEnabled(false);
}

// A "TLevel" option of the player's configuration, as the options menu sets it.
template <class A>
void setLevelOption(StagedGame& game, const char* key, typename A::ValueType value)
{
    writeChildValue<A>(getChildObject(ObjectAttributeRef(game.application->getConfig()), "TLevel", true), key, value);
}

// The view taken and `frames` frames drawn at the fixed frame time: the
// buildings and trees near the camera are chosen at their cluster's next
// visit, so one frame is not enough.
inline Frame see(StagedGame& game, const View& view, int frames = 3)
{
    look(*game.level->getCamera(), view.eye, view.target);
    for (int i = 0; i < frames; ++i)
        EXPECT_TRUE(game.frame()) << view.name;
    return Frame(game.window());
}

inline std::string picturePath(StagedGame& game, const std::string& file)
{
    const char* folder = std::getenv("QM_WORLD_PICTURE_DIR");
    return folder != nullptr ? std::string(folder) + "/" + file : game.installation.path(file).string();
}

inline void keepPicture(StagedGame& game, const std::string& file)
{
    game.window().writeContentsToFile(picturePath(game, file));
}

inline void expectProbes(const Frame& frame, const Ogre::Camera& camera, const std::vector<Probe>& probes)
{
    for (const Probe& probe : probes)
        EXPECT_TRUE(shows(frame.at(camera, probe.point), probe.colour)) << probe.what;
}

// No two probes of different parts may expect colours a picture could
// confuse: each such pair differs by more than twice the probes' tolerance
// in some channel.  One part seen from two views is one colour.
inline ::testing::AssertionResult probesAreDistinct(const std::vector<Probe>& probes)
{
    for (std::size_t i = 0; i < probes.size(); ++i)
        for (std::size_t j = i + 1; j < probes.size(); ++j)
        {
            if (probes[i].what == probes[j].what)
                continue;
            const Ogre::ColourValue a = probes[i].colour, b = probes[j].colour;
            const float apart = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            if (apart <= 0.1f)
                return ::testing::AssertionFailure()
                       << probes[i].what << " and " << probes[j].what << " expect alike colours " << a << ", " << b;
        }
    return ::testing::AssertionSuccess();
}

// Every tree of the forest.
inline std::vector<TLTreeInstance> treesOf(TLForest& forest)
{
    std::vector<TLTreeInstance> trees;
    forest.getGrid().walk([](const Ogre::AxisAlignedBox&) { return true; },
                          [&](TLForestCell::Trees& cell) { trees.insert(trees.end(), cell.begin(), cell.end()); });
    return trees;
}

// The tree nearest to `from`, nothing of its forest in front of it.
inline TLTreeInstance nearestTree(TLForest& forest, const Ogre::Vector3& from)
{
    TLTreeInstance best{0, Ogre::Vector3::ZERO, nullptr};
    float nearest = std::numeric_limits<float>::max();
    for (const TLTreeInstance& tree : treesOf(forest))
        if (tree.position.squaredDistance(from) < nearest)
        {
            nearest = tree.position.squaredDistance(from);
            best = tree;
        }
    return best;
}

// Where the tree puts its own point `local`.
inline Ogre::Vector3 pointOfTree(const TLTreeInstance& tree, const Ogre::Vector3& local)
{
    return tree.transform != nullptr ? *tree.transform * local + tree.position : tree.position + local;
}

// Where the visible models of `mesh` under `node` stand in the world.
inline Ogre::AxisAlignedBox worldBoxOfMesh(Ogre::SceneNode& node, const std::string& mesh)
{
    Ogre::AxisAlignedBox box;
    for (Ogre::MovableObject* object : node.getAttachedObjects())
    {
        const auto* entity = dynamic_cast<Ogre::Entity*>(object);
        if (entity != nullptr && entity->isVisible() && entity->getMesh()->getName() == mesh)
            box.merge(entity->getWorldBoundingBox(true));
    }
    for (Ogre::Node* child : node.getChildren())
        box.merge(worldBoxOfMesh(*static_cast<Ogre::SceneNode*>(child), mesh));
    return box;
}

// How many points of a grid over the window's box (fractions of it) show
// the colour.
inline int pointsShowing(const Frame& frame, const Ogre::ColourValue& colour, float left, float top, float right,
                         float bottom, float step = 0.004f)
{
    int count = 0;
    for (float y = top; y < bottom; y += step)
        for (float x = left; x < right; x += step)
            count += shows(frame.atScreen(x, y), colour) ? 1 : 0;
    return count;
}

// Whether any point of a grid through the box shows the colour.
inline bool boxShows(const Frame& frame, const Ogre::Camera& camera, const Ogre::AxisAlignedBox& box,
                     const Ogre::ColourValue& colour, int steps = 8)
{
    const Ogre::Vector3 low = box.getMinimum();
    const Ogre::Vector3 size = box.getSize();
    for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j)
            for (int k = 0; k <= steps; ++k)
            {
                const Ogre::Vector3 along(float(i) / float(steps), float(j) / float(steps), float(k) / float(steps));
                if (shows(frame.at(camera, low + size * along), colour))
                    return true;
            }
    return false;
}

// The colour at the middle of each of the coast's eight wave frames, as its
// picture holds it.
inline std::vector<Ogre::ColourValue> waveFrameColours()
{
    std::vector<Ogre::ColourValue> colours;
    for (int k = 0; k < 8; ++k)
    {
        Ogre::Image frame;
        frame.load("wave_" + std::to_string(k) + ".png", Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
        colours.push_back(frame.getColourAt(frame.getWidth() / 2, frame.getHeight() / 2, 0));
    }
    return colours;
}

// The middle of the coast strip's quad that starts at vertex `group`, just
// above it.
inline Ogre::Vector3 coastStripMiddle(const std::vector<CoastVertex>& strip, std::size_t group)
{
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (std::size_t k : {0, 1, 2, 5})
        sum += coastVertexPosition(strip[group + k]);
    return sum / 4.0f + Ogre::Vector3(0.0f, 0.1f, 0.0f);
}

inline Ogre::Vector3 coastWaveMiddle(const CoastWave& wave)
{
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (int k : {0, 1, 2, 5})
        sum += coastVertexPosition(wave.getVertex(k));
    return sum / 4.0f;
}

// The direction `degrees` about the vertical from `forward`, raised
// `elevation` degrees over the horizon.
inline Ogre::Vector3 bearing(const Ogre::Vector3& forward, float degrees, float elevation)
{
    Ogre::Vector3 flat(forward.x, 0.0f, forward.z);
    flat.normalise();
    flat = Ogre::Quaternion(Ogre::Degree(degrees), Ogre::Vector3::UNIT_Y) * flat;
    return (flat * Ogre::Math::Cos(Ogre::Degree(elevation)) +
            Ogre::Vector3::UNIT_Y * Ogre::Math::Sin(Ogre::Degree(elevation)));
}

// Where the level line from `eye` along `direction` meets the ring of
// `radius` about the scene's middle, `height` up.
inline Ogre::Vector3 onRing(const Ogre::Vector3& eye, const Ogre::Vector3& direction, float radius, float height)
{
    Ogre::Vector3 level(direction.x, 0.0f, direction.z);
    level.normalise();
    const Ogre::Vector3 flat(eye.x, 0.0f, eye.z);
    const float along = level.dotProduct(flat);
    const float reach = -along + std::sqrt(along * along - flat.squaredLength() + radius * radius);
    return flat + level * reach + Ogre::Vector3(0.0f, height, 0.0f);
}
} // namespace world_views
