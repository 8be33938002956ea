/*
 * Exercises how an aircraft chooses an attack order, judges a possible target and reacts to being
 * fired at. The table tests build fresh units for a row, make one call and compare its return
 * value with the state left on the attacker: its target, the order at the front of its queue and
 * its recorded moves. The aim test also depends on the random table shared through OgreExt::Math,
 * so it reads the table position directly before the call it measures. The last test ties the
 * reach of the target search to the range limit of the attack test.
 */
#include "AIODiveBombing.h"
#include "AIODiveBombingMoving.h"
#include "AIOGuidedMissileAttack.h"
#include "AttackTestSupport.h"
#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
class TLAirUnitAttackTest : public AttackFixture
{
};

// One row of the order test. The answer and the target are expected separately because they can
// disagree: a "Pikir" with bombs gets false from orderAttack and still holds the ship as its
// target.
struct OrderCase
{
    const char* name;
    const char* kind;
    const char* weapon;
    const char* targetTemplate;
    bool moving;
    bool kamikaze;
    bool answer;
    // 0 none, 1 the standing attack, 2 the moving one, 3 rockets, 4 guided
    // missiles.
    int order;
    // Whether the ship should be the attacker's target after the call. False goes with the two
    // rows that have nothing usable, an empty weapon or "at_missile_X".
    bool targetSet;
};
} // namespace

TEST_F(TLAirUnitAttackTest, orderAttackChoosesTheOrderByClassWeaponAndTarget)
{
    const OrderCase cases[] = {
        {"kamikaze takes anything", "Fighter", "", "at_ship", false, true, true, 0, true},
        {"a dive bomber's bombs set no order", "Pikir", "at_bomb", "at_ship", false, false, false, 0, true},
        {"a bomber dives on a standing ship", "Bomber", "at_bomb", "at_ship", false, false, true, 1, true},
        {"a bomber dives on a moving ship", "Bomber", "at_bomb", "at_ship", true, false, true, 2, true},
        {"a bomber with a torpedo sets no order", "Bomber", "at_torpedo", "at_ship", false, false, false, 0, true},
        {"no weapon, no target", "Bomber", "", "at_ship", false, false, false, 0, false},
        {"rockets of class GP", "Fighter", "at_rocket_GP", "at_ship", true, false, true, 3, true},
        {"rockets of class I on a bomber", "Bomber", "at_rocket_I", "at_ship", false, false, true, 3, true},
        {"guided missiles of class ST", "Fighter", "at_missile_ST", "at_ship", false, false, true, 4, true},
        {"guided missiles of class R", "Bomber", "at_missile_R", "at_ship", true, false, true, 4, true},
        {"a piloted bomb", "Bomber", "Ohka_11", "at_ship", false, false, true, 4, true},
        {"a kamikaze with rockets", "Fighter", "at_rocket_GP", "at_ship", false, true, true, 0, true},
        {"a missile of no class", "Fighter", "at_missile_X", "at_ship", false, false, false, 0, false},
    };
    // The names must be stored before the rows load them. "at_missile_X" gets the same kind text
    // as the four usable missiles, so its row shows that the kind alone does not earn an order;
    // "Ohka_11" is stored as "air" and is still expected to give the guided order.
    for (const char* missile : {"at_rocket_GP", "at_rocket_I", "at_missile_ST", "at_missile_R", "at_missile_X"})
        storeTemplate(missile, "missile");
    storeTemplate("Ohka_11", "air");
    for (const OrderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAirUnit& attacker = plane(c.kind);
        attacker.IsKamikadzeEnabled = c.kamikaze;
        // An empty weapon name means the aircraft stays unloaded, as in the kamikaze row and the
        // row without a target.
        if (*c.weapon != '\0')
            load(attacker, c.weapon, 2);
        TLShip& target = ship(c.targetTemplate);
        if (c.moving)
            setUnderWay(target);
        // The count is the delay in hundreds of steps; the missile orders
        // take it along.
        const std::int32_t n = c.order >= 3 ? 2 : 0;
        EXPECT_EQ(c.answer, attacker.orderAttack(&target, n));
        EXPECT_EQ(c.targetSet ? &target : nullptr, attacker.Target);
        AIOrder* order = frontOrder(attacker);
        // A dynamic_cast of a null pointer gives null, so a row with order 0 needs no branch of
        // its own: none of the four kinds may be in front.
        EXPECT_EQ(c.order == 1, dynamic_cast<AIODiveBombing*>(order) != nullptr);
        EXPECT_EQ(c.order == 2, dynamic_cast<AIODiveBombingMoving*>(order) != nullptr);
        if (auto* moving = dynamic_cast<AIODiveBombingMoving*>(order))
        {
            EXPECT_EQ(0, moving->getFramesDelay());
        }
        // The guided kind derives from the rocket kind: the name tells them
        // apart.
        auto* missiles = dynamic_cast<AIOMissileAttack*>(order);
        EXPECT_EQ(c.order == 3, missiles != nullptr && missiles->getName() == "AIOMissileAttack");
        EXPECT_EQ(c.order == 4, dynamic_cast<AIOGuidedMissileAttack*>(order) != nullptr);
        if (missiles != nullptr)
        {
            EXPECT_EQ(target.getName(), missiles->getTargetName());
            // The count of 2 passed to orderAttack becomes 2 × 100 = 200 frames. The dive orders
            // were given 0, which is why the moving dive is checked for no delay.
            EXPECT_EQ(200, missiles->getFramesDelay());
            EXPECT_TRUE(missiles->isNoDrop());
        }
    }
}

TEST_F(TLAirUnitAttackTest, orderAttackRefusesWhatIsNotAShip)
{
    // Bombs are loaded so that the refusal cannot come from a missing weapon. Both calls go to the
    // same attacker, and target and queue are read after the second, so a trace left by either
    // call would show.
    RecordingAirUnit& attacker = plane("Bomber");
    load(attacker, "at_bomb", 2);
    RecordingAirUnit& other = plane("Fighter");
    EXPECT_FALSE(attacker.orderAttack(&other, 0));
    EXPECT_FALSE(attacker.orderAttack(nullptr, 0));
    EXPECT_EQ(nullptr, attacker.Target);
    EXPECT_EQ(0u, attacker.getOrdersQueue()->getSize());
}

TEST_F(TLAirUnitAttackTest, aStandingShipsAimPointStaysInsideTheCrewsSpread)
{
    struct Case
    {
        const char* target;
        float across;
        // Along, x and z; a submarine first draws the offset's chance and,
        // four times in five, its length and angle.
        int draws;
    };
    // With the experience of 3 set below, this is 2 × 20 + 50 = 90, the spread along the ship's
    // heading.
    const float along = (5.0f - 3.0f) * 20.0f + 50.0f;
    // Across the heading the ship gives (2 + 1) × 10 = 30 and the submarine 2 × 30 + 50 = 110. The
    // last number is the count of draws without an offset.
    const Case cases[] = {{"at_ship", (5.0f - 3.0f + 1.0f) * 10.0f, 3}, {"at_sub", (5.0f - 3.0f) * 30.0f + 50.0f, 4}};
    for (const Case& c : cases)
    {
        int withOffset = 0;
        for (int seed = 1; seed <= 40; ++seed)
        {
            SCOPED_TRACE(std::string(c.target) + " seed " + std::to_string(seed));
            // Building the table from the seed makes a failing seed repeatable, as the trace line
            // names it.
            OgreExt::Math::buildRandTable(seed);
            RecordingAirUnit& attacker = plane("Bomber");
            load(attacker, "at_bomb", 2);
            attacker.Experience = 3.0f;
            TLShip& target = ship(c.target);
            // Read after the units are built, so draws made while building them do not count
            // towards the order's own.
            const std::uint16_t before = OgreExt::Math::GetRandomPos();
            ASSERT_TRUE(attacker.orderAttack(&target, 0));
            const int draws = drawsSince(before);
            auto* order = dynamic_cast<AIODiveBombing*>(frontOrder(attacker));
            ASSERT_NE(nullptr, order);
            // The extra offset shows only through the number of draws: a submarine uses 4 without
            // it and 6 with it. The check below demands exactly one of these, so 5 would fail.
            const bool offset = draws > c.draws;
            withOffset += offset ? 1 : 0;
            EXPECT_EQ(offset ? c.draws + 2 : c.draws, draws);
            // The ship heads along x: the across spread alone moves z.
            const Ogre::Vector3 miss = order->getTargetPos() - target.getPosition();
            const float extra = offset ? 160.0f : 0.0f;
            EXPECT_FLOAT_EQ(0.0f, miss.y);
            EXPECT_LE(std::fabs(miss.z), c.across + extra);
            // Both spreads can fall on x, so their bounds add up: 90 + 30 = 120 for the ship, 90 +
            // 110 = 200 for the submarine, or 360 with the offset's 160.
            EXPECT_LE(std::fabs(miss.x), along + c.across + extra);
            EXPECT_EQ(target.getName(), order->getTargetUnitName());
            // Comes last in the loop body, because the attacker, target and order of this seed
            // must not be used once their owners are cleared.
            owners.clear();
        }
        // Four in five of 40 seeds is 32 expected offsets. The strict bounds accept 21 to 39, so
        // both outcomes have to occur.
        if (std::string(c.target) == "at_sub")
        {
            EXPECT_GT(withOffset, 20);
            EXPECT_LT(withOffset, 40);
        }
    }
}

namespace
{
// One row of the target test. The target is a factory, so it is made when its row runs and not
// while the table is filled.
struct TargetCase
{
    const char* name;
    const char* kind;
    const char* weapon;
    // Makes the target; the attacker stands at (0, 500, 0).
    std::function<TLUnit&()> target;
    // Runs after the weapon is loaded and before the target is made.
    std::function<void(RecordingAirUnit&)> setUp;
    bool withValue;
    bool answer;
    // The expected rating. Zero means that it is not compared; so does a row with withValue false.
    float value;
};
} // namespace

TEST_F(TLAirUnitAttackTest, canAttackUnitWeighsClassWeaponAndDistance)
{
    // The inner lambda copies x, so it stays valid after shipAt has returned. The same holds for
    // the kind in planeOf, which points to a string literal.
    const auto shipAt = [this](float x) {
        return [this, x]() -> TLUnit& { return ship("at_ship", Ogre::Vector3(x, 0, 0)); };
    };
    const auto planeOf = [this](const char* kind) {
        return [this, kind]() -> TLUnit& {
            TLAirUnit& made = plane(kind, Ogre::Vector3(1000, 500, 0));
            made.PlayerID = 1;
            return made;
        };
    };
    const auto nothing = [](RecordingAirUnit&) {};
    // The attacker is entered as its own gun sub-unit, which gives the list an entry without
    // building a gun.
    const auto withGun = [](RecordingAirUnit& a) { a.GunSubUnits.push_back(&a); };
    // The rating starts from 1 / distance, 0.001 at 1000, with 2 added for a ship and 20 for a
    // bomber seen by a fighter. It is written even when the answer is false, as for the ship
    // without weapons. The two rows at 16000 show that the range limit applies only when a rating
    // is asked for.
    const TargetCase cases[] = {
        {"retreating", "Bomber", "at_bomb", shipAt(1000), [](RecordingAirUnit& a) { a.Flags |= TLUnit::UF_RETREATING; },
         false, false, 0.0f},
        {"landing", "Bomber", "at_bomb", shipAt(1000), [](RecordingAirUnit& a) { a.LandingStatus = 2; }, false, false,
         0.0f},
        {"beyond 15000", "Bomber", "at_bomb", shipAt(16000), nothing, true, false, 0.0f},
        {"beyond 15000 without a value", "Bomber", "at_bomb", shipAt(16000), nothing, false, true, 0.0f},
        {"a ship with bombs", "Bomber", "at_bomb", shipAt(1000), nothing, true, true, 1.0f / 1000.0f + 2.0f},
        {"a ship without weapons", "Bomber", "", shipAt(1000), nothing, true, false, 1.0f / 1000.0f + 2.0f},
        {"a bomber refuses aircraft", "Bomber", "at_bomb", planeOf("Fighter"), withGun, true, false, 0.001f},
        {"a fighter's guns on a bomber", "Fighter", "", planeOf("Bomber"), withGun, true, true, 0.001f + 20.0f},
        {"a fighter's guns on a fighter", "Fighter", "", planeOf("Fighter"), withGun, true, true, 0.001f},
        {"no guns, no missile", "Fighter", "", planeOf("Fighter"), nothing, true, false, 0.001f},
        {"a kamikaze on an aircraft", "Fighter", "", planeOf("Fighter"),
         [](RecordingAirUnit& a) { a.IsKamikadzeEnabled = true; }, true, true, 0.001f},
    };
    for (const TargetCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAirUnit& attacker = plane(c.kind);
        if (*c.weapon != '\0')
            load(attacker, c.weapon, 2);
        c.setUp(attacker);
        TLUnit& target = c.target();
        // Starts outside the expected ratings, so a call that leaves it untouched fails the
        // comparison.
        float value = -1.0f;
        EXPECT_EQ(c.answer, attacker.canAttackUnit(&target, value, c.withValue));
        if (c.withValue && c.value != 0.0f)
        {
            // The tolerance is tight enough to tell ground distance from slant distance: a ship at
            // x 1000 seen from height 500 is about 1118 away, which would rate 0.00089 and miss
            // 0.001 by slightly more than 1e-4.
            EXPECT_NEAR(c.value, value, 1e-4f);
        }
    }
}

TEST_F(TLAirUnitAttackTest, canAttackUnitAsksGroundAndSubmergedTargetsForTheRightWeapon)
{
    struct Case
    {
        const char* name;
        const char* targetTemplate;
        bool ground;
        float depth;
        const char* weapon;
        bool answer;
    };
    // The same bombs are refused at a depth of 5 and accepted at 2, so the limit between submerged
    // and surfaced lies between these two.
    const Case cases[] = {
        {"ground unit with bombs", "at_ship", true, 0.0f, "at_bomb", true},
        {"ground unit with a torpedo", "at_ship", true, 0.0f, "at_torpedo", false},
        {"ground unit unarmed", "at_ship", true, 0.0f, "", false},
        {"submerged, bombs only", "at_sub", false, -5.0f, "at_bomb", false},
        {"submerged, depth charges", "at_sub", false, -5.0f, "at_deep", true},
        {"surfaced, bombs", "at_sub", false, -2.0f, "at_bomb", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAirUnit& attacker = plane("Bomber");
        if (*c.weapon != '\0')
            load(attacker, c.weapon, 2);
        TLShip& target = ship(c.targetTemplate, Ogre::Vector3(1000, c.depth, 0));
        // Both flags are set by hand on an ordinary ship object; the ground rows reuse "at_ship"
        // and differ from a ship in this flag.
        target.IsGround = c.ground;
        target.IsSubmarine = std::string(c.targetTemplate) == "at_sub";
        float value = 0.0f;
        EXPECT_EQ(c.answer, attacker.canAttackUnit(&target, value, false));
    }
}

TEST_F(TLAirUnitAttackTest, beingFiredAtJinksByDifficultyAndTurnsAFighterOnItsShooter)
{
    struct Case
    {
        const char* name;
        std::int32_t difficulty;
        const char* shooterKind;
        bool jinks;
        bool attacksShooter;
    };
    // The first two rows differ only in difficulty and the last two only in the shooter's kind, so
    // the jink and the counterattack are tested apart.
    const Case cases[] = {
        {"hard: jinks", 2, "Bomber", true, false},
        {"easy: holds on", 0, "Bomber", false, false},
        {"a fighter's fire is answered", 0, "Fighter", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        weapons.hasProfile = true;
        weapons.difficulty = c.difficulty;
        RecordingAirUnit& attacked = plane("Fighter");
        RecordingAirUnit& shooter = plane(c.shooterKind, Ogre::Vector3(-500, 500, 0));
        shooter.PlayerID = 1;
        attacked.onFiredAt(&shooter);
        EXPECT_EQ(200, attacked.FireToMeModeLastCount);
        // An ASSERT, because the lines below index the first move and must not run on an empty
        // list.
        ASSERT_EQ(c.jinks ? 1u : 0u, attacked.moves.size());
        if (c.jinks)
        {
            const Ogre::Vector3 jink = attacked.moves[0].point - attacked.getPosition();
            EXPECT_LE(std::fabs(jink.x), 300.0f);
            EXPECT_LE(std::fabs(jink.y), 200.0f);
            EXPECT_LE(std::fabs(jink.z), 300.0f);
            EXPECT_FALSE(attacked.moves[0].byUser);
        }
        EXPECT_EQ(c.attacksShooter ? &shooter : nullptr, attacked.Target);
    }
}

// The target search asks the unit grid only within the aircraft's reach, so
// nothing beyond it may pass the aircraft's own test.
TEST_F(TLAirUnitAttackTest, nothingBeyondTheSearchReachPassesTheAttackTest)
{
    RecordingAirUnit& bomber = plane("Bomber", Ogre::Vector3(0, 500, 0));
    load(bomber, "at_bomb", 2);
    RecordingAirUnit& fighter = plane("Fighter", Ogre::Vector3(0, 500, 0));
    fighter.GunSubUnits.push_back(&fighter);
    // The limit is taken from the aircraft instead of being written out, and the targets stand one
    // unit to either side of it. A changed reach therefore moves the test along with it.
    const float reach = bomber.targetSearchReach();
    EXPECT_EQ(reach, fighter.targetSearchReach());
    float value = 0.0f;
    EXPECT_FALSE(bomber.canAttackUnit(&ship("at_ship", Ogre::Vector3(0, 0, reach + 1.0f)), value, true));
    EXPECT_TRUE(bomber.canAttackUnit(&ship("at_ship", Ogre::Vector3(0, 0, reach - 1.0f)), value, true));
    TLAirUnit& far = plane("Fighter", Ogre::Vector3(-(reach + 1.0f), 3000, 0));
    far.PlayerID = 1;
    EXPECT_FALSE(fighter.canAttackUnit(&far, value, true));
    // This target flies 2500 above the fighter. That it still passes one unit inside the reach
    // shows that height is left out of the distance.
    TLAirUnit& near = plane("Fighter", Ogre::Vector3(-(reach - 1.0f), 3000, 0));
    near.PlayerID = 1;
    EXPECT_TRUE(fighter.canAttackUnit(&near, value, true));
}
