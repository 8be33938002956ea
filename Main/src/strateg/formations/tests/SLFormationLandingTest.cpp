/*
 * Compares the units a landing loses with a list worked out ahead from the same stream of random
 * numbers. A test builds a squadron, seeds the stream through the helpers, calls landingLosses()
 * and checks which ids are left. Nothing may draw from the stream between the last helper call and
 * the landing, or the two would drift apart. Missions and battles are covered too, where no unit
 * may be lost.
 */
#include "SLFormation.h"

#include "SLFormationJoinTestSupport.h"
#include "SLFormationLandingTestSupport.h"
#include "SLWeatherManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Enough units for a small chance to show. A unit reaches its crash draw about half the time, so
// at 3 percent some 60 * 0.5 * 0.03 = 0.9 units are lost on average.
constexpr int LANDING_UNITS = 60;

// A landingSquadron of fighters whose pilots all have that level and whose health
// is that share of the full one.
SLFormation& landingSquadron(SLJoinTestWorld& world, int pilotLevel, float health)
{
    SLFormation& formation = world.formation("Fighter_Squadron");
    for (int i = 0; i < LANDING_UNITS; ++i)
    {
        const std::int32_t id = world.unit("Airplanes.Fighter");
        // The damage is the missing share: health 1.0 takes nothing, 0.5 takes half of the maximum
        // and 0.0 takes all of it.
        world.get(id)->takeDamage(world.get(id)->getMaxHealth() * (1.0f - health), 0.0f);
        formation.addUnit(id, false);
    }
    formation.updateParams();
    givePilots(world, formation, pilotLevel);
    return formation;
}

// A weather object of the kind (none: clear skies) that far east of the
// formation, at that share of its life.
struct LandingWeather
{
    const char* kind;
    float distance;
    float strength;
};

void placeLandingWeather(SLWeatherManager& weather, const SLFormation& formation, const LandingWeather& wanted)
{
    if (!wanted.kind)
        return;
    float x = 0.0f;
    float y = 0.0f;
    formation.getPosition(x, y);
    SLWeatherObject* object = weather.addWeatherObject(wanted.kind, x + wanted.distance, y, 1000, 0.0f);
    // An ASSERT leaves just this helper and needs it to return void; the calling test goes on
    // after a failure.
    ASSERT_TRUE(object);
    object->restoreState(object->getDirection(), 500, wanted.strength);
}

// Walks both lists once, so the crashed positions must be in rising order, as expectedCrashes()
// gives them. Ids 7, 8, 9 with position 1 crashed leave 7 and 9.
std::vector<std::int32_t> landingSurvivorsExpected(const std::vector<std::int32_t>& ids,
                                            const std::vector<std::size_t>& crashed)
{
    std::vector<std::int32_t> left;
    std::size_t next = 0;
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        if (next < crashed.size() && crashed[next] == i)
            ++next;
        else
            left.push_back(ids[i]);
    }
    return left;
}

std::vector<std::int32_t> landingSurvivors(const SLJoinTestWorld& world, const std::vector<std::int32_t>& ids)
{
    std::vector<std::int32_t> left;
    // Keeps the order of the ids, so the result can be compared directly with the expected list.
    for (std::int32_t id : ids)
        if (world.get(id))
            left.push_back(id);
    return left;
}
}

TEST(SLFormationLanding, theUnitsLostAreThoseWhoseDrawFallsBelowTheirChance)
{
    struct Case
    {
        const char* what;
        float skill;
        int pilotLevel;   // experience = level + 1
        float health;
        LandingWeather weather;
        float chance;     // percent
    };
    const LandingWeather clear{nullptr, 0.0f, 0.0f};
    // Each row changes one thing against the first. The weather rows mark the edges: a distance of
    // 199 counts and 200 does not, a strength of 11 counts while 10 and 95 do not.
    const Case cases[] = {
        {"a carrier landing of veterans in full health", 0.9f, 3, 1.0f, clear, 3.0f},
        {"a clumsy landing", 0.5f, 3, 1.0f, clear, 15.0f},
        {"pilots of experience 3", 0.9f, 2, 1.0f, clear, 3.4f},
        {"pilots of experience 2", 0.9f, 1, 1.0f, clear, 3.6f},
        {"half-wrecked airplanes", 0.9f, 3, 0.5f, clear, 13.0f},
        {"a cyclone close by", 0.9f, 3, 1.0f, {"Cyclone", 50.0f, 50.0f}, 9.0f},
        {"clouds close by", 0.9f, 3, 1.0f, {"Clouds", 199.0f, 11.0f}, 9.0f},
        {"a cyclone out of reach", 0.9f, 3, 1.0f, {"Cyclone", 200.0f, 50.0f}, 3.0f},
        {"a cyclone still forming", 0.9f, 3, 1.0f, {"Cyclone", 50.0f, 95.0f}, 3.0f},
        {"a cyclone dying away", 0.9f, 3, 1.0f, {"Cyclone", 50.0f, 10.0f}, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLJoinTestWorld world;
        SLFormation& formation = landingSquadron(world, c.pilotLevel, c.health);
        // Not passed to landingLosses(), so it has to be alive in this scope when the landing
        // looks for weather.
        SLWeatherManager weather(SLWindField(1000, 1000), nullptr, 0);
        placeLandingWeather(weather, formation, c.weather);
        // Taken before the landing, because afterwards the lost units are no longer listed.
        const std::vector<std::int32_t> ids = formation.getAllUnits();
        // With this seed a chance 0.2 too low or too high loses other units. That is also the gap
        // between the rows of 3.4 and 3.6 percent, so mixing those up would show.
        const std::uint32_t seed = seedSeparating(LANDING_UNITS, c.chance, 0.2f);
        const std::vector<std::size_t> crashed = expectedCrashes(seed, std::vector<float>(LANDING_UNITS, c.chance));
        ASSERT_FALSE(crashed.empty());

        EXPECT_EQ(static_cast<std::int32_t>(crashed.size()), formation.landingLosses(c.skill));

        EXPECT_EQ(landingSurvivorsExpected(ids, crashed), landingSurvivors(world, ids));
        EXPECT_EQ(static_cast<std::int32_t>(LANDING_UNITS - crashed.size()), formation.getUnitsCount());
    }
}

TEST(SLFormationLanding, aBusyUnitIsNeverLostAndDrawsOnlyOnce)
{
    SLJoinTestWorld world;
    SLFormation& formation = landingSquadron(world, 3, 1.0f);
    const std::vector<std::int32_t> ids = formation.getAllUnits();
    std::vector<float> chances(LANDING_UNITS, 15.0f);
    for (std::size_t i = 0; i < ids.size(); i += 2)
    {
        world.get(ids[i])->setAmmoChangeTime(60);
        // A negative chance stands for a busy unit: it uses up its first draw and no second one.
        // If it drew more or less, the units after it would get shifted numbers.
        chances[i] = -1.0f;
    }
    const std::vector<std::size_t> crashed = expectedCrashes(11, chances);
    ASSERT_FALSE(crashed.empty());

    EXPECT_EQ(static_cast<std::int32_t>(crashed.size()), formation.landingLosses(0.5f));

    EXPECT_EQ(landingSurvivorsExpected(ids, crashed), landingSurvivors(world, ids));
}

TEST(SLFormationLanding, nobodyIsLostInAMissionOrInABattle)
{
    struct Case
    {
        const char* what;
        bool mission;
        std::int32_t battle;
    };
    const Case cases[] = {
        {"in a mission", true, SLFormation::invalid_battle_id},
        {"in a battle", false, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLJoinTestWorld world;
        world.host.missionMode = c.mission;
        SLFormation& formation = landingSquadron(world, 0, 0.0f);
        formation.setBattleId(c.battle);

        // Skill, pilots and health are all far worse than in the table above, so a landing that
        // did count would be expected to lose units. No seed is needed, as the answer must be 0 on
        // any stream.
        EXPECT_EQ(0, formation.landingLosses(-10.0f));
        EXPECT_EQ(LANDING_UNITS, formation.getUnitsCount());
    }
}
