#include "AirstripTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A carrier at the origin with its deck landing towards -X, and an airfield
// on an island far to the east; both of player 0.
class AirstripApproachTest : public AirstripFixture
{
protected:
    AirstripApproachTest()
    {
        flight.ground = [](float x, float) { return x > ISLAND_X - 2000.0f ? 15.0f : -50.0f; };
        carrier = &ship("approach_carrier", "Avianosec", Ogre::Vector3::ZERO);
        deck = &mounted(*carrier, "deck", false);
        island = &airfield("island", Ogre::Vector3(ISLAND_X, 0, 0));
        // The rings are laid at each airfield's first step.
        deck->update();
        island->update();
    }
    // Where the approach begins: 1600 beyond ring 0, away from the last ring.
    static Ogre::Vector3 approachPoint(const TLAirstripUnit& strip)
    {
        const Ogre::Vector3 first = strip.getRingWorldCentre(0);
        return first + (first - strip.getRingWorldCentre(3)).normalisedCopy() * 1600.0f;
    }
    // The airfield's record of the aircraft: passing its rings, `next` the
    // ring still ahead.
    static void passing(TLAirstripUnit& strip, const TLAirUnit& plane, std::int32_t next)
    {
        auto& record = strip.ControlledUnits[plane.getNameRef()];
        if (!record)
            record = std::make_unique<TLAirstripPlaneRecord>();
        record->Name = plane.getNameRef();
        record->UnitState = 1;
        record->CurrentLandingRing = next;
    }
    static void arrive(TLAirUnit& unit)
    {
        unit.setPosition(unit.TargetPos);
        unit.Position = unit.TargetPos;
        unit.calculateAndSetNextPosition();
    }

    static constexpr float ISLAND_X = 10000.0f;
    TLShip* carrier = nullptr;
    TLAirstripUnit* deck = nullptr;
    TLAirstripUnit* island = nullptr;
};
} // namespace

TEST_F(AirstripApproachTest, anAircraftLowOnFuelHeadsForTheNearestAirfieldThatTakesIt)
{
    struct Case
    {
        const char* name;
        std::int32_t basing;
        float x;
        const char* chosen;
    };
    const Case cases[] = {
        {"carrier aircraft near the carrier", TLAirUnit::BK_CARRIER, 1500, "deck"},
        {"carrier aircraft near the island", TLAirUnit::BK_CARRIER, 8500, "island"},
        {"land aircraft near the carrier", TLAirUnit::BK_LAND, 1500, "island"},
        {"land aircraft beside the deck", TLAirUnit::BK_LAND, 0, "island"},
        {"seaplane, nowhere to go", TLAirUnit::BK_SHIP_WATER, 1500, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLAirUnit& fighter = based(c.name, c.basing, Ogre::Vector3(c.x, 600, 300));
        fighter.FuelPercent = 0.05f;
        fighter.checkReturnToBase();
        EXPECT_EQ(c.chosen, fighter.AirstripName);
        if (c.chosen[0] == '\0')
        {
            EXPECT_EQ(0, fighter.LandingStatus);
            continue;
        }
        const TLAirstripUnit& strip = fighter.AirstripName == "deck" ? *deck : *island;
        EXPECT_EQ(1, fighter.LandingStatus);
        EXPECT_EQ(-1, fighter.NumPointInAirstrip);
        EXPECT_TRUE(fighter.IsUserTarget);
        EXPECT_FALSE(fighter.IsCheckingHeight);
        const Ogre::Vector3 expected = approachPoint(strip);
        EXPECT_LT(fighter.TargetPos.distance(expected), 1e-2f) << fighter.TargetPos << " " << expected;
    }
}

TEST_F(AirstripApproachTest, theNearerOfEqualAirfieldsWinsAndATieGoesToTheFirstName)
{
    TLAirstripUnit& west = airfield("b_west", Ogre::Vector3(ISLAND_X - 500, 0, 0));
    TLAirstripUnit& east = airfield("a_east", Ogre::Vector3(ISLAND_X + 500, 0, 0));
    TLAirstripUnit& enemy = airfield("c_enemy", Ogre::Vector3(ISLAND_X, 0, 100), false, {}, nullptr, 1);
    for (TLAirstripUnit* strip : {&west, &east, &enemy})
        strip->update();
    struct Case
    {
        float x, z;
        const char* chosen;
    };
    // The island itself stands at ISLAND_X, between the two.
    for (const Case& c : {Case{ISLAND_X - 700, 3000, "b_west"}, Case{ISLAND_X + 700, 3000, "a_east"},
                          Case{ISLAND_X, 0, "island"}})
    {
        TLAirUnit& fighter = based(std::string("to ") + c.chosen, TLAirUnit::BK_LAND, Ogre::Vector3(c.x, 600, c.z));
        EXPECT_EQ(c.chosen, fighter.findNearestAirstrip()->Name);
    }
    island->setDead(true);
    TLAirUnit& between = based("between", TLAirUnit::BK_LAND, Ogre::Vector3(ISLAND_X, 600, 2000));
    EXPECT_EQ("a_east", between.findNearestAirstrip()->Name);
    // A home airfield named by the aircraft wins over any distance.
    between.MyAirstripUnitName = "b_west";
    EXPECT_EQ("b_west", between.findNearestAirstrip()->Name);
}

TEST_F(AirstripApproachTest, theApproachLeadsRingByRingAsTheAirfieldCountsThemPassed)
{
    TLAirUnit& fighter = based("homecoming", TLAirUnit::BK_CARRIER, Ogre::Vector3(2500, 600, 0));
    fighter.FuelPercent = 0.05f;
    fighter.checkReturnToBase();
    ASSERT_EQ("deck", fighter.AirstripName);
    const std::vector<TLLandingRing> path = deck->getLandingPath();
    ASSERT_EQ(4u, path.size());
    // The approach point reached: status 2 and ring 0.
    arrive(fighter);
    EXPECT_EQ(2, fighter.LandingStatus);
    EXPECT_EQ(0, fighter.NumPointInAirstrip);
    EXPECT_EQ(path[0].Centre, fighter.TargetPos);
    // Until the airfield counts ring 0 passed the aircraft keeps at it,
    // wherever it is.
    fighter.setPosition(Ogre::Vector3(4000, 600, 0));
    fighter.Position = fighter.getPosition();
    fighter.calculateAndSetNextPosition();
    EXPECT_EQ(0, fighter.NumPointInAirstrip);
    EXPECT_EQ(path[0].Centre, fighter.TargetPos);
    for (std::int32_t next = 1; next <= 3; ++next)
    {
        passing(*deck, fighter, next);
        arrive(fighter);
        EXPECT_EQ(2, fighter.LandingStatus) << next;
        EXPECT_EQ(next, fighter.NumPointInAirstrip);
        EXPECT_EQ(path[static_cast<std::size_t>(next)].Centre, fighter.TargetPos);
    }
    // The last ring passed: the path ends and the airfield takes over.
    passing(*deck, fighter, 4);
    arrive(fighter);
    EXPECT_EQ(0, fighter.LandingStatus);
}

// A battle that starts paused gives orders before any airfield has taken a
// step: the deck must already show the way in, and its first step must not
// lay a second set of rings.
TEST_F(AirstripApproachTest, anAircraftSentToADeckThatHasNotSteppedYetSetsOutOnItsApproach)
{
    TLShip& paused = ship("paused_carrier", "Avianosec", Ogre::Vector3(0, 0, 6000));
    TLAirstripUnit& fresh = mounted(paused, "fresh deck", false);
    ASSERT_TRUE(fresh.getLandingPath().empty());
    TLAirUnit& fighter = based("sent early", TLAirUnit::BK_CARRIER, Ogre::Vector3(2500, 600, 6000));
    fighter.sendToLanding(&fresh, true, false);
    EXPECT_EQ(1, fighter.LandingStatus);
    EXPECT_EQ("fresh deck", fighter.AirstripName);
    EXPECT_TRUE(fighter.TargetPos.positionEquals(approachPoint(fresh), 0.01f))
        << fighter.TargetPos << " instead of " << approachPoint(fresh);
    const std::size_t rings = fresh.getLandingPath().size();
    EXPECT_EQ(4u, rings);
    fresh.update();
    EXPECT_EQ(rings, fresh.getLandingPath().size());
}

TEST_F(AirstripApproachTest, askedAgainOnTheWayTheAircraftGoesOnFromTheLastRingPassed)
{
    TLAirUnit& fighter = based("asked twice", TLAirUnit::BK_CARRIER, Ogre::Vector3(2500, 600, 0));
    fighter.sendToLanding(deck, false, false);
    arrive(fighter);
    passing(*deck, fighter, 3);
    fighter.sendToLanding(deck, true, false);
    EXPECT_EQ(2, fighter.LandingStatus);
    EXPECT_EQ(2, fighter.NumPointInAirstrip);
    // A player's own move is left alone unless forced.
    TLAirUnit& ordered = based("ordered", TLAirUnit::BK_CARRIER, Ogre::Vector3(2500, 600, 0));
    ordered.moveTo(0, 600, 5000, 0, 1);
    ordered.sendToLanding(deck, false, false);
    EXPECT_EQ(0, ordered.LandingStatus);
    ordered.sendToLanding(deck, true, false);
    EXPECT_EQ(1, ordered.LandingStatus);
    // A unit that is no airfield is no place to land.
    TLAirUnit& misled = based("misled", TLAirUnit::BK_CARRIER, Ogre::Vector3(2500, 600, 0));
    misled.sendToLanding(carrier, true, false);
    EXPECT_EQ(0, misled.LandingStatus);
    EXPECT_TRUE(misled.AirstripName.empty());
}

TEST_F(AirstripApproachTest, anAircraftWhoseAirfieldDiesOnTheWayGivesUpItsApproach)
{
    struct Case
    {
        const char* name;
        // Reached the approach point before the airfield died.
        bool onRings;
    };
    for (const Case& c : {Case{"on the approach", false}, Case{"between the rings", true}})
    {
        SCOPED_TRACE(c.name);
        TLAirstripUnit& strip = airfield(std::string("doomed ") + c.name, Ogre::Vector3(ISLAND_X, 0, 4000));
        strip.update();
        TLAirUnit& fighter = based(c.name, TLAirUnit::BK_LAND, Ogre::Vector3(ISLAND_X, 600, 4500));
        fighter.sendToLanding(&strip, false, false);
        ASSERT_EQ(1, fighter.LandingStatus);
        if (c.onRings)
        {
            arrive(fighter);
            ASSERT_EQ(2, fighter.LandingStatus);
        }
        strip.setDead(true);
        arrive(fighter);
        EXPECT_EQ(0, fighter.LandingStatus);
    }
}
