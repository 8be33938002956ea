/*
 * Checks the ray and sphere queries of ROAMMesh against answers known in advance or found by
 * testing each drawn triangle. place() puts a mesh on a scene node and updates it once, after
 * which a test asks its questions. Flat ground at 50 makes cached answers visible, because a
 * remembered distance differs from a fresh one by exactly the shift of the ray's origin. The
 * sample maps are used where the shape of the ground matters, with bruteForce() as the reference.
 */
#include "TerrainTestEngine.h"

#include <OgreMath.h>

#include <random>

namespace
{
class ROAMMeshQuery : public ::testing::Test
{
protected:
    ROAMMesh& place(const Ogre::Image& image, const Ogre::Vector3& position = Ogre::Vector3::ZERO,
                    const Ogre::Vector3& scale = Ogre::Vector3::UNIT_SCALE)
    {
        // The image width must be a size that create() accepts, since the result is used without a
        // null check. The mesh of an earlier call is destroyed here, but its node stays in the
        // scene unless the test removes it.
        mesh.reset(ROAMMesh::create(int(image.getWidth()), "ground", image, 0.0f, "Test/Terrain"));
        node = engine.scene->getRootSceneNode()->createChildSceneNode(position);
        node->setScale(scale);
        node->attachObject(mesh.get());
        // The first update builds the geometry, so it has to come before anything reads the drawn
        // triangles. It needs no camera.
        mesh->update(nullptr, false);
        return *mesh;
    }

    // The nearest hit over every drawn triangle, one by one.
    TLRayHit bruteForce(const Ogre::Ray& ray) const
    {
        // Corners are taken to world space because the ray is in world space; with a unit
        // direction the distance is then in world units even for a scaled piece.
        Ogre::Matrix4 world;
        mesh->getWorldTransforms(&world);
        const auto point = [&](const ROAMPoint& p) {
            return world * Ogre::Vector3(float(p.x), mesh->heightMap->at(p.x, p.z), float(p.z));
        };
        TLRayHit best(false, 0.0f);
        for (const TestLeaf& leaf : leavesOf(*mesh))
        {
            // The two flags accept both faces of a triangle, so a ray coming from below counts
            // too. A miss on each triangle leaves the result at false and 0.
            const auto hit = Ogre::Math::intersects(ray, point(leaf.left), point(leaf.right), point(leaf.apex),
                                                    true, true);
            if (hit.first && (!best.first || hit.second < best.second))
                best = {true, hit.second};
        }
        return best;
    }

    // On unmoved flat ground the expected distance is just y minus the height: from 300 down to 50
    // is 250.
    static Ogre::Ray down(float x, float y, float z) { return Ogre::Ray({x, y, z}, Ogre::Vector3::NEGATIVE_UNIT_Y); }

    TerrainTestEngine engine;
    std::unique_ptr<ROAMMesh> mesh;
    Ogre::SceneNode* node = nullptr;
};
}

TEST_F(ROAMMeshQuery, repeatedRaysAreAnsweredFromTheCache)
{
    // Flat ground at 50: a fresh answer for a vertical ray is its height
    // above 50, so a cached one shows by keeping the earlier value.
    place(TerrainTestEngine::flatImage(256, 50.0f));
    struct Step { const char* what; Ogre::Ray ray; bool firstOnly; float distance; };
    // The steps build on each other, since each computed ray becomes an entry that later ones
    // could match. An origin at 300.3 would give 250.3 if computed, so 250 proves the stored
    // answer was used. The last ray starts only 0.1 from the first, so only its tilted direction
    // can keep it from getting 250.
    const Step steps[] = {
        {"first ray", down(100, 300, 100), false, 250.0f},
        {"origin 0.3 away: cached", down(100, 300.3f, 100), false, 250.0f},
        {"cached whatever the first-only flag", down(100, 300.2f, 100), true, 250.0f},
        {"origin 0.4 away: computed", down(100, 300.4f, 100), false, 250.4f},
        {"other direction: computed", Ogre::Ray({100, 300.1f, 100}, Ogre::Vector3(0, -1, 0.0001f).normalisedCopy()),
         false, 250.1f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const TLRayHit hit = mesh->rayIntersect(step.ray, step.firstOnly);
        EXPECT_TRUE(hit.first);
        EXPECT_NEAR(step.distance, hit.second, 1e-3f);
    }
}

TEST_F(ROAMMeshQuery, twelfthDifferentRayDropsTheOldest)
{
    place(TerrainTestEngine::flatImage(256, 50.0f));
    // Eleven origins 10 apart, x = 10 to 110, are too far from each other to share an answer, so
    // each takes an entry.
    for (int i = 0; i < 11; ++i)
        mesh->rayIntersect(down(10.0f + 10.0f * float(i), 300, 100), false);
    EXPECT_EQ(11u, mesh->getRayCache().size());
    EXPECT_NEAR(250.0f, mesh->rayIntersect(down(10, 300.2f, 100), false).second, 1e-3f);   // still cached
    // The entry for x = 10 was read just before, yet it is the one dropped here: age counts from
    // when an entry was stored, not from its last use.
    mesh->rayIntersect(down(200, 300, 200), false);
    EXPECT_EQ(11u, mesh->getRayCache().size());
    // The first ray's entry is gone; the second's stays.
    EXPECT_NEAR(250.2f, mesh->rayIntersect(down(10, 300.2f, 100), false).second, 1e-3f);
    // The previous query computed x = 10 afresh and stored it, pushing out the next oldest entry,
    // x = 20. That is why x = 30 is asked for here.
    EXPECT_NEAR(250.0f, mesh->rayIntersect(down(30, 300.2f, 100), false).second, 1e-3f);
}

// The screen's rays (picks, the sun's flares) are asked on one machine
// only: they neither answer nor push out the battle's own rays.
TEST_F(ROAMMeshQuery, raysForTheViewKeepOutOfTheBattlesAnswers)
{
    place(TerrainTestEngine::flatImage(256, 50.0f));
    struct Case
    {
        const char* what;
        std::vector<Ogre::Ray> battleBefore;
        std::vector<Ogre::Ray> view;
        Ogre::Ray battleAsks;
        float distance;
    };
    // Eleven is just enough to matter: added to one battle entry they would make twelve and push
    // it out. Their row z = 20 keeps them away from the battle's ray at z = 60.
    std::vector<Ogre::Ray> elevenViewRays;
    for (int i = 0; i < 11; ++i)
        elevenViewRays.push_back(down(100.0f + 10.0f * float(i), 300, 20));
    const Case cases[] = {
        {"a view ray near the battle's is not its answer", {}, {down(50, 300.2f, 50)}, down(50, 300, 50), 250.0f},
        {"eleven view rays leave the battle's answer cached", {down(60, 300, 60)}, elevenViewRays,
         down(60, 300.2f, 60), 250.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new mesh for each case starts with an empty cache.
        place(TerrainTestEngine::flatImage(256, 50.0f));
        for (const Ogre::Ray& ray : c.battleBefore)
            mesh->rayIntersect(ray, false);
        for (const Ogre::Ray& ray : c.view)
            EXPECT_TRUE(mesh->rayIntersectForView(ray, false).first);
        // The size is taken before the battle's question, which may add an entry of its own. In
        // the first case an answer of 250.2 would come from the view ray; in the second, 250.2
        // would mean that the battle's entry was lost.
        const std::size_t cached = mesh->getRayCache().size();
        EXPECT_EQ(c.battleBefore.size(), cached);
        EXPECT_NEAR(c.distance, mesh->rayIntersect(c.battleAsks, false).second, 1e-4f);
    }
}

TEST_F(ROAMMeshQuery, movingThePieceForgetsCachedRays)
{
    place(TerrainTestEngine::flatImage(256, 50.0f));
    EXPECT_NEAR(250.0f, mesh->rayIntersect(down(100, 300, 100), false).second, 1e-3f);
    mesh->setPosition(Ogre::Vector3(0, 10, 0));
    EXPECT_EQ(Ogre::Vector3(0, 10, 0), mesh->getPosition());
    // The same ray is asked again, so a kept entry would still say 250. The ground now lies at 60,
    // which gives 240.
    EXPECT_NEAR(240.0f, mesh->rayIntersect(down(100, 300, 100), false).second, 1e-3f);
}

TEST_F(ROAMMeshQuery, rayThatMissesTheMapGivesNoHitAndZero)
{
    place(TerrainTestEngine::flatImage(256, 50.0f));
    const Ogre::Ray rays[] = {
        Ogre::Ray({-10, 300, 128}, Ogre::Vector3::UNIT_X),       // passes over it
        Ogre::Ray({128, 300, 128}, Ogre::Vector3::UNIT_Y),       // points away
        down(300, 300, 128),                                     // beside it
    };
    for (const Ogre::Ray& ray : rays)
    {
        const TLRayHit hit = mesh->rayIntersect(ray, false);
        EXPECT_FALSE(hit.first);
        // Callers have to test the flag, as 0 by itself could also be read as a hit at the origin.
        EXPECT_EQ(0.0f, hit.second);
    }
}

TEST_F(ROAMMeshQuery, rayDistanceIsTheNearestDrawnTriangle)
{
    struct Case { const char* what; Ogre::Vector3 origin; Ogre::Vector3 towards; };
    // Mesh-local targets on the island; the piece is moved and scaled.
    const Case cases[] = {
        {"steep onto the plateau", {80, 400, 120}, {82, 100, 121}},
        {"steep onto the ridge", {160, 400, 128}, {159, 150, 126}},
        {"grazing across the island", {-40, 140, 100}, {250, 60, 140}},
        {"grazing over the sea floor", {-20, 5, 10}, {40, 0, 12}},
        {"along a patch border", {64, 300, -30}, {64, 80, 120}},
        {"near a patch corner", {30, 300, 30}, {64.01f, 100, 63.99f}},
        {"onto the beach", {128, 200, 300}, {128, 8, 220}},
        {"level into the ridge", {100, 150, 128}, {200, 150, 128}},
        {"level into the ridge from the east", {250, 140, 150}, {100, 140, 150}},
        {"rising into the ridge", {120, 101, 110}, {200, 160, 110}},
    };
    for (const char* map : {"sample_isle.png", "sample_isle512.png"})
    {
        SCOPED_TRACE(map);
        const Ogre::Vector3 position(-500, -20, 300);
        const Ogre::Vector3 scale(4, 0.8f, 4);
        place(TerrainTestEngine::sample(map), position, scale);
        // Targets are written for a 256 map and stretched to the real size. With size 512 the
        // factor is 2, so local (80, 400, 120) becomes (160, 400, 240) and, scaled and moved,
        // world (140, 300, 1260).
        const float factor = float(mesh->heightMap->size) / 256.0f;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const auto world = [&](const Ogre::Vector3& local) {
                return position + Ogre::Vector3(local.x * factor, local.y, local.z * factor) * scale;
            };
            const Ogre::Vector3 origin = world(c.origin);
            const Ogre::Ray ray(origin, (world(c.towards) - origin).normalisedCopy());
            const TLRayHit expected = bruteForce(ray);
            // Makes sure the case really hits something; otherwise two misses would agree and
            // prove nothing.
            ASSERT_TRUE(expected.first);
            // rayIntersect() may answer from an earlier ray, so the comparison asks for the
            // computed result. The tolerance grows with distance: 0.3 at 300.
            const TLRayHit hit = mesh->computeRayIntersect(ray, false);
            EXPECT_TRUE(hit.first);
            EXPECT_NEAR(expected.second, hit.second, 1e-3f * expected.second);
        }
        // The node goes before the next map is placed, so that only one piece is in the scene at a
        // time. The pointer is stale until place() sets it again.
        engine.scene->getRootSceneNode()->removeAndDestroyChild(node);
        mesh.reset();
    }
}

TEST_F(ROAMMeshQuery, scatteredRaysFindTheNearestDrawnTriangle)
{
    // Rays from anywhere above the maps towards anywhere on them: ridges
    // inside large triangles and hits in a neighbouring patch must all be
    // found, and the nearest one wins.
    for (const char* map : {"sample_isle.png", "sample_isle512.png"})
    {
        SCOPED_TRACE(map);
        place(TerrainTestEngine::sample(map));
        // A fixed seed repeats the same rays on each run of a build, so the index printed on
        // failure finds the ray again.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> across(0.0f, float(mesh->heightMap->size));
        std::uniform_real_distribution<float> up(0.0f, 300.0f);
        int hits = 0;
        for (int i = 0; i < 300; ++i)
        {
            const Ogre::Vector3 origin(across(random), up(random), across(random));
            // Halving the height keeps targets at 150 or lower, which aims more rays at the ground
            // than over it.
            const Ogre::Vector3 target(across(random), up(random) * 0.5f, across(random));
            const Ogre::Ray ray(origin, (target - origin).normalisedCopy());
            const TLRayHit expected = bruteForce(ray);
            const TLRayHit hit = mesh->computeRayIntersect(ray, false);
            ASSERT_EQ(expected.first, hit.first) << i;
            if (expected.first)
            {
                ++hits;
                ASSERT_NEAR(expected.second, hit.second, 1e-3f * expected.second) << i;
            }
        }
        // Keeps the test from passing on misses alone.
        EXPECT_GT(hits, 100);
        engine.scene->getRootSceneNode()->removeAndDestroyChild(node);
        mesh.reset();
    }
}

TEST_F(ROAMMeshQuery, sphereTouchesTheGroundOnlyWithinACell)
{
    place(TerrainTestEngine::sample("sample_isle.png"));
    const float plateau = mesh->heightMap->at(90, 128);
    // The cases below are worked out for a plateau at 100, so a changed sample map stops the test
    // here.
    ASSERT_EQ(100.0f, plateau);
    struct Case { const char* what; Ogre::Vector3 centre; float radius; bool touches; };
    // What counts is the lowest point of the sphere: centre 107 with radius 2 ends at 105 and
    // stays clear, while centre 1 with radius 2 reaches -1 and touches the sea floor. The last
    // sphere is at ground height but ends at x = -45, outside the map.
    const Case cases[] = {
        {"resting on the plateau", {90.3f, plateau + 2.0f, 128.4f}, 2.0f, true},
        {"sunk into the plateau", {90.3f, plateau, 128.4f}, 2.0f, true},
        {"5 above the plateau", {90.3f, plateau + 7.0f, 128.4f}, 2.0f, false},
        {"high over the sea", {10, 50, 10}, 10.0f, false},
        {"on the sea floor", {10, 1, 10}, 2.0f, true},
        {"beside the map", {-50, 0, 128}, 5.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.touches, mesh->intersects(Ogre::Sphere(c.centre, c.radius)));
    }
}
