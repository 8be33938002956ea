#include "OgreExt/Math.h"
#include "SampleAirfieldTestSupport.h"
#include "TLUnitDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The shipped carrier at sea with four shipped fighters parked on its deck.
class SampleCarrierLaunchTest : public SampleAirfieldFixture
{
protected:
    struct Run
    {
        std::vector<std::string> names;
        // Steps after the launches at which each left the queue for its run
        // (0: at its launch), climbed out and was parked again.
        std::map<std::string, int> runStarts;
        std::map<std::string, int> climbOuts;
        std::map<std::string, int> parkedAgain;
        // The rings each had passed when parked again, and whether it was
        // put away then: hidden, out of the battle's step.
        std::map<std::string, std::int32_t> ringsPassed;
        std::map<std::string, bool> putAway;
        std::vector<std::string> digests;
    };

    SampleCarrierLaunchTest() { QMCC::makeUniqueName(QMCC::NEXT_NAME, true, &mFirstName); }

    std::string digest() const
    {
        std::ostringstream out;
        for (const auto& [name, unit] : manager->getUnits())
            writeUnitDigest(out, name, *unit);
        return out.str();
    }
    static bool waits(const TLAirstripUnit& deck, const std::string& name)
    {
        return std::find(deck.TakeOffQueue.begin(), deck.TakeOffQueue.end(), name) != deck.TakeOffQueue.end();
    }
    // Off the deck each fighter flies out on its mission with the fuel it
    // leaves for the way home, and comes back when that runs low.
    void sendOnMission(TLAirUnit& plane, std::size_t index)
    {
        const Ogre::Vector3 out = Ogre::Vector3(2500.0f, 600.0f, 0.0f) * (index % 2 == 0 ? 1.0f : -1.0f);
        plane.moveTo(out.x, out.y, out.z + 400.0f * static_cast<float>(index), 0, 0);
        plane.FuelPercent = 0.1005f;
        plane.IsAutolandingEnabled = true;
    }
    void note(TLAirstripUnit& deck, Run& run, int step)
    {
        for (std::size_t i = 0; i < run.names.size(); ++i)
        {
            const std::string& name = run.names[i];
            const auto record = deck.ControlledUnits.find(name);
            if (record == deck.ControlledUnits.end())
                continue;
            const std::int32_t state = record->second->UnitState;
            if (run.runStarts.count(name) == 0 && !waits(deck, name))
                run.runStarts[name] = step;
            if (run.climbOuts.count(name) == 0 && state == 0)
            {
                run.climbOuts[name] = step;
                sendOnMission(*dynamic_cast<TLAirUnit*>(manager->getUnit(name).get()), i);
            }
            if (run.climbOuts.count(name) != 0 && run.parkedAgain.count(name) == 0 && state == 3)
            {
                const TLUnit& plane = *manager->getUnit(name);
                run.parkedAgain[name] = step;
                run.ringsPassed[name] = record->second->CurrentLandingRing;
                run.putAway[name] = !plane.IsVisible && (plane.Flags & TLUnit::UF_INACTIVE) != 0;
            }
        }
    }
    // The fighters are launched out of their name order: the first by name,
    // then the others last to second.
    Run launchAndRecover(int steps)
    {
        OgreExt::Math::SetRandomPos(0);
        // Both runs name their aircraft alike.
        QMCC::makeUniqueName(mFirstName);
        auto* ship = shippedUnit<TLShip>("Carrier", "SampleCarrier", 0, Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
        EXPECT_NE(nullptr, ship);
        TLAirstripUnit* deck = ship != nullptr ? deckOf(*ship) : nullptr;
        EXPECT_NE(nullptr, deck);
        Run run;
        if (deck == nullptr)
            return run;
        deck->update();
        std::map<std::string, std::int32_t> fighters{{"SampleFighter", 4}};
        deck->addAirplanesToMe(fighters, -1);
        for (const auto& [name, record] : deck->ControlledUnits)
            run.names.push_back(name);
        EXPECT_EQ(4u, run.names.size());
        for (const std::size_t index : {0u, 3u, 2u, 1u})
            if (index < run.names.size())
                deck->launchPlane(manager->getUnit(run.names[index]).get());
        note(*deck, run, 0);
        for (int step = 1; step <= steps && run.parkedAgain.size() < run.names.size(); ++step)
        {
            manager->update(0.03f);
            note(*deck, run, step);
            run.digests.push_back(digest());
        }
        roots.clear();
        for (const std::string& name : run.names)
            manager->remove(name);
        manager->remove(ship->Name);
        manager->update(0.03f);
        return run;
    }

    int mFirstName = 0;
};
} // namespace

TEST_F(SampleCarrierLaunchTest, fourParkedFightersTakeOffInNameOrderFlyTheirMissionAndAreParkedAgainAlikeInTwoRuns)
{
    const Run first = launchAndRecover(8000);
    ASSERT_EQ(4u, first.names.size());
    for (std::size_t i = 0; i < first.names.size(); ++i)
    {
        SCOPED_TRACE(first.names[i]);
        ASSERT_EQ(1u, first.runStarts.count(first.names[i]));
        EXPECT_EQ(static_cast<int>(i) * 166, first.runStarts.at(first.names[i]));
        EXPECT_EQ(1u, first.climbOuts.count(first.names[i]));
        ASSERT_EQ(1u, first.parkedAgain.count(first.names[i]));
        EXPECT_EQ(4, first.ringsPassed.at(first.names[i]));
        EXPECT_TRUE(first.putAway.at(first.names[i]));
    }

    const Run second = launchAndRecover(8000);
    EXPECT_EQ(first.runStarts, second.runStarts);
    EXPECT_EQ(first.parkedAgain, second.parkedAgain);
    ASSERT_EQ(first.digests.size(), second.digests.size());
    for (std::size_t i = 0; i < first.digests.size(); ++i)
        ASSERT_EQ(first.digests[i], second.digests[i]) << "after step " << i + 1;
}
