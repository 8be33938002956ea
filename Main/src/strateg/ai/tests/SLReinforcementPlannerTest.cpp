/*
 * Exercises the planner's own records without a base behind it: the carrier sets kept by
 * destination, the inbound and returning carriers, and the awaited formations. The tests fill
 * these directly, then call reset() or onFormationArrived() and look at which records remain and
 * where they went.
 */
#include "SLReinforcementPlanner.h"

#include "SLFormationTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
// The set owns the record, while the record only refers to the carrier. One formation can
// therefore be put in several sets, as the reset test does.
SLReinforcementPlanner::CarrierSet::iterator addCarrier(SLReinforcementPlanner::CarrierSet& records,
                                                        SLFormation& carrier)
{
    auto record = std::make_unique<SLReinforcementPlanner::CarrierRecord>();
    record->carrier.setTarget(&carrier);
    records.push_back(std::move(record));
    return std::prev(records.end());
}
}

TEST(SLReinforcementPlanner, startsWithAnEmptyIdleSetAndResetKeepsOnlyThat)
{
    SLFormationTestWorld world;
    SLReinforcementPlanner planner(nullptr);
    EXPECT_EQ(2880, planner.getCarrierWaitTime());
    EXPECT_EQ(1, planner.getBattalionsPerDestination());
    ASSERT_EQ(1u, planner.getCarriersByDestination().size());
    // at() throws for an absent key, so this also proves that the idle set exists from the start;
    // the index operator would have created it.
    EXPECT_TRUE(planner.getCarriersByDestination().at(SLReinforcementPlanner::IDLE_DESTINATION).empty());
    SLFormation& carrier = world.formation();
    addCarrier(planner.getCarriersByDestination()[3], carrier);
    addCarrier(planner.getInboundCarriers(), carrier);
    addCarrier(planner.getReturningCarriers(), carrier);
    planner.reset();
    // Size 1 shows that the entry for destination 3 is gone altogether and not merely emptied.
    ASSERT_EQ(1u, planner.getCarriersByDestination().size());
    EXPECT_TRUE(planner.getCarriersByDestination().at(SLReinforcementPlanner::IDLE_DESTINATION).empty());
    EXPECT_TRUE(planner.getInboundCarriers().empty());
    EXPECT_TRUE(planner.getReturningCarriers().empty());
}

TEST(SLReinforcementPlanner, anArrivalEndsTheWaitForABattalionOrACarrier)
{
    SLFormationTestWorld world;
    SLReinforcementPlanner planner(nullptr);
    SLFormation& battalion = world.formation();
    SLFormation& inbound = world.formation();
    SLFormation& returning = world.formation();
    SLFormation& stranger = world.formation();
    planner.getAwaitedFormations().link(&battalion);
    addCarrier(planner.getInboundCarriers(), inbound);
    addCarrier(planner.getReturningCarriers(), returning);

    // Comes first, while all three waits are open, so that a match on the wrong formation would
    // show.
    planner.onFormationArrived(stranger);
    EXPECT_EQ(1u, planner.getAwaitedFormations().size());
    EXPECT_EQ(1u, planner.getInboundCarriers().size());
    EXPECT_EQ(1u, planner.getReturningCarriers().size());

    planner.onFormationArrived(battalion);
    EXPECT_TRUE(planner.getAwaitedFormations().empty());
    planner.onFormationArrived(inbound);
    EXPECT_TRUE(planner.getInboundCarriers().empty());
    planner.onFormationArrived(returning);
    EXPECT_TRUE(planner.getReturningCarriers().empty());
    const auto& idle = planner.getCarriersByDestination().at(SLReinforcementPlanner::IDLE_DESTINATION);
    // Only the returning carrier becomes idle. The inbound one arrived earlier and was just
    // forgotten, otherwise there would be 2 here.
    ASSERT_EQ(1u, idle.size());
    EXPECT_EQ(&returning, (*idle.begin())->carrier.getTarget());
}
