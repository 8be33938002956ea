/*
 * Flies a dive bomber through a whole attack on a cruiser, once standing and once under way, and
 * checks the dive, the bomb release, the pull-out and the bomb bays. The fixture makes both units,
 * and fly steps the bomber's order queue until it is empty, noting in an AttackRecord the step at
 * which each event first shows. Each attack is flown twice from the same random table, and the
 * release step and final table position must agree.
 */
#include "AICPassToOrder.h"
#include "AICommandBlockOR.h"
#include "AIODiveBombing.h"
#include "AIODiveBombingMoving.h"
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "SampleAircraftTestSupport.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitMovableComponentManager.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
// What one attack did, step by step as the test saw it.
struct AttackRecord
{
    // In the step fields -1 means the event was not seen, since steps count from 0.
    int releaseStep = -1;
    int firstReleaseAnswerStep = -1;
    int diveStep = -1;
    float baysAtDive = -1.0f;
    float steepest = 0.0f;
    // Stays at 1e9 when no bomb was released, so the value says something only together with a
    // releaseStep of 0 or more.
    float lowestAfterRelease = 1e9f;
    float baysAtEnd = -1.0f;
    int endStep = -1;
    std::uint16_t tablePosition = 0;
};

// The shipped dive bomber attacking a shipped cruiser.
class SampleDivebomberAttackTest : public SampleAircraftFixture
{
protected:
    TLAirUnit* bomber(const std::string& name)
    {
        return shippedUnit<TLAirUnit>(name, "SampleDivebomber", 0, Ogre::Vector3(0, 600, 0),
                                      Ogre::Quaternion::IDENTITY);
    }
    TLShip* cruiser(const std::string& name)
    {
        // The quarter turn about Y points the ship's own X axis, its heading in this test, along
        // world -Z. The ship therefore crosses the line from the bomber at the origin to the
        // target at x = 4000.
        return shippedUnit<TLShip>(name, "SampleCruiser", 1, Ogre::Vector3(4000, 0, 0),
                                   Ogre::Quaternion(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_Y));
    }
    // Under way along its heading at `speed` per step, towards a far point.
    static void setUnderWay(TLShip& ship, float speed)
    {
        ship.IsNotMoving = false;
        ship.CurSpeed = speed;
        // The point lies too far off to be reached: at 0.1 per step, 20000 steps cover only 2000
        // of the 100000.
        ship.CurTargetPoints = {ship.getPosition() + ship.getOrientation() * Ogre::Vector3(100000, 0, 0)};
    }
    // True while the order's front command is an OR block with a checkHeight call among its
    // children. Both order classes' checks count, so a standing attack that hands over to the
    // moving one is still followed.
    static bool waitsForTheRelease(const AIOrder& order)
    {
        const auto* block = dynamic_cast<const AICommandBlockOR*>(order.getCommands().getFront());
        if (block == nullptr)
            return false;
        for (std::size_t i = 0; i < block->getSize(); ++i)
            if (const auto* pass = dynamic_cast<const AICPassToOrder*>(block->getChild(i)))
                if (pass->getFunction() == &AIODiveBombing::checkHeight
                    || pass->getFunction() == &AIODiveBombingMoving::checkHeight)
                    return true;
        return false;
    }

    // Steps the bomber's orders until they are done, at most `steps` times.
    AttackRecord fly(TLAirUnit& plane, TLShip* ship, int steps)
    {
        AttackRecord record;
        AIOrdersQueue& queue = *plane.getOrdersQueue();
        const std::int32_t bombs = plane.getAmmo()->getAmmoCount("sample_bomb");
        bool waiting = false;
        for (int step = 0; step < steps && queue.getSize() > 0; ++step)
        {
            // The manager is not stepped here, so a moving ship is carried along by hand. It moves
            // before the queue update, so the bomber's orders meet its new position in the same
            // step.
            if (ship != nullptr && ship->isMoving())
                ship->getSceneNode()->translate(ship->getOrientation() * Ogre::Vector3(ship->getSpeed(), 0, 0));
            queue.update();
            plane.MovableComponents->update();
            const float pitch = Ogre::Radian(AIFlightGeometry::pitchAngle(plane.getOrientation())).valueDegrees();
            // Brings the angle into the range above -180 up to 180, so that nose down is negative:
            // 310 becomes -50.
            const float signedPitch = pitch > 180.0f ? pitch - 360.0f : pitch;
            if (record.diveStep < 0 && signedPitch < -10.0f)
            {
                record.diveStep = step;
                record.baysAtDive = plane.MovableComponents->getCurrentState("bays");
            }
            record.steepest = std::min(record.steepest, signedPitch);
            // An emptied queue counts as no longer waiting, and the size test keeps getFront from
            // being called on it.
            const bool waitsNow = queue.getSize() > 0 && waitsForTheRelease(*queue.getFront());
            // The wait was there after the previous step and is gone after this one, so the height
            // check gave its answer in this step.
            if (waiting && !waitsNow && record.firstReleaseAnswerStep < 0)
                record.firstReleaseAnswerStep = step;
            waiting = waitsNow;
            if (record.releaseStep < 0 && plane.getAmmo()->getAmmoCount("sample_bomb") < bombs)
                record.releaseStep = step;
            if (record.releaseStep >= 0)
                record.lowestAfterRelease = std::min(record.lowestAfterRelease, plane.getPosition().y);
            record.endStep = step;
        }
        record.baysAtEnd = plane.MovableComponents->getCurrentState("bays");
        record.tablePosition = OgreExt::Math::GetRandomPos();
        return record;
    }

};
} // namespace

TEST_F(SampleDivebomberAttackTest, anAttackOnAStandingShipDivesReleasesAndPullsOutAboveTheWater)
{
    std::vector<AttackRecord> runs;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        // The random table and the rack rotation are shared beyond one aircraft, so both are reset
        // before the units are made; otherwise the second run would go on from where the first
        // left them.
        OgreExt::Math::buildRandTable(31);
        TLPlaneUnitData::restartRackRotation();
        const std::string suffix = std::to_string(run);
        TLAirUnit* bomberMade = bomber("Stuka" + suffix);
        TLShip* shipMade = cruiser("Target" + suffix);
        ASSERT_NE(nullptr, bomberMade);
        ASSERT_NE(nullptr, shipMade);
        TLAirUnit& plane = *bomberMade;
        TLShip& ship = *shipMade;
        ASSERT_NE(nullptr, plane.MovableComponents);
        ASSERT_TRUE(plane.MovableComponents->hasComponentSet("bays"));
        // Bombs: what lets a standing target's attack hand over once it moves.
        EXPECT_EQ(TLUnitAmmo::AK_BOMB, plane.getAmmo()->getAmmoNameClass(false));
        plane.getOrdersQueue()->setOrder(new AIODiveBombing(ship.getPosition(), &ship, 0), false);
        // The climb before the last straight flight leaves the nose a little
        // up, so the aircraft passes over that flight's point; the attack
        // still ends and leaves the aircraft flying on.
        const AttackRecord record = fly(plane, &ship, 20000);
        EXPECT_EQ(0u, plane.getOrdersQueue()->getSize()) << plane.getOrdersQueue()->getDescription();
        // endStep is the last step flown, counted from 0. An attack cut off by the limit would end
        // at 19999, so a smaller value shows that the queue ran empty first.
        EXPECT_LT(record.endStep, 20000 - 1);
        EXPECT_GE(record.diveStep, 0);
        EXPECT_FLOAT_EQ(1.0f, record.baysAtDive);
        // The pitch stops within two steps of turn of its target.
        EXPECT_NEAR(-50.0f, record.steepest, 4.0f);
        EXPECT_GE(record.releaseStep, 0);
        // The bomb has to leave in the very step in which the wait for the release height ends.
        EXPECT_EQ(record.firstReleaseAnswerStep, record.releaseStep);
        EXPECT_GT(record.lowestAfterRelease, 0.0f);
        EXPECT_FLOAT_EQ(0.0f, record.baysAtEnd);
        runs.push_back(record);
        manager->remove(plane.Name);
        manager->remove(ship.Name);
    }
    // A failed ASSERT in the loop leaves the test, so both records exist here. Equal table
    // positions show that the runs also drew random numbers alike, not just that they released at
    // the same step.
    EXPECT_EQ(runs[0].releaseStep, runs[1].releaseStep);
    EXPECT_EQ(runs[0].tablePosition, runs[1].tablePosition);
}

TEST_F(SampleDivebomberAttackTest, anAttackOnAMovingShipReleasesWhenItsOwnTestSaysSo)
{
    std::vector<AttackRecord> runs;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run);
        OgreExt::Math::buildRandTable(47);
        TLPlaneUnitData::restartRackRotation();
        const std::string suffix = std::to_string(run);
        TLAirUnit* bomberMade = bomber("Stuka" + suffix);
        TLShip* shipMade = cruiser("Target" + suffix);
        ASSERT_NE(nullptr, bomberMade);
        ASSERT_NE(nullptr, shipMade);
        TLAirUnit& plane = *bomberMade;
        TLShip& ship = *shipMade;
        setUnderWay(ship, 0.1f);
        ASSERT_TRUE(ship.isMoving());
        plane.getOrdersQueue()->setOrder(new AIODiveBombingMoving(&ship, 0), false);
        const AttackRecord record = fly(plane, &ship, 20000);
        EXPECT_EQ(0u, plane.getOrdersQueue()->getSize()) << "the attack ends";
        EXPECT_GE(record.releaseStep, 0);
        EXPECT_FLOAT_EQ(0.0f, record.baysAtEnd);
        EXPECT_EQ(record.firstReleaseAnswerStep, record.releaseStep);
        EXPECT_GT(record.lowestAfterRelease, 0.0f);
        runs.push_back(record);
        manager->remove(plane.Name);
        manager->remove(ship.Name);
    }
    EXPECT_EQ(runs[0].releaseStep, runs[1].releaseStep);
    EXPECT_EQ(runs[0].tablePosition, runs[1].tablePosition);
}
