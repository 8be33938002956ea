/*
 * Checks contact between the ground and the hit bubbles of unit parts, on terrain built from a
 * height map. The first test asks single parts directly, with bubbles placed in world coordinates.
 * The second asks a whole unit, which passes the question on to its parts and counts only those of
 * the plain mesh kind.
 */
#include "TerrainTestEngine.h"

#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitSceneComponent.h"
#include "UnitTestScene.h"

namespace
{
class ComponentTerrainTest : public ::testing::Test
{
protected:
    ComponentTerrainTest()
    {
        manager = std::make_unique<TLTerrainManager>(engine.scene->getRootSceneNode(), nullptr);
        manager->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                            Ogre::Vector3::UNIT_SCALE, false);
    }

    // Declared before the manager, so the terrain is destroyed while the scene it hangs in still
    // exists.
    TerrainTestEngine engine;
    std::unique_ptr<TLTerrainManager> manager;
};
}

TEST_F(ComponentTerrainTest, bubblesTouchTheGroundTheyDipInto)
{
    const float plateau = manager->getHeight(90.3f, 128.4f);
    // Makes sure the point lies on raised land; the rows below are measured from this height.
    ASSERT_GT(plateau, 0.0f);
    struct Case
    {
        const char* label;
        float height;
        bool touches;
    };
    // A part without a unit keeps its bubbles where they are.
    const Case cases[] = {
        {"dipping into the plateau", plateau + 1.0f, true},
        {"resting on it", plateau + 2.0f, true},
        {"5 above it", plateau + 7.0f, false},
    };
    for (const Case& c : cases)
    {
        TLUnitSceneComponent part(makeObjectAttribute("Keel"));
        // The radius is 2, so a centre 1 above the plateau dips in by 1, one 2 above just touches,
        // and one 7 above clears it by 5.
        part.mHitBubbles = {{2.0f, Ogre::Vector3(90.3f, c.height, 128.4f)}};
        EXPECT_EQ(c.touches, part.touchesTerrain()) << c.label;
    }
    // A part without bubbles has nothing to touch with.
    TLUnitSceneComponent bare(makeObjectAttribute("Bare"));
    EXPECT_FALSE(bare.touchesTerrain());
}

TEST_F(ComponentTerrainTest, aUnitTouchesLandThroughItsPlainMeshPartsOnly)
{
    FakeUnitHost host;
    TLUnitHost::install(&host);
    const float plateau = manager->getHeight(90.3f, 128.4f);
    {
        // The unit lives only in this block, so it is destroyed while the host is still installed.
        TLUnit unit("lander", makeObjectAttribute("plain"), engine.scene->getRootSceneNode());
        unit.setPosition(Ogre::Vector3(90.3f, plateau + 1.0f, 128.4f));
        auto* port = new TLUnitSceneComponent(makeObjectAttribute("Port"));
        port->mPortKind = TLUnitComponent::PORT_P;
        port->mHitBubbles = {{2.0f, Ogre::Vector3::ZERO}};
        unit.addComponent(port);
        // The port's bubble dips into the ground as deep as the keel's will, but its kind does not
        // count.
        EXPECT_FALSE(unit.isTouchingLand());
        auto* keel = new TLUnitSceneComponent(makeObjectAttribute("Keel"));
        keel->mPortKind = TLUnitComponent::PORT_MESH;
        keel->mHitBubbles = {{2.0f, Ogre::Vector3::ZERO}};
        // Hung under the port and not directly on the unit, so the search has to go down through a
        // part that does not count itself.
        port->addSubComponent(keel);
        keel->setUnit(&unit);
        EXPECT_TRUE(unit.isTouchingLand());
        unit.setPosition(Ogre::Vector3(90.3f, plateau + 7.0f, 128.4f));
        EXPECT_FALSE(unit.isTouchingLand());
    }
    // The host is a local object, so it is taken out before it goes out of scope.
    TLUnitHost::install(nullptr);
}
