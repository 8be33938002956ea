/*
 * Checks how a computer player plans a weapon set in its configuration: ordering it, shipping it
 * to a base in reach of a target and launching it. The first group of tests builds a WeaponsWorld,
 * runs updateWMD() and reads the outcome from the production orders, the main base's cargo orders
 * and the log. The second builds a DoomWorld, runs massDestructionStrike() and looks at racks,
 * holds, the store and the actions of the squadrons. Both worlds write the plan through setPlan
 * under the same japanWMD node, and a test changes plan, stock or local player before it makes the
 * planning call.
 */
#include "SLReinforcementTestSupport.h"

#include "AttackBaseAction.h"
#include "CargoManager.h"
#include "SLCommander.h"
#include "SLCommanderStrikeTestSupport.h"
#include "SLEconomist.h"
#include "SLProduction.h"
#include "SLStrategist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char* const WEAPON = "Ammos.SampleBomb.SampleBomb";

// Creates the plan's node with the given type if it is missing and parses the value from text, so
// one helper serves names and numbers. Setting a key again replaces its value, which lets a case
// override what the world's constructor wrote.
void setPlan(ObjectAttributeRef config, const std::string& key, const std::string& value, AttributeTypeCode type)
{
    config->getOrCreateByPath(AttributePath("StrategLevel.Strategist.japanWMD." + key), type)->fromString(value);
}

// Japan's main base Base2 at (0, 0), its bases "near" at (100, 0) and "far"
// at (4001, 0) with room in their stores; the USA's Base1 in its zone of 1000 people at (5000, 0).
// Japan's weapon is "SampleBomb" of weight 2, ordered by four, aimed at
// zones of 1000 people within 1500.
struct WeaponsWorld : ReinforcementWorld
{
    WeaponsWorld()
    {
        setPlan(host.config, "Ammo", "SampleBomb", ATTR_STRING);
        setPlan(host.config, "ProdCount", "4", ATTR_INTEGER);
        setPlan(host.config, "ZonePopulation", "1000", ATTR_INTEGER);
        setPlan(host.config, "MaxDistToTarget", "1500", ATTR_INTEGER);
        setFloat("Ammos.SampleBomb.Weight", 2.0f);
        // The `true` creates the path, which puts the weapon among Japan's modifications. Removing
        // the "Ammos" child again is how a case makes it unavailable.
        getAttributeByPath<ObjectAttribute>(japan().getEconomist().getModifications(), AttributePath(WEAPON), true);
        for (SLBase* own : {near, far})
            own->getCargoStore(CargoHold::DRY)->setCapacity(10000.0f);
        target = &mainBase(0);
        target->setPosition(Ogre::Vector2(5000.0f, 0.0f));
    }
    SLPlayer& japan() { return player(JAPAN); }
    std::int32_t ordered() { return japan().getEconomist().getProduction().countOrders(WEAPON); }
    void stock(std::int32_t count) { main->getCargoStore(CargoHold::DRY)->addCount("Ammos", "SampleBomb", count); }
    // Counts the cargo orders that the main base's manager holds for one destination, so a
    // shipment shows as soon as it is ordered and nothing has to travel.
    std::int32_t shippedTo(const SLBase& base) const
    {
        return main->getCargoManager().countOrdersTo(base.getId(), "SampleBomb");
    }

    SLBase* target = nullptr;
};
}

TEST(SLStrategistWeapons, anEmptyStockIsOrderedOnceAndNothingWithoutMainBaseOrWeapon)
{
    struct Case
    {
        const char* what;
        bool mainBase;
        bool available;
        std::int32_t ordered;
    };
    const Case cases[] = {
        {"the stock is ordered", true, true, 1},
        {"no main base", false, true, 0},
        {"the weapon not available", true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WeaponsWorld world;
        if (!c.available)
            world.japan().getEconomist().getModifications()->removeChild("Ammos");
        // A zone with base id -1 holds no base. Naming such a zone as the main zone leaves the
        // player without a main base while its bases stay on the map.
        if (!c.mainBase)
            for (const std::shared_ptr<SLZone>& zone : world.zones->getZones())
                if (zone->getBaseId() == -1)
                    world.japan().setMainZone(zone->getId());
        // The second run finds the first one's order still open and must not add another, so the
        // count stays at 1 and not 2.
        world.japan().getArmedForces().updateWMD();
        world.japan().getArmedForces().updateWMD();
        EXPECT_EQ(c.ordered, world.ordered());
        EXPECT_EQ(0, world.shippedTo(*world.far));
    }
}

// Goes through update() and not updateWMD(), so the minute and the check for the local player are
// covered too. Minute 43001 plans nothing, and neither does 43000 for the player that is the local
// one.
TEST(SLStrategistWeapons, aComputerPlayersStrategistPlansItsWeaponEvery43000Minutes)
{
    struct Case
    {
        const char* what;
        std::uint32_t minute;
        bool local;
        std::int32_t ordered;
    };
    const Case cases[] = {
        {"on the minute", 43000, false, 1},
        {"beside it", 43001, false, 0},
        {"the local player", 43000, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WeaponsWorld world;
        if (c.local)
            world.ai->setMyPlayer("japan");
        world.japan().getArmedForces().update(c.minute);
        EXPECT_EQ(c.ordered, world.ordered());
    }
}

TEST(SLStrategistWeapons, theStockGoesToTheOwnBaseNearestThePopulousTargetWithinRange)
{
    struct Case
    {
        const char* what;
        const char* population;
        const char* range;
        bool ammoNode;
        float weight;
        bool shipped;
        const char* logged;  // a line the log must hold; null: none of the two below
    };
    const char* const invalid = "SLStrategist::updateWMD(): invalid wmdName SampleBomb";
    const char* const weightless = "SLStrategist::updateWMD(): no weight for wmdName SampleBomb";
    // The far base stands 5000 - 4001 = 999 from the target and the near one 4900, so a range of
    // 1500 admits the far one alone and 500 admits neither. The population bound is inclusive: a
    // zone of 1000 passes 1000 and fails 1001.
    const Case cases[] = {
        {"shipped to the base in range", "1000", "1500", true, 2.0f, true, nullptr},
        {"every foreign zone too small", "1001", "1500", true, 2.0f, false, nullptr},
        {"no own base in range", "1000", "500", true, 2.0f, false, nullptr},
        {"no parameters of the ammunition", "1000", "1500", false, 2.0f, false, invalid},
        {"an ammunition without weight", "1000", "1500", true, 0.0f, false, weightless},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WeaponsWorld world;
        setPlan(world.host.config, "ZonePopulation", c.population, ATTR_INTEGER);
        setPlan(world.host.config, "MaxDistToTarget", c.range, ATTR_INTEGER);
        // With pieces in stock the strategist ships and does not order, which is why ordered()
        // must stay 0 in each case below.
        world.stock(3);
        world.setFloat("Ammos.SampleBomb.Weight", c.weight);
        if (!c.ammoNode)
        {
            // The debug mode makes every modification available, so the
            // weapon outlives the loss of its parameters.
            world.host.debug = true;
            world.node("Ammos")->removeChild("SampleBomb");
        }
        world.japan().getArmedForces().updateWMD();
        EXPECT_EQ(c.shipped ? 1 : 0, world.shippedTo(*world.far));
        EXPECT_EQ(0, world.shippedTo(*world.near));
        EXPECT_EQ(0, world.ordered());
        for (const char* line : {invalid, weightless})
        {
            bool found = false;
            for (const std::string& logged : world.env.log.lines)
                found = found || logged.find(line) != std::string::npos;
            // Compares pointers, not text: `logged` holds one of the two local constants or null.
            // Null equals neither, so a case without a message demands that both lines are absent.
            EXPECT_EQ(c.logged == line, found) << line;
        }
    }
}

TEST(SLStrategistWeapons, theTargetIsMeasuredFromTheAskingBase)
{
    WeaponsWorld world;
    // The far base is 999 from the target and within 1500; the main base at (0, 0) is 5000 away
    // and gets null.
    EXPECT_EQ(world.target, world.japan().getArmedForces().findWMDTarget(*world.far));
    EXPECT_EQ(nullptr, world.japan().getArmedForces().findWMDTarget(*world.main));
}

TEST(SLStrategistWeapons, aPlayerWithoutAPlanPlansNothingAndIsWarnedOfOnce)
{
    WeaponsWorld world;
    // One missing key is enough to make the whole plan count as absent.
    getAttributeByPath<ObjectAttribute>(world.host.config, AttributePath("StrategLevel.Strategist.japanWMD"), false)
        ->removeChild("ProdCount");
    // Three runs with a single warning show that the complaint is not repeated at each planning.
    for (int run = 0; run < 3; ++run)
        world.japan().getArmedForces().updateWMD();
    EXPECT_EQ(0, world.ordered());
    std::int32_t warnings = 0;
    for (const std::string& line : world.env.log.lines)
        warnings += line.find("japanWMD") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, warnings);
}

namespace
{
// Japan's plan of the weapon "Doom" carried by strikers, against any base
// within `range`; the base "B" of the USA stands 150 east of "A".
struct DoomWorld : StrikeWorld
{
    explicit DoomWorld(std::int32_t range)
    {
        setPlan(host.config, "Ammo", "Doom", ATTR_STRING);
        setPlan(host.config, "ProdCount", "1", ATTR_INTEGER);
        // A population of 0 lets a zone of whatever size count as a target, so distance alone
        // decides.
        setPlan(host.config, "ZonePopulation", "0", ATTR_INTEGER);
        setPlan(host.config, "MaxDistToTarget", std::to_string(range), ATTR_INTEGER);
        setPlan(host.config, "Carriers", "Recon;Striker", ATTR_STRING);
        target = &base("B", USA, home->getPosition() + Ogre::Vector2(150.0f, 0.0f));
        // A base made after the zones lies in none until it is put there.
        target->setZoneId(1);
    }
    SLBase* target = nullptr;
};
}

TEST(SLCommanderWeapons, theLargestCarrierSquadronIsArmedFromTheStoreAndLaunchedOnlyAtATarget)
{
    struct Case
    {
        const char* what;
        std::int32_t range;
        bool local;
        std::int32_t doom;
        bool armed;
        bool launched;
    };
    // 400 map units before the map's scale of 0.512 reach the target.
    const Case cases[] = {
        {"a target in range", 400, false, 1, true, true},
        {"armed without a target", 100, false, 1, true, false},
        {"no weapon in the store", 400, false, 0, false, false},
        {"the local player's base", 400, true, 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The target is 150 away. A range of 400 * 0.512 = 204.8 covers it, while 100 * 0.512 =
        // 51.2 falls short and leaves the squadron armed but at home.
        DoomWorld world(c.range);
        if (c.local)
            world.ai->setMyPlayer("Japan");
        world.dry().addCount("Ammos", "Doom", c.doom);
        // The smaller squadron is made first, so picking the first carrier found would arm the
        // wrong one.
        SLFormation& small = world.squadron("Bomber_Squadron", 1);
        SLFormation& large = world.squadron("Fighter_Squadron", 2);

        world.commander().massDestructionStrike();

        const SLUnit& first = *world.get(large.getAllUnits().front());
        // Arming has three traces that must agree: rack variant 6, one "Doom" in the unit's hold
        // and one fewer in the store. Without arming, the store keeps what it had.
        EXPECT_EQ(c.armed, first.getRackVariant() == 6);
        EXPECT_EQ(c.armed ? 1 : 0, first.getCargoHold()->getCount("Ammos", "Doom"));
        EXPECT_EQ(c.armed ? 0 : c.doom, world.dry().getCount("Ammos", "Doom"));
        // One piece in the store: the second striker keeps its rack.
        EXPECT_NE(6, world.get(large.getAllUnits().back())->getRackVariant());
        EXPECT_NE(6, world.rackOf(small));
        // The cast gives null when no such action exists, so a missing attack and one on another
        // base both count as not launched.
        const auto* attack = dynamic_cast<const AttackBaseAction*>(large.findAction(AttackBaseAction::NAME));
        EXPECT_EQ(c.launched, attack != nullptr && attack->getTargetBaseId() == world.target->getId());
        EXPECT_EQ(0u, small.getActionCount());
    }
}
