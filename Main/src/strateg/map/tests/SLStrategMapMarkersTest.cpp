/*
 * Checks what the map does with all its markers at once: finding formations inside a selection
 * frame, stepping the fading of the markers, and refusing to pick one without a camera. The fade
 * is tested twice, first by calling the map directly and then through the AI's minute loop, which
 * has to reach the same map call.
 */
#include "SLStrategMap.h"

#include "SLMarkerTestSupport.h"

#include <gtest/gtest.h>

TEST(SLStrategMap, theFrameSelectsVisibleFormationMarkersInsideIt)
{
    MarkerBoard board;
    board.addFormation(0, 100, 100);
    board.addFormation(1, 200, 150);
    // The hidden formation and the battle use up numbers too, which is why the last formation is
    // expected as Fish4.
    MarkerFormation& hidden = board.addFormation(0, 150, 120);
    hidden.hide();
    board.addMarker("battle", "Battle", 120, 300);
    board.addFormation(0, 300, 100);
    struct Case
    {
        const char* what;
        float x1, y1, x2, y2;
        std::vector<std::string> names;
    };
    // The frame includes its left and top edges but not the right and bottom ones: from (100, 100)
    // to (200, 150) it holds Fish0 on the first corner and leaves out Fish1 on the second.
    const Case cases[] = {
        {"around the first two", 50, 50, 250, 250, {"Fish0", "Fish1"}},
        {"right and bottom edges excluded", 100, 100, 200, 150, {"Fish0"}},
        {"a battle is no formation", 100, 250, 400, 400, {}},
        {"everything", 0, 0, 640, 640, {"Fish0", "Fish1", "Fish4"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        for (const SLFish* fish : board.map->getFishesInRect(c.x1, c.y1, c.x2, c.y2))
            names.push_back(fish->getName());
        EXPECT_EQ(c.names, names);
    }
}

TEST(SLStrategMap, eachMinuteEveryMarkerTakesOneLookStep)
{
    MarkerBoard board;
    SLFish& first = board.fishOf(board.addFormation(0, 100, 100));
    SLFish& second = board.addMarker("battle", "Battle", 300, 300);
    first.startFade(0.5f);
    second.startFade(0.4f);
    board.map->updateMarkerLooks();
    // One look step takes 0.001 off a fading marker's opacity, here from 0.5 to 0.499.
    EXPECT_NEAR(0.499f, first.getOpacity(), 1e-5f);
    EXPECT_NEAR(0.399f, second.getOpacity(), 1e-5f);
}

TEST(SLStrategMap, withoutACameraNoMarkerIsPicked)
{
    MarkerBoard board;
    board.addFormation(0, 100, 100);
    EXPECT_EQ(-1, board.map->getFishIdAt(0.0f, 0.0f, false));
}

TEST(SLStrategMap, theMinuteLoopStepsTheMarkersLooks)
{
    // A clock on which exactly one minute of game time passes, so a single update runs the minute
    // loop once and the opacity falls by one step.
    class OneMinute : public SLGameClock
    {
    public:
        std::int32_t getScale() const override { return 1; }
        double getGameDuration() const override { return 1.0; }
    };
    MarkerBoard board;
    SLFish& fish = board.fishOf(board.addFormation(0, 100, 100));
    fish.startFade(0.5f);
    board.ai->update(OneMinute());
    EXPECT_EQ(1u, board.ai->getUpdateCount());
    EXPECT_NEAR(0.499f, fish.getOpacity(), 1e-5f);
}
