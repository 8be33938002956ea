/*
 * Checks which reason checkBaseFoundation gives for allowing or refusing a new base. Each table
 * row builds its own world, sets owner, money, engineers and zone, and compares the returned key.
 * The rows sit at the limits: 10 engineers and 20000 money are enough, 9 engineers or 19999 money
 * are not.
 */
#include "SLFormation.h"

#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLFormationJoinTestSupport.h"
#include "SLFormationPlayersTestSupport.h"
#include "SLZone.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr int FOUNDING_ENGINEERS = 3;
constexpr std::uint8_t FOUNDING_USA = 0;
constexpr std::uint8_t FOUNDING_JAPAN = 1;

enum class FoundingZone
{
    NONE,
    WITH_BASE,
    WITHOUT_BASE_ENTRY,
    FREE_SITE
};

// The kinds differ by what is left out or added: NONE gives null, WITHOUT_BASE_ENTRY lacks the
// Base value, and WITH_BASE alone loads a saved record with a base id, so the other kinds stay
// without a base.
std::unique_ptr<SLZone> makeFoundingZone(FoundingZone kind)
{
    if (kind == FoundingZone::NONE)
        return nullptr;
    const ObjectAttributeRef config = makeObjectAttribute("Zone1");
    if (kind != FoundingZone::WITHOUT_BASE_ENTRY)
        writeChildValue<StringAttribute>(config, "Base", "Midway");
    auto zone = std::make_unique<SLZone>(0, config);
    if (kind == FoundingZone::WITH_BASE)
    {
        const ObjectAttributeRef records = makeObjectAttribute("Zones");
        // The record is stored under "0", the id the zone was made with.
        writeChildValue<IntegerAttribute>(getChildObject(records, "0", true), "BaseId", 3);
        zone->load(records);
    }
    return zone;
}
}

TEST(SLFormationBaseFounding, theFirstRuleThatRefusesGivesTheReason)
{
    struct Case
    {
        const char* what;
        FoundingZone zone;
        const char* model;
        std::int32_t engineers;
        std::uint8_t owner;
        float money;
        bool mission;
        const char* expected;
    };
    using Z = FoundingZone;
    const char* const ship = "Ships.Cruiser";
    const char* const plane = "Airplanes.Fighter";
    // Each refusing row breaks one rule and satisfies the rest, so the reason can come from that
    // rule alone. In a mission money does not count, and even 0 gives CanFoundBase.
    const Case cases[] = {
        {"a zone that has a base", Z::WITH_BASE, ship, 10, FOUNDING_USA, 50000.0f, false, "BaseAlreadyExist"},
        {"a zone without a base site", Z::WITHOUT_BASE_ENTRY, ship, 10, FOUNDING_USA, 50000.0f, false, "NoBase"},
        {"an air formation", Z::FREE_SITE, plane, 10, FOUNDING_USA, 50000.0f, false, "PlaneFoundation"},
        {"nine engineers", Z::FREE_SITE, ship, 9, FOUNDING_USA, 50000.0f, false, "NeedEngineers"},
        {"a poor usa", Z::FREE_SITE, ship, 10, FOUNDING_USA, 19999.0f, false, "NeedMoneyUsa"},
        {"a poor japan", Z::FREE_SITE, ship, 10, FOUNDING_JAPAN, 19999.0f, false, "NeedMoneyJap"},
        {"a poor player in a mission", Z::FREE_SITE, ship, 10, FOUNDING_USA, 0.0f, true, "CanFoundBase"},
        {"money enough", Z::FREE_SITE, ship, 10, FOUNDING_JAPAN, 20000.0f, false, "CanFoundBase"},
        {"no zone asked about", Z::NONE, ship, 10, FOUNDING_USA, 20000.0f, false, "CanFoundBase"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SLJoinTestWorld world;
        const std::unique_ptr<SLMainAI> players = makeFormationTestPlayers(world);
        world.host.setFloat("StrategLevel.SLUsaBaseCreateMoney", 20000.0);
        world.host.setFloat("StrategLevel.SLJapanBaseCreateMoney", 20000.0);
        world.host.missionMode = c.mission;
        players->getPlayer(c.owner)->getEconomist().getResources().getResource("Money") = c.money;
        SLFormation& formation =
            world.holding(c.model == std::string(ship) ? "Division_usa" : "Fighter_Squadron", {c.model});
        formation.setOwner(c.owner);
        world.get(formation.getAllUnits()[0])->getMen().addMen(FOUNDING_ENGINEERS, 0, c.engineers, 0.5f);
        // For NONE the pointer is null, and the check below must then pass over the zone rules.
        const std::unique_ptr<SLZone> zone = makeFoundingZone(c.zone);

        EXPECT_EQ(c.expected, formation.checkBaseFoundation(zone.get()));
    }
}
