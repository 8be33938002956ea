/*
 * Checks when a unit manager reports a unit as touching the land, using a real height map but
 * hand-set heights. The fixture builds the terrain first and the manager second, then each test
 * places units and queries them through isUnitIntersectWithLand. A unit's HeightOverLand is
 * assigned directly, so a test must keep it consistent with the position it passes.
 */
#include "TerrainTestEngine.h"

#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitSceneComponent.h"
#include "UnitTestScene.h"

namespace
{
// A unit manager over the terrain's sample island.
class TLUnitManagerLandTest : public ::testing::Test
{
protected:
    TLUnitManagerLandTest()
    {
        terrain = std::make_unique<TLTerrainManager>(engine.scene->getRootSceneNode(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                            Ogre::Vector3::UNIT_SCALE, false);
        // Mesh names are global to the MeshManager singleton, so each placeholder is made only
        // when its name is not yet taken.
        for (const char* mesh : {"GUI/Empty", "GUI/EmptyZEnabled"})
            if (!Ogre::MeshManager::getSingleton().resourceExists(mesh))
                UnitTestScene::makeMesh(mesh);
        manager = std::make_unique<TLUnitManager>(ObjectAttributeRef(), engine.scene,
                                                  engine.scene->getRootSceneNode()->createChildSceneNode());
    }
    ~TLUnitManagerLandTest() override
    {
        // Units are released while the manager still exists; terrain and engine, declared earlier,
        // are destroyed after both.
        units.clear();
        manager.reset();
    }
    // An active unit of radius 10 at `position`, `height` above the surface.
    TLUnit& place(const Ogre::Vector3& position, float height, std::uint32_t flags = 0)
    {
        units.emplace_back(new TLUnit("u" + std::to_string(units.size()), makeObjectAttribute("plain"),
                                      engine.scene->getRootSceneNode()));
        // The reference stays usable when the vector grows, because only the handles move, not the
        // units they hold.
        TLUnit& unit = *units.back();
        unit.Flags = flags;
        unit.BoundingRadius = 10.0f;
        unit.setPosition(position);
        // No frame is rendered here, so the node's derived transform is refreshed by hand.
        unit.getSceneNode()->_update(true, true);
        unit.HeightOverLand = height;
        manager->addActiveUnit(&unit);
        return unit;
    }
    // A mesh part whose one bubble reaches `below` under the unit's centre.
    static void addKeel(TLUnit& unit, float below)
    {
        auto* keel = new TLUnitSceneComponent(makeObjectAttribute("Keel"));
        keel->mPortKind = TLUnitComponent::PORT_MESH;
        // The centre sits one radius above the lowest point: for below = 5.5 it is at -3.5, and
        // the radius of 2 reaches -5.5.
        keel->mHitBubbles = {{2.0f, Ogre::Vector3(0, 2.0f - below, 0)}};
        unit.addComponent(keel);
    }

    TerrainTestEngine engine;
    std::unique_ptr<TLTerrainManager> terrain;
    std::unique_ptr<TLUnitManager> manager;
    std::vector<TLUnitRef> units;
};
}

TEST_F(TLUnitManagerLandTest, heightDecidesBeforeTheTerrainIsAsked)
{
    const Ogre::Vector3 sea(2.0f, 50.0f, 2.0f);
    ASSERT_LE(terrain->getHeight(sea.x, sea.z), 0.0f);
    struct Case
    {
        float height;
        bool active;
        bool met;
    };
    // The ground here is not above zero, so a hit can only come from the height. At 5 the unit is
    // within its radius of 10, yet still misses.
    const Case cases[] = {{0.1f, true, true}, {-3.0f, true, true}, {0.0f, false, false}, {10.5f, true, false},
                          {5.0f, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        TLUnit& unit = place(sea, c.height);
        if (!c.active)
            manager->removeActiveUnit(&unit);
        EXPECT_EQ(c.met, manager->isUnitIntersectWithLand(unit));
    }
}

TEST_F(TLUnitManagerLandTest, bombsAndTorpedoesMeetTheGroundWhereverTheTerrainRisesAboveTheSea)
{
    const float plateau = terrain->getHeight(90.3f, 128.4f);
    ASSERT_GT(plateau, 0.0f);
    for (std::uint32_t flag : {TLUnit::UF_DROPPED_ROUND, TLUnit::UF_TORPEDO})
    {
        SCOPED_TRACE(flag);
        EXPECT_TRUE(manager->isUnitIntersectWithLand(place(Ogre::Vector3(90.3f, plateau + 5.0f, 128.4f), 5.0f, flag)));
        // Same flag and height, but over ground no higher than the sea.
        EXPECT_FALSE(manager->isUnitIntersectWithLand(place(Ogre::Vector3(2.0f, 5.0f, 2.0f), 5.0f, flag)));
    }
}

TEST_F(TLUnitManagerLandTest, otherUnitsNeedTheTerrainInTheirSphereAndAMeshPartOnTheGround)
{
    const float plateau = terrain->getHeight(90.3f, 128.4f);
    const Ogre::Vector3 above(90.3f, plateau + 5.0f, 128.4f);
    TLUnit& bare = place(above, 5.0f);
    EXPECT_FALSE(manager->isUnitIntersectWithLand(bare));
    TLUnit& hanging = place(above, 5.0f);
    addKeel(hanging, 2.0f);
    EXPECT_FALSE(manager->isUnitIntersectWithLand(hanging));
    TLUnit& grounded = place(above, 5.0f);
    // From 5 above the plateau, a reach of 5.5 ends 0.5 below the surface, whereas the previous
    // keel stops 3 above it.
    addKeel(grounded, 5.5f);
    EXPECT_TRUE(manager->isUnitIntersectWithLand(grounded));
    TLUnit& overSea = place(Ogre::Vector3(2.0f, 3.0f, 2.0f), 3.0f);
    // The keel reaches y = -7, yet depth alone gives no hit over the sea.
    addKeel(overSea, 10.0f);
    EXPECT_FALSE(manager->isUnitIntersectWithLand(overSea));
}
