/*
 * Tests when a carrier group sends its air groups against a target and when they come back.
 * StrikeWorld holds an air group still aboard, and its tests start a strike through
 * sendAirGroupsToTarget, by updating a marching carrier group, or by executing a chase order. A
 * launch detaches the group, ties it to its carrier group as a remote child and gives it its own
 * order against the same target. ReturnWorld starts from the launched state and checks that an
 * idle group heads back to the root above its carrier group.
 */
#include "SLFormation.h"

#include "AttackBaseAction.h"
#include "AttackFormationAction.h"
#include "JoinToFormationAction.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormationAction.h"
#include "SLFuelManagerTestSupport.h"
#include "SLStrikeOrder.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t STRIKE_USA = 0;
constexpr std::uint8_t STRIKE_JAPAN = 1;

// An attack or battle order that only names its target.
class FakeStrikeOrder : public SLFormationAction, public SLStrikeOrder
{
public:
    FakeStrikeOrder(std::string name, std::int32_t baseId, std::int32_t formationId)
        : mName(std::move(name)), mBaseId(baseId), mFormationId(formationId)
    {
    }
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return mName; }
    std::int32_t getTargetBaseId() const override { return mBaseId; }
    std::int32_t getTargetFormationId() const override { return mFormationId; }
    // The group is ignored and the same name and targets are copied, so an order found in a
    // launched group's queue can be compared by name with the one sent.
    std::unique_ptr<SLFormationAction> makeForGroup(SLFormation&) const override
    {
        return std::make_unique<FakeStrikeOrder>(mName, mBaseId, mFormationId);
    }

private:
    std::string mName;
    std::int32_t mBaseId;
    std::int32_t mFormationId;
};

// A carrier group of Japan with one air group of two flights (level 2) of
// fighters with 60 fuel each: a range of 300, a strike reach of 100.  Two
// bases: 0 of Japan, 1 of the USA.
struct StrikeWorld : SLFuelTestWorld
{
    StrikeWorld()
    {
        const ObjectAttributeRef config = getChildObject(host.params, "Bases", true);
        getChildObject(config, "Truk", true);
        getChildObject(config, "Midway", true);
        bases = std::make_unique<SLBaseManager>(config);
        // The order of the createBase calls fixes the ids: Truk comes first and gets 0, Midway
        // gets 1.
        bases->getBase(bases->createBase("Truk"))->setOwner(STRIKE_JAPAN);
        bases->getBase(bases->createBase("Midway"))->setOwner(STRIKE_USA);
        carrierGroup = &fleet({fuelled("Ships.Carrier", 100.0f)});
        airGroup = &child(*carrierGroup, {}, "Fighter_Group");
        child(*airGroup, {fuelled("Airplanes.Fighter", 60.0f)}, "Fighter_Group");
        child(*airGroup, {fuelled("Airplanes.Fighter", 60.0f)}, "Fighter_Group");
        carrierGroup->updateParams();
        carrierGroup->setPlayerId(STRIKE_JAPAN);
    }
    ~StrikeWorld()
    {
        // The formations are inherited while the bases are a member of this struct, and members of
        // a derived struct are destroyed first. The explicit order lets the formations go while
        // the bases still exist.
        formations.reset();
        bases.reset();
    }
    // A point `distance` east of the carrier group.
    Ogre::Vector2 target(float distance) const
    {
        return Ogre::Vector2(carrierGroup->getPosX() + distance, carrierGroup->getPosY());
    }
    bool launched() const { return airGroup->getParentFormation() == -1; }
    std::vector<std::string> groupOrders() const
    {
        std::vector<std::string> names;
        for (SLFormationAction* action : airGroup->getActions())
            names.push_back(action->getName());
        return names;
    }

    std::unique_ptr<SLBaseManager> bases;
    SLFormation* carrierGroup = nullptr;
    SLFormation* airGroup = nullptr;
};

struct StrikeCase
{
    const char* what;
    const char* order;
    std::int32_t baseId;
    bool targetFormationExists;
    float distance;
    bool launched;
};
}

TEST(SLFormationAirStrike, anAirGroupTakesOffOnlyAgainstATargetStillWorthItWithinAThirdOfItsRange)
{
    // With 60 fuel the range is 300 and a third of it 100, so 90 is in reach and 110 is not.
    // Patrol takes off although base -1 and formation 99 name nothing, while AttackFormation with
    // the same ids stays aboard.
    const StrikeCase cases[] = {
        {"an enemy base in reach", "AttackBase", 1, false, 90.0f, true},
        {"an enemy base out of reach", "AttackBase", 1, false, 110.0f, false},
        {"an own base", "AttackBase", 0, false, 90.0f, false},
        {"a base that is gone", "AttackBase", 7, false, 90.0f, false},
        {"an enemy formation", "AttackFormation", -1, true, 90.0f, true},
        {"an enemy formation that is gone", "AttackFormation", -1, false, 90.0f, false},
        {"a battle, none of which is fought yet", "GoToBattle", -1, false, 90.0f, false},
        {"another order", "Patrol", -1, false, 90.0f, true},
    };
    for (const StrikeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrikeWorld world;
        // Where no enemy formation is made, the order names id 99, which no formation in this
        // small world has.
        const std::int32_t enemyId =
            c.targetFormationExists ? world.fleet({world.fuelled("Ships.Cruiser", 50.0f)}, STRIKE_USA).getId() : 99;
        const FakeStrikeOrder order(c.order, c.baseId, enemyId);

        world.carrierGroup->sendAirGroupsToTarget(world.target(c.distance), order);

        EXPECT_EQ(c.launched, world.launched());
        const std::vector<std::string> expected =
            c.launched ? std::vector<std::string>{c.order} : std::vector<std::string>{};
        EXPECT_EQ(expected, world.groupOrders());
    }
}

namespace
{
struct GroupCase
{
    const char* what;
    std::uint32_t problems;
    bool remote;
    bool ownUnits;
};
}

TEST(SLFormationAirStrike, anAirGroupUnfitToFlyStaysAboard)
{
    const GroupCase cases[] = {
        {"problem flags", 0x100, false, false},
        {"already a remote child", 0, true, false},
        {"level 1", 0, false, true},
    };
    for (const GroupCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrikeWorld world;
        if (c.ownUnits)
        {
            // A fighter placed directly in the air group, beside its two flights, brings it from
            // level 2 to level 1. The parameters are updated from the root before the level is
            // read.
            world.airGroup->addUnit(world.fuelled("Airplanes.Fighter", 60.0f), false);
            world.carrierGroup->updateParams();
            ASSERT_EQ(1, world.airGroup->getLevel());
        }
        world.airGroup->setProblem(c.problems, c.problems != 0);
        if (c.remote)
            world.airGroup->setRemoteParent(world.carrierGroup);

        // The target is only 10 away and the reach is 100, so distance cannot be what keeps the
        // group aboard.
        world.carrierGroup->sendAirGroupsToTarget(world.target(10.0f), FakeStrikeOrder("AttackBase", 1, -1));

        EXPECT_FALSE(world.launched());
        EXPECT_TRUE(world.groupOrders().empty());
    }
}

TEST(SLFormationAirStrike, aLaunchedGroupFliesAloneFromItsRootRememberingItsCarrierGroup)
{
    StrikeWorld world;
    world.carrierGroup->sendAirGroupsToTarget(world.target(10.0f), FakeStrikeOrder("AttackBase", 1, -1));

    // The group is no longer a child on either side, neither by its own parent id nor in the
    // carrier group's count. Only the remote parent still links the two, and the group is listed
    // among its player's root formations.
    EXPECT_EQ(-1, world.airGroup->getParentFormation());
    EXPECT_TRUE(world.airGroup->isRemoteChild());
    EXPECT_EQ(world.carrierGroup, world.airGroup->getRemoteParent());
    EXPECT_EQ(0, world.carrierGroup->getChildsCount());
    EXPECT_EQ(world.carrierGroup->getPosX(), world.airGroup->getPosX());
    EXPECT_EQ(world.carrierGroup->getPosY(), world.airGroup->getPosY());
    EXPECT_EQ(0.0f, world.airGroup->getCourse());
    EXPECT_TRUE(formationTestForces(*world.ai, STRIKE_JAPAN).getRootFormations().contains(world.airGroup));
}

TEST(SLFormationAirStrike, aMarchingCarrierGroupAtWarStrikesTheBaseItIsSentAgainst)
{
    // Both passes use the same task, order and update count, so war alone decides whether the
    // group is launched.
    for (const bool atWar : {false, true})
    {
        SCOPED_TRACE(atWar);
        StrikeWorld world;
        if (atWar)
            world.ai->getPlayer(STRIKE_JAPAN)->beginWar();
        world.carrierGroup->setTask(FT_MARCH);
        world.carrierGroup->addAction(std::make_unique<FakeStrikeOrder>("AttackBase", 1, -1), false);
        // The update count is chosen so that count plus formation id is 100: id 3 gives 97. A sum
        // of 101, as used in ReturnWorld, is a minute in which no order runs.
        world.ai->setUpdateCount(100 - static_cast<std::uint32_t>(world.carrierGroup->getId()));

        world.carrierGroup->update();

        EXPECT_EQ(atWar, world.launched());
    }
}

namespace
{
// Keeps the queue busy in front of the orders under test.
class HoldingOrder : public SLFormationAction
{
public:
    int execute(unsigned int) override { return KEEP_GOING; }
    std::string getName() const override { return "Holding"; }
};
}

TEST(SLFormationAirStrike, theGroupsOfAMarchingCarrierGroupAttackTheBaseItsOrderNames)
{
    StrikeWorld world;
    world.ai->getPlayer(STRIKE_JAPAN)->beginWar();
    world.carrierGroup->setTask(FT_MARCH);
    // With this order in front the attack is not the current one, so the launch shows that the
    // update also finds a target in an order further back in the queue.
    world.carrierGroup->addAction(std::make_unique<HoldingOrder>(), false);
    auto attack = std::make_unique<AttackBaseAction>(nullptr, 1);
    attack->setActor(world.carrierGroup);
    world.carrierGroup->addAction(std::move(attack), false);
    world.ai->setUpdateCount(100 - static_cast<std::uint32_t>(world.carrierGroup->getId()));

    world.carrierGroup->update();

    ASSERT_TRUE(world.launched());
    // The cast gives null when the order is absent or of another type. The actor must be the air
    // group, not the carrier group whose order it was made from.
    const auto* groupAttack = dynamic_cast<const AttackBaseAction*>(world.airGroup->findAction("AttackBase"));
    ASSERT_NE(nullptr, groupAttack);
    EXPECT_EQ(1, groupAttack->getTargetBaseId());
    EXPECT_EQ(world.airGroup, groupAttack->getActor());
}

TEST(SLFormationAirStrike, aChasingCarrierGroupSendsItsGroupsAfterTheSameFormation)
{
    StrikeWorld world;
    SLFormation& enemy = world.fleet({world.fuelled("Ships.Cruiser", 50.0f)}, STRIKE_USA);
    enemy.setVisibleForEnemy(1);
    AttackFormationAction chase(world.carrierGroup, &enemy);

    // The order is executed directly and not queued, so neither the update count nor a march task
    // plays a part here.
    chase.execute(45);

    ASSERT_TRUE(world.launched());
    const auto* groupChase = dynamic_cast<const AttackFormationAction*>(world.airGroup->findAction("AttackFormation"));
    ASSERT_NE(nullptr, groupChase);
    EXPECT_EQ(&enemy, groupChase->getTarget());
    EXPECT_EQ(world.airGroup, groupChase->getActor());
}

namespace
{
// A Japanese carrier group whose carrier takes "Carrier_Fighters"; its
// air group of one fighter has flown off.
struct ReturnWorld : SLFuelTestWorld
{
    ReturnWorld()
    {
        writeChildValue<StringAttribute>(getChildObject(node("Formations"), "Carrier_Fighters", true), "Kind",
                                         std::string("Avia"));
        writeChildValue<StringAttribute>(node("Ships.Carrier"), "Airgroup", std::string("Carrier_Fighters"));
        carrierGroup = &fleet({fuelled("Ships.Carrier", 100.0f)});
        airGroup = &child(*carrierGroup, {fuelled("Airplanes.Fighter", 60.0f)}, "Carrier_Fighters");
        carrierGroup->updateParams();
        carrierGroup->setPlayerId(STRIKE_JAPAN);
        // Detaches the group without an order or a target, so it starts with an empty queue and
        // with the carrier group as its remote parent.
        airGroup->launchAsRemoteChild();
        // A minute in which no order runs.
        ai->setUpdateCount(101 - static_cast<std::uint32_t>(airGroup->getId()));
    }

    SLFormation* carrierGroup = nullptr;
    SLFormation* airGroup = nullptr;
};
}

TEST(SLFormationAirStrike, anIdleGroupFlyingFromItsCarrierGroupHeadsBackToItsRoot)
{
    ReturnWorld world;
    SLFormation& fleetRoot = world.formation();
    fleetRoot.setOwner(STRIKE_JAPAN);
    // The carrier group gets this root only after the air group has flown off, so the way back
    // must be found through the remote parent at the time of the update, not remembered from the
    // launch.
    fleetRoot.attachChild(world.carrierGroup);
    fleetRoot.updateParams();

    world.airGroup->update();

    ASSERT_EQ((std::vector<std::string>{"JoinToFormation"}), [&world] {
        std::vector<std::string> names;
        for (SLFormationAction* action : world.airGroup->getActions())
            names.push_back(action->getName());
        return names;
    }());
    const auto& back = dynamic_cast<const JoinToFormationAction&>(*world.airGroup->getCurrentAction());
    // The target is the root, not the remote parent itself, and the remote tie stays while the
    // group is still on its way.
    EXPECT_EQ(&fleetRoot, back.getTarget());
    EXPECT_TRUE(world.airGroup->isRemoteChild());
}

TEST(SLFormationAirStrike, aGroupWhoseCarrierGroupIsGoneFliesOnAlone)
{
    ReturnWorld world;
    // Without a carrier group there is nothing to head for: the update drops the remote tie and
    // queues no order.
    world.formations->destroyFormation(world.carrierGroup->getId(), false);

    world.airGroup->update();

    EXPECT_FALSE(world.airGroup->isRemoteChild());
    EXPECT_EQ(0u, world.airGroup->getActionCount());
}

TEST(SLFormationAirStrike, aGroupWithOrdersOrOutOfTheStepDoesNotHeadBack)
{
    // In the first pass the queue is occupied; in the second it is empty and the fueling task
    // alone holds the group back.
    for (const bool busy : {true, false})
    {
        SCOPED_TRACE(busy);
        ReturnWorld world;
        if (busy)
            world.airGroup->addAction(std::make_unique<HoldingOrder>(), false);
        else
            world.airGroup->setTask(FT_FUELING_IN_MARCH);

        world.airGroup->update();

        EXPECT_EQ(nullptr, world.airGroup->findAction("JoinToFormation"));
    }
}
