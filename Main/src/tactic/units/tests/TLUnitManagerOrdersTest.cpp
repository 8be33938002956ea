/*
 * Checks the orders the unit manager gives to several units at once: sending them to a point and
 * making mounted guns drop their targets. Units that write down their moves stand in for real
 * ones, so a test reads the order from the record instead of waiting for movement. A mounted unit
 * is both registered with the manager and attached to its carrier, which lets the tests see how
 * far down the tree an order reaches.
 */
#include "UnitManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Records the moves it is ordered.
class MoveRecordingUnit : public TLUnit
{
public:
    MoveRecordingUnit(const std::string& name, Ogre::SceneNode* node)
        : TLUnit(name, makeObjectAttribute("plain"), node)
    {
        // This replaces the whole set of flags, so the unit starts out unselectable and a test
        // that finds it selectable knows the order did it.
        Flags = UF_UPDATEABLE;
    }
    // The base movement is not called, so the unit stays put. The coordinates are narrowed to
    // float; the small whole numbers used here survive that exactly and can be compared with ==.
    void moveTo(double x, double y, double z, std::int32_t keepTarget, std::int32_t byUser) override
    {
        moves.push_back({Ogre::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)),
                         keepTarget, byUser});
    }
    struct Move
    {
        Ogre::Vector3 point;
        std::int32_t keepTarget;
        std::int32_t byUser;
    };
    std::vector<Move> moves;
};

class TLUnitManagerOrdersTest : public UnitManagerFixture
{
protected:
    TLUnitManagerOrdersTest() { make(); }

    MoveRecordingUnit* recording(const std::string& name, std::int32_t player)
    {
        auto* built = new MoveRecordingUnit(name, world.root());
        built->PlayerID = player;
        // The reference takes over the new unit. The plain pointer handed back is good for as long
        // as the manager keeps the unit.
        manager->add(TLUnitRef(built));
        return built;
    }
    TLUnitRef mounted(TLUnit& carrier, const std::string& name, std::int32_t player)
    {
        TLUnitRef sub = unit(name);
        manager->add(sub);
        carrier.addSubUnit(sub.get());
        // The player is set after the attachment, so it may differ from the carrier's, as the
        // captured gun needs.
        sub->PlayerID = player;
        return sub;
    }
};
}

TEST_F(TLUnitManagerOrdersTest, sendingToAPointWithRemovalOnArrivalSendsAUnitOnceAndMakesItsTreeUnselectable)
{
    MoveRecordingUnit* plane = recording("Plane", 0);
    TLUnitRef gun = mounted(*plane, "Gun", 0);
    plane->setFlags(TLUnit::UF_SELECTABLE);
    const Ogre::Vector3 point(100, 50, -20);
    // The plane is named twice: the returned count is 2, yet its record below holds one move. The
    // count is thus of entries and not of units sent.
    EXPECT_EQ(2, manager->sendUnitsToPoint({plane, plane}, point, true));
    EXPECT_TRUE(plane->RemoveByReachTarget);
    EXPECT_EQ(0u, plane->Flags & TLUnit::UF_SELECTABLE);
    EXPECT_EQ(0u, gun->Flags & TLUnit::UF_SELECTABLE);
    ASSERT_EQ(1u, plane->moves.size());
    EXPECT_EQ(point, plane->moves[0].point);
    EXPECT_EQ(0, plane->moves[0].keepTarget);
    EXPECT_EQ(1, plane->moves[0].byUser);
}

TEST_F(TLUnitManagerOrdersTest, sendingToAPointWithoutRemovalMakesTheTreeSelectableAgain)
{
    MoveRecordingUnit* plane = recording("Plane", 0);
    TLUnitRef gun = mounted(*plane, "Gun", 0);
    MoveRecordingUnit* other = recording("Other", 0);
    // Set beforehand, so that the order is seen to clear a removal left over from an earlier one.
    plane->RemoveByReachTarget = true;
    const Ogre::Vector3 point(-5, 0, 7);
    EXPECT_EQ(2, manager->sendUnitsToPoint({plane, other}, point, false));
    EXPECT_FALSE(plane->RemoveByReachTarget);
    EXPECT_NE(0u, plane->Flags & TLUnit::UF_SELECTABLE);
    EXPECT_NE(0u, gun->Flags & TLUnit::UF_SELECTABLE);
    for (const MoveRecordingUnit* sent : {plane, other})
    {
        ASSERT_EQ(1u, sent->moves.size());
        EXPECT_EQ(point, sent->moves[0].point);
    }
    EXPECT_EQ(0, manager->sendUnitsToPoint({}, point, false));
}

TEST_F(TLUnitManagerOrdersTest, onlyUnitsMountedOnTheirOwnPlayersCarrierDropTheirTargets)
{
    TLUnitRef carrier = unit("Carrier");
    manager->add(carrier);
    carrier->PlayerID = 1;
    TLUnitRef enemy = unit("Enemy");
    manager->add(enemy);
    TLUnitRef own = mounted(*carrier, "OwnGun", 1);
    TLUnitRef captured = mounted(*carrier, "CapturedGun", 2);
    const Ogre::Vector3 point(10, 0, 10);
    // The three units start with the same target and the same attack point, so mounting and player
    // alone decide who loses them.
    for (const TLUnitRef& armed : {carrier, own, captured})
    {
        armed->Target = enemy.get();
        armed->PointAttack = point;
    }
    // The own gun shares player 1 with its carrier and is reset. The captured gun belongs to
    // player 2 and keeps its aim, as does the carrier, which is mounted on nothing.
    manager->resetSubUnitTargets();
    EXPECT_EQ(nullptr, own->Target);
    EXPECT_EQ(Ogre::Vector3::ZERO, own->PointAttack);
    for (const TLUnitRef& kept : {carrier, captured})
    {
        SCOPED_TRACE(kept->getNameRef());
        EXPECT_EQ(enemy.get(), kept->Target);
        EXPECT_EQ(point, kept->PointAttack);
    }
}
