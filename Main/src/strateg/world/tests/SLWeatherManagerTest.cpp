/*
 * Checks how the weather manager spawns, moves, finds, saves and loads its clouds and cyclones.
 * Most tests run a manager without a scene on a map of 1000 by 1000, with a fixed seed so that
 * draws can be predicted by a second generator. The manager and the generator are reached through
 * global pointers that a newly built object takes over, so the order of construction matters, and
 * a test with several of them must select the right ones before it goes on. The save tests compare
 * attribute trees and object snapshots, and then let two games run side by side.
 */
#include "SLWeatherManager.h"

#include "SLCyclone.h"
#include "SLRandom.h"
#include "SLWeatherSceneSupport.h"
#include "SLWeatherTestSupport.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A seeded game's weather on a map of 1000 × 1000 without wind or scene.
struct WeatherGame
{
    // The generator is declared before the manager and so is built first; the manager may already
    // draw from it while making its initial spawns. With the default of zero spawns a test starts
    // with an empty sky.
    explicit WeatherGame(std::int32_t spawns = 0, std::uint64_t seed = 7)
        : random(seed), weather(SLWindField(1000, 1000), nullptr, spawns)
    {
    }

    // The running game's: each game of a test takes the globals in turn.
    void use()
    {
        theSLRandom = &random;
        theSLWeatherManager = &weather;
    }

    // The objects start in the middle and are slow: 0.01 times a life of 5000 is a way of 50,
    // against 500 to the nearest edge.
    void addMany(const char* kind, int count)
    {
        for (int i = 0; i < count; ++i)
            weather.addWeatherObject(kind, 500, 500, 5000, 0.01f);
    }

    ScriptTestEnvironment env;
    SLRandom random;
    SLWeatherManager weather;
};

// A snapshot of one object's visible state, for comparing two games after the same minute.
struct WeatherState
{
    std::string kind;
    float x, y, dx, dz, speed, percentage;
    std::int32_t life, remaining;
    float opacity;

    // Floats are compared exactly on purpose. Two games with the same state and draws must compute
    // the same bits, and a tolerance would hide the start of a drift.
    bool operator==(const WeatherState& o) const
    {
        return kind == o.kind && x == o.x && y == o.y && dx == o.dx && dz == o.dz && speed == o.speed
               && percentage == o.percentage && life == o.life && remaining == o.remaining && opacity == o.opacity;
    }
};

// Every leaf as path=text, in the tree's order.
std::string weatherTreeText(const AttributeRef& node, const std::string& path = "")
{
    // A null child is written out too, so a lost value shows up as a difference. An integer Count
    // of 3 directly below the root becomes "/Count=3"; an object without children adds no text.
    if (!node)
        return path + "=null\n";
    if (node->typeCode() != ATTR_OBJECT)
        return path + "=" + node->toString() + "\n";
    std::string text;
    const ObjectAttributeRef object(node);
    for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it)
        text += weatherTreeText(it->second, path + "/" + it->first);
    return text;
}

std::vector<WeatherState> weatherState(const SLWeatherManager& weather)
{
    std::vector<WeatherState> states;
    for (const auto& object : weather.getObjects())
    {
        // Cyclones alone have an opacity here; other kinds get -1 as a mark.
        const auto* cyclone = dynamic_cast<const SLCyclone*>(object.get());
        states.push_back({object->getKind(), object->getX(), object->getY(), object->getDirection().x,
                          object->getDirection().z, object->getSpeed(), object->getLifePercentage(),
                          object->getInitialLife(), object->getRemainingLife(),
                          cyclone != nullptr ? cyclone->getOpacity() : -1.0f});
    }
    return states;
}
}

TEST(SLWeatherManager, theSpawnRuleKeepsCloudsAndCyclonesInProportion)
{
    // The rows lie on both sides of a switch. Without cyclones, three clouds still lead to clouds
    // and four to a cyclone; with one cyclone the switch lies between five and six clouds. At
    // fifteen clouds and five cyclones nothing is added.
    const struct
    {
        int clouds, cyclones;
        const char* added;
    } cases[] = {{0, 0, "Clouds"}, {3, 0, "Clouds"}, {4, 0, "Cyclone"}, {5, 1, "Clouds"}, {6, 1, "Cyclone"},
                 {15, 5, ""},      {20, 5, ""},      {15, 6, ""}};
    for (const auto& c : cases)
    {
        WeatherGame game;
        game.addMany("Clouds", c.clouds);
        game.addMany("Cyclone", c.cyclones);
        const std::string where = std::to_string(c.clouds) + ", " + std::to_string(c.cyclones);
        game.weather.spawnRandom();
        const std::string added = std::string(c.added);
        EXPECT_EQ(c.clouds + (added == "Clouds" ? 1 : 0), game.weather.getCloudsCount()) << where;
        EXPECT_EQ(c.cyclones + (added == "Cyclone" ? 1 : 0), game.weather.getCycloneCount()) << where;
        if (!added.empty())
        {
            // A new object is appended, so the last one is the one just spawned.
            EXPECT_EQ(added, game.weather.getObjects().back()->getKind()) << where;
        }
    }
}

TEST(SLWeatherManager, aSpawnDrawsPlaceLifeAndSpeedEvenWhenItAddsNothing)
{
    WeatherGame game;
    game.addMany("Clouds", 15);
    game.addMany("Cyclone", 5);
    SLRandom expected(game.random.getState());
    // Building `expected` made it the global generator. Without this call the spawn would advance
    // the copy and not the game's own generator.
    game.use();
    game.weather.spawnRandom();
    // Four draws: y, x, life and speed. They are taken before the rule decides, so a full sky uses
    // up the same numbers and later draws stay predictable.
    for (int i = 0; i < 4; ++i)
        expected.next();
    EXPECT_EQ(expected.getState(), game.random.getState());
}

TEST(SLWeatherManager, aSpawnedObjectLiesOnTheMapWithItsDrawnLifeAndSpeed)
{
    WeatherGame game;
    SLRandom draws(game.random.getState());
    // Repeats the spawn's draws in its own order, y before x; swapping two lines here would give
    // other values. Life falls in 5000 to 9999 and speed in 0.03 to 1.02.
    const std::int32_t y = draws.next() % 1000;
    const std::int32_t x = draws.next() % 1000;
    const std::int32_t life = 5000 + draws.next() % 5000;
    const float speed = 0.03f + static_cast<float>(draws.next() % 100) / 100.0f;
    game.use();
    game.weather.spawnRandom();
    ASSERT_EQ(1u, game.weather.getObjects().size());
    const SLWeatherObject& clouds = *game.weather.getObjects().front();
    EXPECT_EQ(float(x), clouds.getX());
    EXPECT_EQ(float(y), clouds.getY());
    EXPECT_EQ(speed, clouds.getSpeed());
    // The drawn life is an upper limit, because it is shortened if the object would otherwise
    // leave the map.
    EXPECT_LE(clouds.getInitialLife(), life);
    // The fitted life ends on the map (along the drawn direction, which is
    // at least as long as the normalised one).
    const float travel = speed * static_cast<float>(clouds.getInitialLife());
    EXPECT_TRUE(game.weather.getField().contains(clouds.getX() + clouds.getDirection().x * travel,
                                                 clouds.getY() + clouds.getDirection().z * travel));
}

TEST(SLWeatherManager, theRuleNeverMakesASixthCycloneOrASixteenthCloud)
{
    WeatherGame game(15, 1234);
    std::int32_t mostCyclones = 0;
    std::int32_t mostClouds = 0;
    for (std::uint32_t minute = 1; minute <= 10000; ++minute)
    {
        game.weather.update(minute, runningWeatherTime());
        mostCyclones = std::max(mostCyclones, game.weather.getCycloneCount());
        mostClouds = std::max(mostClouds, game.weather.getCloudsCount());
        ASSERT_LE(game.weather.getCycloneCount(), 5) << minute;
        ASSERT_LE(game.weather.getCloudsCount(), 15) << minute;
    }
    // Shows that the limits were put to the test: a manager that spawned nothing would also pass
    // the checks in the loop.
    EXPECT_GT(mostCyclones, 0);
    EXPECT_GT(mostClouds, 3);
}

TEST(SLWeatherManager, anObjectStartingOffTheMapGoesAtItsFirstUpdate)
{
    WeatherGame game;
    // One start just beyond the edge and one far away, where no shortened life could bring the
    // object onto the map.
    for (const float x : {-10.0f, -1.0e6f})
    {
        const SLWeatherObject* outside = game.weather.addWeatherObject("Cyclone", x, 500, 5000, 1.0f);
        EXPECT_EQ(1, game.weather.getCycloneCount()) << x;
        EXPECT_GE(outside->getInitialLife(), 0) << x;
        // This update destroys the object, so `outside` must not be used after it.
        game.weather.updateObjects(1, false, runningWeatherTime());
        EXPECT_TRUE(game.weather.getObjects().empty()) << x;
        EXPECT_EQ(0, game.weather.getCycloneCount()) << x;
    }
}

TEST(SLWeatherManager, aLifeThatWouldLeaveTheMapShrinksByThirds)
{
    WeatherGame game;
    const SLWeatherObject* clouds = game.weather.addWeatherObject("Clouds", 999, 999, 9000, 1.0f);
    // From the corner every drawn direction but a null one leaves at once;
    // the fitted life is one of the thirds of 9000 that stays on the map.
    const std::int32_t life = clouds->getInitialLife();
    // Follows the same steps as the fitting, cutting to a whole number each time: 9000, 6000,
    // 4000, 2666 and so on. The fitted life must be one of these values. The loop ends because the
    // life is not negative and the steps reach 0.
    std::int32_t step = 9000;
    while (step > life)
        step = static_cast<std::int32_t>(step * 0.6666666666666666);
    EXPECT_EQ(step, life);
}

TEST(SLWeatherManager, scriptsAddACycloneForAnyKindButClouds)
{
    WeatherGame game;
    ScriptManager scripts;
    // The script function works on this manager, the one built last, and not on game.weather. The
    // game is here for its log and its generator.
    SLWeatherManager weather(SLWindField(1000, 1000), nullptr, 0);
    const ScriptContextRef context = scripts.getCurrentContext();
    // 'x' is no known kind and still gives a cyclone, and the fractional life 3000.7 is accepted.
    ASSERT_EQ(0, context->doString("a = sl_add_weather_object('x', 100, 200, 3000.7, 0.5) "
                                   "b = sl_add_weather_object('Clouds', 300, 400, 3000, 0.5)"));
    ASSERT_EQ(2u, weather.getObjects().size());
    EXPECT_STREQ("Cyclone", weather.getObjects()[0]->getKind());
    EXPECT_STREQ("Clouds", weather.getObjects()[1]->getKind());
    EXPECT_EQ(100.0f, weather.getObjects()[0]->getX());
    EXPECT_EQ(400.0f, weather.getObjects()[1]->getY());
}

TEST(SLWeatherManager, scriptArgumentsThatAreNoMapPointOrLifeAreRefused)
{
    WeatherGame game;
    ScriptManager scripts;
    SLWeatherManager weather(SLWindField(1000, 1000), nullptr, 0);
    const ScriptContextRef context = scripts.getCurrentContext();
    // In turn: not a number, a coordinate too large for a float, a life too large for 32 bits, a
    // negative life, and an infinite speed. A refusal is logged but is no script error, so
    // doString still returns 0.
    for (const char* call : {"sl_add_weather_object('Clouds', 0/0, 1, 10, 1)",
                             "sl_add_weather_object('Clouds', 1, 1e300, 10, 1)",
                             "sl_add_weather_object('Clouds', 1, 1, 1e12, 1)",
                             "sl_add_weather_object('Clouds', 1, 1, -5, 1)",
                             "sl_add_weather_object('Clouds', 1, 1, 10, 1/0)"})
        EXPECT_EQ(0, context->doString(std::string("ok = ") + call)) << call;
    EXPECT_TRUE(weather.getObjects().empty());
    EXPECT_TRUE(game.env.log.contains("needs a map point"));
}

TEST(SLWeatherManager, findNearestChoosesByKindAndDistance)
{
    WeatherGame game;
    SLWeatherManager& weather = game.weather;
    // Seen from (100, 100), the cloud is 10 away and both cyclones are 30 away. The tie shows that
    // the cyclone added first wins.
    const SLWeatherObject* cloudNear = weather.addWeatherObject("Clouds", 110, 100, 10, 0.0f);
    const SLWeatherObject* cycloneFirst = weather.addWeatherObject("Cyclone", 100, 130, 10, 0.0f);
    const SLWeatherObject* cycloneSecond = weather.addWeatherObject("Cyclone", 130, 100, 10, 0.0f);
    const struct
    {
        const char* kind;
        const SLWeatherObject* nearest;
        float distance;
    } cases[] = {{"Cyclone", cycloneFirst, 30.0f}, {"Clouds", cloudNear, 10.0f}, {"", cloudNear, 10.0f},
                 {"Rain", nullptr, -1.0f}};
    for (const auto& c : cases)
    {
        // Starts at -1 so that the "Rain" row can show that a search without a match leaves the
        // distance alone.
        float distance = -1.0f;
        EXPECT_EQ(c.nearest, weather.findNearest(Ogre::Vector2(100, 100), distance, c.kind)) << c.kind;
        EXPECT_FLOAT_EQ(c.distance, distance) << c.kind;
    }
    (void)cycloneSecond;
}

TEST(SLWeatherManager, findNearestInAnEmptySkyGivesNullAndKeepsTheDistance)
{
    WeatherGame game;
    float distance = 42.0f;
    EXPECT_EQ(nullptr, game.weather.findNearest(Ogre::Vector2(1, 1), distance, ""));
    EXPECT_EQ(42.0f, distance);
}

TEST(SLWeatherManager, warmUpRunsTenMinutesAtOnce)
{
    WeatherGame game;
    const SLWeatherObject* clouds = game.weather.addWeatherObject("Clouds", 500, 500, 5000, 0.01f);
    game.weather.warmUp();
    // The ten minutes come off the remaining life, while the initial life stays as it was fitted.
    EXPECT_EQ(clouds->getInitialLife() - 10, clouds->getRemainingLife());
    EXPECT_EQ(clouds, game.weather.getObjects().front().get());
}

TEST(SLWeatherManager, saveAndLoadGiveTheSameWeatherAndTheSameDraws)
{
    WeatherGame original(15, 99);
    // Another seed gives this game weather of its own, which the load has to replace completely.
    WeatherGame loaded(15, 5);
    // `loaded` was built last and holds the globals, so the original must take them back before it
    // runs.
    original.use();
    for (std::uint32_t minute = 1; minute <= 500; ++minute)
        original.weather.update(minute, runningWeatherTime());
    const ObjectAttributeRef saved = makeObjectAttribute("Save");
    ASSERT_TRUE(original.weather.save(saved));
    ASSERT_TRUE(original.random.save(saved));

    loaded.use();
    // The generator is restored before the weather. If loading the weather drew any numbers, the
    // two games would drift apart in the minutes that follow.
    ASSERT_TRUE(loaded.random.load(saved));
    ASSERT_TRUE(loaded.weather.load(saved));
    // Saving the loaded game again and comparing the texts shows that the load keeps what the save
    // wrote.
    const ObjectAttributeRef again = makeObjectAttribute("Save");
    ASSERT_TRUE(loaded.weather.save(again));
    EXPECT_EQ(weatherTreeText(saved->getChild("SLWeather")), weatherTreeText(again->getChild("SLWeather")));
    EXPECT_EQ(original.weather.getCloudsCount(), loaded.weather.getCloudsCount());
    EXPECT_EQ(original.weather.getCycloneCount(), loaded.weather.getCycloneCount());

    for (std::uint32_t minute = 501; minute <= 600; ++minute)
    {
        // Updates draw from the global generator, so the games have to be switched within each
        // minute.
        original.use();
        original.weather.update(minute, runningWeatherTime());
        loaded.use();
        loaded.weather.update(minute, runningWeatherTime());
        ASSERT_TRUE(weatherState(original.weather) == weatherState(loaded.weather)) << minute;
    }
    // Equal next draws mean that both games also used up equally many numbers.
    EXPECT_EQ(original.random.next(), loaded.random.next());
}

namespace
{
// Needs a manager with a scene, since the view is used without a null check.
std::vector<bool> weatherParticles(const SLWeatherManager& weather)
{
    std::vector<bool> shown;
    for (const auto& object : weather.getObjects())
        shown.push_back(object->getView()->hasParticles());
    return shown;
}
}

// Particles keep an object past its life, so a loaded object must show them
// exactly when the saved one did; a save that does not say shows them all.
TEST(SLWeatherManager, theParticlesShownSurviveSaveAndLoad)
{
    WeatherScene scene;
    auto weather = scene.makeWeather();
    // Fast-forwarding the first and last object gives them particles, while the two between have
    // none yet. A load that showed all or none would fail on this mix.
    weather->addWeatherObject("Clouds", 100, 100, 5000, 0.01f)->getView()->fastForward();
    weather->addWeatherObject("Clouds", 200, 200, 5000, 0.01f);
    weather->addWeatherObject("Cyclone", 300, 300, 5000, 0.01f);
    weather->addWeatherObject("Cyclone", 400, 400, 5000, 0.01f)->getView()->fastForward();
    const std::vector<bool> shown = weatherParticles(*weather);
    ASSERT_EQ((std::vector<bool>{true, false, false, true}), shown);
    const ObjectAttributeRef saved = makeObjectAttribute("Save");
    ASSERT_TRUE(weather->save(saved));

    // Loads into the same manager: the four objects are replaced and not added to, or the lists
    // would differ in length.
    ASSERT_TRUE(weather->load(saved));
    EXPECT_EQ(shown, weatherParticles(*weather));

    const ObjectAttributeRef section = getChildObject(saved, "SLWeather", false);
    // Entries are named Object0 to Object3; without their Particles value they count as showing
    // particles.
    for (int i = 0; i < 4; ++i)
        getChildObject(section, "Object" + std::to_string(i), false)->removeChild("Particles");
    ASSERT_TRUE(weather->load(saved));
    EXPECT_EQ(std::vector<bool>(4, true), weatherParticles(*weather));
}

TEST(SLWeatherManager, aSaveWithoutWeatherKeepsTheSpawnedWeather)
{
    WeatherGame game(15);
    const std::size_t spawned = game.weather.getObjects().size();
    ASSERT_GT(spawned, 0u);
    // Without a weather section the load reports false before it touches the existing objects.
    EXPECT_FALSE(game.weather.load(makeObjectAttribute("Save")));
    EXPECT_EQ(spawned, game.weather.getObjects().size());
}

TEST(SLWeatherManager, damagedEntriesOfASaveAreSkipped)
{
    WeatherGame game;
    game.addMany("Cyclone", 2);
    const ObjectAttributeRef saved = makeObjectAttribute("Save");
    ASSERT_TRUE(game.weather.save(saved));
    const ObjectAttributeRef section = getChildObject(saved, "SLWeather", false);
    // Three kinds of damage: entry 0 has a coordinate that is no number, entry 1 lacks its
    // opacity, and a Count of 3 promises an entry 2 that does not exist.
    writeChildValue<StringAttribute>(getChildObject(section, "Object0", false), "X", "east");
    getChildObject(section, "Object1", false)->removeChild("Opacity");
    writeChildValue<IntegerAttribute>(section, "Count", 3);
    WeatherGame loaded;
    // Damaged entries do not make the load fail; it returns true with an empty sky.
    EXPECT_TRUE(loaded.weather.load(saved));
    EXPECT_TRUE(loaded.weather.getObjects().empty());
    EXPECT_EQ(0, loaded.weather.getCycloneCount());
    EXPECT_TRUE(loaded.env.log.contains("weather entry 2 cannot be read"));
}

TEST(SLWeatherManager, aHugeCountReadsOnlyTheEntriesTheSaveHolds)
{
    WeatherGame game;
    game.addMany("Cyclone", 2);
    const ObjectAttributeRef saved = makeObjectAttribute("Save");
    ASSERT_TRUE(game.weather.save(saved));
    // The largest 32-bit count. The load must be bounded by the entries present, so it reads two
    // and logs the mismatch.
    writeChildValue<IntegerAttribute>(getChildObject(saved, "SLWeather", false), "Count", 2147483647);
    WeatherGame loaded;
    EXPECT_TRUE(loaded.weather.load(saved));
    EXPECT_EQ(2u, loaded.weather.getObjects().size());
    EXPECT_TRUE(loaded.env.log.contains("is more than the section holds"));
}
