/*
 * Checks areUnitsIntersecting in three ways of asking: a bare point against a unit, two units by
 * their bounding boxes, and two units by the hit bubbles of their parts. The fixture gives both
 * units the same radius and box, and the tests move them with placeAt before asking. A null first
 * unit makes the position argument count; the last argument switches from boxes to parts.
 */
#include "TLUnitSceneComponent.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

namespace
{
// Two units in the manager's world, each a box of ±1 about its node.
class TLUnitManagerContactTest : public UnitManagerFixture
{
protected:
    TLUnitManagerContactTest()
    {
        make();
        a = unit("a");
        b = unit("b");
        for (TLUnit* u : {a.get(), b.get()})
        {
            // The radius of 10 reaches far past the box's corners, which lie about 1.73 from the
            // node, so at the close distances used below a miss comes from boxes or bubbles and
            // not from the radii.
            u->BoundingRadius = 10.0f;
            u->BoundingBox = Ogre::AxisAlignedBox(Ogre::Vector3(-1), Ogre::Vector3(1));
        }
    }
    void placeAt(TLUnit& u, const Ogre::Vector3& position)
    {
        u.setPosition(position);
        // Ogre keeps derived transforms and bounds cached in the node; updating here lets the next
        // question see this position, and a scale set just before it.
        u.getSceneNode()->_update(true, true);
    }
    // A mesh part with one bubble of radius 1 at the unit's centre.
    static void addMeshPart(TLUnit& u, std::int32_t kind = TLUnitComponent::PORT_MESH)
    {
        auto* part = new TLUnitSceneComponent(makeObjectAttribute("Hull"));
        part->mPortKind = kind;
        part->mHitBubbles = {{1.0f, Ogre::Vector3::ZERO}};
        u.addComponent(part);
    }

    TLUnitRef a;
    TLUnitRef b;
};
}

TEST_F(TLUnitManagerContactTest, aPointTouchesWithinTheRadiusAndMarginOnly)
{
    placeAt(*b, Ogre::Vector3(100, 0, 0));
    struct Case
    {
        float x;
        bool touches;
    };
    // Reach: B's radius 10 + margin 2.
    const Case cases[] = {{100.0f, true}, {88.1f, true}, {88.0f, false}, {111.9f, true}, {112.5f, false}};
    // At x = 88.1 the distance is 11.9 and touches; at 88.0 it is exactly 12 and does not, so the
    // limit itself is outside.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(c.touches, manager->areUnitsIntersecting(nullptr, *b, 2.0f, Ogre::Vector3(c.x, 0, 0), false));
    }
}

TEST_F(TLUnitManagerContactTest, boxesFollowTheNodesAndTheMarginGrowsOnlyTowardsOneSide)
{
    struct Case
    {
        const char* label;
        float bx;
        float scale;
        float margin;
        bool touches;
    };
    // With B at 2.5 its box starts at 1.5, short of A's edge at 1; scaled by 2 it starts at 0.5
    // and overlaps. At -2.5 the gap is 0.5 and a margin of 0.6 bridges it, but the same gap at
    // +2.5 stays open.
    const Case cases[] = {
        {"overlapping", 1.5f, 1.0f, 0.0f, true},
        {"apart", 2.5f, 1.0f, 0.0f, false},
        {"B's node scaled up reaches A", 2.5f, 2.0f, 0.0f, true},
        {"B below A within the margin", -2.5f, 1.0f, 0.6f, true},
        {"B above A within the margin", 2.5f, 1.0f, 0.6f, false},
        {"outside both radii", 25.0f, 20.0f, 0.0f, false},
    };
    placeAt(*a, Ogre::Vector3::ZERO);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        b->getSceneNode()->setScale(Ogre::Vector3(c.scale));
        placeAt(*b, Ogre::Vector3(c.bx, 0, 0));
        // The point lies at 1000, out of reach in all rows, so a hit shows that it is ignored once
        // two units are given.
        EXPECT_EQ(c.touches, manager->areUnitsIntersecting(a.get(), *b, c.margin, Ogre::Vector3(1000, 0, 0), false));
    }
}

TEST_F(TLUnitManagerContactTest, byComponentsOnlyMeshPartsCount)
{
    placeAt(*a, Ogre::Vector3::ZERO);
    placeAt(*b, Ogre::Vector3(1.5f, 0, 0));
    // The boxes overlap at 1.5, but without parts there is nothing to compare.
    EXPECT_FALSE(manager->areUnitsIntersecting(a.get(), *b, 0.0f, Ogre::Vector3::ZERO, true));
    addMeshPart(*a);
    addMeshPart(*b, TLUnitComponent::PORT_P);
    EXPECT_FALSE(manager->areUnitsIntersecting(a.get(), *b, 0.0f, Ogre::Vector3::ZERO, true));
    addMeshPart(*b);
    // Two bubbles of radius 1 meet below a distance of 2: 1.5 touches, 3.0 does not, and a margin
    // of 1.5 raises the reach to 3.5.
    EXPECT_TRUE(manager->areUnitsIntersecting(a.get(), *b, 0.0f, Ogre::Vector3::ZERO, true));
    placeAt(*b, Ogre::Vector3(3.0f, 0, 0));
    EXPECT_FALSE(manager->areUnitsIntersecting(a.get(), *b, 0.0f, Ogre::Vector3::ZERO, true));
    EXPECT_TRUE(manager->areUnitsIntersecting(a.get(), *b, 1.5f, Ogre::Vector3::ZERO, true));
}
