/*
 * Drives an airstrip through the landing of aircraft and checks the record it keeps for each one
 * in ControlledUnits. In these tests a record's UnitState goes from 0 when the search takes an
 * aircraft to 1 in the rings, 2 on the roll-out and 3 once parked, while CurrentLandingRing tells
 * the next ring to pass. The first test runs the whole way through update(); the others place a
 * record with hold() or an aircraft near the strip and call a single step.
 */
#include "AirfieldParkingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace
{
class TLAirstripUnitLandingTest : public AirfieldParkingFixture
{
protected:
    // The land airfield with its four rings laid, ring 0 farthest.
    TLAirstripUnit& field(const std::string& name)
    {
        TLAirstripUnit& strip = landField(name);
        // Laid now and searched in the next step.
        strip.update();
        EXPECT_EQ(4u, strip.LandingRings.size());
        // Both maps are emptied together, so a test starts with no aircraft held, whatever the
        // update above may have taken in.
        strip.ControlledUnits.clear();
        strip.PlaneUnits.clear();
        return strip;
    }
};
} // namespace

TEST_F(TLAirstripUnitLandingTest, aComputerFighterEnteringTheFirstRingIsFlownDownRolledOutAndParked)
{
    TLAirstripUnit& strip = field("Home");
    TLAirUnit& fighter = typed("Homer", "F1M", strip.getRingWorldCentre(0) + Ogre::Vector3(0, 0, 10));
    fighter.Flags |= TLUnit::UF_SELECTABLE;
    manager->addActiveUnit(&fighter);
    // With the counter at zero one update has to be enough: right after it the record must exist
    // and already be in state 1.
    strip.FramesToCheck = 0;

    strip.update();

    ASSERT_EQ(1u, strip.ControlledUnits.count(fighter.Name));
    // This reference is used over all the updates below, so the strip must keep the same record
    // from the first ring to the parking place.
    TLAirstripPlaneRecord& record = *strip.ControlledUnits.at(fighter.Name);
    EXPECT_EQ(1, record.UnitState);
    EXPECT_FALSE(isActive(fighter));
    int lastRing = 1;
    int updates = 0;
    // The cap ends the loop when the aircraft never gets down, so the test fails on the state
    // below instead of hanging.
    while (record.UnitState == 1 && updates < 2000)
    {
        strip.update();
        ++updates;
        // Rings are passed one after the other, never skipped.
        EXPECT_LE(record.CurrentLandingRing, lastRing + 1);
        lastRing = record.CurrentLandingRing;
    }
    EXPECT_EQ(2, record.UnitState);
    // The rings are numbered 0 to 3, so 4 means that the last one has been passed.
    EXPECT_EQ(4, record.CurrentLandingRing);
    // The counter runs on from the first loop, which leaves at least 2000 updates for the
    // roll-out.
    while (record.UnitState == 2 && updates < 4000)
    {
        strip.update();
        ++updates;
    }
    EXPECT_EQ(3, record.UnitState);
    EXPECT_FALSE(fighter.IsVisible);
    EXPECT_NE(0u, fighter.Flags & TLUnit::UF_INACTIVE);
    EXPECT_NEAR(strip.toWorld(strip.StopPoint).x, fighter.getPosition().x, 2.0f);
}

TEST_F(TLAirstripUnitLandingTest, aComputerAircraftBelowTheSeaInTheRingsIsLostWithAWarning)
{
    TLAirstripUnit& strip = field("Low");
    TLAirUnit& plane = typed("Sinker", "F1M", Ogre::Vector3(300, -5, 0));
    hold(strip, plane, 1).CurrentLandingRing = 2;
    // Counted beforehand, because the check below is on the one warning added, not on the total.
    const int warnings = world.log.countContaining("unit_tmp->getPosition ().y < 0");

    strip.updatePlanes();

    EXPECT_TRUE(plane.isDead());
    EXPECT_EQ(0u, strip.ControlledUnits.count(plane.Name));
    EXPECT_EQ(warnings + 1, world.log.countContaining("unit_tmp->getPosition ().y < 0"));
}

TEST_F(TLAirstripUnitLandingTest, theLandingSearchTakesOnlyTheAirfieldsOwnLivingAircraftNearItThatItCanBase)
{
    struct Case
    {
        const char* name;
        std::function<void(TLAirUnit&)> prepare;
        float distance;
        bool onDeck;
        bool taken;
    };
    // The first and fourth rows bracket the reach of the search: 2900 from the landing point is
    // taken, 3100 is not. An empty prepare leaves the aircraft as typed() made it.
    const Case cases[] = {
        {"its own fighter near", nullptr, 2900.0f, false, true},
        {"another player's", [](TLAirUnit& p) { p.PlayerID = 1; }, 1000.0f, false, false},
        {"a dead one", [](TLAirUnit& p) { p.setDead(true); }, 1000.0f, false, false},
        {"one too far", nullptr, 3100.0f, false, false},
        {"a seaplane", [](TLAirUnit& p) { p.Basing = TLAirUnit::BK_SHIP_WATER; }, 1000.0f, false, false},
        {"a carrier fighter on a deck", nullptr, 1000.0f, true, true},
        {"a land aircraft on a deck", [](TLAirUnit& p) { p.Basing = TLAirUnit::BK_LAND; }, 1000.0f, true, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The index is raised here, before the positions are worked out, so the strips stand at
        // 50000, 100000 and so on, far out of reach of aircraft left from earlier rows.
        const std::string suffix = std::to_string(index++);
        TLAirstripUnit* strip = nullptr;
        if (c.onDeck)
        {
            strip = &mounted(ship("Carrier" + suffix, "Avianosec", Ogre::Vector3(0, 0, 50000.0f * index)), "Deck" + suffix,
                             false);
            strip->AirStripType = TLAirstripUnit::AS_LAND;
        }
        else
        {
            strip = &airfield("Strip" + suffix, Ogre::Vector3(0, 10, 50000.0f * index));
            strip->AirStripType = TLAirstripUnit::AS_LAND;
        }
        TLAirUnit& plane =
            typed("Searched" + suffix, "F1M", strip->toWorld(strip->LandingPoint) + Ogre::Vector3(0, 0, c.distance));
        if (c.prepare)
            c.prepare(plane);

        strip->scanForLandingPlanes();

        EXPECT_EQ(c.taken ? 1u : 0u, strip->ControlledUnits.count(plane.Name));
        if (c.taken)
        {
            // The search only takes the aircraft in: its record starts in state 0, not yet in the
            // rings.
            EXPECT_EQ(0, strip->ControlledUnits.at(plane.Name)->UnitState);
        }
    }
}

TEST_F(TLAirstripUnitLandingTest, aPlayerLandsOnlyWithinTheCorridorGearDownAndLevel)
{
    struct Case
    {
        const char* name;
        std::int32_t nextRing;
        bool atRing;
        float gear;
        float rollDegrees;
        std::int32_t state;
        std::int32_t ring;
    };
    // Ring 3 is the last, and only there do gear and bank count: gear up breaks the landing off to
    // state 0, ring 0, while a bank of 80 degrees leaves state 1 with ring 4. On the way, at ring
    // 2, the gear may still be up and the count goes to 3. Being 900 off the centre of ring 2 ends
    // the landing.
    const Case cases[] = {
        {"all rings with the gear up", 3, true, 0.0f, 0.0f, 0, 0},
        {"all rings banked steeply", 3, true, 1.0f, 80.0f, 1, 4},
        {"all rings gear down and level", 3, true, 1.0f, 0.0f, 2, 4},
        {"out of the corridor", 2, false, 1.0f, 0.0f, 0, 0},
        {"through a ring on the way", 2, true, 0.0f, 0.0f, 1, 3},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLAirstripUnit& strip = field("Player" + suffix);
        const Ogre::Vector3 at =
            c.atRing ? strip.getRingWorldCentre(c.nextRing) : strip.getRingWorldCentre(c.nextRing) + Ogre::Vector3(0, 0, 900);
        TLAirUnit& plane = typed("Pilot" + suffix, "F1M", at);
        plane.Flags |= TLUnit::UF_PLAYER_FLOWN;
        addMovablePart(plane, "Gear", "wheels", c.gear);
        // Turning about the X axis banks the aircraft without changing its heading.
        plane.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(c.rollDegrees), Ogre::Vector3::UNIT_X));
        TLAirstripPlaneRecord& record = hold(strip, plane, 1);
        record.CurrentLandingRing = c.nextRing;

        strip.updatePlanes();

        EXPECT_EQ(c.state, record.UnitState);
        EXPECT_EQ(c.ring, record.CurrentLandingRing);
    }
}

TEST_F(TLAirstripUnitLandingTest, inTheEditorTheUnitManagersStepStillRollsTheAircraftOut)
{
    TLAirstripUnit& strip = field("Edited");
    TLAirUnit& plane = typed("Rolling", "F1M", strip.toWorld(strip.LandingPoint));
    TLAirstripPlaneRecord& record = hold(strip, plane, 2);
    record.PosOnStrip = strip.LandingPoint;
    parking.editor = true;

    for (int step = 0; step < 5; ++step)
        manager->update(0.03f);

    // Five steps of 0.03 must carry the aircraft more than one unit along the strip from where it
    // touched down.
    EXPECT_GT(record.PosOnStrip.x, strip.LandingPoint.x + 1.0f);
    parking.editor = false;
}
