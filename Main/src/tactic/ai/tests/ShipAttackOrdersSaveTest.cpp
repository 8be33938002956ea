/*
 * Checks that an attack order saved in the middle of its plan and loaded again flies exactly like
 * one left alone. Each case is flown twice by `run`, once straight through and once with the queue
 * turned into text at the save point and read into a new queue object. After each of the next 300
 * updates `step` packs the saved order, the random table's place and the pose into one string, and
 * the test compares the two lists. That works because both runs start from the same table seed,
 * positions and ship speed.
 */
#include "AIOGuidedMissileAttack.h"
#include "AIOMissileAttack.h"
#include "AIOTorpedoing.h"
#include "AIOrdersQueue.h"
#include "DiveBombingTestSupport.h"
#include "QMCC.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
class ShipAttackOrdersSaveTest : public DiveBombingFixture
{
protected:
    struct Case
    {
        const char* name;
        // Builds a new order on each call, so the two runs of a case share no order object.
        std::function<AIOrder*(const TLUnit*)> make;
        Ogre::Vector3 plane;
        Ogre::Vector3 ship;
        // Updates before the save, so that it falls inside the plan.
        int before;
    };

    // What a step leaves: the order's whole saved form (members and
    // commands), the synchronised table's place and the aircraft's pose.
    std::string step(TLUnit& plane)
    {
        const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
        plane.getOrdersQueue()->saveAll(saved);
        std::ostringstream text;
        text << QMCC::saveTreeToText(saved) << " table " << OgreExt::Math::GetRandomPos() << " at "
             << plane.getPosition() << " " << plane.getOrientation();
        return text.str();
    }

    // The steps after the save point of one run; with `reload` the queue is
    // saved there as text and loaded into a new queue of the aircraft.
    std::vector<std::string> run(const Case& c, bool reload)
    {
        // Both runs draw from the same rebuilt table. A loaded order that drew once more or once
        // less would show in the table place that `step` writes, even before the aircraft's pose
        // differed.
        OgreExt::Math::buildRandTable(TABLE_SEED);
        TLUnit& plane = bomber("Plane", c.plane);
        DiveTarget& ship = target("Ship", c.ship);
        ship.moving = true;
        ship.speed = 0.2f;
        plane.getOrdersQueue()->setOrder(c.make(&ship), false);
        for (int i = 0; i < c.before; ++i)
            plane.getOrdersQueue()->update();
        if (reload)
        {
            const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
            EXPECT_TRUE(plane.getOrdersQueue()->saveAll(saved));
            // Going through text rather than handing over the attribute tree also tests how
            // numbers are written: a float that lost digits would part the two runs.
            const ObjectAttributeRef read(QMCC::parseText(QMCC::saveTreeToText(saved)));
            // The pointer is replaced by hand, so the old queue is deleted first. The new queue
            // knows the attack from `read` alone.
            delete plane.OrdersQueue;
            plane.OrdersQueue = new AIOrdersQueue(&plane);
            EXPECT_TRUE(plane.OrdersQueue->loadAll(read));
            EXPECT_TRUE(plane.OrdersQueue->postLoad());
        }
        std::vector<std::string> steps;
        for (int i = 0; i < 300; ++i)
        {
            plane.getOrdersQueue()->update();
            steps.push_back(step(plane));
        }
        // The next run creates units under the same names, so both leave the manager here. The
        // returned steps are plain strings and need neither unit.
        manager->remove("Plane");
        manager->remove("Ship");
        manager->onlyGraphUpdate();
        return steps;
    }
};
} // namespace

TEST_F(ShipAttackOrdersSaveTest, aLoadedAttackGoesOnStepForStepAsTheOneNeverSaved)
{
    const Case cases[] = {
        {"torpedo, on the beam manoeuvre", [](const TLUnit* t) { return new AIOTorpedoing(t); },
         Ogre::Vector3(0.0f, 400.0f, 0.0f), Ogre::Vector3(2500.0f, 0.0f, 1500.0f), 40},
        {"torpedo, on the lead course", [](const TLUnit* t) { return new AIOTorpedoing(t); },
         Ogre::Vector3(0.0f, 130.0f, 0.0f), Ogre::Vector3(1500.0f, 0.0f, 300.0f), 60},
        {"rockets, turning in", [](const TLUnit* t) { return new AIOMissileAttack(t, 0); },
         Ogre::Vector3(0.0f, 380.0f, 0.0f), Ogre::Vector3(1200.0f, 0.0f, 900.0f), 30},
        {"rockets, after a delay", [](const TLUnit* t) { return new AIOMissileAttack(t, 20); },
         Ogre::Vector3(0.0f, 380.0f, 0.0f), Ogre::Vector3(1500.0f, 0.0f, 0.0f), 10},
        {"guided missiles, climbing", [](const TLUnit* t) { return new AIOGuidedMissileAttack(t, 0); },
         Ogre::Vector3(0.0f, 250.0f, 0.0f), Ogre::Vector3(4000.0f, 0.0f, -500.0f), 50},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> kept = run(c, false);
        const std::vector<std::string> loaded = run(c, true);
        ASSERT_EQ(kept.size(), loaded.size());
        // Stops at the first step that differs, because the later ones build on it and would only
        // repeat the difference.
        for (std::size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(kept[i], loaded[i]) << "step " << i;
        // The run did something worth comparing.
        EXPECT_NE(kept.front(), kept.back());
    }
}
