/*
 * Checks the damage a cyclone does to a formation and the random numbers it uses up. Since the
 * damage is drawn from the world's random stream, the tests set a seed, run the cyclone, then
 * replay the same draws by the formula kept here and compare the healths exactly. Others follow
 * the hourly step from the forces down to the formation, the delayed removal of a formation left
 * empty, and saving the stream between two cyclones.
 */
#include "SLFormation.h"

#include "SLFuelManagerTestSupport.h"
#include "SLRandom.h"
#include "SLStrategist.h"
#include "SLWeatherManager.h"
#include "SLWeatherObject.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A seed whose first draw makes a ship formation's cyclone factor 0.01.
std::uint64_t seedOfAHarmfulCyclone(SLRandom& random)
{
    // The stream is left one draw past the seed, so a caller has to seed it again before the
    // cyclone. Even first draws are skipped because they make the factor 0, and a cyclone without
    // damage would prove nothing.
    std::uint64_t seed = 1;
    for (;; ++seed)
    {
        random.seed(seed);
        if (random.next() % 2 == 1)
            return seed;
    }
}

// The health each unit keeps after a cyclone at `distance` when the
// stream starts at `seed`: the factor's draw, then one draw per damaged
// unit in the tree's order.
std::vector<float> replayCyclone(SLRandom& random, std::uint64_t seed, float distance,
                                 const std::vector<float>& healths)
{
    random.seed(seed);
    // At distance 150 an odd draw gives 0.01 * (1 - 0.75) = 0.0025. A unit then loses at most 99 *
    // 0.0025 * 0.01, about 0.0025 of health. The results are compared for exact equality, so a
    // change in the order of these float operations can break the tests.
    const float factor = static_cast<float>(random.next() % 2) * 0.01f * (1.0f - distance * 0.005f);
    std::vector<float> after;
    for (float health : healths)
        after.push_back(health - static_cast<float>(random.next() % 100) * factor * 0.01f);
    return after;
}

struct CycloneCase
{
    const char* what;
    float distance;
    float strength;
    bool strikes;
};
}

TEST(SLFormationCyclone, onlyANearCycloneOfMiddlingStrengthDamagesShips)
{
    const CycloneCase cases[] = {
        {"strength 50 at 150", 150.0f, 50.0f, true},
        {"strength 10", 150.0f, 10.0f, false},
        {"strength 95", 150.0f, 95.0f, false},
        {"at 200", 200.0f, 50.0f, false},
    };
    for (const CycloneCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFuelTestWorld world;
        const std::int32_t first = world.fuelled("Ships.Cruiser", 50.0f);
        const std::int32_t second = world.fuelled("Ships.Cruiser", 50.0f);
        SLFormation& formation = world.fleet({first, second});
        // Takes off what exceeds 1, so that both ships start from the health given to the replay.
        for (std::int32_t id : {first, second})
            world.get(id)->takeDamage(world.get(id)->getHealth() - 1.0f, 0.0f);
        const std::uint64_t seed = seedOfAHarmfulCyclone(world.random);
        world.random.seed(seed);

        formation.sufferCyclone(c.distance, c.strength);

        // Health and stream state are read before the replay, which seeds the same stream anew.
        const std::vector<float> after = {world.get(first)->getHealth(), world.get(second)->getHealth()};
        const std::uint64_t state = world.random.getState();
        const std::vector<float> expected =
            c.strikes ? replayCyclone(world.random, seed, c.distance, {1.0f, 1.0f}) : std::vector<float>{1.0f, 1.0f};
        EXPECT_EQ(expected, after);
        // Guards against a seed whose draws happen to do no harm. In the other cases the state
        // must still equal the seed, which means that not even the factor was drawn.
        if (c.strikes)
            EXPECT_LT(after[0] + after[1], 2.0f);
        else
            EXPECT_EQ(seed, state);
    }
}

TEST(SLFormationCyclone, aCarrierGroupsAirplanesAreSpared)
{
    SLFuelTestWorld world;
    const std::int32_t carrier = world.fuelled("Ships.Carrier", 50.0f);
    SLFormation& group = world.fleet({carrier});
    const std::int32_t fighter = world.fuelled("Airplanes.Fighter", 50.0f);
    world.child(group, {fighter}, "Fighter_Group");
    group.updateParams();
    // The sparing of airplanes is tested for this kind, so the test stops here if the tree was not
    // recognised as a carrier group.
    ASSERT_EQ(FK_CARRIER_GROUP, group.getKind());
    for (std::int32_t id : {carrier, fighter})
        world.get(id)->takeDamage(world.get(id)->getHealth() - 1.0f, 0.0f);
    const std::uint64_t seed = seedOfAHarmfulCyclone(world.random);
    world.random.seed(seed);

    group.sufferCyclone(150.0f, 50.0f);

    EXPECT_FLOAT_EQ(1.0f, world.get(fighter)->getHealth());
    const float carrierHealth = world.get(carrier)->getHealth();
    // The replay has one unit only. Had the fighter drawn a number before the carrier, the
    // carrier's health would not match.
    EXPECT_EQ(replayCyclone(world.random, seed, 150.0f, {1.0f}), std::vector<float>{carrierHealth});
}

TEST(SLFormationCyclone, wrecksAreDestroyedAndTheEmptiedFormationGoesWithDelay)
{
    SLFuelTestWorld world;
    const std::int32_t wreck = world.fuelled("Ships.Cruiser", 50.0f);
    SLFormation& formation = world.fleet({wreck});
    world.get(wreck)->takeDamage(world.get(wreck)->getHealth() - 0.005f, 0.0f);

    // No new damage is asked for, yet a unit at 0.005 counts as a wreck and is removed. The
    // formation is only marked as destroyed, which is why it can still be questioned below.
    formation.makeDamage(0.0f);

    EXPECT_FALSE(world.get(wreck));
    EXPECT_TRUE(formation.getAllUnits().empty());
    EXPECT_TRUE(formation.isDestroyed());
    EXPECT_EQ(1, world.countLog("SLFormation::makeDamage(), "));
    EXPECT_EQ(1, world.countLog("destroyFormation in SLFormation::makeDamage"));
}

namespace
{
// A cruiser's health after two cyclone hours from `seed`, the stream saved
// and loaded between them when `reload` is set.
float healthAfterTwoCyclones(std::uint64_t seed, bool reload)
{
    SLFuelTestWorld world;
    const std::int32_t cruiser = world.fuelled("Ships.Cruiser", 50.0f);
    SLFormation& formation = world.fleet({cruiser});
    world.get(cruiser)->takeDamage(world.get(cruiser)->getHealth() - 1.0f, 0.0f);
    world.random.seed(seed);
    formation.sufferCyclone(150.0f, 50.0f);
    if (reload)
    {
        const ObjectAttributeRef save = makeObjectAttribute("Save");
        world.random.save(save);
        // Moves the stream away from the saved position, so the second cyclone matches the unsaved
        // run only if load really restores it.
        world.random.seed(seed + 12345);
        world.random.load(save);
    }
    formation.sufferCyclone(150.0f, 50.0f);
    return world.get(cruiser)->getHealth();
}
}

TEST(SLFormationCyclone, aLoadedGameDrawsTheDamageTheUnsavedOneWould)
{
    for (std::uint64_t seed : {1u, 2u, 3u, 4u})
    {
        SCOPED_TRACE(seed);
        EXPECT_EQ(healthAfterTwoCyclones(seed, false), healthAfterTwoCyclones(seed, true));
    }
}

TEST(SLFormationCyclone, theHourlyStepMeetsTheNearestCycloneAndTheWalkOverRootsGoesOn)
{
    SLFuelTestWorld world;
    SLWeatherManager weather(SLWindField(), nullptr, 0);
    SLWeatherObject* cyclone = weather.addWeatherObject("Cyclone", -850.0f, -1000.0f, 600, 0.0f);
    ASSERT_NE(nullptr, cyclone);
    cyclone->restoreState(Ogre::Vector3::UNIT_X, 300, 50.0f);
    // Airplanes in flight do not repair first.
    const std::int32_t wreck = world.fuelled("Airplanes.Fighter", 50.0f);
    SLFormation& struck = world.fleet({wreck}, 1, "Fighter_Group");
    world.get(wreck)->takeDamage(world.get(wreck)->getHealth() - 0.005f, 0.0f);
    SLFormation& next = world.fleet({world.fuelled("Ships.Cruiser", 50.0f)});
    next.setTask(FT_MARCH);
    next.getRoute().addPoint(Ogre::Vector2(-1000.0f, -1000.0f));
    for (SLFormation* formation : {&struck, &next})
        formation->setPlayerId(1);
    // Kept because the formation is gone by the last check, when its reference may no longer be
    // used.
    const std::int32_t struckId = struck.getId();
    // A formation's hour comes when the minute plus its id is a multiple of 60, which spreads the
    // work. The sum here is 120.
    const std::uint32_t minute = 120 - static_cast<std::uint32_t>(struckId);
    world.ai->setUpdateCount(minute);

    // The first fleet loses its last unit during this walk. It must stay in its slot until the
    // walk is over, so that the second is still reached; the march ending in FT_NONE shows that it
    // was.
    formationTestForces(*world.ai, 1).update(minute);

    EXPECT_FALSE(world.get(wreck));
    EXPECT_EQ(1, world.countLog("destroyFormation in SLFormation::makeDamage"));
    EXPECT_EQ(FT_NONE, next.getTask());
    // The slot is emptied here and not during the update.
    world.formations->destroyDelayedFormations();
    EXPECT_EQ(nullptr, world.formations->getSlot(struckId));
}

namespace
{
// How many numbers the stream gave since it stood at `seed`; -1 beyond 20.
int drawsSince(SLRandom& random, std::uint64_t seed)
{
    // Replays from the seed until the state matches. On a match the stream stands where it was
    // before the call; after -1 it does not.
    const std::uint64_t now = random.getState();
    random.seed(seed);
    for (int draws = 0; draws <= 20; ++draws)
    {
        if (random.getState() == now)
            return draws;
        random.next();
    }
    return -1;
}

struct CycloneHourCase
{
    const char* what;
    std::uint32_t offHour;
    bool onBase;
    int draws;
};
}

TEST(SLFormationCyclone, aFormationMeetsCyclonesOnlyInItsHourAndAtSea)
{
    // One draw a minute decides on the radio; a cyclone draws its factor
    // and one number per unit.
    const CycloneHourCase cases[] = {
        {"at sea in its hour", 0, false, 4},
        {"at sea off its hour", 1, false, 1},
        {"on a base in its hour", 0, true, 1},
    };
    for (const CycloneHourCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLFuelTestWorld world;
        SLWeatherManager weather(SLWindField(), nullptr, 0);
        weather.addWeatherObject("Cyclone", -850.0f, -1000.0f, 600, 0.0f)
            ->restoreState(Ogre::Vector3::UNIT_X, 300, 50.0f);
        SLFormation& formation =
            world.fleet({world.fuelled("Ships.Cruiser", 50.0f), world.fuelled("Ships.Cruiser", 50.0f)});
        formation.setBaseId(c.onBase ? 0 : -1);
        // Minute plus id gives 120 for the formation's hour and 121 just after it.
        world.ai->setUpdateCount(120 + c.offHour - static_cast<std::uint32_t>(formation.getId()));
        // Seeded after the setup, so draws made while building the world are not counted. The
        // count below must start from the same number.
        world.random.seed(5);

        formation.update();

        // At sea in its hour the two cruisers give 1 + 1 + 2 = 4. In the other cases just the
        // radio's draw remains.
        EXPECT_EQ(c.draws, drawsSince(world.random, 5));
    }
}
