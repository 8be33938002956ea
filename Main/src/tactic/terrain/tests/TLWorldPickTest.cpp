/*
 * Checks how a ray is turned into a point in the world, and how a point on the screen is turned
 * into a ray. The fixture builds a sunken island without a window, so that part of its ground lies
 * above the sea at height 0 and part below. The first test sends rays at land, sea and sky; the
 * second projects known points to the screen and expects the ray made there to lead back to them.
 */
#include "TerrainTestEngine.h"

#include "TLTerrainManager.h"
#include "TLWorldPick.h"

namespace
{
class TLWorldPickTest : public ::testing::Test
{
protected:
    TLWorldPickTest()
    {
        root = engine.scene->getRootSceneNode()->createChildSceneNode("TerrainRoot");
        manager = std::make_unique<TLTerrainManager>(root, nullptr);
        // The island sunk by 20: its sea floor lies below the sea, its
        // plateau (100) at 80 above it.
        manager->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, {0, -20, 0},
                                            Ogre::Vector3::UNIT_SCALE, false);
    }

    static Ogre::Ray ray(const Ogre::Vector3& from, const Ogre::Vector3& to)
    {
        // Unit length makes a distance along the ray a distance in the world, which the expected
        // points count on.
        return Ogre::Ray(from, (to - from).normalisedCopy());
    }

    // Members are destroyed in reverse order, so the manager goes first, while the scene and its
    // buffers still exist. Keep the engine declared before it.
    TerrainTestEngine engine;
    Ogre::SceneNode* root = nullptr;
    std::unique_ptr<TLTerrainManager> manager;
};
}

TEST_F(TLWorldPickTest, picksLandAboveTheSeaAndOtherwiseTheSea)
{
    // Where the drawn plateau meets the vertical ray.
    const Ogre::Ray onPlateau = ray({90.5f, 500, 128.5f}, {90.5f, 0, 128.5f});
    // The expected height comes from the terrain itself, so the test does not depend on the exact
    // shape of the surface at that spot.
    const TLRayHit land = manager->rayIntersect(onPlateau, false);
    ASSERT_TRUE(land.first);
    const float plateau = onPlateau.getPoint(land.second).y;
    // If the land were not well above the sea, the land and sea-only cases could not be told
    // apart.
    ASSERT_GT(plateau, 60.0f);
    struct Case { const char* what; Ogre::Ray ray; bool seaOnly; Ogre::Vector3 expected; };
    // Over the sunken floor the sea at 0 is met before the ground near -20, so the sea is
    // expected. A ray that meets neither ends 5000 along its direction: straight up from 200 gives
    // 5200.
    const Case cases[] = {
        {"straight down on the plateau", ray({90.5f, 500, 128.5f}, {90.5f, 0, 128.5f}), false, {90.5f, plateau, 128.5f}},
        {"sea only over land", ray({90.5f, 500, 128.5f}, {90.5f, 0, 128.5f}), true, {90.5f, 0, 128.5f}},
        {"straight down on the sea floor", ray({10.5f, 500, 10.5f}, {10.5f, 0, 10.5f}), false, {10.5f, 0, 10.5f}},
        {"down beside the map", ray({-100, 500, 10}, {-100, 0, 10}), false, {-100, 0, 10}},
        {"level: the sky", ray({0, 200, 0}, {100, 200, 0}), false, {5000, 200, 0}},
        {"upwards: the sky", ray({0, 200, 0}, {0, 300, 0}), false, {0, 5200, 0}},
        {"level, sea only: the sky", ray({0, 200, 0}, {0, 200, 100}), true, {0, 200, 5000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Ogre::Vector3 point = pickWorldPoint(c.ray, manager.get(), c.seaOnly);
        EXPECT_NEAR(c.expected.x, point.x, 1e-2f);
        EXPECT_NEAR(c.expected.y, point.y, 1e-2f);
        EXPECT_NEAR(c.expected.z, point.z, 1e-2f);
    }
    // Without ground the sea answers.
    const Ogre::Vector3 point = pickWorldPoint(ray({90.5f, 500, 128.5f}, {90.5f, 0, 128.5f}), nullptr, false);
    EXPECT_NEAR(0.0f, point.y, 1e-3f);
}

TEST_F(TLWorldPickTest, screenRayGoesThroughTheViewedPoint)
{
    Ogre::Camera* camera = engine.scene->createCamera("PlayerCam");
    camera->setNearClipDistance(20);
    camera->setFarClipDistance(25000);
    camera->setAspectRatio(1.3333334f);
    Ogre::SceneNode* eye = engine.scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(100, 400, 500));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(128, 0, 128), Ogre::Node::TS_WORLD);
    // Read only after the eye is placed and turned, since the view matrix follows from the node.
    // The view applies first, then the projection.
    const Ogre::Matrix4 viewProjection = camera->getProjectionMatrix() * camera->getViewMatrix();
    const Ogre::Vector3 targets[] = {{128, 0, 128}, {60, 0, 200}, {200, 80, 90}};
    for (const Ogre::Vector3& target : targets)
    {
        // Where the point shows on the screen (y down, 0..1).
        const Ogre::Vector3 ndc = viewProjection * target;
        // Maps -1..1 to 0..1 and turns y over: the top, 1, becomes 0 and the bottom, -1, becomes
        // 1.
        const Ogre::Vector3 screen(ndc.x * 0.5f + 0.5f, 0.5f - ndc.y * 0.5f, 0.0f);
        const Ogre::Ray picked = makeScreenRay(*camera, screen);
        // The ray is expected to start at the eye itself, not on the near plane 20 in front of it.
        EXPECT_TRUE(picked.getOrigin().positionEquals(Ogre::Vector3(100, 400, 500), 1e-3f));
        const Ogre::Vector3 towards = (target - picked.getOrigin()).normalisedCopy();
        // For unit vectors this allows about a quarter of a degree between the two directions.
        EXPECT_GT(picked.getDirection().dotProduct(towards), 0.99999f) << target;
    }
}
