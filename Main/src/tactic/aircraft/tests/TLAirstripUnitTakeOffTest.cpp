/*
 * Launches parked aircraft from land airfields and a catapult and counts the strip's updates to
 * see when a run begins, how it moves and how it ends. launchPlane either starts the run at once
 * or leaves the aircraft's name in TakeOffQueue, from which later updates take it when enough
 * steps have passed since the last run. The last test puts its own host and placer in place of the
 * fixture's to check the limit on aircraft, and must put things back before it ends.
 */
#include "AirfieldParkingTestSupport.h"
#include "FakePlacerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
class TLAirstripUnitTakeOffTest : public AirfieldParkingFixture
{
protected:
    // Made in the air and then taken in by the strip. It ends in state 3, the state that a refused
    // launch leaves it in.
    TLAirUnit& parkedOn(TLAirstripUnit& strip, const std::string& name)
    {
        TLAirUnit& plane = typed(name, "F1M", Ogre::Vector3(0, 300, 0));
        strip.addAirplane(&plane);
        return plane;
    }
    // The queue holds names and not pointers, so an aircraft is looked up by its name.
    static bool waits(const TLAirstripUnit& strip, const TLUnit& plane)
    {
        return std::find(strip.TakeOffQueue.begin(), strip.TakeOffQueue.end(), plane.Name) != strip.TakeOffQueue.end();
    }
    // The updates after which each aircraft left the queue, counted from
    // the launches (0: at its launch).
    std::map<std::string, int> runStarts(TLAirstripUnit& strip, const std::vector<TLAirUnit*>& launched, int updates)
    {
        // An aircraft that never begins its run gets no entry, so it shows up as a difference when
        // the maps are compared.
        std::map<std::string, int> starts;
        for (TLAirUnit* plane : launched)
        {
            strip.launchPlane(plane);
            if (!waits(strip, *plane))
                starts[plane->Name] = 0;
        }
        for (int update = 1; update <= updates; ++update)
        {
            strip.update();
            // Several aircraft may be out of the queue by now; the count test keeps the first
            // update for each and stops later ones from overwriting it.
            for (TLAirUnit* plane : launched)
                if (!waits(strip, *plane) && starts.count(plane->Name) == 0)
                    starts[plane->Name] = update;
        }
        return starts;
    }
};
} // namespace

TEST_F(TLAirstripUnitTakeOffTest, runsBeginAtLeast166StepsApartTheWaitingOnesInNameOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> launchOrder;
        // Steps since the last run began when the launches come.
        std::int32_t sinceLastRun;
        std::map<std::string, int> starts;
    };
    // With 500 steps behind it the strip lets the first launch go at once, even C, whose name
    // comes last. With 0 behind it even the first has to wait: A goes at 166, B at 332 and C at
    // 498.
    const Case cases[] = {
        {"the first at once, a second 166 steps later", {"A", "B"}, 500, {{"A", 0}, {"B", 166}}},
        {"the first launched at once, the others by name", {"C", "A", "B"}, 500, {{"C", 0}, {"A", 166}, {"B", 332}}},
        {"all waiting, by name", {"C", "B", "A"}, 0, {{"A", 166}, {"B", 332}, {"C", 498}}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLAirstripUnit& strip = landField("Runway" + suffix);
        // Names sort as the letters do.
        std::map<std::string, TLAirUnit*> byLetter;
        for (const char* letter : {"A", "B", "C"})
            byLetter[letter] = &parkedOn(strip, std::string("Run") + suffix + letter);
        std::vector<TLAirUnit*> launched;
        for (const std::string& letter : c.launchOrder)
            launched.push_back(byLetter[letter]);
        // Set just before the launches, because the first of them already depends on it.
        strip.TimeFromLastTakeOff = c.sinceLastRun;

        // 520 updates are enough for the latest expected start, at 498.
        const std::map<std::string, int> starts = runStarts(strip, launched, 520);

        std::map<std::string, int> expected;
        for (const auto& [letter, update] : c.starts)
            expected[byLetter[letter]->Name] = update;
        // Whole maps are compared, so a missing start fails as well as a wrong one.
        EXPECT_EQ(expected, starts);
    }
}

TEST_F(TLAirstripUnitTakeOffTest, theRunGoesAlongTheStripAndEndsInAClimbOutAheadOfTheAirfield)
{
    TLAirstripUnit& strip = landField("Climb");
    TLAirUnit& plane = parkedOn(strip, "Climber");
    plane.FuelPercent = 1.0f;

    strip.launchPlane(&plane);

    // The reference is still read after the run has ended, which works because a land airfield
    // keeps the record. A catapult drops it, so the next test looks it up afresh.
    TLAirstripPlaneRecord& record = *strip.ControlledUnits.at(plane.Name);
    EXPECT_EQ(4, record.UnitState);
    // Shown again: the local player's sight decides the rest.
    EXPECT_TRUE(plane.GlobalVisible);
    // Placed at the landing point, then moved on by 0.02 × 70.
    EXPECT_NEAR(-100.0f + 1.4f, record.PosOnStrip.x, 1e-4f);
    // The aircraft still stands at the landing point, local -100 and world +100, while the record
    // is already one step further on.
    EXPECT_NEAR(100.0f, plane.getPosition().x, 1e-3f);
    int updates = 0;
    // The cap ends the loop if the run never finishes. After 140 moves the record is at 97.4,
    // still 2.6 short, so it moves once more; at 98.8 it is 1.2 short and the next update ends the
    // run.
    while (record.UnitState == 4 && updates < 1000)
    {
        const float before = record.PosOnStrip.x;
        strip.update();
        ++updates;
        // The update that ends the run does not move the record by a step, so the check is left
        // out for it.
        if (record.UnitState == 4)
        {
            ASSERT_NEAR(before + 1.4f, record.PosOnStrip.x, 1e-3f) << updates;
        }
    }
    // From -98.6 by 1.4 until a step starts within 2 of 100: 141 moves,
    // and the update after them finds the point reached.
    EXPECT_EQ(142, updates);
    EXPECT_EQ(0, record.UnitState);
    EXPECT_EQ(0u, plane.Flags & TLUnit::UF_INACTIVE);
    EXPECT_NE(0u, plane.Flags & TLUnit::UF_SELECTABLE);
    EXPECT_EQ(150, plane.TimeToSetIntersectionUnit);
    EXPECT_EQ(strip.Name, plane.MyAirstripUnitName);
    // The strip's +X is the world's -X.
    EXPECT_NEAR(plane.getPosition().x - 100.0f, plane.TargetPos.x, 1e-3f);
    // A land airfield keeps the aircraft as its own.
    EXPECT_EQ(1u, strip.ControlledUnits.count(plane.Name));
}

// The launch has three stages: the mount turns, the aircraft runs off the end and is dropped from
// ControlledUnits, and one more update clears both catapult flags.
TEST_F(TLAirstripUnitTakeOffTest, aCatapultLaunchesOneAtATimeAndForgetsItsAircraftOffTheEnd)
{
    TLAirstripUnit& catapult = airfield("Sling", Ogre::Vector3(0, 5, 0), true);
    TLAirUnit& plane = typed("Slung", "OS2U", Ogre::Vector3(0, 300, 0));
    catapult.addAirplane(&plane);

    catapult.launchPlane(&plane);
    EXPECT_TRUE(catapult.CatapultRotate);
    EXPECT_EQ(4, catapult.ControlledUnits.at(plane.Name)->UnitState);
    // While the mount turns the aircraft waits on the catapult.
    catapult.launchPlane(nullptr);
    // The launch with null in between has not moved the aircraft: it still stands 100 from the
    // mount.
    EXPECT_NEAR(catapult.getWorldPosition().x + 100.0f, plane.getPosition().x, 1e-3f);

    int updates = 0;
    while (!catapult.ControlledUnits.empty() && updates < 1000)
    {
        catapult.update();
        ++updates;
    }
    // Tells the two ways out of the loop apart: the catapult became empty, or the cap was reached.
    EXPECT_LT(updates, 1000);
    EXPECT_TRUE(catapult.AirplaneStartFromCatapult);
    // The mount turns back once the catapult is empty.
    catapult.update();
    EXPECT_FALSE(catapult.CatapultRotate);
    EXPECT_FALSE(catapult.AirplaneStartFromCatapult);
    EXPECT_EQ(0u, plane.Flags & TLUnit::UF_INACTIVE);
    EXPECT_EQ(1, world.log.countContaining("isCatapult () || isWaterAirStrip ()"));
    // Its pilot, should he fly a seaplane himself, is shown where to come down.
    EXPECT_EQ(1, parking.waterAreasShown);
}

TEST_F(TLAirstripUnitTakeOffTest, anAircraftGoneWhileItWaitsLeavesTheQueueAndTheNextTakesItsTurn)
{
    TLAirstripUnit& strip = landField("Thinned");
    TLAirUnit& first = parkedOn(strip, "ThinA");
    TLAirUnit& gone = parkedOn(strip, "ThinB");
    TLAirUnit& next = parkedOn(strip, "ThinC");
    strip.launchPlane(&first);
    strip.launchPlane(&gone);
    strip.launchPlane(&next);
    // The first aircraft went at once, so only two names wait. The extra parentheses keep the
    // comma inside the braces from splitting the macro's arguments.
    ASSERT_EQ((std::vector<std::string>{gone.Name, next.Name}), strip.TakeOffQueue);

    // The strip is not told; its own update has to notice that the name no longer leads to an
    // aircraft.
    manager->remove(gone.Name);
    strip.update();

    EXPECT_EQ(std::vector<std::string>{next.Name}, strip.TakeOffQueue);
    // The update above was the first, so this loop ends with the 165th and the next call is the
    // 166th. The loss of one aircraft neither shortens nor restarts the wait.
    for (int update = 2; update <= 165; ++update)
        strip.update();
    EXPECT_EQ(std::vector<std::string>{next.Name}, strip.TakeOffQueue);
    strip.update();
    EXPECT_TRUE(strip.TakeOffQueue.empty());
}

namespace
{
// A placer that only tells how many aircraft a side may have.
class LimitingPlacer : public FakePlacerView
{
public:
    // Fixed at 0, so the difference between the rows with one and two aircraft aloft has to come
    // from the units themselves.
    std::int32_t countPlayerUnits(std::int32_t, bool, bool) const override { return 0; }
    void createReinforcementUnits(std::int32_t) override {}
    std::int32_t getMaxPlanesInPlacer() const override { return 2; }
    std::int32_t getMaxShipsInPlacer() const override { return 10; }
    // Returned by reference, hence the member below, which lives as long as the placer.
    const GameDescriptor& getGameDescriptor() const override { return descriptor; }
    bool isTimeOff() const override { return false; }
    GameDescriptor descriptor;
};

// The level of a battle at a base, where the placer's limit counts.
class BaseBattleHost : public ParkingTestHost
{
public:
    // The table changes the mode between rows: the limit counts in mode 1 and not in mode 0.
    int getBattleMode() const override { return mode; }
    int mode = 1;
};
} // namespace

TEST_F(TLAirstripUnitTakeOffTest, inABattleAtABaseTheOwnerIsToldWhenHisSideHasAllThePlacerAllows)
{
    struct Case
    {
        const char* name;
        int mode;
        bool withPlacer;
        int flying;
        bool launched;
    };
    const Case cases[] = {
        {"at the limit", 1, true, 2, false},
        {"below it", 1, true, 1, true},
        {"a normal battle", 0, true, 2, true},
        {"no placer", 1, false, 2, true},
    };
    BaseBattleHost base;
    // This host replaces the fixture's for the whole test, so it needs the same scene root and
    // game parameters for the units made below.
    base.parent = unitRoot;
    base.gameParams = weapons.gameParams;
    base.myPlayer = 0;
    TLUnitHost::install(&base);
    LimitingPlacer placer;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        base.mode = c.mode;
        manager->setBattlePlacer(c.withPlacer ? &placer : nullptr);
        std::vector<TLAirUnit*> flying;
        for (int i = 0; i < c.flying; ++i)
            flying.push_back(&typed("Aloft" + suffix + std::to_string(i), "F1M", Ogre::Vector3(0, 500, 0)));
        TLAirstripUnit& strip = landField("Limited" + suffix);
        TLAirUnit& plane = parkedOn(strip, "Held" + suffix);
        // Empties the messages of earlier rows, so that the size below counts this launch alone.
        base.shown.clear();

        strip.launchPlane(&plane);

        EXPECT_EQ(c.launched ? 4 : 3, strip.ControlledUnits.at(plane.Name)->UnitState);
        EXPECT_EQ(c.launched ? 0u : 1u, base.shown.size());
        if (!c.launched)
        {
            EXPECT_EQ("IDS_MAX_PLANES_COUNT_REACHED", base.shown.front().first);
            EXPECT_EQ(34, base.shown.front().second);
        }
        // Left in place, these would count against the limit in the next row.
        for (TLAirUnit* aloft : flying)
            manager->remove(aloft->Name);
    }
    // The placer and the base host are locals of this test. Both must be replaced before they go
    // out of scope, or the manager and the installed host would point at dead objects while the
    // fixture is taken down.
    manager->setBattlePlacer(nullptr);
    TLUnitHost::install(&parking);
}
