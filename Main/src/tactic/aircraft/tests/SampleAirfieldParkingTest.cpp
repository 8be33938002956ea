/*
 * Hands airstrips a map of template names and counts, then checks which aircraft they take and in
 * what state they keep them. The land test goes on to destroy one of two linked hangars and looks
 * at which parked aircraft die with it. The sea test parks fighters on a carrier's deck and then
 * offers a cruiser's catapult more than it takes.
 */
#include "SampleAirfieldTestSupport.h"
#include "TestHouses.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// The shipped island airfield with two shipped hangars beside it on the
// island east of x = 6000, and the shipped carrier's deck at sea.
class SampleAirfieldParkingTest : public SampleAirfieldFixture
{
protected:
    // The height of 12 is the ground the host reports beyond x = 6000, so the strip lies on the
    // land and not over the sea.
    TLAirstripUnit& island()
    {
        const TLUnitRef made = manager->instantiate(unitRoot, "Airstrip", "Island", true, "Airstrips");
        auto* strip = dynamic_cast<TLAirstripUnit*>(made.get());
        EXPECT_NE(nullptr, strip);
        strip->PlayerID = 0;
        strip->setPosition(Ogre::Vector3(9000, 12, 0));
        strip->update();
        return *strip;
    }
    // The order of the list matters to callers: the hangar test expects the losses at its front.
    std::vector<TLUnit*> parkedOn(const TLAirstripUnit& strip) const
    {
        std::vector<TLUnit*> planes;
        strip.collectParkedPlanes(planes, true, true);
        return planes;
    }
};
} // namespace

TEST_F(SampleAirfieldParkingTest, theIslandAirfieldLosesHalfItsParkedFightersWithOneOfItsTwoHangars)
{
    TestHouses houses(*manager);
    TLAirstripUnit& strip = island();
    ASSERT_EQ(TLAirstripUnit::AS_LAND, strip.AirStripType);
    std::vector<TLStaticObject*> hangars;
    for (const float z : {300.0f, 420.0f})
    {
        hangars.push_back(&houses.place(Ogre::Vector3(9000, 12, z), "sample_hangar"));
        // The link is made by name, so both the hangar and the strip must already be known by
        // theirs.
        manager->addLink(hangars.back()->getObjectName(), strip.Name);
    }
    ASSERT_EQ("Hangar", hangars.front()->getHouseTemplate());
    std::map<std::string, std::int32_t> fighters{{"SampleFighter", 4}};

    strip.addAirplanesToMe(fighters, -1);

    const std::vector<TLUnit*> planes = parkedOn(strip);
    ASSERT_EQ(4u, planes.size());
    for (const TLUnit* plane : planes)
    {
        EXPECT_FALSE(plane->IsVisible);
        EXPECT_FLOAT_EQ(1.0f, plane->FuelPercent);
        EXPECT_NE(0u, plane->Flags & TLUnit::UF_INACTIVE);
    }
    strip.countHangars();
    EXPECT_EQ(2, strip.CountHangars);

    // One hangar of two takes half the aircraft: 4 / 2 = 2, the first two parked. The count falls
    // to 1 without another call to countHangars here.
    hangars.front()->applyDamage(1e9f);

    EXPECT_TRUE(planes[0]->isDead());
    EXPECT_TRUE(planes[1]->isDead());
    EXPECT_FALSE(planes[2]->isDead());
    EXPECT_FALSE(planes[3]->isDead());
    EXPECT_EQ(1, strip.CountHangars);
}

TEST_F(SampleAirfieldParkingTest, theCarriersDeckParksCarrierFightersAndTheCruisersCatapultOneSeaplane)
{
    auto* carrier = shippedUnit<TLShip>("Carrier", "SampleCarrier", 0, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, carrier);
    TLAirstripUnit* deck = deckOf(*carrier);
    ASSERT_NE(nullptr, deck);
    deck->update();
    std::map<std::string, std::int32_t> fighters{{"SampleFighter", 2}};

    deck->addAirplanesToMe(fighters, -1);

    const std::vector<TLUnit*> planes = parkedOn(*deck);
    ASSERT_EQ(2u, planes.size());
    for (const TLUnit* plane : planes)
    {
        EXPECT_EQ(0, plane->getPlayerId());
        EXPECT_FALSE(plane->IsVisible);
        EXPECT_EQ(deck->getWorldPosition(), plane->getPosition());
    }

    auto* cruiser = shippedUnit<TLShip>("Cruiser", "SampleCruiser", 0, Ogre::Vector3(0, 0, 2000),
                                        Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, cruiser);
    TLUnitRef made = manager->instantiateSubUnit(manager->getUnit("Cruiser"), "sample_catapult", "Catapult", true);
    auto* catapult = dynamic_cast<TLAirstripUnit*>(made.get());
    ASSERT_NE(nullptr, catapult);
    // The map is changed by the call, so it can't be const: of 3 seaplanes and 2 torpedo bombers
    // offered, it comes back holding just the one seaplane that was parked.
    std::map<std::string, std::int32_t> seaplanes{{"SampleSeaplane", 3}, {"SampleTorpedoBomber", 2}};

    catapult->addAirplanesToMe(seaplanes, -1);

    EXPECT_EQ((std::map<std::string, std::int32_t>{{"SampleSeaplane", 1}}), seaplanes);
    ASSERT_EQ(1u, parkedOn(*catapult).size());
    EXPECT_EQ("SampleSeaplane", parkedOn(*catapult).front()->TemplateName);
    // The catapult's own aircraft stands on it in sight.
    EXPECT_TRUE(parkedOn(*catapult).front()->IsVisible);
    // The raw catapult pointer must not be used from here on.
    manager->remove("Catapult");
    made = TLUnitRef();
}
