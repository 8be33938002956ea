/*
 * Checks which aircraft a carrier's deck, a land airstrip and a cruiser's catapult accept, and
 * where their landing rings or area lie. Two tests update the strips by hand and read their
 * geometry. The third calls flyHome twice: it rewinds the random table, flies four fighters home
 * through manager updates, collects digests of the units and then removes them all. The second run
 * reuses the same names, so the two records can be compared entry by entry.
 */
#include "OgreExt/Math.h"
#include "SampleAirfieldTestSupport.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLAirstripUnit.h"
#include "TLShip.h"
#include "TLUnitDigest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The shipped carrier with its deck, and the shipped land airfield on an
// island east of x = 6000, both of player 0, with shipped fighters coming
// home to them.
class SampleCarrierLandingTest : public SampleAircraftFixture
{
protected:
    SampleCarrierLandingTest()
    {
        // Ground height is 12 beyond x = 6000 and -40 elsewhere, so the strip placed at (9000, 12,
        // 0) stands exactly on the ground.
        rackHost.ground = [](float x, float) { return x > 6000.0f ? 12.0f : -40.0f; };
    }
    TLShip& carrier()
    {
        auto* ship = shippedUnit<TLShip>("Carrier", "SampleCarrier", 0, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
        EXPECT_NE(nullptr, ship);
        return *ship;
    }
    TLAirstripUnit* deckOf(const TLShip& ship) const { return firstAirfieldOn(*manager, ship); }
    TLAirstripUnit& island(const Ogre::Vector3& at)
    {
        const TLUnitRef made = manager->instantiate(unitRoot, "Airstrip", "Island", true, "Airstrips");
        auto* strip = dynamic_cast<TLAirstripUnit*>(made.get());
        EXPECT_NE(nullptr, strip);
        strip->PlayerID = 0;
        strip->setPosition(at);
        return *strip;
    }
    TLAirUnit& fighter(const std::string& name, const Ogre::Vector3& position)
    {
        return computerFighter(name, position);
    }
    std::string digest() const
    {
        std::ostringstream out;
        for (const auto& [name, unit] : manager->getUnits())
            writeUnitDigest(out, name, *unit);
        return out.str();
    }
    struct Run
    {
        std::vector<std::string> digests;
        std::vector<std::string> chosen;
        std::vector<std::int32_t> status;
    };
    // Four fighters short of fuel, two near the carrier and two near the
    // island, stepped together; the digest after every 100 steps.
    Run flyHome(int steps)
    {
        // Rewound before any unit is made, so that numbers drawn during creation as well as in
        // flight start from the same table position in both runs.
        OgreExt::Math::SetRandomPos(0);
        TLShip& ship = carrier();
        TLAirstripUnit& field = island(Ogre::Vector3(9000, 12, 0));
        std::vector<TLAirUnit*> planes;
        const Ogre::Vector3 starts[] = {Ogre::Vector3(1500, 600, 800), Ogre::Vector3(-1200, 700, -900),
                                        Ogre::Vector3(7500, 600, 600), Ogre::Vector3(10500, 650, -700)};
        for (const Ogre::Vector3& start : starts)
        {
            // The name is built before push_back grows the vector, so the fighters are Home0 to
            // Home3 in the order of starts; chosen and status keep that order.
            planes.push_back(&fighter("Home" + std::to_string(planes.size()), start));
            planes.back()->FuelPercent = 0.05f;
            planes.back()->IsAutolandingEnabled = true;
        }
        Run run;
        // Steps count from 1, so 1500 steps give 15 digests, and the digest at index i belongs to
        // step (i + 1) * 100.
        for (int step = 1; step <= steps; ++step)
        {
            manager->update(0.03f);
            if (step % 100 == 0)
                run.digests.push_back(digest());
        }
        for (const TLAirUnit* plane : planes)
        {
            run.chosen.push_back(plane->AirstripName);
            run.status.push_back(plane->LandingStatus);
        }
        // The next run makes a Carrier, an Island and Home0 to Home3 again, so this run's units
        // have to go before the method returns.
        roots.clear();
        for (const TLAirUnit* plane : planes)
            manager->remove(plane->Name);
        manager->remove(field.Name);
        manager->remove(ship.Name);
        manager->update(0.03f);
        return run;
    }
};
} // namespace

TEST_F(SampleCarrierLandingTest, theShippedCarriersDeckTakesCarrierAircraftOnlyAndLaysItsRingsAstern)
{
    TLShip& ship = carrier();
    TLAirstripUnit* deck = deckOf(ship);
    ASSERT_NE(nullptr, deck);
    EXPECT_EQ("sample_deck", deck->TemplateName);
    // The manager is not stepped in this test, so the deck gets its own update before its type and
    // rings are read.
    deck->update();
    EXPECT_EQ(TLAirstripUnit::AS_LAND, deck->AirStripType);
    ASSERT_EQ(4u, deck->LandingRings.size());
    // The carrier steams along +Z: its rings lie astern, ring 0 farthest.
    const Ogre::Vector3 ring0 = deck->getRingWorldCentre(0);
    const Ogre::Vector3 ring3 = deck->getRingWorldCentre(3);
    EXPECT_LT(ring0.z, ring3.z);
    EXPECT_LT(ring3.z, 0.0f);
    EXPECT_NEAR(0.0f, ring0.x, 0.01f);
    EXPECT_GT(ring0.y, ring3.y);

    TLAirUnit& carrierFighter = fighter("Carried", Ogre::Vector3(0, 600, -2000));
    EXPECT_EQ(TLAirUnit::BK_CARRIER, carrierFighter.Basing);
    EXPECT_TRUE(deck->canBasePlane(carrierFighter));
    // Only Basing changes on the same aircraft, so the deck's different answer comes from that
    // field.
    carrierFighter.Basing = TLAirUnit::BK_LAND;
    EXPECT_FALSE(deck->canBasePlane(carrierFighter));

    TLAirstripUnit& field = island(Ogre::Vector3(9000, 12, 0));
    field.update();
    EXPECT_EQ(TLAirstripUnit::AS_LAND, field.AirStripType);
    EXPECT_TRUE(field.canBasePlane(carrierFighter));
    // The island's runway: rings from x - 400 of its landing entry.
    ASSERT_EQ(4u, field.LandingRings.size());
    // Centre is in the strip's own coordinates: the strip stands at x = 9000, yet ring 0 reads
    // -700. getRingWorldCentre gives world positions instead.
    EXPECT_FLOAT_EQ(-700.0f, field.LandingRings[0].Centre.x);
}

TEST_F(SampleCarrierLandingTest, fourFightersComingHomeAtOnceFlyAlikeInTwoRunsFromOneSeed)
{
    const Run first = flyHome(1500);
    const Run second = flyHome(1500);
    ASSERT_EQ(first.digests.size(), second.digests.size());
    for (std::size_t i = 0; i < first.digests.size(); ++i)
        EXPECT_EQ(first.digests[i], second.digests[i]) << "after step " << (i + 1) * 100;
    EXPECT_EQ(first.chosen, second.chosen);
    // Each went for the airfield nearer to where it started.
    const std::vector<std::string> nearer = {"CarrierDeckPort_sub_unit", "CarrierDeckPort_sub_unit", "Island",
                                             "Island"};
    // Home0 starts about 1800 from the carrier and over 7500 from the island; Home2 starts about
    // 1700 from the island and over 7500 from the carrier.
    EXPECT_EQ(nearer, first.chosen);
    for (std::int32_t status : first.status)
        EXPECT_NE(0, status);
}

TEST_F(SampleCarrierLandingTest, theShippedCatapultOnTheCruiserTakesSeaplanesOnlyAndSizesItsAreaByTheCruiser)
{
    TLAreaManager areas(world.scene);
    areas.registerStandardFactories();
    auto* cruiser = shippedUnit<TLShip>("Cruiser", "SampleCruiser", 0, Ogre::Vector3(0, 0, 2000),
                                        Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, cruiser);
    TLUnitRef made =
        manager->instantiateSubUnit(manager->getUnit("Cruiser"), "sample_catapult", "CruiserCatapult", true);
    auto* catapult = dynamic_cast<TLAirstripUnit*>(made.get());
    ASSERT_NE(nullptr, catapult);
    EXPECT_EQ(TLAirstripUnit::AS_CATAPULT, catapult->AirStripType);
    EXPECT_EQ(cruiser, catapult->getTopParent());
    catapult->update();
    // A catapult lays no rings: its aircraft are lifted in from the water.
    EXPECT_TRUE(catapult->LandingRings.empty());
    ASSERT_NE(nullptr, catapult->CatapultArea);
    float d1 = 0.0f;
    float d2 = 0.0f;
    // d1 receives the radius and d2 the number of arcs. With a bounding radius of 110, d1 would be
    // 310 and 0.08 * 310 + 8 = 32.8, so d2 would be 32.
    catapult->CatapultArea->getDimensions(d1, d2);
    EXPECT_FLOAT_EQ(cruiser->BoundingRadius + 200.0f, d1);
    // The area draws as many arcs as the border's width, cut to a whole number.
    EXPECT_FLOAT_EQ(std::trunc(0.08f * (cruiser->BoundingRadius + 200.0f) + 8.0f), d2);
    EXPECT_FALSE(catapult->CatapultArea->isVisible());

    TLAirUnit& fighter = computerFighter("Floatless", Ogre::Vector3(0, 600, 0));
    for (std::int32_t basing = 1; basing <= 4; ++basing)
    {
        fighter.Basing = basing;
        EXPECT_EQ(basing == TLAirUnit::BK_SHIP_WATER, catapult->canBasePlane(fighter)) << basing;
    }
    manager->remove("CruiserCatapult");
    manager->remove("Cruiser");
    manager->remove("Floatless");
    roots.clear();
    // made still holds a reference to the catapult; it is let go before the update, so that this
    // test does not keep the unit alive when its area is looked up.
    made = TLUnitRef();
    manager->update(0.03f);
    EXPECT_EQ(nullptr, areas.getArea("CruiserCatapult_CatapultArea"));
}
