/*
 * Launches missiles at a ship and flies them step by step, checking the climb, the speed limit,
 * the moment they join the collisions, and how the flight ends. A shot is built as a chain of
 * launcher, target and missile, and only then is its flight started. Several tests let it fly
 * until it is armed, change one condition and take a single further step, so the result can be
 * traced to that change. Outcomes left to chance are steered by placing the shared random table
 * just before a fitting value.
 */
#include "CombatRules.h"
#include "MissileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace
{
// Leaves the table where the next draw passes `test`.
template <class Test>
void drawNext(Test test)
{
    for (;;)
    {
        // The position is read before the draw and restored once the value passes, so the next
        // caller draws that same value again. Values that fail are used up. The loop has no other
        // exit, so the test must be one that some value in the table meets.
        const std::uint16_t at = OgreExt::Math::GetRandomPos();
        if (test(OgreExt::Math::UnitRandom()))
        {
            OgreExt::Math::SetRandomPos(at);
            return;
        }
    }
}

class TLMissileUnitFlightTest : public MissileFixture
{
protected:
    // A rocket of the aim type against a ship straight ahead, launched by a
    // crew so good that it scatters nothing.
    struct Shot
    {
        // These point at units made by the fixture's helpers; a Shot releases none of them and can
        // be copied freely.
        TLMissileUnit* missile = nullptr;
        TLUnit* launcher = nullptr;
        TLShip* ship = nullptr;
    };
    Shot shoot(const std::string& aim, const Ogre::Vector3& shipAt, const Ogre::Vector3& nose = Ogre::Vector3::UNIT_X)
    {
        // A test may shoot more than once, so each shot gets a template name of its own for its
        // missile and ammunition definitions.
        const std::string name = uniqueTemplate(aim);
        defineMissile(name);
        defineAmmo(name, "Missile", 12.0, 400);
        Shot shot;
        shot.launcher = &makeLauncher(Ogre::Vector3(0, 30, 0));
        shot.launcher->Experience = 5.02f;
        shot.ship = &makeTarget(shipAt);
        shot.ship->Health = 1000.0f;
        shot.ship->MaxHealth = 1000.0f;
        // The missile is not handed the ship directly. The launcher gets the target, the missile
        // gets the launcher, and initFlight() runs last because it needs both links in place.
        shot.launcher->Target = shot.ship;
        shot.missile = &makeMissile(name, Ogre::Vector3(0, 30, 0), nose);
        shot.missile->setUnitWhoThrowBomb(shot.launcher);
        shot.missile->initFlight(true);
        return shot;
    }
};

TEST_F(TLMissileUnitFlightTest, aVerticalLaunchClimbsToTheTargetsDistanceBeforeItTurns)
{
    const float tilt = Ogre::Degree(3.0f).valueRadians();
    // The nose leans 3° from straight up, within the 5° that still count as vertical. The height
    // to climb to is then the target's distance, 3000.
    const Shot shot = shoot("R", Ogre::Vector3(3000, 30, 0), Ogre::Vector3(std::sin(tilt), std::cos(tilt), 0.0f));
    TLMissileUnit& missile = *shot.missile;
    ASSERT_TRUE(missile.IsVertical);
    EXPECT_FLOAT_EQ(missile.FlyToHeight, 3000.0f);
    const Ogre::Quaternion launched = missile.getOrientation();
    // The first change of orientation marks the end of the climb. By then the missile must be
    // above 3000, and the height field is back at -0.5, meaning no climb is pending.
    const int turned = stepUntil(missile, 1500, [&] { return !sameTurn(missile.getOrientation(), launched); });
    ASSERT_GT(turned, 0);
    EXPECT_GT(missile.getPosition().y, 3000.0f);
    EXPECT_FLOAT_EQ(missile.FlyToHeight, -0.5f);
    EXPECT_FALSE(missile.isDead());

    // A launcher pointing more than 5° off the vertical flies straight for
    // half the distance instead.
    const float wide = Ogre::Degree(6.0f).valueRadians();
    const Shot level = shoot("R", Ogre::Vector3(3000, 30, 0), Ogre::Vector3(std::sin(wide), std::cos(wide), 0.0f));
    EXPECT_FALSE(level.missile->IsVertical);
    EXPECT_FLOAT_EQ(level.missile->FlyToHeight, 0.0f);
    // Half of the 3000 to the target, flown straight before any turn.
    EXPECT_FLOAT_EQ(level.missile->FlyDirect, 1500.0f);
}

// Top speeds up to 500 are reached as given, and higher ones stop at 500: both 800 and 3000 end
// there. A launch from the air, already moving at 120, obeys the same limit.
TEST_F(TLMissileUnitFlightTest, theSpeedBuildsUpToNeverMoreThan500)
{
    const struct
    {
        int topSpeed;
        bool fromAir;
        float reached;
    } cases[] = {{300, false, 300.0f}, {500, false, 500.0f}, {800, false, 500.0f}, {3000, false, 500.0f},
                 {2000, true, 500.0f}};
    for (const auto& c : cases)
    {
        const std::string name = uniqueTemplate("SR");
        defineMissile(name);
        defineAmmo(name, "Missile", 50.0, c.topSpeed);
        TLMissileUnit& missile = makeMissile(name, Ogre::Vector3(20000, 5000, 0));
        missile.StartFromAir = c.fromAir;
        missile.CurrentSpeed = c.fromAir ? 120.0f : 0.0f;
        float highest = 0.0f;
        for (int step = 0; step < 120; ++step)
        {
            fly(missile);
            // The peak is compared, not the last speed, within one percent: 297 to 303 for a top
            // speed of 300.
            highest = std::max(highest, missile.CurrentSpeed);
            ASSERT_LE(missile.CurrentSpeed, 500.0f) << c.topSpeed << " at step " << step;
        }
        EXPECT_NEAR(highest, c.reached, c.reached * 0.01f) << c.topSpeed;
    }
}

TEST_F(TLMissileUnitFlightTest, aGroundLaunchStaysOutOfTheCollisionsUntilItHasClearedItsLauncher)
{
    const Shot shot = shoot("R", Ogre::Vector3(3000, 30, 0));
    TLMissileUnit& missile = *shot.missile;
    missile.setFlyNotIntersection(20);
    EXPECT_FALSE(missile.IsIntersectionUnit);
    int joined = -1;
    for (int step = 1; step <= 200 && joined < 0; ++step)
    {
        fly(missile);
        // The two fields must agree after each step: the missile takes part in collisions exactly
        // when the countdown has gone below zero.
        ASSERT_EQ(missile.IsIntersectionUnit, missile.FlyNotIntersection < 0) << "step " << step;
        if (missile.IsIntersectionUnit)
            joined = step;
    }
    // The 20 steps are a minimum. Joining also waits for the distance checked below, so a slow
    // start can delay it further.
    ASSERT_GT(joined, 20);
    // It joined only once it had flown past both bounding spheres.
    EXPECT_GE(missile.MissileSelfFlyRange, shot.launcher->BoundingRadius + missile.BoundingRadius);
}

TEST_F(TLMissileUnitFlightTest, itBurstsNearItsTargetAndHitsItByTheMissileRule)
{
    const Shot shot = shoot("R", Ogre::Vector3(1500, 30, 0));
    TLMissileUnit& missile = *shot.missile;
    const TLUnitTemplateInfo& info = *missile.getTemplateParams();
    // The expected loss is worked out from the missile's own template with the shared damage rule,
    // so it follows changes to the template's weights or speed.
    const float hit = combatDamage(1, info.ExploWeight, info.Weight, static_cast<std::int32_t>(info.MissileMaxSpeed));
    // The hit rule's next draw decides the magazine: not this time.
    drawNext([](float u) { return u >= 0.01f; });
    float nearest = 1e9f;
    const int step = stepUntil(missile, 2000, [&] {
        // The condition also records the distance. It does so before testing for death, so the
        // position of the burst itself is included.
        nearest = std::min(nearest, missile.getPosition().distance(shot.ship->getPosition()));
        return missile.isDead();
    });
    ASSERT_GT(step, 0);
    EXPECT_TRUE(burst(missile));
    EXPECT_LT(nearest, info.DamageRadius + 10.0f);
    EXPECT_FLOAT_EQ(shot.ship->getHealth(), 1000.0f - hit);
}

// How a flight ends when something goes wrong on the way.
TEST_F(TLMissileUnitFlightTest, aFlightEndsByFallingOrBurstingAsItsCauseRequires)
{
    enum class End
    {
        FALLS,
        BURSTS,
        FLIES_ON
    };
    struct Case
    {
        const char* what;
        const char* aim;
        std::function<void(Shot&)> cause;
        End end;
    };
    const Case cases[] = {
        {"target dies", "R", [](Shot& s) { s.ship->setDead(true); }, End::FALLS},
        {"target behind", "R",
         [](Shot& s) {
             s.missile->OnDirectWay = true;
             // The missile flies along positive x, so taking 200 off its position puts the ship
             // behind it.
             s.ship->setPosition(s.missile->getPosition() - Ogre::Vector3(200, 0, 0));
         },
         End::BURSTS},
        {"launcher dies, beam rider", "R", [](Shot& s) { s.launcher->setDead(true); }, End::FALLS},
        {"launcher dies, homing", "SR", [](Shot& s) { s.launcher->setDead(true); }, End::FLIES_ON},
        {"out of range, bursts", "R",
         [](Shot& s) {
             s.missile->MissileSelfFlyRange = 12001.0f;
             // Past its range, one draw decides the end: above 0.5 it bursts, at 0.5 or below it
             // falls. The table is placed after the flight so far, right before the step that
             // makes the draw.
             drawNext([](float u) { return u > 0.5f; });
         },
         End::BURSTS},
        {"out of range, falls", "R",
         [](Shot& s) {
             s.missile->MissileSelfFlyRange = 12001.0f;
             drawNext([](float u) { return u <= 0.5f; });
         },
         End::FALLS},
        {"over the sea", "R",
         [](Shot& s) { s.missile->setPosition(s.missile->getPosition() * Ogre::Vector3(1, 0, 1) + Ogre::Vector3(0, 0.1f, 0)); },
         End::BURSTS},
    };
    for (const Case& c : cases)
    {
        Shot shot = shoot(c.aim, Ogre::Vector3(6000, 30, 0));
        TLMissileUnit& missile = *shot.missile;
        // Armed and flying.
        ASSERT_GT(stepUntil(missile, 300, [&] { return missile.FlyNotIntersection < 0 && missile.MissileSelfFlyRange > 100.0f; }), 0);
        ASSERT_FALSE(missile.isDead()) << c.what;
        // Read after the approach and before the cause, so that only the last step can change it.
        // At 6000 the ship is still far off when the missile is armed.
        const float health = shot.ship->getHealth();
        c.cause(shot);
        fly(missile);
        EXPECT_EQ(falling(missile), c.end == End::FALLS) << c.what;
        EXPECT_EQ(burst(missile), c.end == End::BURSTS) << c.what;
        // The label is turned into a std::string because comparing two char pointers would compare
        // addresses, not text.
        if (c.end != End::FLIES_ON && std::string(c.what) != "over the sea")
        {
            EXPECT_EQ(missile.Target, nullptr) << c.what;
        }
        // Losing its way, it hits nothing; at sea it still bursts at its
        // target.
        if (std::string(c.what) != "over the sea")
        {
            EXPECT_FLOAT_EQ(shot.ship->getHealth(), health) << c.what;
        }
    }
}

// A missile that meets the land hits its target only where it burst within
// reach of the point it aimed at (the target moved by the launch's
// scatter): a rocket that flew into the island beside its battery hurts no
// ship out at sea.  One bursting in the air or the sea keeps the launch's
// decision.
TEST_F(TLMissileUnitFlightTest, aBurstOnLandHitsItsTargetOnlyWithinReachOfItsAim)
{
    struct Case
    {
        const char* surface;
        float scatter; // the aim's offset from the target
        float away;    // the burst's distance from the aim, beyond the target's size
        bool hits;
    };
    // On land the limit lies between 25 and 31 beyond the ship's size. In the air even 5000 makes
    // no difference, since the distance rule applies to land alone.
    const Case cases[] = {
        {"land", 0.0f, 5000.0f, false},  {"land", 0.0f, 25.0f, true},    {"land", 0.0f, 31.0f, false},
        {"land", 400.0f, 0.0f, true},    {"land", 400.0f, -400.0f, false}, {"water", 0.0f, 0.0f, true},
        {"air", 0.0f, 5000.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.surface) + " scatter " + std::to_string(c.scatter) + " away " +
                     std::to_string(c.away));
        Shot shot = shoot("R", Ogre::Vector3(6000, 0, 0));
        TLMissileUnit& missile = *shot.missile;
        const float health = shot.ship->getHealth();
        missile.DRange = Ogre::Vector3(0.0f, 0.0f, c.scatter);
        // From zero upwards, away is counted from the edge of the ship's bounding sphere. With a
        // scatter of 400 and an away of 0, the burst lies one radius short of the aim and hits,
        // although the aim itself is 400 from the ship.
        const float off = c.away >= 0.0f ? shot.ship->BoundingRadius + c.away : c.away;
        missile.setPosition(shot.ship->getPosition() + missile.DRange + Ogre::Vector3(0.0f, 0.0f, -off));
        // The burst is triggered directly with the surface given by name, so no flight or terrain
        // is involved. The missile bursts in all cases; only the damage to the ship differs.
        missile.makeDamage(30, c.surface, -0.5f);
        EXPECT_TRUE(burst(missile));
        if (c.hits)
        {
            EXPECT_LT(shot.ship->getHealth(), health);
        }
        else
        {
            EXPECT_FLOAT_EQ(shot.ship->getHealth(), health);
        }
    }
}
} // namespace
