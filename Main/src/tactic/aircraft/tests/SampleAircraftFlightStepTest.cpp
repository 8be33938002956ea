#include "AICJustFlyDistance.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "SampleAircraftTestSupport.h"
#include "TLUnitMovableComponentManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Shipped fighters flown by their computer pilots through the arcade
// flight model, each step the aircraft's own.
class SampleAircraftFlightStepTest : public SampleAircraftFixture
{
protected:
    TLAirUnit& fighter(const std::string& name, const Ogre::Vector3& position)
    {
        return computerFighter(name, position);
    }

    // What two runs must agree on: every aircraft's place, attitude and
    // fuel, and where the synchronised table stands.
    struct Snapshot
    {
        std::vector<Ogre::Vector3> positions;
        std::vector<Ogre::Quaternion> attitudes;
        std::vector<float> fuel;
        std::uint16_t table = 0;
        int alive = 0;
        bool operator==(const Snapshot& other) const
        {
            return positions == other.positions && attitudes == other.attitudes && fuel == other.fuel
                   && table == other.table;
        }
    };

    // Twenty loiter, ten patrol a triangle, ten fly on a loiterer's wing.
    Snapshot flyMixedBattle(int steps)
    {
        OgreExt::Math::SetRandomPos(0);
        std::vector<TLAirUnit*> planes;
        // Held here too: a unit the battle removes must still be read.
        std::vector<TLUnitRef> held;
        for (int i = 0; i < 40; ++i)
        {
            const std::string name = (i < 10 ? "D0" : "D") + std::to_string(i);
            const Ogre::Vector3 start(static_cast<float>(i % 10) * 400.0f, 600.0f, static_cast<float>(i / 10) * 400.0f);
            planes.push_back(&fighter(name, start));
            held.push_back(manager->getUnit(planes.back()->Name));
        }
        for (int i = 20; i < 30; ++i)
            for (const Ogre::Vector3& corner : {Ogre::Vector3(5000, 700, 0), Ogre::Vector3(0, 700, 5000),
                                                 Ogre::Vector3(-5000, 700, 0)})
                planes[static_cast<std::size_t>(i)]->pathPointAdd(corner, true);
        // Wingmen start in their slots.
        const Ogre::Vector3 slot(-40, 0, 40);
        for (int i = 30; i < 40; ++i)
        {
            TLAirUnit& wingman = *planes[static_cast<std::size_t>(i)];
            const TLAirUnit& leader = *planes[static_cast<std::size_t>(i - 30)];
            wingman.GroupLeaderName = leader.Name;
            wingman.GroupLeaderPos = slot;
            wingman.setPosition(leader.getPosition() + slot);
        }
        for (int step = 0; step < steps; ++step)
            manager->update(0.03f);
        Snapshot snapshot;
        for (const TLAirUnit* unit : planes)
        {
            snapshot.positions.push_back(unit->getPosition());
            snapshot.attitudes.push_back(unit->getOrientation());
            snapshot.fuel.push_back(unit->FuelPercent);
            snapshot.alive += unit->isDead() ? 0 : 1;
        }
        snapshot.table = OgreExt::Math::GetRandomPos();
        roots.clear();
        for (TLAirUnit* unit : planes)
            manager->remove(unit->Name);
        manager->update(0.03f);
        held.clear();
        return snapshot;
    }
};
} // namespace

TEST_F(SampleAircraftFlightStepTest, aFighterRunningDryGetsTheFallOrderAtItsNextStepAndKeepsIt)
{
    TLAirUnit& unit = fighter("Dry", Ogre::Vector3(0, 900, 0));
    ASSERT_NE(nullptr, unit.getDynamicModel());
    unit.FuelPercent = 0.001f;
    unit.update();
    AIOrdersQueue& queue = *unit.getOrdersQueue();
    ASSERT_NE(nullptr, queue.getFront());
    EXPECT_EQ("AIOFallFuelOut", queue.getFront()->getName());
    const AIOrder* glide = queue.getFront();
    for (int step = 0; step < 50; ++step)
    {
        unit.update();
        queue.setOrder(new AIOExecuteCommands(), false);
        ASSERT_EQ(glide, queue.getFront());
        ASSERT_EQ(1u, queue.getSize());
    }
}

// The straight leg that the player leaves an aircraft on runs to its end,
// though the pilot would rather turn for his point; then the pilot steers
// again.
TEST_F(SampleAircraftFlightStepTest, aStraightLegIsFlownToItsEndBeforeThePilotSteersAgain)
{
    const Ogre::Vector3 start(0, 900, 0);
    TLAirUnit& unit = fighter("LeftAlone", start);
    unit.TargetPos = Ogre::Vector3(-3000, 900, 3000);
    AIOrdersQueue& queue = *unit.getOrdersQueue();
    auto* leg = new AIOExecuteCommands();
    leg->addCommand(new AICJustFlyDistance(200.0f));
    queue.setOrder(leg, false);
    const std::string straight = "AIOExecuteCommands.AICJustFlyDistance";
    std::vector<Ogre::Vector3> track;
    while (queue.getDescription() == straight && track.size() < 1000)
    {
        unit.updateHeightOverLand();
        unit.update();
        track.push_back(unit.getPosition());
    }
    ASSERT_GT(track.size(), 2u) << "the leg lasted a step or less";
    const Ogre::Vector3 along = (track.front() - start).normalisedCopy();
    for (const Ogre::Vector3& point : track)
    {
        const Ogre::Vector3 flown = point - start;
        EXPECT_LT((flown - along * flown.dotProduct(along)).length(), 1.0f) << "off the line";
    }
    // It stops at the first step that reaches the distance.
    const float step = track[1].distance(track[0]);
    EXPECT_GE(track.back().distance(start), 199.9f);
    EXPECT_LT(track.back().distance(start), 200.1f + step);
    unit.updateHeightOverLand();
    unit.update();
    EXPECT_EQ("AIOExecuteCommands.AICMoveTo", queue.getDescription());
}

TEST_F(SampleAircraftFlightStepTest, aLoiteringFighterFliesToTheNewPointsItPicks)
{
    // The loiterer draws its points: a table of its own keeps the flight
    // alike whatever the program ran before.
    OgreExt::Math::buildRandTable(7);
    const Ogre::Vector3 start(0, 600, 0);
    TLAirUnit& unit = fighter("Loiterer", start);
    std::vector<Ogre::Vector3> points;
    for (int step = 0; step < 3000; ++step)
    {
        const Ogre::Vector3 before = unit.TargetPos;
        unit.updateHeightOverLand();
        unit.update();
        if (unit.TargetPos != before)
            points.push_back(unit.TargetPos);
    }
    ASSERT_FALSE(points.empty());
    EXPECT_EQ("AIOExecuteCommands.AICMoveTo", unit.getOrdersQueue()->getDescription());
    // It flew well away from where it started, and towards its last point.
    EXPECT_GT(unit.getPosition().distance(start), 300.0f);
    EXPECT_LT(unit.FuelPercent, 1.0f);
    EXPECT_FALSE(unit.isDead());
}

TEST_F(SampleAircraftFlightStepTest, aFallingAircraftDestroysTheAircraftItRunsInto)
{
    TLAirUnit& falling = fighter("Falling", Ogre::Vector3(0, 800, 0));
    TLAirUnit& struck = fighter("Struck", Ogre::Vector3(0, 800, 0));
    manager->addActiveUnit(&struck);
    falling.makeMeDead(false, "test", -1, 0);
    falling.update();
    EXPECT_TRUE(struck.isDead());
}

TEST_F(SampleAircraftFlightStepTest, twoRunsOfAMixedBattleFlyAlike)
{
    const Snapshot first = flyMixedBattle(3000);
    const Snapshot second = flyMixedBattle(3000);
    EXPECT_TRUE(first == second);
    EXPECT_EQ(40, first.alive);
    // They flew: nobody stayed where it began, and wingmen kept their slots.
    for (std::size_t i = 0; i < first.positions.size(); ++i)
        EXPECT_GT(first.positions[i].distance(Ogre::Vector3(static_cast<float>(i % 10) * 400.0f, 600.0f,
                                                            static_cast<float>(i / 10) * 400.0f)),
                  100.0f)
            << i;
    for (std::size_t i = 30; i < 40; ++i)
        EXPECT_LT(first.positions[i].distance(first.positions[i - 30]), 100.0f) << i;
}

TEST_F(SampleAircraftFlightStepTest, standingLowersTheWheelsAndTakingOffRaisesThem)
{
    TLAirUnit& plane = fighter("Parked", Ogre::Vector3(0, 300, 0));
    ASSERT_NE(nullptr, plane.MovableComponents);
    ASSERT_TRUE(plane.MovableComponents->hasComponentSet("wheels"));
    // Runs the parts until they rest; true when they came to `state`.
    const auto settlesAt = [&plane](float state) {
        for (int step = 0; step < 1000; ++step)
            plane.MovableComponents->update();
        return std::fabs(plane.MovableComponents->getCurrentState("wheels") - state) < 1e-4f;
    };
    plane.setStatusString("JustStay");
    ASSERT_EQ(1, plane.AirMode);
    EXPECT_TRUE(settlesAt(1.0f)) << plane.MovableComponents->getCurrentState("wheels");
    plane.setStatusString("Default");
    ASSERT_EQ(0, plane.AirMode);
    EXPECT_TRUE(settlesAt(0.0f)) << plane.MovableComponents->getCurrentState("wheels");
}
