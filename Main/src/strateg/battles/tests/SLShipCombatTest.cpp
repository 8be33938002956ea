/*
 * Checks how one ship engages another: which guns, tubes and throwers fire, how much ammunition
 * leaves the hold, and what the hits do to the target. Two roads lead into the combat code.
 * Calling combat runs a whole engagement, which works out range, readiness and aim by itself;
 * calling shooting or torpedoShooting skips that work, so aim has to fill in the state first, and
 * single values are overridden after it. Several tests fix the random seed, and some read the
 * coming draws with peekDraws to predict the result, so they depend on the order in which the
 * combat code draws.
 */
#include "SLShipDuelTestSupport.h"

#include "CombatRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>

namespace
{
// The tests that collect their outcomes in a set need seeds on both sides of a 0.5 draw. Replacing
// seeds may leave one outcome unseen and fail them.
const std::uint32_t DUEL_SEEDS[] = {1u, 7u, 42u, 1234u, 99991u, 314159u};
const char* const TUBE = "sample_torpedo_tube";
const char* const THROWER = "sample_dc_thrower";
const char* const MAGNETIC = "sample_torpedo_M_I";
const char* const ACOUSTIC = "sample_torpedo_A_SA";
// The shipped main gun: shells per gun and minute, and their weight in the
// hold.
constexpr int SHELLS_PER_GUN = 8;
constexpr double SHELL_T = 0.05;

// The 900 is the shell's speed. The expected damage in the piercing test uses the same speed, so
// the two have to change together.
float penetrationOf(const SLShipDuel& duel, const char* shell)
{
    return ammoArmourPenetration(900.0f, duel.param(std::string("Ammos.") + shell));
}

// An armour that `factor` times makes exactly `piercing`; 0 when no float
// near does.
float armourMatching(float piercing, float factor)
{
    // The division rounds, so factor * armour may miss piercing by a few float steps. The loop
    // moves armour one representable value at a time, upwards while the product is too small and
    // downwards while it is too large, for at most 64 steps. The upward direction relies on a
    // factor above 1, which keeps piercing above armour.
    float armour = piercing / factor;
    for (int step = 0; step < 64 && factor * armour != piercing; ++step)
        armour = std::nextafter(armour, factor * armour < piercing ? piercing : 0.0f);
    return factor * armour == piercing ? armour : 0.0f;
}
}

// The crew share counts only the men above the minimum: 600 men give (600 - 400) / (800 - 400) =
// 0.5. With 100 damage and 500 men the health share is 0.75 and the crew share 0.25, so 0.25 wins.
// Below the minimum the result goes negative and is not clamped: 300 men give -0.25.
TEST(SLShipCombat, readinessIsTheSmallerOfTheHealthAndTheCrewAboveItsMinimum)
{
    struct Case
    {
        float damage;
        std::int32_t crew;
        float readiness;
    };
    // The sample cruiser: 400 health, a crew of 800 of whom 400 are needed.
    const Case cases[] = {{0.0f, 800, 1.0f}, {0.0f, 600, 0.5f}, {0.0f, 400, 0.0f}, {0.0f, 300, -0.25f},
                          {300.0f, 800, 0.25f}, {100.0f, 500, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.damage) + " " + std::to_string(c.crew));
        SLShipDuel duel;
        duel.attacker->takeDamage(c.damage, 0.0f);
        // The crew is set after the damage, so the count in the table holds whatever the hit did
        // to the men.
        SLShipDuel::setCrew(*duel.attacker, c.crew, 0);
        EXPECT_FLOAT_EQ(c.readiness, SLShipCombat::mainGunReadiness(*duel.attacker));
    }
}

TEST(SLShipCombat, aTypeWithoutACrewOnRecordIsReadyByItsHealth)
{
    SLShipDuel duel;
    const ObjectAttributeRef type = duel.param("Ships.SampleCruiser");
    // Both entries go before the new unit is created below, so that it starts without a crew. With
    // crew and minimum both 0 the crew share would be 0 / 0, which is why health alone has to
    // decide.
    type->removeChild("Crew");
    type->removeChild("MinCrew");
    SLUnit& crewless = *duel.world.get(duel.world.owned(SLBattleWorld::FIRST, CRUISER));
    ASSERT_EQ(0, crewless.getCrewSize());
    EXPECT_FLOAT_EQ(1.0f, SLShipCombat::mainGunReadiness(crewless));
    crewless.takeDamage(crewless.getMaxHealth() * 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(0.5f, SLShipCombat::mainGunReadiness(crewless));
}

TEST(SLShipCombat, anAttackerWithOnlyItsMinimumCrewCausesNoCombatAndWritesNothing)
{
    for (std::uint32_t seed : DUEL_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipDuel duel;
        duel.openLog();
        // The minimum crew makes the readiness exactly 0. That ends the engagement before anything
        // is logged, fired or damaged, and the result is NO_COMBAT instead of
        // TARGET_NOT_DESTROYED.
        SLShipDuel::setCrew(*duel.attacker, duel.attacker->getMinCrew(), 0);
        OgreExt::Math::buildRandTable(seed);
        const float health = duel.target->getHealth();
        EXPECT_EQ(SLCombat::NO_COMBAT, duel.combat.combat(duel.attacker, duel.target));
        EXPECT_TRUE(duel.logLines().empty());
        EXPECT_FLOAT_EQ(health, duel.target->getHealth());
        EXPECT_DOUBLE_EQ(100.0, duel.gunAmmo());
        EXPECT_EQ(peekDraws(seed, 1)[0], OgreExt::Math::UnitRandom());
    }
}

TEST(SLShipCombat, threeGunsAtHalfReadinessFireWithOneOrTwo)
{
    std::set<int> seen;
    for (std::uint32_t seed : DUEL_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipDuel duel;
        ASSERT_EQ(3, SLBattleWorld::gunCount(*duel.battle, duel.attacker->getId(), "SampleGun"));
        SLShipDuel::setCrew(*duel.attacker, 600, 0);
        // The manoeuvre draw comes first, then the guns' rounding.
        const std::vector<float> draws = peekDraws(seed, 2);
        // 600 men give a readiness of 0.5, so 3 guns come to 1.5. The whole part always fires and
        // the fraction is settled by the draw: below 0.5 a second gun joins. The hold then loses 2
        // * 8 * 0.05 = 0.8, otherwise 0.4.
        const int guns = draws[1] < 0.5f ? 2 : 1;
        duel.combat.combat(duel.attacker, duel.target);
        EXPECT_NEAR(guns * SHELLS_PER_GUN * SHELL_T, 100.0 - duel.gunAmmo(), 1e-4);
        seen.insert(guns);
    }
    // Guards the test itself: without both outcomes among the seeds, the rounding would be checked
    // in one direction only.
    EXPECT_EQ((std::set<int>{1, 2}), seen);
}

TEST(SLShipCombat, theFirstEngagementFixesTheOpeningRange)
{
    SLShipDuel duel;
    EXPECT_FLOAT_EQ(21000.0f, duel.combat.openingRange.getRange());
    EXPECT_FALSE(duel.combat.openingRange.isFixed());
    duel.combat.combat(duel.attacker, duel.target);
    EXPECT_TRUE(duel.combat.openingRange.isFixed());
    // A longer gun range noted after the first engagement has to be ignored, or ships already
    // closing in would be thrown back to a new starting distance.
    duel.combat.noteGunRange(30000.0f);
    EXPECT_FLOAT_EQ(21000.0f, duel.combat.openingRange.getRange());
}

TEST(SLShipCombat, theRangeClosesWithTheAttackersSpeedDownTo3000Metres)
{
    struct Case
    {
        float knots;
        std::int32_t minutes;
        float range;
    };
    // 20 knots for 10 minutes cover 20 * 0.5144445 * 600, about 6173 metres, which leaves about
    // 14827. After 30 minutes the same ship would be at about 2480 metres, so the lower limit of
    // 3000 applies.
    const Case cases[] = {{20.0f, 10, 21000.0f - 20.0f * 0.5144445f * 600.0f},
                          {20.0f, 0, 21000.0f},
                          {0.0f, 30, 21000.0f},
                          {30.0f, 60, 3000.0f},
                          {20.0f, 30, 3000.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.knots) + " knots, " + std::to_string(c.minutes) + " minutes");
        SLShipDuel duel;
        duel.battle->getUnitProfile(duel.attacker).maxSpeed = c.knots;
        duel.setMinute(500);
        // The approach is timed from the attacker's own zero time to the current minute, so both
        // are set to give exactly c.minutes between them.
        duel.attacker->setBattleZeroTime(500 - c.minutes);
        duel.combat.combat(duel.attacker, duel.target);
        EXPECT_NEAR(c.range, duel.combat.distance, 0.01f);
    }
}

TEST(SLShipCombat, aGunThatCannotReachTheRangeNeverFires)
{
    for (std::uint32_t seed : DUEL_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipDuel duel;
        // Noted before the first engagement, while the opening range can still grow, this starts
        // the fight one metre beyond the 21000 that the cruiser's guns reach.
        duel.combat.noteGunRange(21001.0f);
        OgreExt::Math::buildRandTable(seed);
        const float health = duel.target->getHealth();
        // Nothing fired, yet it was an engagement.
        EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, duel.combat.combat(duel.attacker, duel.target));
        EXPECT_DOUBLE_EQ(100.0, duel.gunAmmo());
        EXPECT_FLOAT_EQ(health, duel.target->getHealth());
    }
}

TEST(SLShipCombat, anAttackerWithoutShellsStillFightsTheEngagement)
{
    SLShipDuel duel;
    duel.attacker->getCargoHold()->take("Ammos", "Ammo", 100.0);
    const float health = duel.target->getHealth();
    EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, duel.combat.combat(duel.attacker, duel.target));
    EXPECT_FLOAT_EQ(health, duel.target->getHealth());
}

TEST(SLShipCombat, aShellPiercesOverPiercesOrBurstsOnTheDeckByItsWarheadAndTheArmour)
{
    enum Outcome
    {
        PIERCES,
        THROUGH,
        DECK
    };
    struct Case
    {
        const char* warhead;
        float factor;   // the armour is the penetration over this
        bool justAbove;   // the penetration a hair above factor × armour
        Outcome outcome;
    };
    // Both limits are strict. A penetration of exactly 1.2 times the armour still bursts on the
    // deck, and a hair more pierces. AP and APC go right through above 3 times the armour, while
    // HE still pierces at 10 times. Frag bursts on the deck at each factor tried here.
    const Case cases[] = {{"AP", 3.0f, false, PIERCES}, {"AP", 3.0f, true, THROUGH}, {"APC", 3.0f, true, THROUGH},
                          {"AP", 1.2f, false, DECK},    {"AP", 1.2f, true, PIERCES}, {"HE", 1.2f, true, PIERCES},
                          {"HE", 10.0f, false, PIERCES}, {"HE", 1.2f, false, DECK}, {"Frag", 10.0f, false, DECK},
                          {"Frag", 3.0f, true, DECK}};
    for (const Case& c : cases)
        for (std::uint32_t seed : DUEL_SEEDS)
        {
            SCOPED_TRACE(std::string(c.warhead) + " " + std::to_string(c.factor) + " " + std::to_string(c.justAbove)
                         + " seed " + std::to_string(seed));
            SLShipDuel duel;
            const ObjectAttributeRef shell = duel.param("Ammos.sample_shell_AP");
            writeChildValue<StringAttribute>(shell, "WarHeadTyp", c.warhead);
            const float piercing = penetrationOf(duel, "sample_shell_AP");
            float armour = armourMatching(piercing, c.factor);
            // armourMatching returns 0 when it finds no exact product. The cases on the limit
            // would then test nothing, so the run stops here.
            ASSERT_GT(armour, 0.0f);
            // One float step less armour puts the penetration just above the limit, which is the
            // smallest change that can switch the outcome.
            if (c.justAbove)
                armour = std::nextafter(armour, 0.0f);
            duel.aim(3000.0f);
            duel.combat.armourSide = armour;
            OgreExt::Math::buildRandTable(seed);
            const int result = duel.combat.shooting();
            // Three guns, every shell on target.
            const int hits = 3 * SHELLS_PER_GUN;
            const double mass = 60.0;
            if (c.outcome == THROUGH)
            {
                // A shell that passes through leaves a third of its kinetic energy and no
                // explosive part. One shell carries 5e-7 * 60 * 900 * 900 = 24.3, so 24 hits do 24
                // * 24.3 / 3 = 194.4.
                EXPECT_FLOAT_EQ(float(hits * 5e-7 * mass * 900.0 * 900.0 * 0.33333334f), duel.combat.damage);
                EXPECT_EQ(0.0f, duel.combat.aaDamage);
            }
            else if (c.outcome == DECK)
            {
                EXPECT_EQ(0.0f, duel.combat.damage);
                // A burst on the deck spends energy and explosive in full, 24.3 + 13.8 = 38.1 a
                // shell or 914.4 for 24, but all of it goes to aaDamage and none to the hull.
                EXPECT_NEAR(hits * (5e-7 * mass * 810000.0 + 4.6 * 3.0), duel.combat.aaDamage, 1e-2);
            }
            else if (result == SLCombat::TARGET_DESTROYED)
                EXPECT_EQ(0.0f, duel.target->getHealth());
            else
            {
                // Only a lower limit is checked, since piercing hits may add further damage that
                // depends on the draws. The factor 0.9999 leaves room for float rounding.
                EXPECT_GE(duel.combat.damage, float(hits * (5e-7 * mass * 810000.0 + 4.6 * 3.0)) * 0.9999f);
                EXPECT_EQ(0.0f, duel.combat.aaDamage);
            }
        }
}

TEST(SLShipCombat, aStockSmallerThanTheSalvoFiresTheShellsItCovers)
{
    struct Case
    {
        double stockShells;
        int fired;
    };
    // The salvo is 24 shells. A smaller stock is cut down to whole shells, so 10.5 fires 10 and
    // 0.5 fires none, and a larger one, such as 30, still fires only 24.
    const Case cases[] = {{10.5, 10}, {24.0, 24}, {30.0, 24}, {0.5, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stockShells);
        SLShipDuel duel;
        CargoHold& hold = *duel.attacker->getCargoHold();
        hold.take("Ammos", "Ammo", 100.0);
        hold.add("Ammos", "Ammo", c.stockShells * SHELL_T);
        duel.aim(3000.0f);
        duel.combat.shooting();
        EXPECT_NEAR(c.fired * SHELL_T, c.stockShells * SHELL_T - duel.gunAmmo(), 1e-5);
    }
}

TEST(SLShipCombat, aSubmergedSubmarineMeetsOnlyDepthCharges)
{
    struct Case
    {
        const char* targetType;
        bool submerged;
        double gunAmmoUsed;   // shells and charges by weight
        std::int32_t torpedoesLeft;
    };
    // Three guns fire 24 shells of 0.05; one thrower 6 charges of 0.15; two
    // tubes launch two of four torpedoes.
    const Case cases[] = {{"Submarine", true, 6 * 0.15, 4},
                          {"Submarine", false, 24 * SHELL_T, 2},
                          {"Cruiser", true, 0.0, 4},
                          {"Cruiser", false, 24 * SHELL_T, 2}};
    for (const Case& c : cases)
        for (std::uint32_t seed : DUEL_SEEDS)
        {
            SCOPED_TRACE(std::string(c.targetType) + " " + std::to_string(c.submerged) + " seed "
                         + std::to_string(seed));
            SLShipDuel duel;
                // With guns, tubes and a thrower aboard at once, a weapon that wrongly joins in or
                // stays silent shows up in the weight used or in the torpedo count.
                duel.arm({{"SampleGun", 3}, {TUBE, 2}, {THROWER, 1}});
            duel.attacker->getCargoHold()->addCount("Ammos", MAGNETIC, 4);
            duel.setMinute(100);
            duel.aim(1000.0f);
            // The shells burst on the armour: no magazine ends the salvo early.
            duel.combat.armourSide = 1.0e6f;
            // The type name and the underwater flag together choose the weapons, so the cruiser
            // unit can stand in for a submarine. Under water, the name "Submarine" draws 6 * 0.15
            // = 0.9 of charges, while "Cruiser" draws no fire at all.
            duel.combat.targetTypeName = c.targetType;
            duel.target->setUnderWater(c.submerged);
            OgreExt::Math::buildRandTable(seed);
            duel.combat.shooting();
            EXPECT_NEAR(c.gunAmmoUsed, 100.0 - duel.gunAmmo(), 1e-4);
            EXPECT_EQ(c.torpedoesLeft, duel.attacker->getCargoHold()->getCount("Ammos", MAGNETIC));
        }
}

TEST(SLShipCombat, aSubmergedSubmarineFiresAtADestroyerOnlyAtAnEvenChance)
{
    std::set<bool> seen;
    for (std::uint32_t seed : DUEL_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipDuel duel;
        // The tubes are the only weapons, so no gun takes a draw before them and the second number
        // is the one that decides whether they fire.
        duel.arm({{TUBE, 2}});
        duel.attacker->getCargoHold()->addCount("Ammos", MAGNETIC, 4);
        duel.attacker->setUnderWater(true);
        duel.setMinute(100);
        duel.aim(3000.0f);
        duel.combat.targetTypeName = "Destroyer";
        // The tubes' rounding, then the draw that may hold their fire.
        const bool fires = peekDraws(seed, 2)[1] >= 0.5f;
        duel.combat.shooting();
        EXPECT_EQ(fires ? 2 : 4, duel.attacker->getCargoHold()->getCount("Ammos", MAGNETIC));
        seen.insert(fires);
    }
    EXPECT_EQ((std::set<bool>{false, true}), seen);
}

TEST(SLShipCombat, aTubeStaysSilentUntilItHasReloaded)
{
    struct Case
    {
        std::int32_t minutesSince;
        bool fires;
    };
    // Half a salvo a minute: two minutes to reload.
    const Case cases[] = {{0, false}, {1, false}, {2, true}, {50, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.minutesSince);
        SLShipDuel duel;
        const ObjectAttributeRef tube = duel.param(std::string("Rifles.") + TUBE);
        writeChildValue<FloatAttribute>(tube, "ROF", 0.5f);
        duel.attacker->getCargoHold()->addCount("Ammos", MAGNETIC, 4);
        duel.setMinute(100);
        duel.attacker->setLastTorpedoShootingTime(100 - c.minutesSince);
        duel.aim(3000.0f);
        const int result = duel.combat.torpedoShooting(TUBE, tube, 2);
        EXPECT_EQ(c.fires ? 2 : 4, duel.attacker->getCargoHold()->getCount("Ammos", MAGNETIC));
        // Only a launch moves the time of the last shot. If a refused attempt moved it too, a ship
        // that tries every minute would never finish reloading.
        EXPECT_EQ(c.fires ? 100 : 100 - c.minutesSince, duel.attacker->getLastTorpedoShootingTime());
        if (!c.fires)
            EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, result);
    }
}

TEST(SLShipCombat, aMagneticTorpedoSeesTheTargetTenMetresLonger)
{
    struct Case
    {
        const char* torpedo;
        double extra;
    };
    const Case cases[] = {{MAGNETIC, 10.0}, {ACOUSTIC, 0.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.torpedo);
        SLShipDuel duel;
        duel.openLog();
        const ObjectAttributeRef tube = duel.param(std::string("Rifles.") + TUBE);
        writeChildValue<StringAttribute>(tube, "Ammo", c.torpedo);
        duel.attacker->getCargoHold()->addCount("Ammos", c.torpedo, 4);
        duel.setMinute(100);
        duel.aim(3000.0f);
        duel.combat.torpedoShooting(TUBE, tube, 2);
        // The spread is 2 percent of the range, 60 metres here, and aim sets a target length of
        // 100. The magnetic torpedo counts 110, so h is about 1.269 and the chance about 0.576;
        // the acoustic one counts 100 and gets about 0.533.
        const double spread = 0.02 * 3000.0;
        const double length = 100.0 + c.extra;
        const double h = std::sqrt(length / (3.0 * spread) + 1.0);
        EXPECT_NEAR(std::min(1.0, length / (std::sqrt(2.0 * M_PI) * h * spread)), duel.loggedValue("HitProb"), 1e-5);
    }
}

TEST(SLShipCombat, aGunKindMissingItsRateOfFireHoldsFireWithOneErrorWhileTheOthersFire)
{
    SLShipDuel duel;
    const ObjectAttributeRef rifle = getChildObject(duel.param("Rifles"), "TestGun", true);
    writeChildValue<FloatAttribute>(rifle, "Caliber", 152.0f);
    writeChildValue<FloatAttribute>(rifle, "Range", 21.0f);
    writeChildValue<FloatAttribute>(rifle, "AmmoWeight", 50.0f);
    writeChildValue<IntegerAttribute>(rifle, "StartSpeed", 900);
    writeChildValue<StringAttribute>(rifle, "Ammo", "sample_shell");
    // TestGun has its caliber, range, shell weight, speed and ammunition but no ROF, so the
    // missing rate is what keeps it silent.
    duel.arm({{"SampleGun", 3}, {"TestGun", 2}});
    for (int engagement = 1; engagement <= 3; ++engagement)
    {
        SCOPED_TRACE(engagement);
        duel.aim(3000.0f);
        duel.combat.shooting();
        // Each engagement may cost only the 24 shells of the three SampleGuns, 1.2 by weight, so
        // the total goes 1.2, 2.4, 3.6. The error is still counted once after all three.
        EXPECT_NEAR(engagement * 24 * SHELL_T, 100.0 - duel.gunAmmo(), 1e-4);
    }
    EXPECT_EQ(1, duel.world.countLog("Rifles.TestGun.ROF"));
}

TEST(SLShipCombat, aTubeThatFiresNothingAMinuteNeverReloadsAndSaysSoOnce)
{
    SLShipDuel duel;
    const ObjectAttributeRef tube = duel.param(std::string("Rifles.") + TUBE);
    writeChildValue<FloatAttribute>(tube, "ROF", 0.0f);
    duel.attacker->getCargoHold()->addCount("Ammos", MAGNETIC, 4);
    // Even 100000 minutes are not enough at a rate of 0, and the repeated attempts show that the
    // message is not written again each time.
    for (std::uint32_t minute : {100u, 1000u, 100000u})
    {
        SCOPED_TRACE(minute);
        duel.setMinute(minute);
        duel.aim(3000.0f);
        EXPECT_EQ(SLCombat::TARGET_NOT_DESTROYED, duel.combat.torpedoShooting(TUBE, tube, 2));
        EXPECT_EQ(4, duel.attacker->getCargoHold()->getCount("Ammos", MAGNETIC));
    }
    EXPECT_EQ(1, duel.world.countLog("never reloads"));
}

TEST(SLShipCombat, aTargetWithoutSeamenIsJudgedAsARecruitCrew)
{
    for (std::uint32_t seed : DUEL_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipDuel duel;
        SLShipDuel::setCrew(*duel.target, 0, 0);
        OgreExt::Math::buildRandTable(seed);
        duel.combat.combat(duel.attacker, duel.target);
        EXPECT_FLOAT_EQ(1.0f, duel.combat.targetExperience);
        // An average over no men would divide by zero, and the resulting NaN or infinity would
        // spread into the damage. Checking health and AA vitality catches it at the end of that
        // chain.
        EXPECT_TRUE(std::isfinite(duel.target->getHealth()));
        EXPECT_TRUE(std::isfinite(duel.target->getAAVitality()));
    }
}

namespace
{
// The cruiser's director aims without error and the target cannot be
// missed, so that every shell of a long salvo hits.
void perfectAim(SLShipDuel& duel)
{
    // combat works out accuracy and target values itself, so setting them on the combat object
    // would be lost. They are changed at the source instead, in the director's data and the
    // target's profile, and this has to happen before the engagement.
    const ObjectAttributeRef director = getChildObject(duel.param("AimSystems"), "test_director", true);
    writeChildValue<FloatAttribute>(director, "BearingAccuracy", 0.0f);
    writeChildValue<StringAttribute>(duel.attacker->getModification(), "MainGunControl", "test_director");
    duel.battle->getUnitProfile(duel.target).epr = 1.0e6f;
}
}

TEST(SLShipCombat, aMagazineExplosionSinksTheTarget)
{
    for (std::uint32_t seed : DUEL_SEEDS)
    {
        SCOPED_TRACE(seed);
        SLShipDuel duel;
        perfectAim(duel);
        // 120 piercing hits: the magazine is certain to go up.
        writeChildValue<FloatAttribute>(duel.param("Rifles.SampleGun"), "ROF", 40.0f);
        const float piercing = penetrationOf(duel, "sample_shell_AP");
        // Half the penetration lies between the limits of 1.2 and 3, so the shells pierce without
        // passing through. Cutting to a whole number only lowers the armour a little and keeps the
        // ratio close to 2.
        duel.battle->getUnitProfile(duel.target).hullArmorSide = std::int32_t(piercing / 2.0f);
        duel.openLog();
        OgreExt::Math::buildRandTable(seed);
        EXPECT_EQ(SLCombat::TARGET_DESTROYED, duel.combat.combat(duel.attacker, duel.target));
        EXPECT_EQ(0.0f, duel.target->getHealth());
        EXPECT_TRUE(duel.logged("AmmoStorageHit", "true"));
    }
}

TEST(SLShipCombat, anEngagementWritesItsEntriesIntoTheBattlesLog)
{
    SLShipDuel duel;
    perfectAim(duel);
    duel.openLog();
    OgreExt::Math::buildRandTable(42u);
    duel.combat.combat(duel.attacker, duel.target);
    const std::vector<std::string> written = duel.logLines();
    dumpLogLines("QM_DUMP_SHIP_LOG", written);
    // Whole lines are compared, so a change in wording, order or numbers fails here. So does an
    // added or removed random draw, because it shifts the later values of seed 42.
    EXPECT_EQ(storedLogLines("ShipEngagementLog.txt"), written);
}

TEST(SLShipCombat, aShipLaysItsMainGunsByItsDirectorOrByEye)
{
    struct Case
    {
        const char* director;   // null: the shipped one
        float accuracy;
    };
    // An empty name and a name without an entry both fall back to aiming by eye at 0.03, which is
    // worse than the shipped director's 0.02.
    const Case cases[] = {{nullptr, 0.02f}, {"", 0.03f}, {"no_such_director", 0.03f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.director ? c.director : "shipped");
        SLShipDuel duel;
        if (c.director)
            writeChildValue<StringAttribute>(duel.attacker->getModification(), "MainGunControl", c.director);
        duel.combat.combat(duel.attacker, duel.target);
        EXPECT_FLOAT_EQ(c.accuracy, duel.combat.accuracy);
        EXPECT_FLOAT_EQ(180.0f, duel.combat.targetLength);
    }
}
