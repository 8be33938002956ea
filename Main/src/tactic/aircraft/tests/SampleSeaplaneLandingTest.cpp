#include "AICommandsFactory.h"
#include "AIOrdersQueue.h"
#include "AIWaterLanding.h"
#include "SampleAirfieldTestSupport.h"
#include "TLArea.h"
#include "TLAreaManager.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The shipped cruiser with its catapult, stopped at sea, and the shipped
// float plane coming from the west.
class SampleSeaplaneLandingTest : public SampleAirfieldFixture
{
protected:
    SampleSeaplaneLandingTest() : areas(world.scene)
    {
        areas.registerStandardFactories();
        commandKinds.registerAll();
        rackHost.computerPlayersSwitch = 0;
    }
    ~SampleSeaplaneLandingTest() override
    {
        for (const char* name : {"Seaplane", "CruiserCatapult", "Cruiser"})
            if (manager->getUnit(name))
                manager->remove(name);
        roots.clear();
    }
    TLAirstripUnit* cruiserCatapult()
    {
        if (shippedUnit<TLShip>("Cruiser", "SampleCruiser", 0, Ogre::Vector3(0, 0, 2000),
                                Ogre::Quaternion::IDENTITY)
            == nullptr)
            return nullptr;
        const TLUnitRef made =
            manager->instantiateSubUnit(manager->getUnit("Cruiser"), "sample_catapult", "CruiserCatapult", true);
        auto* catapult = dynamic_cast<TLAirstripUnit*>(made.get());
        // Its first step lays out its water-landing area.
        if (catapult != nullptr)
            catapult->update();
        return catapult;
    }
    // The float plane with the water landing on the catapult, saved and
    // loaded back into its queue as a loaded battle gives it.
    TLAirUnit* seaplaneSentTo(const TLAirstripUnit& catapult)
    {
        auto* plane = shippedUnit<TLAirUnit>("Seaplane", "SampleSeaplane", 0, Ogre::Vector3(-3000, 300, 2200),
                                             Ogre::Quaternion::IDENTITY);
        if (plane == nullptr)
            return nullptr;
        plane->setController(nullptr);
        AIOrdersQueue& queue = *plane->getOrdersQueue();
        queue.setOrder(new AIWaterLanding(&catapult, 0), false);
        const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
        EXPECT_TRUE(queue.saveAll(saved));
        queue.clear(false);
        EXPECT_TRUE(queue.loadAll(saved));
        EXPECT_TRUE(queue.postLoad());
        return plane;
    }

    TLAreaManager areas;
    AICommandsFactory commandKinds;
};
} // namespace

// It flies the side approach, alights on the water inside the catapult's
// area and is lifted aboard, parked on the catapult.
TEST_F(SampleSeaplaneLandingTest, theFloatPlaneSentThroughALoadedQueueAlightsInTheCatapultAreaAndIsTakenAboard)
{
    TLAirstripUnit* catapult = cruiserCatapult();
    ASSERT_NE(nullptr, catapult);
    TLAirUnit* plane = seaplaneSentTo(*catapult);
    ASSERT_NE(nullptr, plane);
    ASSERT_NE(nullptr, dynamic_cast<const AIWaterLanding*>(plane->getOrdersQueue()->getFront()));
    const TLArea* area = areas.getArea("CruiserCatapult_CatapultArea");
    ASSERT_NE(nullptr, area);
    Ogre::Vector3 alighted = Ogre::Vector3::ZERO;
    bool onWater = false;
    for (int step = 0; step < 6000 && manager->getUnit("Seaplane"); ++step)
    {
        manager->update(0.03f);
        const auto* flying = dynamic_cast<const TLAirUnit*>(manager->getUnit("Seaplane").get());
        if (flying == nullptr)
            break;
        ASSERT_FALSE(flying->isDead()) << "step " << step;
        if (!onWater && flying->LandingStatus == 4)
        {
            onWater = true;
            alighted = flying->getPosition();
        }
    }
    ASSERT_TRUE(onWater);
    EXPECT_TRUE(area->isInside(alighted)) << alighted;
    EXPECT_EQ(nullptr, manager->getUnit("Seaplane").get()) << "taken aboard";
    ASSERT_EQ(1u, catapult->ControlledUnits.size());
    EXPECT_EQ(3, catapult->ControlledUnits.begin()->second->UnitState);
}
