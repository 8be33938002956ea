#include "StrategFiveDayCampaign.h"

#include "SLAITask.h"
#include "SLAITaskList.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sample campaign left to itself for twenty days with its neutral zone
// free, from every pair of seeds of a table: the run goes the same way twice
// and through a save on the eighth day.  Japan's daily plan sends a
// destroyer division to take the zone only by chance; once one is sent in
// time it founds the base, and from some of the seeds one is.

namespace
{
using namespace fiveday;

constexpr int CAPTURE_RUN_HOURS = 20 * 24;
constexpr int EIGHTH_DAY = 7 * 24;
// A formation sent this long before the end reaches the zone and founds
// its base in time (the sample's division takes under four days).
constexpr int SAILING_HOURS = 5 * 24;
// Fixed before any was tried.
const FiveDaySeeds CAPTURE_SEEDS[] = {{101, 1}, {102, 2}, {103, 3}, {104, 4}, {105, 5},
                                      {106, 6}, {107, 7}, {108, 8}, {109, 9}, {110, 10}};

std::shared_ptr<SLZone> freeZone()
{
    return theSLZoneManager != nullptr ? theSLZoneManager->getZone(theSLZoneManager->getZoneIdByName("Zone3"))
                                       : nullptr;
}

// The hour at whose end Japan first held a capture of the free zone with a
// formation to do it, and the hour at whose end the zone first had Japan's
// base; -1 if never.
struct CaptureSeen
{
    int sent = -1;
    int hour = -1;
};

bool japanSentAFormation(const SLPlayer& japan, std::int32_t zone)
{
    const SLStrategist* forces = japan.findArmedForces();
    return forces != nullptr && forces->getTasks().find([zone](const SLAITask& task) {
        return task.getZoneId() == zone && task.getFormation() != nullptr;
    }) != nullptr;
}

std::vector<std::uint64_t> runNotingCapture(int from, int to, CaptureSeen& seen)
{
    std::vector<std::uint64_t> digests;
    for (int hour = from; hour < to; ++hour)
    {
        const std::vector<std::uint64_t> one = runFiveDayHours(hour, hour + 1);
        digests.insert(digests.end(), one.begin(), one.end());
        const std::shared_ptr<SLZone> zone = freeZone();
        const SLPlayer* japan = theSLMainAI->getPlayerByName("japan");
        if (seen.sent == -1 && zone && japanSentAFormation(*japan, zone->getId()))
            seen.sent = hour;
        if (seen.hour == -1 && zone && zone->getBaseId() != -1 && zone->getPlayerId() == japan->getId())
            seen.hour = hour;
    }
    return digests;
}

// One pair of seeds: the run straight through, the run that saves on the
// eighth day and goes on, and the run loaded from that save.
void playCapture(const FiveDaySeeds& seeds, CaptureSeen& founded)
{
    std::vector<std::uint64_t> straight;
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startFiveDayCampaign(game, seeds, false, true));
        const std::shared_ptr<SLZone> zone = freeZone();
        ASSERT_TRUE(zone != nullptr);
        ASSERT_EQ(SLMainAI::NO_PLAYER, zone->getPlayerId());
        // Never paused: the other run's pause to save must change nothing.
        straight = runNotingCapture(0, CAPTURE_RUN_HOURS, founded);
        // The plan sends formations by chance; one sent in time founds the base.
        if (founded.sent != -1 && founded.sent < CAPTURE_RUN_HOURS - SAILING_HOURS)
            EXPECT_NE(-1, founded.hour) << "Japan sent a formation at hour " << founded.sent
                                        << " and never founded the free zone's base";
        EXPECT_EQ("", unexpectedErrors(game.log()));
        game.deactivate();
    }
    ASSERT_EQ(std::size_t(CAPTURE_RUN_HOURS), straight.size());

    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, seeds, false, true));
    StrategLevelModule& campaign = *game.campaign;
    CaptureSeen seen;
    const std::vector<std::uint64_t> before = runNotingCapture(0, EIGHTH_DAY, seen);
    EXPECT_EQ(-1, firstDifferingHour(std::vector<std::uint64_t>(straight.begin(), straight.begin() + EIGHTH_DAY),
                                     before, 0));
    const ObjectAttributeRef saved = pauseAndSave(campaign);
    const std::int32_t speed = theSLDateTime->getScale();
    const std::vector<std::uint64_t> paused = runNotingCapture(EIGHTH_DAY, CAPTURE_RUN_HOURS, seen);
    const std::vector<std::uint64_t> rest(straight.begin() + EIGHTH_DAY, straight.end());
    EXPECT_EQ(-1, firstDifferingHour(rest, paused, EIGHTH_DAY)) << "the save changed the run";

    EXPECT_EQ(founded.hour, seen.hour);
    EXPECT_EQ(founded.sent, seen.sent);

    campaign.loadAll(saved);
    theSLDateTime->setTimeScale(speed);
    CaptureSeen loadedSeen;
    const std::vector<std::uint64_t> loaded = runNotingCapture(EIGHTH_DAY, CAPTURE_RUN_HOURS, loadedSeen);
    // Founded before the save, the zone is Japan's from the loaded run's first hour.
    EXPECT_EQ(founded.hour == -1 ? -1 : std::max(founded.hour, EIGHTH_DAY), loadedSeen.hour);
    EXPECT_EQ(-1, firstDifferingHour(rest, loaded, EIGHTH_DAY)) << "the loaded run parted from the saved one";
    EXPECT_EQ("", unexpectedErrors(game.log()));
    game.deactivate();
}
}

TEST(StrategLevelModuleTwentyDays, japanFoundsTheFreeZonesBaseAndRunsAgreeWithAndWithoutASaveOnTheEighthDay)
{
    std::vector<std::uint32_t> founding;
    for (const FiveDaySeeds& seeds : CAPTURE_SEEDS)
    {
        SCOPED_TRACE("seeds " + std::to_string(seeds.game) + ", " + std::to_string(seeds.table));
        CaptureSeen seen;
        playCapture(seeds, seen);
        if (seen.hour != -1)
            founding.push_back(seeds.table);
    }
    // Chance may keep the formations home from any one campaign, not all.
    EXPECT_FALSE(founding.empty()) << "Japan founded the free zone's base from no seeds";
}
