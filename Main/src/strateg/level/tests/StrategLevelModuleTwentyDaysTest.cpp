#include "StrategFiveDayCampaign.h"

#include "SLZone.h"
#include "SLZoneManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The sample campaign left to itself for twenty days with its neutral zone
// free: Japan's plan of captures takes it, and the run goes the same way
// twice and through a save on the eighth day.

namespace
{
using namespace fiveday;

constexpr int CAPTURE_RUN_HOURS = 20 * 24;
constexpr int EIGHTH_DAY = 7 * 24;
// Japan has no formation fit to found a base (none carries ammunition), so
// only a destroyer division takes the zone, and only on a day whose plan
// passed the zone over before it launched the division: the day's first,
// doerless capture holds the zone for the rest of the plan.  Under these
// seeds that day comes in time (the bases' commanders draw their periods
// every minute, which moved it for the earlier seeds).
constexpr FiveDaySeeds CAPTURE_SEEDS = {3, 1};

std::shared_ptr<SLZone> freeZone()
{
    return theSLZoneManager != nullptr ? theSLZoneManager->getZone(theSLZoneManager->getZoneIdByName("Zone3"))
                                       : nullptr;
}

// The hour at whose end the free zone first had Japan's base; -1 if never.
struct CaptureSeen
{
    int hour = -1;
};

std::vector<std::uint64_t> runNotingCapture(int from, int to, CaptureSeen& seen)
{
    std::vector<std::uint64_t> digests;
    for (int hour = from; hour < to; ++hour)
    {
        const std::vector<std::uint64_t> one = runFiveDayHours(hour, hour + 1);
        digests.insert(digests.end(), one.begin(), one.end());
        const std::shared_ptr<SLZone> zone = freeZone();
        if (seen.hour == -1 && zone && zone->getBaseId() != -1
            && zone->getPlayerId() == theSLMainAI->getPlayerByName("japan")->getId())
            seen.hour = hour;
    }
    return digests;
}
}

TEST(StrategLevelModuleTwentyDays, japanFoundsTheFreeZonesBaseAndRunsAgreeWithAndWithoutASaveOnTheEighthDay)
{
    std::vector<std::uint64_t> straight;
    CaptureSeen founded;
    {
        FIVE_DAY_CAMPAIGN(game);
        ASSERT_TRUE(startFiveDayCampaign(game, CAPTURE_SEEDS, false, true));
        const std::shared_ptr<SLZone> zone = freeZone();
        ASSERT_TRUE(zone != nullptr);
        ASSERT_EQ(SLMainAI::NO_PLAYER, zone->getPlayerId());
        // Never paused: the other run's pause to save must change nothing.
        straight = runNotingCapture(0, CAPTURE_RUN_HOURS, founded);
        EXPECT_LE(EIGHTH_DAY, founded.hour) << "Japan never founded the free zone's base after the save";
        EXPECT_EQ("", unexpectedErrors(game.log()));
        game.deactivate();
    }
    ASSERT_EQ(std::size_t(CAPTURE_RUN_HOURS), straight.size());

    FIVE_DAY_CAMPAIGN(game);
    ASSERT_TRUE(startFiveDayCampaign(game, CAPTURE_SEEDS, false, true));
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

    campaign.loadAll(saved);
    theSLDateTime->setTimeScale(speed);
    CaptureSeen loadedSeen;
    const std::vector<std::uint64_t> loaded = runNotingCapture(EIGHTH_DAY, CAPTURE_RUN_HOURS, loadedSeen);
    EXPECT_EQ(founded.hour, loadedSeen.hour);
    EXPECT_EQ(-1, firstDifferingHour(rest, loaded, EIGHTH_DAY)) << "the loaded run parted from the saved one";
    EXPECT_EQ("", unexpectedErrors(game.log()));
    game.deactivate();
}
