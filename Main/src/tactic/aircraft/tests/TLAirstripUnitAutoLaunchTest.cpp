#include "AirfieldParkingTestSupport.h"
#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace
{
// An airfield of the computer's side (player 1) at (0, 10, 0) with a
// parked bomber and a parked fighter, whose names sort in that order.
class TLAirstripUnitAutoLaunchTest : public AirfieldParkingFixture
{
protected:
    TLAirstripUnitAutoLaunchTest()
    {
        defineAircraft("B5N", "Bomber");
        airText("B5N", "Basing", "Carrier");
    }
    TLAirstripUnit& computerField(const std::string& name)
    {
        TLAirstripUnit& strip = landField(name, 1);
        strip.addAirplane(&typed(name + "_A_bomber", "B5N", Ogre::Vector3::ZERO));
        strip.addAirplane(&typed(name + "_B_fighter", "F1M", Ogre::Vector3::ZERO));
        return strip;
    }
    // Updates until something is launched: the update that launched, or 0.
    static int firstLaunch(TLAirstripUnit& strip, int updates, std::string& name)
    {
        for (int update = 1; update <= updates; ++update)
        {
            strip.update();
            // The one launched first has begun its run; a second one
            // launched in the same update still waits in the queue.
            for (const auto& [plane, record] : strip.ControlledUnits)
                if (record->UnitState == 4 && !isQueued(strip, plane))
                {
                    name = plane;
                    return update;
                }
        }
        return 0;
    }
    static bool isQueued(const TLAirstripUnit& strip, const std::string& name)
    {
        return std::find(strip.TakeOffQueue.begin(), strip.TakeOffQueue.end(), name) != strip.TakeOffQueue.end();
    }
};
} // namespace

TEST_F(TLAirstripUnitAutoLaunchTest, theComputerLaunchesAgainstWhatComesNearUnlessItsStripIsBlocked)
{
    struct Case
    {
        const char* name;
        float foolKoef;
        std::function<void(TLAirUnit&, TLShip&)> place;
        // The aircraft launched first: "A" the bomber, "B" the fighter,
        // empty for none.
        const char* first;
    };
    const Case cases[] = {
        {"an enemy aircraft near: a fighter", 1.0f,
         [](TLAirUnit& enemy, TLShip&) { enemy.setPosition(Ogre::Vector3(7000, 300, 0)); }, "B"},
        {"an enemy ship near: a strike aircraft", 1.0f,
         [](TLAirUnit&, TLShip& ship) { ship.setPosition(Ogre::Vector3(0, 0, 7400)); }, "A"},
        {"a fool never launches", 0.0f,
         [](TLAirUnit& enemy, TLShip&) { enemy.setPosition(Ogre::Vector3(7000, 300, 0)); }, ""},
        {"nothing near", 1.0f, nullptr, ""},
        {"an enemy aircraft on the strip", 1.0f,
         [](TLAirUnit& enemy, TLShip&) { enemy.setPosition(Ogre::Vector3(-60, 12, 3)); }, ""},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        OgreExt::Math::SetRandomPos(7);
        TLAirstripUnit& strip = computerField("Computer" + suffix);
        strip.FoolKoef = c.foolKoef;
        // Far away unless the case brings them near; this side is player 0.
        TLAirUnit& enemy = typed("Raider" + suffix, "F1M", Ogre::Vector3(90000, 300, 0));
        TLShip& cruiser = ship("Cruiser" + suffix, "Cruiser", Ogre::Vector3(-90000, 0, 0));
        if (c.place)
            c.place(enemy, cruiser);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();

        std::string name;
        const int update = firstLaunch(strip, 1500, name);

        const std::string expected = *c.first != '\0' ? "Computer" + suffix + "_" + c.first : std::string();
        EXPECT_EQ(expected, name.substr(0, expected.size()));
        EXPECT_EQ(expected.empty(), update == 0);
        if (update == 0)
        {
            // One draw per update for the clean-up, one more for an
            // airfield that may act.
            const int perUpdate = c.foolKoef >= 0.01f ? 2 : 1;
            EXPECT_EQ(1500 * perUpdate % 65536, drawsSince(before));
        }
        manager->remove(enemy.Name);
        manager->remove(cruiser.Name);
    }
}

TEST_F(TLAirstripUnitAutoLaunchTest, anEnemyAircraftNearIsAnsweredAfterAHundredStepsOnAverage)
{
    TLAirstripUnit& strip = computerField("Averaged");
    typed("Intruder", "F1M", Ogre::Vector3(7000, 300, 0));
    // Only the fighter stays: the measure is of the first launch.
    strip.ControlledUnits.erase(strip.ControlledUnits.begin());
    TLAirstripPlaneRecord& fighter = *strip.ControlledUnits.begin()->second;
    long total = 0;
    const int seeds = 400;
    for (int seed = 0; seed < seeds; ++seed)
    {
        OgreExt::Math::SetRandomPos(static_cast<std::uint16_t>(seed * 97));
        fighter.UnitState = 3;
        strip.TakeOffQueue.clear();
        strip.TimeFromLastTakeOff = 500;
        std::string name;
        const int update = firstLaunch(strip, 3000, name);
        ASSERT_GT(update, 0) << seed;
        total += update;
    }
    const double mean = static_cast<double>(total) / seeds;
    EXPECT_GT(mean, 85.0);
    EXPECT_LT(mean, 115.0);
}
