/*
 * Compares what the bomb prediction says at the moment of release with what the stepped battle
 * then does. A bomber is placed in level flight, the prediction is taken, one bomb is dropped and
 * the whole battle is stepped until it reaches the sea. The first test checks place and time of
 * the fall, the second the lead that the aiming adds for a moving ship.
 */
#include "OgreExt/Math.h"
#include "SampleAircraftTestSupport.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"
#include "TLUnitManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace
{
// A bomb let go from a shipped dive bomber, followed by the battle's own
// logic step until it reaches the sea.
struct FallenRelease
{
    Ogre::Vector3 predicted;
    float fallSeconds = 0.0f;
    Ogre::Vector3 landed;
    int steps = 0;
};

class SampleBombReleaseTest : public SampleAircraftFixture
{
protected:
    // With the identity orientation the nose points along +x, the same way the ship of the lead
    // test sails.
    TLAirUnit& levelBomber(const std::string& name, float height)
    {
        auto* plane = shippedUnit<TLAirUnit>(name, "SampleDivebomber", 0, Ogre::Vector3(0, height, 0),
                                             Ogre::Quaternion::IDENTITY);
        EXPECT_NE(nullptr, plane);
        return *plane;
    }
    // Drops one bomb now and steps the battle until it is at sea level.
    FallenRelease dropAndFollow(TLAirUnit& plane)
    {
        // Both forecasts are taken before the drop, from the same position and speed that the
        // release starts from.
        FallenRelease fallen{noseImpactOf(plane), noseFallSecondsOf(plane), {}, 0};
        // The bomb is known by being new to the update list and flagged as a dropped round, so the
        // names present before the drop are noted first.
        std::set<std::string> before;
        for (const TLUnitRef& unit : manager->getUpdateList())
            before.insert(unit->Name);
        plane.dropBomb();
        TLUnitRef bomb;
        for (const TLUnitRef& unit : manager->getUpdateList())
            if (before.count(unit->Name) == 0 && (unit->Flags & TLUnit::UF_DROPPED_ROUND) != 0)
                bomb = unit;
        EXPECT_TRUE(bomb) << "no bomb was released";
        if (!bomb)
            return fallen;
        // The cap of 5000 steps ends the loop if the bomb never comes down. The last step may
        // carry it a little below zero.
        while (fallen.steps < 5000 && bomb->getPosition().y > 0.0f)
        {
            manager->update(0.03f);
            ++fallen.steps;
        }
        fallen.landed = bomb->getPosition();
        return fallen;
    }
};

float levelDistance(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    // Height is left out, since the bomb stops at or just under sea level.
    return Ogre::Vector2(a.x - b.x, a.z - b.z).length();
}
} // namespace

TEST_F(SampleBombReleaseTest, aReleasedBombLandsWhereAndWhenItsReleaseForesaw)
{
    for (float height : {300.0f, 700.0f, 1500.0f})
    {
        SCOPED_TRACE(height);
        // Random numbers and rack rotation start afresh for each height, so no pass depends on the
        // one before.
        OgreExt::Math::buildRandTable(3);
        TLPlaneUnitData::restartRackRotation();
        TLAirUnit& plane = levelBomber("Level" + std::to_string(static_cast<int>(height)), height);
        const FallenRelease fallen = dropAndFollow(plane);
        // A tenth of the bomber's accuracy: the release test's own margin
        // must not be eaten by the prediction.
        EXPECT_LT(levelDistance(fallen.landed, fallen.predicted), 15.0f) << fallen.landed << " / " << fallen.predicted;
        // Unit motion counts 0.02 s per logic step.
        const float foreseenSteps = fallen.fallSeconds * 50.0f;
        // The margin is 3 percent plus two steps: a forecast of 10 s gives 500 steps, give or take
        // 17.
        EXPECT_NEAR(foreseenSteps, static_cast<float>(fallen.steps), 0.03f * foreseenSteps + 2.0f);
        manager->remove(plane.Name);
    }
}

TEST_F(SampleBombReleaseTest, theLeadOnAShipUnderWayIsTheWayItCoversWhileTheBombFalls)
{
    struct Case
    {
        float height;
        float shipSpeed;
    };
    const Case cases[] = {{400.0f, 0.2f}, {900.0f, 0.37f}, {1500.0f, 0.3f}};
    int i = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        OgreExt::Math::buildRandTable(5);
        TLPlaneUnitData::restartRackRotation();
        const std::string suffix = std::to_string(i++);
        TLAirUnit& plane = levelBomber("Leader" + suffix, c.height);
        // A friend: nothing turns it off its course.
        TLShip* ship = shippedUnit<TLShip>("Steamer" + suffix, "SampleDestroyer", 0, Ogre::Vector3(3000, 0, 0),
                                           Ogre::Quaternion::IDENTITY);
        ASSERT_NE(nullptr, ship);
        ship->ProfessionalismPercent = 1.0f;
        ship->Mood = 1.0f;
        ship->IsNotMoving = false;
        ship->CurSpeed = c.shipSpeed;
        // The target lies so far ahead that the ship is still sailing straight along x when the
        // bomb lands, which lets x alone measure its way.
        ship->CurTargetPoints = {ship->getPosition() + Ogre::Vector3(100000, 0, 0)};
        manager->update(0.03f);
        ASSERT_TRUE(ship->isMoving());
        // No random share of the lead and an aim error straight along x.
        plane.RandomNumber = 0.0f;
        plane.ProfessionalismPercent = 1.0f;
        plane.Mood = 1.0f;
        const Ogre::Vector3 shipAtRelease = ship->getPosition();
        Ogre::Vector3 aim = shipAtRelease;
        // This share is taken out of the lead below: at a height of 400 it is 150 * 400 * 0.1 *
        // 0.001 = 6.
        const float aimError = 150.0f * plane.getPosition().y * 0.1f * 0.001f;
        // The aim goes in as the ship's position and comes back shifted.
        plane.computeReleasePoint(ship, aim, -10.0f);
        const float lead = aim.x - shipAtRelease.x - aimError;
        // The result isn't needed: the call steps the ship along with the bomb, so the ship sails
        // for just as long as the bomb falls.
        dropAndFollow(plane);
        const float covered = ship->getPosition().x - shipAtRelease.x;
        ASSERT_GT(covered, 0.0f);
        EXPECT_NEAR(covered, lead, 0.04f * covered + 2.0f);
        manager->remove(plane.Name);
        manager->remove(ship->Name);
    }
}
