// The shipped rocket and guided-missile aircraft attack a destroyer by the
// orders they give themselves, flown by the battle's own logic step.

#include "AIOrdersQueue.h"
#include "MissileBattleTestSupport.h"
#include "TLUnitAmmo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// At 0.03 a step a full run covers 3000 * 0.03 = 90 of battle time and, with a digest every 100
// steps, leaves 30 digests.
constexpr int STEPS = 3000;
constexpr int DIGEST_EVERY = 100;

// What one run of the battle left to compare and to look at.
struct AttackRun
{
    // Stays empty when a unit could not be placed, which the test's check for 30 digests turns
    // into a failure.
    std::vector<std::string> digests;
    std::set<std::string> rocketCommands;
    std::set<std::string> guidedCommands;
    // Each entry is the template name, a space and the missile's own name, so a missile seen over
    // many steps counts once.
    std::set<std::string> missilesLaunched;
    float destroyerHealthBefore = 0.0f;
    float destroyerHealth = 0.0f;
};

class SampleMissileAircraftTest : public MissileBattleFixture
{
protected:
    // The queue's description names the order and its running command.
    static void noteCommands(const TLAirUnit* plane, std::set<std::string>& commands)
    {
        // The caller passes the result of a lookup and a cast on each step, so null is ordinary
        // here: it means that the aircraft has left the battle.
        if (plane == nullptr || plane->isDead() || plane->getOrdersQueue() == nullptr)
            return;
        const std::string description = plane->getOrdersQueue()->getDescription();
        if (!description.empty())
            commands.insert(description);
    }

    // The run's units are named apart by `suffix`: the flight model and the
    // aircraft choices remember aircraft by name.
    AttackRun fight(std::uint32_t seed, const std::string& suffix)
    {
        AttackRun run;
        restart(seed);
        TLShip* destroyer = placed("Destroyer" + suffix, "SampleEnemyDestroyer", 1, Ogre::Vector3(0, 0, 0));
        TLAirUnit* rockets =
            placed<TLAirUnit>("Rockets" + suffix, "SampleRocketFighter", 0, Ogre::Vector3(-4500, 900, 400));
        TLAirUnit* guided =
            placed<TLAirUnit>("Guided" + suffix, "SampleMissilePlane", 0, Ogre::Vector3(-5500, 1200, -600));
        EXPECT_NE(nullptr, destroyer);
        EXPECT_NE(nullptr, rockets);
        EXPECT_NE(nullptr, guided);
        // The expectations above do not stop the function, and gtest's ASSERT macros cannot be
        // used where a value is returned, so the missing unit is caught by hand before it is
        // dereferenced.
        if (destroyer == nullptr || rockets == nullptr || guided == nullptr)
            return run;
        destroyer->setCommandedSpeed(0.0f);
        run.destroyerHealthBefore = destroyer->getHealth();
        rockets->attackUnit(destroyer, false);
        guided->attackUnit(destroyer, false);
        for (int step = 1; step <= STEPS; ++step)
        {
            manager->update(0.03f);
            // Both aircraft are looked up by name on each step instead of through the pointers
            // above, since an aircraft lost in the fight may no longer be in the manager.
            noteCommands(dynamic_cast<TLAirUnit*>(manager->getUnit("Rockets" + suffix).get()), run.rocketCommands);
            noteCommands(dynamic_cast<TLAirUnit*>(manager->getUnit("Guided" + suffix).get()), run.guidedCommands);
            for (TLMissileUnit* missile : flyingMissiles())
                run.missilesLaunched.insert(missile->TemplateName + " " + missile->getNameRef());
            // Steps count from 1, so digests fall after steps 100, 200 and so on up to 3000, the
            // last step included.
            if (step % DIGEST_EVERY == 0)
                run.digests.push_back(digest(suffix));
        }
        // A destroyer that is gone from the manager counts as health 0, so sinking it satisfies
        // the test's check for damage as well. This must be read before the units are removed.
        const TLUnitRef left = manager->getUnit("Destroyer" + suffix);
        run.destroyerHealth = left ? left->getHealth() : 0.0f;
        removeAllUnits();
        return run;
    }

    // A text shorter than the prefix simply compares unequal, because compare clips the range to
    // the text's end.
    static bool anyStartsWith(const std::set<std::string>& texts, const std::string& prefix)
    {
        for (const std::string& text : texts)
            if (text.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    // The space is part of the match, so only the whole template name counts: for
    // "missile_sample_ST" the first 18 characters are compared, and a longer name that begins
    // alike is left out.
    static int countOf(const std::set<std::string>& launched, const std::string& templateName)
    {
        int count = 0;
        for (const std::string& entry : launched)
            count += entry.compare(0, templateName.size() + 1, templateName + " ") == 0 ? 1 : 0;
        return count;
    }
};
} // namespace

// Looks at the load as placed; the battle's logic step is not run here.
TEST_F(SampleMissileAircraftTest, theSampleMissileAircraftCarryTheirMissilesOfTheirAttackKinds)
{
    restart(3);
    struct Case
    {
        const char* type;
        const char* ammo;
        std::int32_t refined;
        const char* className;
    };
    for (const Case& c : {Case{"SampleRocketFighter", "rocket_sample_GP", TLUnitAmmo::AK_MISSILE_IR, "Fighter"},
                          Case{"SampleMissilePlane", "missile_sample_ST", TLUnitAmmo::AK_MISSILE_RADAR, "Bomber"}})
    {
        SCOPED_TRACE(c.type);
        TLAirUnit* plane = placed<TLAirUnit>(std::string("Loaded") + c.type, c.type, 0, Ogre::Vector3(0, 800, 0));
        ASSERT_NE(nullptr, plane);
        EXPECT_EQ(c.className, plane->getClassName());
        EXPECT_EQ(c.ammo, plane->getAmmo()->CurrentAvailableBomb);
        EXPECT_EQ(c.refined, plane->getAmmo()->getAmmoNameClass(true));
        EXPECT_GT(plane->getAmmo()->getAmmoCount(c.ammo), 0);
    }
}

// Two runs of one seed must give equal digests after every hundred steps;
// both aircraft must fly their runs, the rocket salvo and the guided
// missile must leave their racks, and the ship must be hit.
TEST_F(SampleMissileAircraftTest, twoRunsOfTheMissileAircraftsAttackOnTheDestroyerGiveEqualDigests)
{

    const AttackRun first = fight(31, "_0");
    const AttackRun again = fight(31, "_1");
    ASSERT_EQ(static_cast<std::size_t>(STEPS / DIGEST_EVERY), first.digests.size());
    // Must stand before the loop, which indexes both lists by the first one's size.
    ASSERT_EQ(first.digests.size(), again.digests.size());
    // Stops at the first unequal digest, as later ones would only repeat the difference; index 0
    // is reported as step 100.
    for (std::size_t i = 0; i < first.digests.size(); ++i)
        ASSERT_EQ(first.digests[i], again.digests[i]) << "after step " << (i + 1) * DIGEST_EVERY;
    EXPECT_TRUE(anyStartsWith(first.rocketCommands, "AIOMissileAttack."))
        << testing::PrintToString(first.rocketCommands);
    EXPECT_TRUE(anyStartsWith(first.guidedCommands, "AIOGuidedMissileAttack."))
        << testing::PrintToString(first.guidedCommands);
    EXPECT_GT(countOf(first.missilesLaunched, "missile_sample_ST"), 0);
    // Entries are distinct by missile name, so more than one means at least two separate rockets.
    EXPECT_GT(countOf(first.missilesLaunched, "rocket_sample_GP"), 1) << "no salvo";
    EXPECT_LT(first.destroyerHealth, first.destroyerHealthBefore);
}
