/*
 * Checks how ships choose, approach, keep and drop targets, and how they turn, manoeuvre and
 * escort in battle. Most tests run a table of cases: each places fresh ships, sets their fields
 * directly, calls one decision method such as attackUnit, updateAttack or rateTarget, and reads
 * the target, the path or the heading that results. Positions follow from the ranges in the two
 * template records set up by the fixture, so changing those numbers moves the expected values. One
 * test instead runs two fleets through the unit manager twice and demands the same course of
 * battle.
 */
#include "AIOrdersQueue.h"
#include "OgreExt/Math.h"
#include "ShipTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr float ATTACK_TEST_PI = 3.1415927f;

// A gun mounted on a ship; its template says what it throws.
class AttackTestGun : public TLUnit
{
public:
    AttackTestGun(const std::string& name, Ogre::SceneNode* root) : TLUnit(name, makeObjectAttribute("gun"), root) {}
    bool isCannon() const override { return true; }
};

class TLShipAttackTest : public ShipFixture
{
protected:
    // Most expected numbers come from here. The destroyer's attack range spans 5000, so its bands
    // are 1000 wide; its fire range of 3000 puts the limit for keeping a target at 4500.
    TLShipAttackTest()
    {
        destroyer.Icon = "Esminec";
        destroyer.AttackRangeMin = 1000.0f;
        destroyer.AttackRangeMax = 6000.0f;
        destroyer.FireRange = 3000.0f;
        destroyer.FireRangeMin = 200.0f;
        submarine.Icon = "Submarine";
        submarine.AttackRangeMin = 200.0f;
        submarine.AttackRangeMax = 2000.0f;
        submarine.FireRange = 2000.0f;
    }
    // A standing ship of `record` heading along +X at 0.3 per step.
    TLShip& ship(const std::string& name, const Ogre::Vector3& at, TLUnitTemplateInfo& record, int player = 0)
    {
        TLShip& made = addShip(name, at, 10.0f, "TestShip", &record);
        // These values are set after addShip, which has already loaded the class values and could
        // otherwise overwrite them. Speed, heading and turning rate are then the same for both
        // kinds of ship.
        made.MaxSpeed = made.CurSpeed = 0.3f;
        made.OrientationAngle = 0.0f;
        made.RotateAngle = 0.01f;
        made.SpeedMultiplierByHealthAndProf = 1.0f;
        made.PlayerID = player;
        return made;
    }
    TLShip& sub(const std::string& name, const Ogre::Vector3& at, int player = 0)
    {
        TLShip& made = ship(name, at, submarine, player);
        made.setPosition(at);
        return made;
    }
    // A gun sub-unit of `carrier` that throws depth charges or not.
    void mountGun(TLShip& carrier, bool depthCharges)
    {
        gunRecords.push_back(std::make_unique<TLUnitTemplateInfo>());
        // The gun gets the record's address. Holding the records by pointer keeps that address
        // valid when the vector grows.
        gunRecords.back()->CanThrowDeepBomb = depthCharges;
        auto* gun = new AttackTestGun(carrier.getNameRef() + "_gun", unitRoot);
        gun->setTemplateParams(gunRecords.back().get());
        // These guns are not registered with the unit manager, so the fixture holds a reference to
        // each for the length of the test.
        gunRefs.emplace_back(gun);
        carrier.addSubUnit(gun);
    }

    TLUnitTemplateInfo destroyer;
    TLUnitTemplateInfo submarine;
    std::vector<std::unique_ptr<TLUnitTemplateInfo>> gunRecords;
    std::vector<TLUnitRef> gunRefs;
};

float horizontal(const Ogre::Vector3& a, const Ogre::Vector3& b)
{
    // Height is left out, so rising or sinking does not count as distance covered.
    return Ogre::Vector3(a.x - b.x, 0.0f, a.z - b.z).length();
}
}

// A ship outside its band goes to the band's far edge from either side: with type 2 both the one
// at 5000 and the one at 1500 head for 3000. Type 0 goes to the minimum of 1000. A ship already
// inside its band takes the target but gets no path.
TEST_F(TLShipAttackTest, attackPointLiesInTheFarBandOfTheDistanceType)
{
    struct Case
    {
        const char* name;
        std::int32_t distanceType;
        float startX;
        bool moves;
        float wanted;
    };
    // Attack range 1000 to 6000: type 2 keeps 2000 to 3000, type 1 4000 to 5000.
    const Case cases[] = {
        {"type 2 from afar", 2, 5000.0f, true, 3000.0f},     {"type 2 too close", 2, 1500.0f, true, 3000.0f},
        {"type 2 within its band", 2, 2500.0f, false, 0.0f}, {"type 1 from afar", 1, 8000.0f, true, 5000.0f},
        {"type 1 within its band", 1, 4500.0f, false, 0.0f}, {"type 0 goes to the nearest", 0, 3000.0f, true, 1000.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Ships of earlier cases stay registered. Rows 20000 apart keep them far outside each
        // other's ranges, so no case can influence the next. The other tables of this file use the
        // same spacing.
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        TLShip& target = ship("t" + std::to_string(n), base, destroyer, 1);
        TLShip& attacker = ship("a" + std::to_string(n), base + Ogre::Vector3(c.startX, 0, 0), destroyer);
        ++n;
        // The expected points hold for activity type 3, which the ship must have from its making.
        ASSERT_EQ(3, attacker.ActivityType);
        attacker.DistanceType = c.distanceType;
        attacker.attackUnit(&target, false);
        EXPECT_EQ(&target, attacker.Target);
        if (!c.moves)
        {
            EXPECT_TRUE(attacker.CurTargetPoints.empty());
            continue;
        }
        const Ogre::Vector3 point = attacker.getFinalTargetPoint() - base;
        // The chosen point may differ from the ideal one by up to 200 along each axis, so only its
        // neighbourhood is checked.
        EXPECT_LE(std::fabs(point.x - c.wanted), 200.0f);
        EXPECT_LE(std::fabs(point.z), 200.0f);
        // An attack ordered this way does not count as the player's own choice, which would exempt
        // the target from the upkeep rules tested below.
        EXPECT_FALSE(attacker.IsUserTarget);
    }
}

TEST_F(TLShipAttackTest, submarinesAndSubmarineTargetsAreApproachedOnTheLine)
{
    struct Case
    {
        const char* name;
        bool attackerIsSubmarine;
        std::int32_t distanceType;
        bool targetIsSubmarine;
        float wanted;
    };
    // For a submarine the distance doubles from type 3 to type 1, starting at its minimum attack
    // range of 200. A ship hunting a submarine goes to the spot right over it, hence 0.
    const Case cases[] = {
        {"submarine of type 3", true, 3, false, 200.0f},
        {"submarine of type 2", true, 2, false, 400.0f},
        {"submarine of type 1", true, 1, false, 800.0f},
        {"ship against a submarine", false, 2, true, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        TLShip& target = c.targetIsSubmarine ? sub("t" + std::to_string(n), base + Ogre::Vector3(0, -1, 0), 1)
                                             : ship("t" + std::to_string(n), base, destroyer, 1);
        TLShip& attacker = c.attackerIsSubmarine
                               ? sub("a" + std::to_string(n), base + Ogre::Vector3(0, 0, 3000))
                               : ship("a" + std::to_string(n), base + Ogre::Vector3(0, 0, 3000), destroyer);
        ++n;
        attacker.ActivityType = 3;
        attacker.DistanceType = c.distanceType;
        attacker.attackUnit(&target, false);
        const Ogre::Vector3 point = attacker.getFinalTargetPoint();
        // The attacker starts 3000 away along Z, so an unchanged x means that the point lies on
        // the line between the two. The tolerance is far tighter than for surface ships, as no
        // sideways offset is expected here.
        EXPECT_NEAR(0.0f, point.x - base.x, 0.01f);
        EXPECT_NEAR(c.wanted, point.z - base.z, 0.01f);
    }
}

TEST_F(TLShipAttackTest, shipUnderWayTowardsItsTargetIsNotSentAgain)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 finalPoint;
        bool sentAgain;
    };
    // The far band is 3000: a final point within 3500 of the target stays.
    const Case cases[] = {{"final point 3400 away", {3400, 0, 0}, false},
                          {"final point 3600 away", {3600, 0, 0}, true}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        TLShip& target = ship("t" + std::to_string(n), base, destroyer, 1);
        TLShip& attacker = ship("a" + std::to_string(n), base + Ogre::Vector3(8000, 0, 0), destroyer);
        ++n;
        // The next point lies 6000 from the target and the last one 3400 or 3600. Since the first
        // case keeps its path, it is the last point that is judged, not the next.
        attacker.CurTargetPoints = {base + Ogre::Vector3(6000, 0, 0), base + c.finalPoint};
        attacker.IsNotMoving = false;
        attacker.attackUnit(&target, false);
        // A changed last point is the sign of a new order; where the new point lies is left to the
        // tests above.
        EXPECT_EQ(c.sentAgain, attacker.getFinalTargetPoint() != base + c.finalPoint);
    }
}

TEST_F(TLShipAttackTest, attackWithFireGivesTheGunsTheTargetAndAnAIOnlyTargetIsKeptByName)
{
    TLShip& target = ship("t", Ogre::Vector3(2500, 0, 0), destroyer, 1);
    TLShip& other = ship("o", Ogre::Vector3(0, 0, 2500), destroyer, 1);
    TLShip& attacker = ship("a", Ogre::Vector3::ZERO, destroyer);
    attacker.ActivityType = 2;
    attacker.setEnemyTargetForOnlyAttack(&target);
    EXPECT_EQ(&target, attacker.Target);
    // Dropping only the current target leaves the kept one in place, and the next upkeep must
    // restore it from there.
    attacker.Target = nullptr;
    attacker.updateAttack();
    EXPECT_EQ(&target, attacker.Target) << "the only target comes back";
    attacker.attackUnit(&other, true);
    EXPECT_EQ(&other, attacker.Target);
    EXPECT_EQ("t", attacker.EnemyTargetForOnlyAttack);
    // After the order against another ship the name is still stored but the getter returns null.
    // Whoever needs to know whether an only target is in force has to ask the getter, not read the
    // name.
    EXPECT_EQ(nullptr, attacker.getEnemyTargetForOnlyAttack());
}

TEST_F(TLShipAttackTest, upkeepDropsLostTargets)
{
    struct Case
    {
        const char* name;
        float distance;
        float depth;
        bool dead;
        bool left;
        bool userTarget;
        int gun;  // 0 none, 1 plain, 2 depth charges
        bool kept;
    };
    // "FireRange" 3000: targets beyond 4500 are out of reach.
    const Case cases[] = {
        {"near and alive", 2500.0f, 0.0f, false, false, false, 0, true},
        {"dead", 2500.0f, 0.0f, true, false, false, 0, false},
        {"left the battle", 2500.0f, 0.0f, false, true, false, 0, false},
        {"beyond one and a half fire ranges", 4600.0f, 0.0f, false, false, false, 0, false},
        {"beyond, but the player's choice", 4600.0f, 0.0f, false, false, true, 0, true},
        {"submarine below -3, no depth charges", 2500.0f, -10.0f, false, false, false, 1, false},
        {"submarine below -3, depth charges", 2500.0f, -10.0f, false, false, false, 2, true},
        {"submarine at -2", 2500.0f, -2.0f, false, false, false, 0, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        const Ogre::Vector3 at = base + Ogre::Vector3(c.distance, c.depth, 0);
        // The depth also selects the record: anything below the surface becomes a submarine, the
        // rest destroyers.
        TLShip& target =
            c.depth < 0.0f ? sub("t" + std::to_string(n), at, 1) : ship("t" + std::to_string(n), at, destroyer, 1);
        TLShip& attacker = ship("a" + std::to_string(n), base, destroyer);
        ++n;
        if (c.gun != 0)
            mountGun(attacker, c.gun == 2);
        attacker.ActivityType = 2;
        target.IsDead = c.dead;
        if (c.left)
            target.setFlags(TLUnit::UF_LEFT_BATTLE);
        attacker.Target = &target;
        attacker.IsUserTarget = c.userTarget;
        attacker.updateAttack();
        // Upkeep must either leave the very same target or clear it; changing to another ship
        // would fail as well.
        EXPECT_EQ(c.kept ? &target : nullptr, attacker.Target);
    }
}

TEST_F(TLShipAttackTest, shipTooCloseToATargetNotOfThePlayersChoiceStops)
{
    struct Case
    {
        const char* name;
        float distance;
        bool userTarget;
        bool stops;
    };
    // "FireRangeMin" 200.
    const Case cases[] = {{"closer than the minimum", 150.0f, false, true},
                          {"closer, but the player's choice", 150.0f, true, false},
                          {"beyond the minimum", 250.0f, false, false}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        TLShip& target = ship("t" + std::to_string(n), base + Ogre::Vector3(c.distance, 0, 0), destroyer, 1);
        TLShip& attacker = ship("a" + std::to_string(n), base, destroyer);
        ++n;
        attacker.ActivityType = 2;
        attacker.Target = &target;
        attacker.IsUserTarget = c.userTarget;
        attacker.updateAttack();
        // The stop is seen as an order in the ship's queue, not as a change of speed, because no
        // step of the ship has been run yet.
        EXPECT_EQ(c.stops, attacker.getOrdersQueue()->getDescription() == "AIOExecuteCommands.AICShipStop");
    }
}

TEST_F(TLShipAttackTest, standingSubmarineTurnsTowardsItsTargetTheShorterWay)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 target;
        float heading;
    };
    // Heading 0 looks along +X; the target on +Z lies at heading 3π/2.
    const Case cases[] = {{"target on -Z", {0, 0, -1000}, 0.01f},
                          {"target on +Z", {0, 0, 1000}, 2 * ATTACK_TEST_PI - 0.01f}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        TLShip& target = ship("t" + std::to_string(n), base + c.target, destroyer, 1);
        TLShip& boat = sub("s" + std::to_string(n), base);
        ++n;
        // The boat is standing, so the turn comes from updateAttack alone; no movement step is run
        // in this test.
        boat.ActivityType = 2;
        boat.Target = &target;
        boat.updateAttack();
        EXPECT_NEAR(c.heading, boat.OrientationAngle, 1e-5f);
    }
}

TEST_F(TLShipAttackTest, standingShipTurnsItsBroadsideToItsTarget)
{
    struct Case
    {
        const char* name;
        float heading;
        bool submarine;
        bool moving;
        bool acts;
    };
    // The target lies on +X; the broadside headings are π/2 and 3π/2.
    const Case cases[] = {
        {"bow on", 0.2f, false, false, true},
        {"stern on", ATTACK_TEST_PI + 0.3f, false, false, true},
        {"nearly broadside", 0.5f * ATTACK_TEST_PI + 0.09f * ATTACK_TEST_PI, false, false, false},
        {"a submarine", 0.2f, true, false, false},
        {"under way", 0.2f, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        TLShip& target = ship("t" + std::to_string(n), base + Ogre::Vector3(2500, 0, 0), destroyer, 1);
        TLShip& own = c.submarine ? sub("a" + std::to_string(n), base) : ship("a" + std::to_string(n), base, destroyer);
        ++n;
        own.OrientationAngle = c.heading;
        own.IsNotMoving = !c.moving;
        own.Target = &target;
        // A refused manoeuvre must report false, and then there is no path to check.
        ASSERT_EQ(c.acts, own.broadsideManoeuvre());
        if (!c.acts)
            continue;
        const Ogre::Vector3 way = own.getFinalTargetPoint() - base;
        // The ship turns by getting a short way of 100 to sail at right angles to the target.
        EXPECT_NEAR(100.0f, way.length(), 1e-3f);
        EXPECT_NEAR(0.0f, way.x, 1e-3f) << "across the line to the target";
        // Heading 0.2 leans towards -Z, so that side is expected; heading π + 0.3 leans towards
        // +Z. A negative product would mean turning through the longer arc.
        EXPECT_GT(way.dotProduct(TLShip::forwardOf(c.heading)), 0.0f) << "the nearer of the two";
    }
}

TEST_F(TLShipAttackTest, combatManoeuvreIsLeftToShipsWithoutOrders)
{
    struct Case
    {
        const char* name;
        bool userTarget;
        bool patrol;
        std::int32_t activity;
        bool manoeuvres;
    };
    const Case cases[] = {
        {"free ship", false, false, 3, true},
        {"user target", true, false, 3, false},
        {"patrol route", false, true, 3, false},
        {"activity type 1", false, false, 1, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        // An enemy at 800 gives every ship a reason to manoeuvre, so a refusal can only come from
        // the case's own setting.
        ship("e" + std::to_string(n), base + Ogre::Vector3(0, 0, 800), destroyer, 1);
        TLShip& own = ship("a" + std::to_string(n), base, destroyer);
        ++n;
        own.ProfessionalismPercent = 1.0f;
        own.IsUserTarget = c.userTarget;
        own.ActivityType = c.activity;
        if (c.patrol)
            own.ConcretePathPoints = {base + Ogre::Vector3(0, 0, -5000)};
        // Many attempts are allowed because a single refusal proves nothing: the ship may agree
        // only on some of them. In the refusing cases all 400 attempts must pass without a
        // manoeuvre.
        for (int i = 0; i < 400 && !own.IsNowCombatManeur; ++i)
            if (own.wantsCombatManoeuvre())
                own.combatManoeuvre();
        EXPECT_EQ(c.manoeuvres, own.IsNowCombatManeur);
        if (!c.manoeuvres)
            continue;
        // Without a target: a short way ahead or astern.
        const Ogre::Vector3 way = own.getFinalTargetPoint() - base;
        // The ship heads along X, so x is the way ahead or astern and z the drift to the side. The
        // sign of x is left open.
        EXPECT_GE(std::fabs(way.x), 25.0f);
        EXPECT_LE(std::fabs(way.x), 55.0f);
        EXPECT_LE(std::fabs(way.z), 5.0f);
    }
}

TEST_F(TLShipAttackTest, combatManoeuvreIsWantedNearEnemiesOrWithAShipTarget)
{
    struct Case
    {
        const char* name;
        float enemyDistance;
        bool target;
        bool submarineTarget;
        bool retreating;
        bool wanted;
    };
    // A ship as target is reason enough even at 5000, a submarine is not. Retreating overrules
    // both an enemy nearby and a target.
    const Case cases[] = {
        {"enemy within 1000", 900.0f, false, false, false, true},
        {"enemy beyond 1000", 1100.0f, false, false, false, false},
        {"ship target", 5000.0f, true, false, false, true},
        {"submarine target", 5000.0f, true, true, false, false},
        {"retreating", 900.0f, true, false, true, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        // At -10 the submarine target lies well below the surface.
        const Ogre::Vector3 at = base + Ogre::Vector3(c.enemyDistance, c.submarineTarget ? -10.0f : 0.0f, 0);
        TLShip& enemy =
            c.submarineTarget ? sub("e" + std::to_string(n), at, 1) : ship("e" + std::to_string(n), at, destroyer, 1);
        TLShip& own = ship("a" + std::to_string(n), base, destroyer);
        ++n;
        if (c.target)
            own.Target = &enemy;
        if (c.retreating)
            own.setFlags(TLUnit::UF_RETREATING);
        bool any = false;
        for (int i = 0; i < 20; ++i)
            any = own.wantsCombatManoeuvre() || any;
        EXPECT_EQ(c.wanted, any);
    }
}

TEST_F(TLShipAttackTest, escortHoldsTheSlowerSpeedNearItsShipAndHurriesFromAfar)
{
    struct Case
    {
        const char* name;
        float distance;
        float escortSpeed;
        float guardedSpeed;
        float escortAfter;
        float guardedAfter;
    };
    // Near its ship the pair takes the lower of the two speeds, so a slow escort also slows the
    // guarded ship: 0.1 and 0.2 become 0.1 for both. From afar the escort goes to its MaxSpeed of
    // 0.3 and the guarded ship keeps its own speed.
    const Case cases[] = {
        {"within 1500", 1000.0f, 0.3f, 0.2f, 0.2f, 0.2f},
        {"within 1500, escort slower", 1000.0f, 0.1f, 0.2f, 0.1f, 0.1f},
        {"beyond 1500", 2000.0f, 0.1f, 0.2f, 0.3f, 0.2f},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        TLShip& guarded = ship("g" + std::to_string(n), base + Ogre::Vector3(c.distance, 0, 0), destroyer);
        TLShip& escort = ship("e" + std::to_string(n), base, destroyer);
        TLShip& enemy = ship("x" + std::to_string(n), base + Ogre::Vector3(0, 0, 3000), destroyer, 1);
        ++n;
        escort.ProtectedUnit = guarded.getNameRef();
        escort.CurSpeed = c.escortSpeed;
        guarded.CurSpeed = c.guardedSpeed;
        escort.Target = &enemy;
        // It acts on one step in ten: the dropped target shows that it did.
        for (int i = 0; i < 300 && escort.Target != nullptr; ++i)
            escort.escortStep();
        // This must hold before the speeds are compared; otherwise they would be the untouched
        // starting values and the result would say nothing.
        ASSERT_EQ(nullptr, escort.Target);
        EXPECT_NEAR(c.escortAfter, escort.getSpeed(), 1e-6f);
        EXPECT_NEAR(c.guardedAfter, guarded.getSpeed(), 1e-6f);
    }
}

TEST_F(TLShipAttackTest, escortTakesStationNearItsShipAndForgetsADeadOne)
{
    TLShip& guarded = ship("g", Ogre::Vector3(3000, 0, 0), destroyer);
    TLShip& escort = ship("e", Ogre::Vector3::ZERO, destroyer);
    escort.ProtectedUnit = "g";
    // Taking station is much rarer than acting at all, hence the far larger number of attempts
    // than in the loops that wait for a single action.
    for (int i = 0; i < 5000 && escort.CurTargetPoints.empty(); ++i)
        escort.escortStep();
    ASSERT_FALSE(escort.CurTargetPoints.empty());
    // Only the escort is stepped, so the guarded ship has not moved and its present position is
    // the one the station was chosen from.
    const Ogre::Vector3 station = escort.getFinalTargetPoint() - guarded.getPosition();
    EXPECT_FLOAT_EQ(0.0f, station.y);
    const float dx = std::fabs(station.x);
    const float dz = std::fabs(station.z);
    // Each axis is either on the ship's line or 200 to 400 off it, which allows eight directions
    // around the ship. The check that follows rules out the remaining combination, the guarded
    // ship's own place.
    EXPECT_TRUE((dx == 0.0f || (dx >= 200.0f && dx <= 400.0f)) && (dz == 0.0f || (dz >= 200.0f && dz <= 400.0f)));
    EXPECT_FALSE(dx == 0.0f && dz == 0.0f);

    guarded.IsDead = true;
    for (int i = 0; i < 300 && !escort.ProtectedUnit.empty(); ++i)
        escort.escortStep();
    // The name has to be cleared too, or the escort would go on looking for a ship that is dead.
    EXPECT_TRUE(escort.ProtectedUnit.empty());
}

TEST_F(TLShipAttackTest, ratingOfTargets)
{
    enum Target
    {
        SHIP,
        SUBMARINE,
        PLANE,
        GROUND
    };
    // RETREATING and PROTECTING describe the rating ship, not the target. The other settings
    // concern who rates and whether the target is seen.
    enum Setting
    {
        PLAIN,
        RETREATING,
        PROTECTING,
        RATED_BY_SUBMARINE,
        UNSEEN,
        UNSEEN_IN_NETWORK_GAME
    };
    struct Case
    {
        const char* name;
        Ogre::Vector3 at;  // from the rating ship
        Target target;
        Setting setting;
        bool checkRange;
        bool accepted;
        float weight;  // without the range check the weight in is 10
    };
    // The weight is one over the distance: 1000 gives 0.001, and on the spot it is held at 1. A
    // height of 100 counts as 30, giving 1/30. Without the range check it is one over the weight
    // passed in, 1/10. A submarine that can be hit weighs ten times as much as a ship at the same
    // distance.
    const Case cases[] = {
        {"in range", {1000, 0, 0}, SHIP, PLAIN, true, true, 0.001f},
        {"on the spot", {0, 0, 0}, SHIP, PLAIN, true, true, 1.0f},
        {"heights count three tenths", {0, 100, 0}, SHIP, PLAIN, true, true, 1.0f / 30.0f},
        {"beyond the fire range", {3100, 0, 0}, SHIP, PLAIN, true, false, 0.0f},
        {"beyond it, no range check", {3100, 0, 0}, SHIP, PLAIN, false, true, 0.1f},
        {"not a ship", {1000, 0, 0}, PLANE, PLAIN, true, false, 0.0f},
        {"retreating", {1000, 0, 0}, SHIP, RETREATING, true, false, 0.0f},
        {"protecting a unit", {1000, 0, 0}, SHIP, PROTECTING, true, false, 0.0f},
        {"submarine rating a ground unit", {1000, 0, 0}, GROUND, RATED_BY_SUBMARINE, true, false, 0.0f},
        {"ship rating a ground unit", {1000, 0, 0}, GROUND, PLAIN, true, true, 0.001f},
        {"submarine that can be hit", {1000, -2, 0}, SUBMARINE, PLAIN, true, true, 0.01f},
        {"submarine out of reach", {1000, -10, 0}, SUBMARINE, PLAIN, true, false, 0.0f},
        {"unseen in single play", {1000, 0, 0}, SHIP, UNSEEN, true, false, 0.0f},
        {"unseen in a network game", {1000, 0, 0}, SHIP, UNSEEN_IN_NETWORK_GAME, true, true, 0.001f},
    };
    std::vector<TLUnitRef> planes;
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Assigned in every case, so a network game in one case does not carry over to the next.
        ships.netClient = c.setting == UNSEEN_IN_NETWORK_GAME;
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        const std::string id = std::to_string(n++);
        TLShip& rater = c.setting == RATED_BY_SUBMARINE ? sub("r" + id, base) : ship("r" + id, base, destroyer);
        TLUnit* target = nullptr;
        if (c.target == PLANE)
        {
            // The reference keeps the plane alive while the raw pointer to it is in use.
            planes.push_back(unit("t" + id));
            target = planes.back().get();
            target->setPosition(base + c.at);
        }
        else if (c.target == SUBMARINE)
            target = &sub("t" + id, base + c.at, 1);
        else
            target = &ship("t" + id, base + c.at, destroyer, 1);
        target->IsGround = c.target == GROUND;
        // Visibility is set for player 0, the side of the rating ship. Only the two unseen cases
        // switch it off.
        target->setVisibleForPlayer(0, c.setting != UNSEEN && c.setting != UNSEEN_IN_NETWORK_GAME);
        if (c.setting == RETREATING)
            rater.setFlags(TLUnit::UF_RETREATING);
        if (c.setting == PROTECTING)
            rater.ProtectedUnit = "somebody";
        float weight = 10.0f;
        EXPECT_EQ(c.accepted, rater.rateTarget(target, weight, c.checkRange));
        // A second variable with the same start, because the first call has replaced the weight
        // passed to it.
        float value = 10.0f;
        EXPECT_EQ(c.accepted, rater.canAttackUnit(target, value, c.checkRange)) << "the AI's choice asks the same";
        if (c.accepted)
        {
            // The tolerance grows with the expected weight; a fixed one would be too coarse for
            // 0.001 or too fine for 1.
            EXPECT_NEAR(c.weight, weight, c.weight * 1e-4f);
            EXPECT_FLOAT_EQ(weight, value);
        }
    }
}

TEST_F(TLShipAttackTest, depthChargesReachASubmarineBelowTheSurface)
{
    struct Case
    {
        const char* name;
        float depth;
        int gun;  // 0 none, 1 plain, 2 depth charges, 3 dead depth charges
        bool hit;
    };
    // Near the surface no special gun is needed. Deeper down it takes one that throws depth
    // charges and is still alive; the dead rack shows that its presence alone is not enough.
    const Case cases[] = {{"at -2", -2.0f, 0, true},
                          {"at -10 without guns", -10.0f, 0, false},
                          {"at -10, a plain gun", -10.0f, 1, false},
                          {"at -10, depth charges", -10.0f, 2, true},
                          {"at -10, a dead rack", -10.0f, 3, false}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Ogre::Vector3 base(0, 0, 20000.0f * static_cast<float>(n));
        TLShip& hunter = ship("h" + std::to_string(n), base, destroyer);
        TLShip& boat = sub("s" + std::to_string(n), base + Ogre::Vector3(500, c.depth, 0), 1);
        ++n;
        // Codes 2 and 3 mount the same gun; code 3 then kills it below.
        if (c.gun != 0)
            mountGun(hunter, c.gun >= 2);
        if (c.gun == 3)
            hunter.SubUnits.back()->IsDead = true;
        EXPECT_EQ(c.hit, hunter.canHitTarget(boat));
    }
}

TEST_F(TLShipAttackTest, twoSidesFightingRunAlikeTwice)
{
    // The lines are 3500 apart, so with this range opponents are in reach from the start. The
    // change ends with the test, since each test gets a fixture of its own.
    destroyer.FireRange = 4000.0f;
    // The ships' own choice of positions is under test, not the computer
    // player's, which would send every ship in reach straight at its target.
    ships.computerPlayersSwitch = 0;
    auto run = [this](int round)
    {
        // The seed decides how soon the sides find each other; the visibility
        // pass's draw in every step moved the stream, and under 2024 most ships
        // now find no target before the run ends.
        OgreExt::Math::buildRandTable(77);
        std::vector<TLShip*> fleet;
        for (int i = 0; i < 20; ++i)
        {
            const int side = i % 2;
            const Ogre::Vector3 at(static_cast<float>(i / 2) * 300.0f, 0, side == 0 ? 0.0f : 3500.0f);
            // The number starts at 100 so that all names are equally long and sort in the order of
            // creation. The round makes them unique between the two runs.
            TLShip& made = ship("f" + std::to_string(round) + "_" + std::to_string(100 + i), at, destroyer, side);
            // Heading π/2 looks along -Z and 3π/2 along +Z, so the two lines start with their
            // sterns towards each other.
            made.OrientationAngle = side == 0 ? 0.5f * ATTACK_TEST_PI : 1.5f * ATTACK_TEST_PI;
            fleet.push_back(&made);
        }
        std::vector<Ogre::Vector3> starts;
        for (TLShip* s : fleet)
            starts.push_back(s->BasePos);
        std::ostringstream digest;
        // Nine significant digits are enough to tell any two different floats apart, so even the
        // smallest drift changes the text.
        digest.precision(9);
        int engaged = 0;
        for (int step = 0; step < 3000; ++step)
        {
            manager->update(0.03f);
            // This adds up ships with a target over all steps, not distinct ships: 20 ships over
            // 3000 steps could give at most 60000.
            for (TLShip* s : fleet)
                engaged += s->Target != nullptr ? 1 : 0;
            // A snapshot is written after every 500 steps, six in all, so a difference can be
            // traced to a stretch of the battle.
            if (step % 500 != 499)
                continue;
            for (TLShip* s : fleet)
                digest << s->BasePos.x << ' ' << s->BasePos.z << ' '
                       << (s->Target != nullptr ? s->Target->getNameRef().substr(3) : "-") << ';';
            // The next random number is written as well. If one run has drawn more numbers than
            // the other, this shows even while all positions still agree.
            digest << OgreExt::Math::GetRandomPos() << '|';
        }
        digest << OgreExt::Math::GetRandomPos();
        int moved = 0;
        for (std::size_t i = 0; i < fleet.size(); ++i)
            moved += horizontal(fleet[i]->BasePos, starts[i]) > 100.0f ? 1 : 0;
        // The first fleet leaves the manager, followed by one more step, before the second is
        // placed on the same spots.
        for (TLShip* s : fleet)
            manager->remove(s->getNameRef());
        manager->update(0.03f);
        // Two runs in which nothing happened would also be equal, so both contact and movement are
        // required.
        EXPECT_GT(engaged, 1000) << "the sides found each other";
        EXPECT_GT(moved, 10) << "and took up their positions";
        return digest.str();
    };
    const std::string first = run(0);
    const std::string second = run(1);
    EXPECT_EQ(first, second);
}

// The target search asks the unit grid only within the ship's reach, so
// nothing beyond it may be rated, at sea level or above.
TEST_F(TLShipAttackTest, nothingBeyondTheSearchReachIsRated)
{
    TLShip& rater = ship("rater", Ogre::Vector3::ZERO, destroyer);
    const float reach = rater.targetSearchReach();
    EXPECT_EQ(destroyer.FireRange, reach);
    struct Case
    {
        const char* name;
        Ogre::Vector3 at;
        bool rated;
    };
    // The reach is tested one unit to either side. The high case lies beyond it in the plane
    // already, so its height must not bring it back within reach.
    const Case cases[] = {
        {"just beyond", {reach + 1.0f, 0, 0}, false},
        {"just beyond, high", {0, 500, -(reach + 1.0f)}, false},
        {"just within", {reach - 1.0f, 0, 0}, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLShip& target = ship("t" + std::to_string(n++), c.at, destroyer, 1);
        target.setPosition(c.at);
        // All targets are made visible, so distance is the only reason left for a refusal.
        target.setVisibleForPlayer(0, true);
        float weight = 0.0f;
        EXPECT_EQ(c.rated, rater.canAttackUnit(&target, weight, true));
    }
    // The ship was made earlier but reads its range from the record, so this change reaches it at
    // once. A NaN must come out as a negative reach, not as another NaN, which no comparison would
    // catch.
    destroyer.FireRange = std::numeric_limits<float>::quiet_NaN();
    EXPECT_GT(0.0f, rater.targetSearchReach()) << "a range that is no number bounds nothing";
}
