/*
 * Checks the strategist's random bonus: the money and iron that grantRandomBonus books, and the
 * formations, oil and engineers that reinforceBase adds to a base. The cases build a new
 * BonusWorld, set difficulty, zones and base contents, read the values before the call and compare
 * them afterwards. Chance comes from one static random table, so the tests that depend on a draw
 * move the table to a fitting position first and must make no further draw before the call. New
 * formations are told from old ones by their ids.
 */
#include "SLBaseSampleWorld.h"

#include "CargoHold.h"
#include "QMCC.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLZoneManager.h"

#include "OgreExt/Math.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr std::uint8_t USA = 0;
constexpr std::uint8_t JAPAN = 1;
constexpr int ENGINEERS = 3;
constexpr int SEAMEN = 0;

// Any member of the set counts as a pass, so the tests do not depend on which template is picked.
const std::set<std::string> JAPANESE_AIRCRAFT = {"HeavyBomber_Division_japan", "MediumBomber_Division_japan",
                                                 "Fighter_Division_japan", "Fighter_Battalion_japan",
                                                 "TorpedoBomber_Carrier_Division_japan"};
const std::set<std::string> JAPANESE_SHIPS = {"Transport_Battalion_japan", "Tanker_Battalion_japan",
                                              "Submarine_Division_japan", "Destroyer_Division_japan",
                                              "LightCruiser_Division_japan"};

// The shipped data with Japan (the computer player) on Yokosuka, five bare
// zones to hand out and the synchronised table seeded.
struct BonusWorld : SLBaseSampleWorld
{
    BonusWorld()
    {
        // The fixed seed has to come before any seekDraws, because a position found there is
        // meaningful only for the table built here.
        OgreExt::Math::buildRandTable(7);
        zones = std::make_unique<SLZoneManager>(
            ObjectAttributeRef(QMCC::parseText("<root><object name=\"Zones\"><object name=\"Zone1\"/>"
                                               "<object name=\"Zone2\"/><object name=\"Zone3\"/>"
                                               "<object name=\"Zone4\"/><object name=\"Zone5\"/></object></root>")),
            ObjectAttributeRef());
    }
    // This body runs before the base class is destroyed, so the zones go while the players and
    // formations still exist.
    ~BonusWorld() { zones.reset(); }

    SLPlayer& player(std::uint8_t id) const { return *ai->getPlayer(id); }
    // Gives the player the first `count` zones in list order; `count` must not exceed the five
    // zones made in the constructor.
    void holdZones(std::uint8_t id, int count)
    {
        for (int i = 0; i < count; ++i)
            player(id).addZone(zones->getZones().at(std::size_t(i))->getId());
    }
    void setDifficulty(bool profile, std::int32_t difficulty)
    {
        host.profile = profile;
        host.difficulty = difficulty;
    }
    // The formations on the base made after `firstNew`, by template.
    static std::vector<std::string> madeSince(SLBase& base, std::int32_t firstNew)
    {
        std::vector<std::string> types;
        // Ids grow with each new formation, so comparing with `firstNew` leaves out whatever the
        // setup had already placed on the base.
        for (const SLFormation* formation : base.getFormations().getTargetsAs<SLFormation>())
            if (formation->getId() >= firstNew)
                types.push_back(formation->getFormationTypeName());
        return types;
    }
    // Must be read after the setup and just before the call under test, or formations made by the
    // setup would count as new.
    std::int32_t nextFormationId() const { return formations->getLastId() + 1; }

    std::unique_ptr<SLZoneManager> zones;
};

// The first table position from which the draws satisfy the test; the
// table is left there.
void seekDraws(const std::function<bool()>& fits)
{
    // The loop covers every value of a 16-bit position once; the wider counter is needed because a
    // 16-bit one would never reach 65536.
    for (std::uint32_t position = 0; position < 65536; ++position)
    {
        OgreExt::Math::SetRandomPos(std::uint16_t(position));
        if (fits())
        {
            // The test has itself drawn and moved the table on, so the position is set again for
            // the code under test to get the same draws.
            OgreExt::Math::SetRandomPos(std::uint16_t(position));
            return;
        }
    }
    FAIL() << "no table position gives the draws";
}

// Reads the stock of any named resource, iron as well as money.
float money(const SLPlayer& player, const char* name)
{
    return player.getEconomist().getResources().getResource(name);
}
}

TEST(SLStrategistBonus, theBonusFollowsTheDifficultyAndTheZonesHeldAndIsBookedAsIncome)
{
    struct Case
    {
        const char* name;
        bool profile;
        std::int32_t difficulty;
        std::uint8_t player;
        int zones;
        float money;
        float iron;
    };
    // At normal difficulty the amount turns between three and four zones: three bring 60000 money,
    // four only 20000. At hard it is 60000 with no zone and with five. Without a profile the
    // stored difficulty 0 is ignored, so five zones bring 20000 and not nothing.
    const Case cases[] = {
        {"easiest", true, 0, JAPAN, 5, 0.0f, 0.0f},
        {"no profile counts as normal", false, 0, JAPAN, 5, 20000.0f, 5000.0f},
        {"normal with four zones", true, 1, JAPAN, 4, 20000.0f, 5000.0f},
        {"normal with three zones", true, 1, JAPAN, 3, 60000.0f, 20000.0f},
        {"hard with many zones", true, 2, JAPAN, 5, 60000.0f, 20000.0f},
        {"hard without zones", true, 2, JAPAN, 0, 60000.0f, 20000.0f},
        {"the local player", true, 2, USA, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps the money and the statistics of one case out of the
        // next.
        BonusWorld world;
        world.setDifficulty(c.profile, c.difficulty);
        world.holdZones(c.player, c.zones);
        SLPlayer& player = world.player(c.player);
        const float moneyBefore = money(player, "Money");
        const float ironBefore = money(player, "Iron");

        player.getArmedForces().grantRandomBonus();

        EXPECT_FLOAT_EQ(c.money, money(player, "Money") - moneyBefore);
        EXPECT_FLOAT_EQ(c.iron, money(player, "Iron") - ironBefore);
        // The statistics are compared whole and not as a difference, so they must hold nothing
        // before the bonus.
        EXPECT_FLOAT_EQ(c.money, player.getEconomist().getMonthStatistics(1, 0)->getResource("Money"));
        EXPECT_FLOAT_EQ(c.iron, player.getEconomist().getMonthStatistics(1, 0)->getResource("Iron"));
    }
}

// At normal difficulty with four zones the chance is drawn between 0.2 and
// 0.5 and a quarter of it reinforces each base: a ship formation comes to an
// empty base only when the base's draw falls below it.
TEST(SLStrategistBonus, aBaseIsReinforcedOnlyWhenItsDrawFallsBelowAQuarterOfTheDrawnChance)
{
    for (const bool below : {true, false})
    {
        SCOPED_TRACE(below ? "below" : "above");
        BonusWorld world;
        world.setDifficulty(true, 1);
        world.holdZones(JAPAN, 4);
        SLBase& base = world.base("Yokosuka", JAPAN);
        // The lambda has to draw in the same order as grantRandomBonus: first the chance, then the
        // base's draw. If the first gives 0.4, a quarter is 0.1; "below" accepts a draw between
        // 0.09 and 0.1, "above" one from 0.1 up to 0.11.
        seekDraws([below] {
            const float chance = OgreExt::Math::RangeRandom(0.2f, 0.5f) * 0.25f;
            const float draw = OgreExt::Math::UnitRandom();
            // Just beside the chance, so that the full chance would reinforce.
            return below ? draw < chance && draw > chance * 0.9f
                         : draw >= chance && draw < chance * 1.1f && OgreExt::Math::UnitRandom() >= 0.2f;
        });
        const std::int32_t firstNew = world.nextFormationId();

        world.player(JAPAN).getArmedForces().grantRandomBonus();

        const std::vector<std::string> made = BonusWorld::madeSince(base, firstNew);
        // Both directions are checked: a draw below the quarter must make something, and one above
        // it nothing at all.
        EXPECT_EQ(below, !made.empty());
        for (const std::string& type : made)
            EXPECT_EQ(1u, JAPANESE_SHIPS.count(type)) << type;
    }
}

TEST(SLStrategistBonus, onlyTheOwnersBasesOutOfBattleAreReinforced)
{
    BonusWorld world;
    world.setDifficulty(true, 2);
    SLBase& own = world.base("Yokosuka", JAPAN);
    SLBase& foreign = world.base("PearlHarbor", USA);
    // Hard without zones: the base's draw is the first of the bonus.
    seekDraws([] { return OgreExt::Math::UnitRandom() < 0.25f; });
    // The first bonus uses up draws, so the position is kept to replay the same ones for the
    // second.
    const std::uint16_t position = OgreExt::Math::GetRandomPos();
    const std::int32_t firstNew = world.nextFormationId();
    // Any id but -1 would do as long as it counts as a battle; -1 further down takes the base out
    // of it.
    own.setBattleId(3);
    world.player(JAPAN).getArmedForces().grantRandomBonus();
    EXPECT_TRUE(BonusWorld::madeSince(own, firstNew).empty());
    EXPECT_TRUE(BonusWorld::madeSince(foreign, firstNew).empty());
    // The engineers are checked too, because the whole reinforcement must be skipped in battle and
    // not just the ship step.
    EXPECT_EQ(0, own.getMen().getKindCount(ENGINEERS));

    own.setBattleId(-1);
    // With the table back at the same position the base's draw is the same, so the ended battle is
    // what lets the formation come.
    OgreExt::Math::SetRandomPos(position);
    world.player(JAPAN).getArmedForces().grantRandomBonus();
    EXPECT_FALSE(BonusWorld::madeSince(own, firstNew).empty());
    EXPECT_TRUE(BonusWorld::madeSince(foreign, firstNew).empty());
}

// At the highest level the aircraft and ship steps need no count: an
// airfield brings an aircraft formation, and a ship formation comes
// whatever the base already holds.
TEST(SLStrategistBonus, theHighestLevelBringsAShipFormationAlwaysAndAnAircraftFormationWithAnAirfield)
{
    struct Case
    {
        const char* name;
        bool airport;
        int shipsBefore;
        std::size_t aircraft;
    };
    const Case cases[] = {
        {"no airfield, empty", false, 0, 0},
        {"airfield, empty", true, 0, 1},
        {"airfield, many ships", true, 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BonusWorld world;
        SLBase& base = world.base("Yokosuka", JAPAN);
        SLPlayer& japan = world.player(JAPAN);
        if (c.airport)
        {
            ASSERT_TRUE(base.getBuilder().addBuilding("Airport", "building"));
        }
        // These destroyers are made before `firstNew` is read, so they fill the base without being
        // counted as reinforcement.
        for (int i = 0; i < c.shipsBefore; ++i)
        {
            ASSERT_NE(-1, japan.createFormationOnBase("Destroyer_Division_japan", &base));
        }
        const std::int32_t firstNew = world.nextFormationId();

        // Called directly, without the bonus and its draw for the base; the expected counts must
        // hold wherever the table stands.
        japan.getArmedForces().reinforceBase(base, 2, 2);

        std::size_t aircraft = 0;
        std::size_t ships = 0;
        for (const std::string& type : BonusWorld::madeSince(base, firstNew))
        {
            aircraft += JAPANESE_AIRCRAFT.count(type);
            ships += JAPANESE_SHIPS.count(type);
        }
        EXPECT_EQ(c.aircraft, aircraft);
        EXPECT_EQ(1u, ships);
    }
}

TEST(SLStrategistBonus, aTemplateThatCannotBeMadeLeavesItsStepWithoutEffectAndTheNextStepsRun)
{
    BonusWorld world;
    SLBase& base = world.base("Yokosuka", JAPAN);
    ASSERT_TRUE(base.getBuilder().addBuilding("Airport", "building"));
    const ObjectAttributeRef templates = world.node("Formations");
    // Every aircraft template is removed, so whichever one is picked cannot be made.
    for (const std::string& name : JAPANESE_AIRCRAFT)
        templates->removeChild(name);
    const std::int32_t firstNew = world.nextFormationId();

    world.player(JAPAN).getArmedForces().reinforceBase(base, 2, 2);

    const std::vector<std::string> made = BonusWorld::madeSince(base, firstNew);
    // One formation means that the aircraft step failed quietly and the ship step still ran. The
    // assertion also guards front() against an empty list.
    ASSERT_EQ(1u, made.size());
    EXPECT_EQ(1u, JAPANESE_SHIPS.count(made.front()));
    // Engineers on the base show that the failed step did not end the reinforcement early.
    EXPECT_GT(base.getMen().getKindCount(ENGINEERS), 0);
}

// The tank takes a tenth of its size when it is more than half empty.
TEST(SLStrategistBonus, theHighestLevelFillsOnlyATankMoreThanHalfEmpty)
{
    struct Case
    {
        float fill;   // share of the tank already used
        bool added;
    };
    // With a capacity of 1000, 490 units of oil are below half and 100 are added; exactly 500 is
    // not more than half empty and gets nothing.
    const Case cases[] = {{0.0f, true}, {0.49f, true}, {0.5f, false}, {0.9f, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fill);
        BonusWorld world;
        SLBase& base = world.base("Yokosuka", JAPAN);
        CargoHold& tank = *base.getCargoStore(CargoHold::LIQUID);
        base.setMetropoly(false);
        tank.setCapacity(1000.0f);
        tank.add("Resources", "Oil", 1000.0 * c.fill);
        // The amount is read back from the tank, so rounding in the filling does not enter the
        // difference.
        const float before = tank.getAmount("Resources", "Oil");

        world.player(JAPAN).getArmedForces().reinforceBase(base, 2, 2);

        EXPECT_FLOAT_EQ(c.added ? 100.0f : 0.0f, tank.getAmount("Resources", "Oil") - before);
    }
}

// The room for engineers is the free people capacity less the men once
// more: a base whose men fill half of it gets none.
TEST(SLStrategistBonus, engineersComeWhileTheMenFillLessThanHalfTheBaseAndAreToppedUpAtLevelOne)
{
    struct Case
    {
        const char* name;
        std::int32_t level;
        std::int32_t seamen;
        std::int32_t prepared;   // engineers of the second level
        std::int32_t hardened;   // and of the third
    };
    // The base houses 400 without houses.
    const Case cases[] = {
        {"empty, level 0", 0, 0, 100, 0},
        {"empty, level 2", 2, 0, 100, 200},
        {"half full", 2, 200, 0, 0},
        {"just under half", 2, 199, 0, 2},
        {"room for a hundred only at the first step", 1, 149, 100, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BonusWorld world;
        SLBase& base = world.base("Yokosuka", JAPAN);
        // The numbers in the cases are worked out from this capacity. With 199 seamen the room is
        // 201 - 199 = 2; with 149 it is 251 - 149 = 102, enough for the first hundred, after which
        // 249 men leave none.
        ASSERT_EQ(400, base.getPeopleCapacity());
        if (c.seamen > 0)
            base.getMen().addMen(SEAMEN, 0, c.seamen, 0.5f);

        world.player(JAPAN).getArmedForces().reinforceBase(base, c.level, 2);

        // Levels count from zero here, so 1 is the second level and 2 the third.
        EXPECT_EQ(c.prepared, base.getMen().getMen(ENGINEERS, 1));
        EXPECT_EQ(c.hardened, base.getMen().getMen(ENGINEERS, 2));
        EXPECT_LE(base.getMen().getTotal(), base.getPeopleCapacity());
    }
}

// The strategist's own minute step runs the bonus: only a minute whose draw
// hits it brings money.
TEST(SLStrategistBonus, theMinuteWhoseDrawHitsItBringsTheBonusAndTheOthersDoNot)
{
    BonusWorld world;
    world.setDifficulty(true, 1);
    world.holdZones(JAPAN, 4);
    SLPlayer& japan = world.player(JAPAN);
    // Looks at the next draw without using it up: the position is put back, so update makes the
    // same draw itself.
    const auto nextDraw = [] {
        const std::uint16_t position = OgreExt::Math::GetRandomPos();
        const auto draw = static_cast<std::uint32_t>(OgreExt::Math::RangeRandom(0.0f, 10800.0f));
        OgreExt::Math::SetRandomPos(position);
        return draw;
    };
    const float before = money(japan, "Money");
    // nextDraw is asked again for every update, as the table may have moved on. For a draw of 500
    // the minutes 501, 507 and 11299 must miss.
    for (std::uint32_t offset : {1u, 7u, 10799u})
    {
        japan.getArmedForces().update(nextDraw() + offset);
        EXPECT_FLOAT_EQ(before, money(japan, "Money")) << offset;
    }
    // Two whole periods of 10800 later still counts as a hit, so the minute is compared by its
    // place in the period: a draw of 500 is hit by minute 22100.
    japan.getArmedForces().update(nextDraw() + 2 * 10800);
    EXPECT_FLOAT_EQ(before + 20000.0f, money(japan, "Money"));
}
