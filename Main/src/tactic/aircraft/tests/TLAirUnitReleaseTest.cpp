/*
 * Sets up aircraft, ships and houses and checks when bombs, torpedoes and missiles leave the
 * aircraft and what they are sent at. The bomb and torpedo tests predict the impact point or the
 * fall time with the bomb-fall functions and hold the aircraft's own decision against that
 * prediction. The missile tests give the ammo its type before loading it, launch it, and then look
 * at the unit that came out. Rows of a table make their own aircraft, but houses stay from row to
 * row, so the order of rows matters there.
 */
#include "AttackTestSupport.h"
#include "OgreExt/Math.h"
#include "TLBombFall.h"
#include "TLMissileUnit.h"
#include "TestHouses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Adds to the attack fixture the one prediction that the bomb and torpedo tests share, so both
// measure by the same fall.
class TLAirUnitReleaseTest : public AttackFixture
{
protected:
    // Where a bomb let go now falls, leaving along the nose at the flying
    // speed.
    static Ogre::Vector3 impactOf(TLAirUnit& plane)
    {
        // Speed is filled in only for the calculation: a level aircraft with its nose along X and
        // a speed of 100 gets (100, 0, 0). Afterwards it goes to zero, not back to its former
        // value, so a caller must not count on a Speed it set earlier.
        plane.Speed = plane.getOrientation() * Ogre::Vector3::UNIT_X * plane.getSpeed();
        const Ogre::Vector3 impact = calcBombImpactPoint(&plane, false);
        plane.Speed = Ogre::Vector3::ZERO;
        return impact;
    }
};
} // namespace

// Flies level along X past an aim point 2000 ahead and finds the step with the smallest miss
// independently of the aircraft, to compare it with the step of the release.
TEST_F(TLAirUnitReleaseTest, theBombGoesInTheTestAfterTheImpactPointBeginsToMoveAway)
{
    struct Case
    {
        float sideways;
        bool releases;
    };
    // The impact point passes the aim point this far to the side.
    const Case cases[] = {{0.0f, true}, {100.0f, true}, {149.0f, true}, {151.0f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sideways);
        RecordingAirUnit& bomber = plane("Pikir", Ogre::Vector3(0, 500, c.sideways));
        load(bomber, "at_bomb", 2);
        const Ogre::Vector3 aim(2000, 0, 0);
        int released = -1;
        int closest = -1;
        float closestMiss = std::numeric_limits<float>::max();
        // Leaving the loop at the release keeps later steps from changing the closest one. The
        // limit of 1000 steps ends the row that must not release.
        for (int step = 0; step < 1000 && released < 0; ++step)
        {
            const Ogre::Vector3 impact = impactOf(bomber);
            const float miss = Ogre::Vector2(impact.x - aim.x, impact.z - aim.z).length();
            // The miss of this step is noted before the aircraft is asked, so at a release the
            // closest step is already settled.
            if (miss < closestMiss)
            {
                closestMiss = miss;
                closest = step;
            }
            if (bomber.isReleasePointReached(aim, false))
            {
                released = step;
                // The limit of 150 counts at the step of release, not at the closest one. With 149
                // to the side the impact point may be about 17 past the aim point, as the root of
                // 149² + 17² is just under 150.
                EXPECT_LT(miss, 150.0f);
            }
            bomber.setPosition(bomber.getPosition() + Ogre::Vector3(bomber.getSpeed() * 0.03f, 0, 0));
        }
        // Only a miss that has grown shows that the closest step is over, hence one step later. A
        // row without a release must still hold -1.
        EXPECT_EQ(c.releases ? closest + 1 : -1, released);
    }
}

TEST_F(TLAirUnitReleaseTest, theAimPointMovesWithTheShipAndByTheCrewsError)
{
    struct Case
    {
        const char* name;
        float skill;
        float height;
        float shipSpeed;
    };
    // Skill 1 leaves a tenth: 150 × height × 0.1 per thousand.
    const Case cases[] = {
        {"standing, seasoned", 1.0f, 500.0f, 0.0f},
        {"standing, green", 0.3f, 800.0f, 0.0f},
        {"moving", 1.0f, 500.0f, 0.2f},
        {"below the point: untouched", 1.0f, -10.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAirUnit& bomber = plane("Pikir", Ogre::Vector3(0, c.height, 0));
        bomber.ProfessionalismPercent = c.skill;
        bomber.RandomNumber = 0.123f;
        TLShip& target = ship();
        if (c.shipSpeed > 0.0f)
            setUnderWay(target);
        // The point goes in as the ship's place and comes back changed, so the expected value is
        // built from the ship again and not from p.
        Ogre::Vector3 p = target.getPosition();
        // The fall time is needed for the ship's drift and is taken from the same place and height
        // as the release point.
        const float fall = calcBombFallTime(&bomber, false);
        bomber.computeReleasePoint(&target, p, -10.0f);
        Ogre::Vector3 expected = target.getPosition();
        if (c.height >= 0.0f)
        {
            // The random number 0.123 times 100 is 12.3, and its fraction 0.3 gives the direction
            // of the error: 0.3 of a half turn.
            const float angle = Ogre::Math::PI * (12.3f - 12.0f);
            // At height 500 and skill 1 the error is 150 × 500 × 0.1 × 0.001 = 7.5; at height 800
            // and skill 0.3 it is 150 × 800 × 0.7 × 0.001 = 84.
            const float error = 150.0f * c.height * std::max(1.0f - c.skill, 0.1f) * 0.001f;
            expected += Ogre::Vector3(std::cos(angle), 0.0f, std::sin(angle)) * error;
            // The moving ship is led along X by 0.2 × 50 = 10 for each unit of fall time, plus
            // 1.23 from the random number. A standing ship gets neither part.
            expected.x += c.shipSpeed * 50.0f * fall + 10.0f * 0.123f * (c.shipSpeed > 0.0f ? 1.0f : 0.0f);
        }
        EXPECT_LT(expected.distance(p), 0.05f) << p;
    }
}

TEST_F(TLAirUnitReleaseTest, aTorpedoIsNeverDroppedOntoAStandingBuilding)
{
    weapons.unitRoot = unitRoot;
    TestHouses houses(*manager);
    struct Case
    {
        const char* label;
        bool pier;
        bool destroyed;
        bool releases;
    };
    // The houses stay: the standing one comes last.
    const Case cases[] = {
        {"open water", false, false, true},
        {"the ruin of a house on a pier under the impact point", true, true, true},
        {"a house on a pier under the impact point", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The same seed in each row makes the random numbers start alike, so the pier is what sets
        // the rows apart.
        OgreExt::Math::buildRandTable(5);
        RecordingAirUnit& bomber = plane("TorpedoBomber", Ogre::Vector3(0, 100, 0));
        load(bomber, "at_torpedo", 2);
        TLShip& target = ship("at_ship", Ogre::Vector3(600, 0, 0));
        bomber.Target = &target;
        bomber.TimeToReloadTorpedo = 0;
        if (c.pier)
        {
            // The house goes under the impact point as it is before the first attack step, so the
            // prediction has to come before the loop.
            const Ogre::Vector3 impact = impactOf(bomber);
            TLStaticObject& pier = houses.place(Ogre::Vector3(impact.x, 5.0f, impact.z));
            if (c.destroyed)
                pier.applyDamage(1000.0f);
        }
        bool released = false;
        for (int step = 0; step < 300 && !released; ++step)
        {
            bomber.attackStep(Ogre::Vector3::ZERO);
            // A drop is seen by the stock alone: two torpedoes were loaded, so fewer than two
            // means one has left.
            released = bomber.getAmmo()->availableBombs.at("at_torpedo") < 2;
        }
        EXPECT_EQ(c.releases, released);
    }
}

TEST_F(TLAirUnitReleaseTest, aBomberWithNothingLeftLetsItsTargetAndPointGo)
{
    // No load call follows, so the aircraft has nothing to drop. It gets both a target and a point
    // to attack, because one attack step must clear the two of them.
    RecordingAirUnit& bomber = plane("Pikir");
    TLShip& target = ship();
    bomber.Target = &target;
    bomber.PointAttack = Ogre::Vector3(100, 0, 100);
    bomber.attackStep(Ogre::Vector3::ZERO);
    EXPECT_EQ(nullptr, bomber.Target);
    Ogre::Vector3 point;
    EXPECT_FALSE(bomber.getAttackPoint(point));
}

// An aircraft launches only what suits its target, and the missile leaves
// for that target, knowing who launched it.
TEST_F(TLAirUnitReleaseTest, anAircraftLaunchesAMissileOfTheRightKindAtItsTarget)
{
    const struct
    {
        // The four rows pair both ammo types with both kinds of target: a Missile leaves only for
        // the ship, a SAM only for the aircraft.
        const char* ammo;
        const char* type;
        bool atAircraft;
        bool launches;
    } cases[] = {{"at_rocket_R", "Missile", false, true},
                 {"at_sam_SR", "SAM", false, false},
                 {"at_sam2_SR", "SAM", true, true},
                 {"at_rocket2_R", "Missile", true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ammo);
        defineTemplate(c.ammo, "missile");
        const ObjectAttributeRef entry =
            getChildObject(getChildObject(weapons.gameParams, "Ammos", true), c.ammo, true);
        getChildAttribute<StringAttribute>(entry, "AmmoType", true)->setValue(c.type);
        RecordingAirUnit& fighter = plane("Fighter");
        // The last owner is still the fighter here; making the target aircraft first would put
        // another unit at the end of the list.
        manager->add(owners.back());
        TLUnit* target = nullptr;
        if (c.atAircraft)
            target = &plane("Bomber", Ogre::Vector3(800, 500, 0));
        else
            target = &ship("at_ship", Ogre::Vector3(3000, 500, 0));
        fighter.Target = target;
        load(fighter, c.ammo, 2);
        const std::size_t made = weapons.createdNames.size();
        fighter.launchMissileAtTarget();
        // Counting from before the launch leaves out units made by earlier rows. It must be an
        // ASSERT, since the code below takes the last created name.
        ASSERT_EQ(weapons.createdNames.size(), made + (c.launches ? 1u : 0u));
        if (!c.launches)
            continue;
        auto* missile = dynamic_cast<TLMissileUnit*>(manager->getUnit(weapons.createdNames.back()).get());
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(missile->getUnitWhoThrowBomb(), &fighter);
        EXPECT_EQ(missile->Target, target);
        EXPECT_TRUE(missile->StartFromAir);
        EXPECT_EQ(missile->AAMissile, c.atAircraft);
    }
}

// The player's own missile goes for what his aircraft aims at; one that
// homes by itself leaves without a target.
TEST_F(TLAirUnitReleaseTest, thePlayersMissileGoesForHisAimedUnitUnlessItHomesByItself)
{
    const struct
    {
        // The ammo type is "Missile" in all three rows, so the name of the ammo is what tells them
        // apart.
        const char* ammo;
        bool keepsTarget;
    } cases[] = {{"pl_rocket_R", true}, {"pl_rocket_SR", true}, {"pl_rocket_AA", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ammo);
        defineTemplate(c.ammo, "missile");
        const ObjectAttributeRef entry =
            getChildObject(getChildObject(weapons.gameParams, "Ammos", true), c.ammo, true);
        getChildAttribute<StringAttribute>(entry, "AmmoType", true)->setValue("Missile");
        RecordingAirUnit& fighter = plane("Fighter");
        manager->add(owners.back());
        fighter.Flags |= TLUnit::UF_PLAYER_FLOWN;
        TLShip& aimed = ship("at_ship", Ogre::Vector3(3000, 500, 0));
        // Only AimedUnit is set and not Target, so a target found on the missile must have come
        // from the player's aim.
        fighter.AimedUnit = &aimed;
        load(fighter, c.ammo, 2);
        auto* missile = dynamic_cast<TLMissileUnit*>(fighter.getAmmo()->dropAmmo(c.ammo));
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(missile->Target, c.keepsTarget ? &aimed : nullptr);
        EXPECT_EQ(missile->getUnitWhoThrowBomb(), &fighter);
    }
}
