#include "SLDocker.h"

#include "SLCargoTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SLDocker, collectTransportersTakesTheFormationsOwnCarriersOfTheKindsAsked)
{
    CargoWorld world;
    SLFormation& ships = world.transporter(60.0f, 300.0f, {"Ships.Transport", "Ships.Cruiser", "Ships.Tanker"});
    const std::vector<std::int32_t> own(ships.getUnitsId().begin(), ships.getUnitsId().end());
    const std::int32_t transport = own[0];
    const std::int32_t tanker = own[2];
    world.child(ships, {world.fuelledUnit("Ships.Transport")});
    struct Case
    {
        bool tankers;
        bool transports;
        std::vector<std::int32_t> expected;
    };
    const Case cases[] = {
        {true, true, {transport, tanker}}, {true, false, {tanker}}, {false, true, {transport}}, {false, false, {}}};
    for (const Case& c : cases)
    {
        std::vector<std::int32_t> ids;
        SLDocker::collectTransporters(ships, ids, c.tankers, c.transports);
        EXPECT_EQ(c.expected, ids) << c.tankers << c.transports;
    }
}
