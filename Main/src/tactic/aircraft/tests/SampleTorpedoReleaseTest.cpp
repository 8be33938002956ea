/*
 * Sends torpedo carriers against single ships and checks which kind of torpedo leaves them; the
 * first and last tests also require the target to be hurt. Each test seeds the random table,
 * places its units, gives an attack order or a loaded queue, and hands the battle to runSteps with
 * a condition for going on. That loop notes the torpedoes and the targets they follow in the
 * fixture's lists, which the test reads afterwards. gtest builds a new fixture for each test, so
 * the lists start empty there, but they gather over all the cases inside one test.
 */
#include "AIOTorpedoing.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "QMCC.h"
#include "SampleAircraftTestSupport.h"
#include "TLGuidedTorpedoUnitController.h"
#include "TLShip.h"
#include "TLTorpedoUnit.h"
#include "TLTorpedoUnitController.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace
{
// The shipped torpedo carriers against shipped ships, run by the battle's
// logic step with both torpedo controllers.
class SampleTorpedoReleaseTest : public SampleAircraftFixture
{
protected:
    // Both controllers are registered before a test body places its first unit, so they are in
    // place by the time a torpedo is launched.
    SampleTorpedoReleaseTest()
    {
        controllers.registerController(SharedRef<TLUnitController>(new TLTorpedoUnitController()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGuidedTorpedoUnitController()));
    }

    // Runs the battle's logic step while `goOn` says so, noting every
    // torpedo that runs meanwhile.
    void runSteps(int steps, const std::function<bool()>& goOn)
    {
        // The condition is asked before each step, the first included, so it sees what the
        // previous step left; if it is false at once, no step is run.
        for (int step = 0; step < steps && goOn(); ++step)
        {
            manager->update(0.03f);
            for (TLUnit* unit : manager->getActiveUnits())
            {
                auto* torpedo = dynamic_cast<TLTorpedoUnit*>(unit);
                if (torpedo == nullptr)
                    continue;
                // The insertion succeeds only for a name not met before, so a torpedo is listed
                // once, with its values as they stood after the first step it was seen on.
                if (seen.insert(torpedo->getName()).second)
                    released.push_back(Release{torpedo->getName(), torpedo->Flags, torpedo->UnderwaterSpeed,
                                               torpedo->UnderwaterRange});
                // Looked at on each step and not only at first sight, since a torpedo may take up
                // a target long after its launch.
                if (torpedo->CurrentTarget.get() != nullptr)
                    heard.insert(torpedo->CurrentTarget->getName());
            }
        }
    }
    // A unit no longer in the manager counts as down. The tests ask this before they read health
    // through a pointer kept from the start, which may not outlive the ship.
    bool isDown(const std::string& name) const
    {
        const TLUnit* unit = manager->getUnit(name).get();
        return unit == nullptr || unit->isDead();
    }

    // Holds copies, so the checks still work when the torpedo itself is gone.
    struct Release
    {
        std::string name;
        std::uint32_t flags;
        float speed;
        float range;
    };
    std::vector<Release> released;
    std::set<std::string> seen;
    std::set<std::string> heard;
};

// Masks out the unrelated flags, so that a comparison fixes all three bits: the bomber's torpedo
// must carry the first alone, the destroyer's the first two and the submarine's all three.
constexpr std::uint32_t TORPEDO_KIND = TLUnit::UF_TORPEDO | TLUnit::UF_TORPEDO_VARIANT | TLUnit::UF_TORPEDO_MARK;
}

TEST_F(SampleTorpedoReleaseTest, theTorpedoBombersTorpedoHitsTheDestroyer)
{
    OgreExt::Math::buildRandTable(13);
    TLShip* target = shippedUnit<TLShip>("Destroyer", "SampleDestroyer", 1, Ogre::Vector3(4000, 0, 0),
                                         Ogre::Quaternion::IDENTITY);
    TLAirUnit* plane = shippedUnit<TLAirUnit>("Kate", "SampleTorpedoBomber", 0, Ogre::Vector3(0, 300, 0),
                                              Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, target);
    ASSERT_NE(nullptr, plane);
    target->setCommandedSpeed(0.0f);
    const float health = target->getHealth();
    plane->attackUnit(target, false);
    // Ends on the first loss of health, or when the ship is gone; isDown comes first so that the
    // health of a removed ship is not read.
    runSteps(6000, [&] { return !isDown("Destroyer") && target->getHealth() >= health; });
    ASSERT_FALSE(released.empty()) << "no torpedo was let go";
    EXPECT_EQ(TLUnit::UF_TORPEDO, released.front().flags & TORPEDO_KIND);
    EXPECT_TRUE(isDown("Destroyer") || target->getHealth() < health) << "the torpedo missed";
}

// The torpedo run comes to an aircraft only in a loaded battle: the queue is
// saved with the run in it and loaded into the aircraft's own queue.  The
// run must then steer the aircraft itself down to its drop, from far off and
// from close by over the beam manoeuvre as well as straight in; the pilot's
// own steering would put a plain move in its place and drop on its own terms.
TEST_F(SampleTorpedoReleaseTest, aLoadedTorpedoRunFliesToItsDropAndReleasesTheTorpedo)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 plane;
        Ogre::Vector3 ship;
    };
    // Over the ground the ships lie about 3614, 3231, 361, 608, 2121 and 1825 away, in this order.
    // The last aircraft starts at 130 instead of 300.
    const Case cases[] = {
        {"far off: over the beam", Ogre::Vector3(0, 300, 0), Ogre::Vector3(3500, 0, 900)},
        {"far off on the other side: over the beam", Ogre::Vector3(0, 300, 0), Ogre::Vector3(3000, 0, -1200)},
        {"close by: over the beam", Ogre::Vector3(0, 300, 0), Ogre::Vector3(200, 0, 300)},
        {"behind: over the beam", Ogre::Vector3(0, 300, 0), Ogre::Vector3(-600, 0, 100)},
        {"high and near: straight in", Ogre::Vector3(0, 300, 0), Ogre::Vector3(1500, 0, 1500)},
        {"low: straight in", Ogre::Vector3(0, 130, 0), Ogre::Vector3(1800, 0, 300)},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one manager and one set of seen names, so each needs names of its own.
        const std::string suffix = std::to_string(index++);
        // Seeded anew for each case, so its course does not hang on how many random numbers the
        // earlier cases drew.
        OgreExt::Math::buildRandTable(17);
        TLShip* target = shippedUnit<TLShip>("Destroyer" + suffix, "SampleDestroyer", 1, c.ship,
                                             Ogre::Quaternion::IDENTITY);
        TLAirUnit* plane = shippedUnit<TLAirUnit>("Kate" + suffix, "SampleTorpedoBomber", 0, c.plane,
                                                  Ogre::Quaternion::IDENTITY);
        ASSERT_NE(nullptr, target);
        ASSERT_NE(nullptr, plane);
        // Held still: a turn of the ship by more than a few degrees plans the
        // run anew, and an idle ship near an enemy manoeuvres on the spot.
        target->setCommandedSpeed(0.0f);
        target->FoolCannotMove = true;
        {
            // A separate queue serves only to produce the saved form and is gone before the flight
            // begins. The tree is written to text and parsed back, so the order must survive the
            // text form too. The aircraft's own queue is then cleared, loaded and only after that
            // given its postLoad.
            AIOrdersQueue planned(plane);
            planned.addOrder(new AIOTorpedoing(target), false);
            const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
            ASSERT_TRUE(planned.saveAll(saved));
            const ObjectAttributeRef read(QMCC::parseText(QMCC::saveTreeToText(saved)));
            plane->getOrdersQueue()->clear(false);
            ASSERT_TRUE(plane->getOrdersQueue()->loadAll(read));
            ASSERT_TRUE(plane->getOrdersQueue()->postLoad());
        }
        const std::string torpedo = plane->getAmmo()->CurrentAvailableBomb;
        // With exactly one torpedo aboard, a count of 0 later on proves the release.
        ASSERT_EQ(1, plane->getAmmo()->getAmmoCount(torpedo));
        // Noted before each step; the last note is of the step that released.
        std::string flownBy;
        float dropDistance = 0.0f;
        float distanceAtRelease = 0.0f;
        // Notes first and decides afterwards, so the call that ends the loop has already recorded
        // what the releasing step left behind. The run must therefore still be at the front of the
        // queue at that moment. The loop also ends if the run gives way to another order or the
        // aircraft dies, and the ammunition check below then fails with the last note in its
        // message.
        runSteps(10000, [&] {
            const auto* run = dynamic_cast<const AIOTorpedoing*>(plane->getOrdersQueue()->getFront());
            flownBy = run != nullptr ? run->getName() : plane->getOrdersQueue()->getDescription();
            dropDistance = run != nullptr ? run->getDropDistance() : 0.0f;
            // Measured in space, height included: the last case starts at about 1829, against 1825
            // over the ground.
            distanceAtRelease = plane->getPosition().distance(target->getPosition());
            return plane->getAmmo()->getAmmoCount(torpedo) > 0 && run != nullptr && !plane->isDead();
        });
        ASSERT_EQ(0, plane->getAmmo()->getAmmoCount(torpedo))
            << "no torpedo was let go; the plane ended at " << plane->getPosition() << " flown by " << flownBy;
        EXPECT_EQ("AIOTorpedoing", flownBy);
        // The distance is noted as 0 when no torpedo run is in front, so this keeps the next
        // comparison from resting on a missing run.
        EXPECT_GT(dropDistance, 0.0f);
        EXPECT_LE(distanceAtRelease, dropDistance);
        // Clears this case's aircraft and ship away so that they take no part in the next one.
        manager->remove(plane->getName());
        manager->remove(target->getName());
    }
    ASSERT_FALSE(released.empty());
    EXPECT_EQ(TLUnit::UF_TORPEDO, released.front().flags & TORPEDO_KIND);
}

TEST_F(SampleTorpedoReleaseTest, theDestroyersTubesLaunchMagneticTorpedoesAtAShipInRange)
{
    OgreExt::Math::buildRandTable(21);
    // The shipped refit, as the sample battle's destroyers carry it.
    TLShip* destroyer = shippedUnit<TLShip>("Destroyer", "SampleDestroyer", 1, Ogre::Vector3(0, 0, 0),
                                            Ogre::Quaternion::IDENTITY);
    TLShip* cruiser = shippedUnit<TLShip>("Cruiser", "SampleCruiser", 0, Ogre::Vector3(0, 0, 1500),
                                          Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, destroyer);
    ASSERT_NE(nullptr, cruiser);
    // The list of sub-units may hold null entries, hence the check before the template name is
    // read.
    EXPECT_EQ(2, std::count_if(destroyer->SubUnits.begin(), destroyer->SubUnits.end(), [](const TLUnit* sub) {
                  return sub != nullptr && sub->TemplateName == "sample_torpedo_tube";
              })) << "the shipped destroyer's tubes";
    destroyer->setCommandedSpeed(0.0f);
    cruiser->setCommandedSpeed(0.0f);
    destroyer->attackUnit(cruiser, true);
    // Stops once the first torpedo has been noted; whether it hits is not asked here.
    runSteps(4000, [&] { return released.empty(); });
    ASSERT_FALSE(released.empty()) << "the tubes launched nothing";
    EXPECT_EQ(TLUnit::UF_TORPEDO | TLUnit::UF_TORPEDO_VARIANT, released.front().flags & TORPEDO_KIND);
    // The run of the ammunition's entry.
    EXPECT_EQ(22.0f, released.front().speed);
    // Exact comparison of floats works because the value is copied unchanged and 4000, like 22,
    // has an exact float form.
    EXPECT_EQ(4000.0f, released.front().range);
}

TEST_F(SampleTorpedoReleaseTest, theSubmarinesAcousticTorpedoTurnsOntoAMovingCruiserAndHitsIt)
{
    OgreExt::Math::buildRandTable(5);
    TLShip* sub = shippedUnit<TLShip>("Sub", "Sample_sub", 1, Ogre::Vector3(0, 0, 0),
                                      Ogre::Quaternion::IDENTITY);
    TLShip* cruiser = shippedUnit<TLShip>("Cruiser", "SampleCruiser", 0, Ogre::Vector3(1200, 0, 600),
                                          Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, sub);
    ASSERT_NE(nullptr, cruiser);
    sub->setCommandedSpeed(0.0f);
    cruiser->IsNotMoving = false;
    // The point lies 40600 ahead along z. The longest run is 8000 * 0.03 = 240 of battle time, so
    // the cruiser would need a speed of about 169 to arrive and stop being a moving target.
    cruiser->CurTargetPoints = {Ogre::Vector3(1200, 0, -40000)};
    const float health = cruiser->getHealth();
    sub->attackUnit(cruiser, true);
    runSteps(8000, [&] { return !isDown("Cruiser") && cruiser->getHealth() >= health; });
    ASSERT_FALSE(released.empty()) << "the submarine launched nothing";
    EXPECT_EQ(TORPEDO_KIND, released.front().flags & TORPEDO_KIND);
    // Gathered over the whole run from any torpedo's current target, so it shows that a homing
    // head did follow the cruiser and that the hit was not merely a straight shot.
    EXPECT_EQ(1u, heard.count("Cruiser"));
    EXPECT_TRUE(isDown("Cruiser") || cruiser->getHealth() < health) << "no acoustic torpedo hit";
}
