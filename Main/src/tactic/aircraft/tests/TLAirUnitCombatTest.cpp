/*
 * Steps aircraft through combat and checks what they do next: dropping a target, diving on a ship,
 * starting a loop, matching speed, approaching a point, escorting, or manoeuvring during a run. A
 * test sets the target and flight values directly, calls a single combat method and reads the
 * recorded moves, the order queue or the remaining target. Where a decision depends on chance, the
 * test first moves the shared random table to a place with suitable draws, so nothing may draw
 * between that and the call.
 */
#include "AIOImmelman.h"
#include "AttackTestSupport.h"
#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
class TLAirUnitCombatTest : public AttackFixture
{
protected:
    // Puts the table where the next two draws are both at most 0.01, or,
    // with `pass` false, where the first is above it.
    static void placeTable(bool pass)
    {
        // Tries the whole range of a 16-bit table position, drawing two values from each place.
        for (int position = 0; position < 65536; ++position)
        {
            OgreExt::Math::SetRandomPos(static_cast<std::uint16_t>(position));
            const float first = OgreExt::Math::UnitRandom();
            const float second = OgreExt::Math::UnitRandom();
            // With pass true both draws must be at most 0.01. With pass false the first must be
            // above it, so a pair like 0.005 and 0.5 is skipped in both modes.
            if ((first <= 0.01f && second <= 0.01f) == pass && (pass || first > 0.01f))
            {
                // The two trial draws have moved the position on, so it is put back for the code
                // under test to draw the same values again.
                OgreExt::Math::SetRandomPos(static_cast<std::uint16_t>(position));
                return;
            }
        }
        // FAIL returns from this helper alone; the calling test carries on and is reported as
        // failed.
        FAIL() << "no such place in the table";
    }
};
} // namespace

TEST_F(TLAirUnitCombatTest, aTargetThatCannotBeFoughtIsDropped)
{
    struct Case
    {
        const char* name;
        std::function<void(TLAirUnit&)> change;
        bool kept;
    };
    // The first row changes nothing and must keep its target, which shows that the other rows lose
    // theirs through the one property they change.
    const Case cases[] = {
        {"fought on", [](TLAirUnit&) {}, true},
        {"dead", [](TLAirUnit& t) { t.setDead(true); }, false},
        {"unseen", [](TLAirUnit& t) { t.setVisibleForPlayer(0, false); }, false},
        {"left the battle", [](TLAirUnit& t) { t.Flags |= TLUnit::UF_LEFT_BATTLE; }, false},
        {"no collision unit", [](TLAirUnit& t) { t.IsIntersectionUnit = false; }, false},
        {"beyond 27500", [](TLAirUnit& t) { t.setPosition(Ogre::Vector3(27600, 500, 0)); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rebuilt for each row so that the rows begin with the same draws.
        OgreExt::Math::buildRandTable(5);
        RecordingAirUnit& fighter = plane("Fighter");
        RecordingAirUnit& enemy = plane("Bomber", Ogre::Vector3(1000, 500, 300));
        enemy.PlayerID = 1;
        fighter.Target = &enemy;
        c.change(enemy);
        fighter.updateCombat();
        EXPECT_EQ(c.kept ? &enemy : nullptr, fighter.Target);
    }
}

TEST_F(TLAirUnitCombatTest, aKamikazeDivesAtTheShipLowWhenClose)
{
    struct Case
    {
        float distance;
        float skill;
        float above;
    };
    // The aim lies 5 above a ship 400 away. At 3000 it depends on skill: 42 above at 0.6 and 30 at
    // 1.0.
    const Case cases[] = {{400.0f, 0.6f, 5.0f}, {3000.0f, 0.6f, 42.0f}, {3000.0f, 1.0f, 30.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        RecordingAirUnit& diver = plane("Fighter");
        diver.IsKamikadzeEnabled = true;
        diver.ProfessionalismPercent = c.skill;
        TLShip& target = ship("at_ship", Ogre::Vector3(0, 0, c.distance));
        diver.Target = &target;
        diver.updateCombat();
        ASSERT_FALSE(diver.moves.empty());
        EXPECT_LT(Ogre::Vector3(0, c.above, c.distance).distance(diver.moves.back().point), 1e-3f);
        EXPECT_FALSE(diver.moves.back().byUser);
        EXPECT_EQ(0, diver.LandingStatus);
        EXPECT_FLOAT_EQ(150.0f, diver.FlyingHeightMin);
    }
}

TEST_F(TLAirUnitCombatTest, anImmelmanNeedsEveryConditionAndRoomToLoop)
{
    struct Case
    {
        const char* name;
        const char* kind;
        float height;
        float pitchRate;
        std::int32_t sinceLast;
        float targetSpeed;
        bool drawsPass;
        // -1 none.
        std::int32_t type;
    };
    // The loop's height is 2 × 100 ÷ the pitch rate.
    const Case cases[] = {
        {"room below: over the top", "Fighter", 1000.0f, 1.0f, 1000, 100.0f, true, 1},
        {"low: under", "Fighter", 100.0f, 1.0f, 1000, 100.0f, true, 0},
        {"a loop too tall either way", "Fighter", 1000.0f, 0.1f, 1000, 100.0f, true, -1},
        {"draws above 0.01", "Fighter", 1000.0f, 1.0f, 1000, 100.0f, false, -1},
        {"not a fighter", "Bomber", 1000.0f, 1.0f, 1000, 100.0f, true, -1},
        {"too soon after the last", "Fighter", 1000.0f, 1.0f, 999, 100.0f, true, -1},
        {"above 1900", "Fighter", 1950.0f, 1.0f, 1000, 100.0f, true, -1},
        {"target faster than we can fly", "Fighter", 1000.0f, 1.0f, 1000, 151.0f, true, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAirUnit& fighter = plane(c.kind, Ogre::Vector3(0, c.height, 0));
        // The pitch rate sets the size of the loop: 1.0 gives a height of 200, which fits below
        // 1000 (type 1) but not below 100 (type 0). At 0.1 the loop is 2000 high and no order is
        // expected.
        fighter.PlaneData->staticValues.handling.z = c.pitchRate;
        // 1000 since the last manoeuvre is enough and 999 is not, so the limit itself is allowed.
        fighter.TimeFromLastVerticalManeur = c.sinceLast;
        RecordingAirUnit& enemy = plane("Fighter", Ogre::Vector3(800, c.height, 0));
        enemy.PlaneData->setLinSpeed(c.targetSpeed, "test");
        fighter.Target = &enemy;
        // Must stay directly before tryImmelman: a draw in between, for instance while building
        // the units, would move the table off the place just found.
        placeTable(c.drawsPass);
        fighter.tryImmelman();
        auto* order = dynamic_cast<AIOImmelman*>(frontOrder(fighter));
        // A type of -1 stands for no order, so the sign of the type says whether one must be
        // there.
        ASSERT_EQ(c.type >= 0, order != nullptr);
        if (order != nullptr)
        {
            EXPECT_EQ(c.type, order->getType());
        }
    }
}

TEST_F(TLAirUnitCombatTest, speedAgainstAnAircraftClosesStepByStep)
{
    struct Case
    {
        const char* name;
        bool closing;
        float distance;
        float ownSpeed;
        // One step moves the speed by 0.2 towards the wanted value: 100 to 99.8 when slowing for
        // the target's 80, 100 to 100.2 when heading for 150. At 100.1 the cruise speed of 100 is
        // less than a step away and nothing changes.
        float speedAfter;
    };
    // Maximum 150, cruise 100, the target flies 80; steps of 0.2 within 400.
    const Case cases[] = {
        {"near: down to the target's", true, 300.0f, 100.0f, 99.8f},
        {"far: up to full", true, 1000.0f, 100.0f, 100.2f},
        {"not closing: back to cruise", false, 300.0f, 120.0f, 119.8f},
        {"within a step: kept", false, 300.0f, 100.1f, 100.1f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAirUnit& fighter = plane("Fighter");
        fighter.PlaneData->setLinSpeed(c.ownSpeed, "test");
        RecordingAirUnit& enemy = plane("Fighter", Ogre::Vector3(c.distance, 500, 0));
        enemy.PlaneData->setLinSpeed(80.0f, "test");
        fighter.watchSpeedWhenAttackPlane(enemy, c.closing);
        EXPECT_NEAR(c.speedAfter, fighter.PlaneData->getLinSpeed(), 1e-4f);
    }
}

TEST_F(TLAirUnitCombatTest, anAttackPointIsApproachedAroundTheTurnOrStraight)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 point;
        // A point 707 away lies inside the turn radius plus 500, that is 800, so the aircraft
        // first flies straight ahead along its heading at its own height. At 900 it turns for the
        // point, with 450 added to the point's height.
        Ogre::Vector3 flownTo;
    };
    // Heading +x at 500, 450 above the ground; the turn's radius is 300.
    const Case cases[] = {
        {"behind, within the turn and 500", Ogre::Vector3(-700, 0, 100), Ogre::Vector3(6000, 500, 0)},
        {"behind, farther", Ogre::Vector3(-900, 0, 0), Ogre::Vector3(-900, 450, 0)},
        {"ahead", Ogre::Vector3(300, 0, 0), Ogre::Vector3(300, 450, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAirUnit& bomber = plane("Bomber");
        bomber.HeightOverLand = 450.0f;
        // The mark for a target chosen by the user has to reach the recorded move, which is
        // checked as byUser below.
        bomber.IsUserTarget = true;
        bomber.setTargetPosition(c.point);
        EXPECT_TRUE(bomber.approachAttackPosition());
        ASSERT_EQ(1u, bomber.moves.size());
        EXPECT_LT(c.flownTo.distance(bomber.moves[0].point), 1e-2f);
        EXPECT_TRUE(bomber.moves[0].byUser);
        // The attack step ran on the point: without weapons it lets it go.
        Ogre::Vector3 left;
        EXPECT_FALSE(bomber.getAttackPoint(left));
    }
    // Without an attack point the method answers false and orders no move.
    RecordingAirUnit& idle = plane("Bomber");
    EXPECT_FALSE(idle.approachAttackPosition());
    EXPECT_TRUE(idle.moves.empty());
}

TEST_F(TLAirUnitCombatTest, anEscortStaysNearItsCharge)
{
    struct Case
    {
        const char* name;
        float distance;
        // The held target is the ship 9000 away, which the search is not expected to pick here, so
        // a kept target can be told from a newly found one.
        bool hadTarget;
        // Which enemy it then attacks: 0 none, 1 the first listed, 2 the far one.
        int attacks;
        bool returns;
    };
    const Case cases[] = {
        {"close: nothing", 2000.0f, false, 0, false},
        {"between: the battle's first enemy near the charge", 4000.0f, false, 1, false},
        {"between with a target: kept", 4000.0f, true, 2, false},
        {"too far: back to it", 6000.0f, true, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A battle of its own each time: the search finds every unit in it.
        owners.clear();
        // The manager goes after the owners and before make(). The units below must be built after
        // make() to belong to the new battle.
        manager.reset();
        make();
        TLShip& charge = ship("at_ship", Ogre::Vector3(0, 0, 0));
        charge.PlayerID = 0;
        enlist(charge);
        // Listed first although it is 2500 from the charge while the next ship is only 500 away.
        // The expected choice is this one, so the search goes by the order of listing, not by
        // distance.
        TLShip& first = ship("at_ship", Ogre::Vector3(0, 0, 2500));
        enlist(first);
        TLShip& nearer = ship("at_ship", Ogre::Vector3(0, 0, 500));
        enlist(nearer);
        TLShip& far = ship("at_ship", Ogre::Vector3(0, 0, 9000));
        enlist(far);
        RecordingAirUnit& escort = plane("Bomber", Ogre::Vector3(c.distance, 500, 0));
        load(escort, "at_bomb", 2);
        escort.setProtectedUnitName(charge.getName());
        escort.Target = c.hadTarget ? &far : nullptr;
        escort.escortProtectedUnit();
        // The row numbers the expected target, because the ships do not exist yet when the table
        // is written.
        TLUnit* expected = c.attacks == 1 ? &first : c.attacks == 2 ? &far : nullptr;
        EXPECT_EQ(expected, escort.Target);
        EXPECT_EQ(c.returns ? 1u : 0u, escort.moves.size());
        if (c.returns)
        {
            EXPECT_LT(escort.moves[0].point.distance(charge.getPosition()), 1e-3f);
        }
    }
}

// A manoeuvre may start in the middle of a run on a ship: it must keep the
// nose where the run aims (the lead for the bomb's fall and the crew's
// error), or the foreseen impact swings sideways and the bomb goes early.
TEST_F(TLAirUnitCombatTest, aManoeuvreAgainstAShipKeepsTheRunsAim)
{
    for (bool underWay : {false, true})
    {
        SCOPED_TRACE(underWay);
        OgreExt::Math::buildRandTable(5);
        RecordingAirUnit& bomber = plane("Pikir");
        bomber.ProfessionalismPercent = 1.0f;
        // Skill and the aircraft's own random number are fixed, so the run and the manoeuvre work
        // from the same crew values and their aims can be compared.
        bomber.RandomNumber = 0.123f;
        TLShip& target = ship("at_ship", Ogre::Vector3(2000, 0, 0));
        if (underWay)
            setUnderWay(target);
        bomber.Target = &target;
        bomber.updateCombat();
        ASSERT_FALSE(bomber.moves.empty()) << "the run set no aim";
        // Copied by value, since clearing the moves below would leave a reference dangling.
        const Ogre::Vector3 runAim = bomber.moves.front().point;
        // Where the next draw does not make it fly straight on instead.
        std::uint16_t next = OgreExt::Math::GetRandomPos();
        // The variable next holds the position before the latest draw. The loop ends on a draw of
        // at least 0.005, and setting the table back to next makes the manoeuvre draw that
        // accepted value again.
        while (OgreExt::Math::UnitRandom() < 0.005f)
            next = OgreExt::Math::GetRandomPos();
        OgreExt::Math::SetRandomPos(next);
        bomber.moves.clear();
        bomber.manoeuvreAgainst(target);
        ASSERT_EQ(1u, bomber.moves.size());
        EXPECT_LT(runAim.distance(bomber.moves.back().point), 1e-3f) << bomber.moves.back().point;
        // Under way the aim lies well ahead of the ship's bow.
        EXPECT_EQ(underWay, runAim.x - target.getPosition().x > 50.0f) << runAim;
    }
}
