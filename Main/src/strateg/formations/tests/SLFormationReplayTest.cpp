/*
 * Runs the same three game days twice from one seed and demands identical results for every hour.
 * ReplayWorld seeds the random sources, creates the players and remembers the id of each formation
 * built with make. replayThreeDays sets up six formations and a cyclone, steps the AI minute by
 * minute and takes a snapshot each hour. The test compares both histories exactly and then checks
 * that something really happened in them, since two idle runs would be equal as well.
 */
#include "SLFormation.h"

#include "OgreExt/Math.h"
#include "SLFormationMapTestSupport.h"
#include "SLFuelManagerTestSupport.h"
#include "SLMinuteLoop.h"
#include "SLWeatherManager.h"
#include "SLWeatherObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace
{
constexpr std::uint8_t REPLAY_JAPAN = 1;

// A calendar that grants one game minute each frame.
struct ReplayMinuteClock : SLGameClock
{
    std::int32_t getScale() const override { return 1; }
    double getGameDuration() const override { return 1.0; }
};

// What an hour shows of one formation; a formation that is gone has -1
// units.
struct ReplayState
{
    std::int32_t id;
    float x;
    float y;
    float fuel;
    float health;
    std::int32_t task;
    std::int32_t units;
    bool operator==(const ReplayState& other) const
    {
        // Floats are compared exactly on purpose, as a replay has to match to the last bit of its
        // values. A new field must go into both tie calls, or a difference in it goes unnoticed.
        return std::tie(id, x, y, fuel, health, task, units)
               == std::tie(other.id, other.x, other.y, other.fuel, other.health, other.task, other.units);
    }
};

struct ReplayWorld : SLFormationMapWorld
{
    // The weather's first clouds and cyclones draw from the stream too.
    explicit ReplayWorld(std::uint64_t seed) : SLFormationMapWorld(SL_FUEL_TEST_PARAMS)
    {
        // Both random sources have to be set before the players are created. The table belongs to
        // the Math class and not to this world, so it is rebuilt for each run; otherwise the
        // second run could start from what the first left behind.
        random.seed(seed);
        OgreExt::Math::buildRandTable(static_cast<std::uint32_t>(seed));
        ai = makeFormationTestPlayers(*this);
    }
    ~ReplayWorld()
    {
        // The formations sit in the base class and would otherwise be destroyed after ai.
        formations.reset();
        ai.reset();
    }
    ReplayWorld(const ReplayWorld&) = delete;
    ReplayWorld& operator=(const ReplayWorld&) = delete;

    std::int32_t fuelled(const char* path, float fuel)
    {
        const std::int32_t id = unit(path);
        get(id)->setFuel(fuel);
        return id;
    }
    // Japan's formation at (x, 100) marching north and back when `marching`.
    SLFormation& make(float x, std::initializer_list<std::int32_t> unitIds, const char* type, bool marching)
    {
        SLFormation& made = placed(x, 100.0f, REPLAY_JAPAN, type);
        for (std::int32_t id : unitIds)
            made.addUnit(id, false);
        made.updateParams();
        made.setPlayerId(REPLAY_JAPAN);
        if (marching)
        {
            // The route starts at the formation's own position and runs the 2300 units north, back
            // and north again. It is filled in before the march is ordered.
            for (float y : {100.0f, 2400.0f, 100.0f, 2400.0f})
                made.getRoute().addPoint(Ogre::Vector2(x, y));
            made.setTask(FT_MARCH);
        }
        // The order of the make calls fixes a formation's index in each snapshot, which the test
        // uses to pick single formations.
        ids.push_back(made.getId());
        return made;
    }
    std::vector<ReplayState> snapshot() const
    {
        std::vector<ReplayState> states;
        for (std::int32_t id : ids)
        {
            const SLFormation* formation = formations->getFormation(id);
            // These values remain when the id is no longer found, so a lost formation keeps its
            // place in the list and the indexes of the others do not shift.
            ReplayState state{id, 0.0f, 0.0f, 0.0f, 0.0f, -1, -1};
            if (formation != nullptr)
            {
                state = {id, formation->getPosX(), formation->getPosY(), 0.0f, 0.0f, formation->getTask(),
                         static_cast<std::int32_t>(formation->getAllUnits().size())};
                // Fuel and health are sums over the units, so losing a unit lowers them too.
                for (std::int32_t unitId : formation->getAllUnits())
                {
                    state.fuel += get(unitId)->getFuel();
                    state.health += get(unitId)->getHealth();
                }
            }
            states.push_back(state);
        }
        return states;
    }

    std::unique_ptr<SLMainAI> ai;
    std::vector<std::int32_t> ids;
};

// Six formations of one player over three strategic days; what every hour
// showed.
std::vector<std::vector<ReplayState>> replayThreeDays(std::uint64_t seed)
{
    ReplayWorld world(seed);
    // A lasting cyclone beside the waiting tanker division.
    SLWeatherObject* cyclone = world.ai->getWeather()->addWeatherObject("Cyclone", 120.0f, 250.0f, 5000, 0.0f);
    world.make(20.0f, {world.fuelled("Ships.Cruiser", 100.0f)}, "Division_usa", true);
    world.make(40.0f, {world.fuelled("Ships.Destroyer", 10.0f)}, "Division_usa", true);
    world.make(60.0f, {world.fuelled("Airplanes.Fighter", 100.0f)}, "Fighter_Group", true);
    world.make(80.0f, {world.fuelled("Airplanes.Fighter", 30.0f)}, "Fighter_Group", false);
    SLFormation& carriers = world.make(100.0f, {world.fuelled("Ships.Carrier", 100.0f)}, "Division_usa", true);
    // Created through child and not make, so the fighter group on the carrier has no snapshot
    // entry of its own. The carrier formation needs another updateParams after gaining it.
    world.child(carriers, {world.fuelled("Airplanes.Fighter", 100.0f)}, "Fighter_Group");
    carriers.updateParams();
    // Created on its own line because its id is needed again for loading the oil.
    const std::int32_t tanker = world.fuelled("Ships.Tanker", 100.0f);
    SLFormation& tankers =
        world.make(120.0f, {tanker, world.fuelled("Ships.Cruiser", 20.0f)}, "Division_usa", false);
    world.get(tanker)->getCargoHold()->add("Resources", "Oil", 200.0f);
    tankers.updateParams();

    if (cyclone != nullptr)
        cyclone->restoreState(Ogre::Vector3::UNIT_X, 4000, 80.0f);
    // The starting state is entry 0, so entry n shows the world after n hours.
    std::vector<std::vector<ReplayState>> hours{world.snapshot()};
    const ReplayMinuteClock clock;
    for (std::uint32_t minute = 1; minute <= 3 * SLMinuteLoop::MINUTES_PER_DAY; ++minute)
    {
        world.ai->update(clock);
        if (minute % 60 == 0)
            hours.push_back(world.snapshot());
    }
    return hours;
}
}

TEST(SLFormationReplay, oneSeedReplaysThreeDaysOfSixFormationsHourByHour)
{
    const std::vector<std::vector<ReplayState>> first = replayThreeDays(7);
    const std::vector<std::vector<ReplayState>> second = replayThreeDays(7);

    // One starting state plus 72 hours makes 73. The assertion stops the test here if that fails,
    // because the checks below index into the lists.
    ASSERT_EQ(73u, first.size());
    EXPECT_TRUE(first == second);
    // The days were lived: formations moved, burnt fuel and lost airplanes.
    EXPECT_FALSE(first.front() == first.back());
    // Index 3 is the waiting fighter group that began with 30 fuel; -1 units means it no longer
    // exists.
    EXPECT_EQ(-1, first.back()[3].units);
    // Index 0 is the marching cruiser, which must have left its starting y within the first hour.
    EXPECT_NE(first.front()[0].y, first[1][0].y);
    // Index 2 is the marching fighter group, which began with 100 fuel.
    EXPECT_LT(first.back()[2].fuel, first.front()[2].fuel);
    // The cyclone struck the tanker division.
    EXPECT_LT(first.back()[5].health, first.front()[5].health);
}
