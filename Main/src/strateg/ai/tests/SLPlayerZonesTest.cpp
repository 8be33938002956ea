#include "SLProductionTestSupport.h"
#include "SLZoneTestSupport.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLProduction.h"
#include "SLRandom.h"
#include "SLUnitManager.h"
#include "SLZone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{
// Tells the two ways to lose a formation apart: the migration logs this text for those it
// destroys, while one that goes down with its base leaves no such line.
const char* const DESTROYED_LINE = "SLDestroyFormation: SLPlayer::mainZoneMigration";

// The USA holds Zone1 (its main zone, Base1) and, when asked, Zone2 (Base2)
// as a second home-country zone; the bases are the real ones.
struct HomeCountryWorld : ZoneTestWorld
{
    // The order counts: parameters are edited first, then players, the base manager and the zones
    // are made, and init runs once they exist. The base manager must precede the zones, whose
    // bases it holds.
    explicit HomeCountryWorld(bool secondHomeZone)
    {
        if (secondHomeZone)
            getChildAttribute<StringAttribute>(
                getChildObject(getChildObject(host.params, "Zones_arcade", false), "Zone2", false), "Metropoly", false)
                ->setValue("USA");
        // Called for its effect: passing true creates the boat's node, which lyingOn later looks
        // up with false.
        getChildObject(getChildObject(host.params, "Ships", true), "Boat", true);
        makePlayers();
        ai->setMyPlayer("usa");
        baseManager = std::make_unique<SLBaseManager>(getChildObject(host.params, "Bases", false));
        makeZones();
        ai->init();
    }
    // Formations go first, then their units, then the bases they lie on, while the zones and
    // players of the parent class still exist. The declaration order of the members gives the same
    // sequence, so keep the two in step.
    ~HomeCountryWorld()
    {
        formations.reset();
        units.reset();
        baseManager.reset();
    }
    SLPlayer& usa() const { return *ai->getPlayer(0); }
    // Dereferences without a check, so the zone must exist and have a base.
    SLBase& baseOfZone(std::int32_t zoneId) const
    {
        return *baseManager->getBase(zones->getZone(zoneId)->getBaseId());
    }
    // A formation of the USA lying on the base, with that many boats.
    SLFormation& lyingOn(SLBase& base, int boats)
    {
        // Owner and units are set and the parameters updated before enterBase, so the base
        // receives a finished formation. With 0 boats the loop is skipped and the formation enters
        // without units.
        SLFormation& made = *formations->createEmptyFormation(ObjectAttributeRef());
        made.setPlayerId(0);
        const ObjectAttributeRef boat = getChildObject(getChildObject(host.params, "Ships", false), "Boat", false);
        for (int k = 0; k < boats; ++k)
            made.addUnit(units->createUnit("Ships.Boat", getChildObject(boat, "Prototype", true)), false);
        made.updateParams();
        made.enterBase(base.getId(), false);
        return made;
    }

    SLRandom random{1};
    // Null until the constructor body fills it, because it needs the prepared parameters; units
    // and formations are built before that body runs.
    std::unique_ptr<SLBaseManager> baseManager;
    std::unique_ptr<SLUnitManager> units = std::make_unique<SLUnitManager>();
    std::unique_ptr<SLFormationManager> formations = std::make_unique<SLFormationManager>();
};
}

// With no home zone left there is nowhere to migrate to, so the queue is emptied and both
// formations go, with or without units.
TEST(SLPlayerZones, losingTheLastHomeZoneEndsProductionAndTheFormationsOnTheLostBase)
{
    for (const bool inStep : {false, true})
    {
        SCOPED_TRACE(inStep ? "during a minute" : "between minutes");
        HomeCountryWorld world(false);
        SLPlayer& usa = world.usa();
        ASSERT_EQ((std::set<std::int32_t>{0}), usa.getEconomist().getHomeZones());
        SLBase& home = world.baseOfZone(0);
        // Ids are kept instead of references, because both formations are gone by the time they
        // are looked up.
        const std::int32_t empty = world.lyingOn(home, 0).getId();
        const std::int32_t manned = world.lyingOn(home, 2).getId();
        ASSERT_TRUE(usa.getEconomist().getProduction().addOrder(productionOrderNode("Ships.Boat.Prototype")));
        {
            // The guard marks a running step of the formation manager. Holding it in a pointer
            // lets one block serve both cases, and it is released at the block's end, before the
            // delayed ones are destroyed.
            std::unique_ptr<SLFormationManager::StepGuard> guard;
            if (inStep)
                guard = std::make_unique<SLFormationManager::StepGuard>(*world.formations);
            world.zones->getZone(0)->setPlayer(1);
            // During a step both ids wait in the delayed set, so a formation is not removed while
            // the manager may be walking over them. Between steps they are not queued there.
            EXPECT_EQ(inStep, world.formations->getDelayedDestroy() == (std::set<std::int32_t>{empty, manned}));
        }
        world.formations->destroyDelayedFormations();
        EXPECT_EQ(-1, usa.getMainZoneId());
        EXPECT_EQ(0u, usa.getEconomist().getProduction().getOrderCount());
        EXPECT_EQ(nullptr, world.formations->getSlot(empty));
        EXPECT_EQ(nullptr, world.formations->getSlot(manned));
        EXPECT_EQ(2, world.env.log.count(DESTROYED_LINE));
    }
}

// While another home zone remains, production goes on and a formation without units is moved, not
// destroyed.
TEST(SLPlayerZones, losingTheMainZoneBesideAnotherHomeZoneMovesItAndTheEmptyFormations)
{
    HomeCountryWorld world(true);
    SLPlayer& usa = world.usa();
    SLBase& oldMain = world.baseOfZone(0);
    SLBase& newMain = world.baseOfZone(1);
    // The second zone must already belong to player 0, or there would be no target to move to.
    ASSERT_EQ(0, newMain.getPlayerId());
    SLFormation& empty = world.lyingOn(oldMain, 0);
    SLFormation& manned = world.lyingOn(oldMain, 1);
    ASSERT_TRUE(usa.getEconomist().getProduction().addOrder(productionOrderNode("Ships.Boat.Prototype")));

    // Handing over the zone is the trigger; what follows is checked without a further call.
    world.zones->getZone(0)->setPlayer(1);

    EXPECT_EQ(1, usa.getMainZoneId());
    EXPECT_EQ(newMain.getId(), usa.getMainBaseId());
    EXPECT_EQ(newMain.getId(), empty.getBaseId());
    EXPECT_TRUE(newMain.getFormations().contains(&empty));
    EXPECT_FALSE(oldMain.getFormations().contains(&empty));
    EXPECT_EQ(1u, usa.getEconomist().getProduction().getOrderCount());
    EXPECT_FALSE(world.env.log.contains(DESTROYED_LINE));
    // The manned one went down with the base it lay on.
    EXPECT_EQ(nullptr, world.formations->getSlot(manned.getId()));
}

// Here the main zone is moved by a direct call and the old zone stays with the USA, so its base
// survives and the manned formation can remain on it.
TEST(SLPlayerZones, aNewMainZoneTakesTheFormationsWithoutUnitsAlongAndLeavesTheOthers)
{
    HomeCountryWorld world(true);
    SLPlayer& usa = world.usa();
    SLBase& oldMain = world.baseOfZone(0);
    SLBase& newMain = world.baseOfZone(1);
    // The formation that stays enters first and the two that leave come after it. A migration that
    // stopped at the first one it keeps, or lost its place after removing one, would leave an
    // empty formation behind.
    SLFormation& manned = world.lyingOn(oldMain, 1);
    SLFormation& first = world.lyingOn(oldMain, 0);
    SLFormation& second = world.lyingOn(oldMain, 0);

    usa.setMainZone(1);

    struct Case
    {
        const char* what;
        SLFormation& formation;
        SLBase& base;
    };
    const Case cases[] = {
        {"a formation with units stays", manned, oldMain},
        {"an empty one behind it follows", first, newMain},
        {"and so does the next", second, newMain},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.base.getId(), c.formation.getBaseId());
        EXPECT_TRUE(c.base.getFormations().contains(&c.formation));
    }
    // Three formations lay here and two moved, so just the manned one is left.
    EXPECT_EQ(1u, oldMain.getFormations().size());
}

// The factor is 1 + percent / 100, held at 0 or above: -25 turns 40 into 30, 10 turns it into 44,
// and -150 would give -0.5 and so ends at 0. An unknown resource or a percent that is no number
// changes nothing and is logged.
TEST(SLPlayerZones, changeZonesResourceScalesTheOwnedZonesWithoutGoingBelowZero)
{
    struct Case
    {
        const char* resource;
        float percent;
        float factor;
    };
    const Case cases[] = {{"Money", -150.0f, 0.0f}, {"Money", -100.0f, 0.0f}, {"Money", 10.0f, 1.1f},
                          {"Iron", -25.0f, 0.75f}, {"Nothing", 10.0f, 1.0f},
                          {"Money", std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.resource) + " " + std::to_string(c.percent));
        ZoneTestWorld world;
        world.makeAll();
        world.ai->init();
        SLPlayer& usa = *world.ai->getPlayer(0);
        ASSERT_FALSE(usa.getZones().empty());
        for (const std::shared_ptr<SLZone>& zone : world.zones->getZones())
            for (const char* name : {"Money", "Iron"})
                zone->getResources().getResource(name) = 40.0f;
        usa.changeZonesResource(c.resource, c.percent);
        for (const std::shared_ptr<SLZone>& zone : world.zones->getZones())
        {
            const bool owned = usa.getZones().count(zone->getId()) != 0;
            // Zones of others must keep their 40 even when the call is valid. Unchanged cases read
            // Money instead, since "Nothing" cannot be looked up.
            const bool changed = owned && std::string(c.resource) != "Nothing" && !std::isnan(c.percent);
            EXPECT_FLOAT_EQ(changed ? 40.0f * c.factor : 40.0f,
                            zone->getResource(changed ? c.resource : "Money")) << zone->getId();
        }
        EXPECT_EQ(std::string(c.resource) == "Nothing", world.env.log.contains("no resource 'Nothing'"));
        EXPECT_EQ(std::isnan(c.percent), world.env.log.contains("is no number"));
    }
}

// What is booked is the smaller of the offer and the free room. With a capacity of 350 and 50
// already inside, 300 of the 500 go in and the rest is not counted anywhere.
TEST(SLPlayerZones, oilForTheMainBaseFillsTheTankAndBooksWhatWentIn)
{
    struct Case
    {
        const char* what;
        float capacity;
        float offered;
        float booked;
    };
    // The start-up already put the player's 50 oil into the tank.
    const Case cases[] = {{"room for 300 of 500", 350.0f, 500.0f, 300.0f},
                          {"room for all", 1000.0f, 500.0f, 500.0f},
                          {"a full tank", 50.0f, 500.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZoneTestWorld world;
        world.bases.liquidCapacity = c.capacity;
        world.makeAll();
        world.ai->init();
        SLPlayer& usa = *world.ai->getPlayer(0);
        CargoHold& tank = *world.bases.getCargoStore(usa.getMainBaseId(), SLZoneBases::LIQUID_STORE);
        ASSERT_FLOAT_EQ(50.0f, tank.getAmount("Resources", "Oil"));
        // Stock and monthly figure are read beforehand, so the checks compare the gain and do not
        // depend on what the start-up booked.
        const float stock = usa.getEconomist().getResources().getResource("Oil");
        const float row = usa.getEconomist().getMonthStatistics(1, 0)->getResource("Oil");
        usa.addOilToMainBase(c.offered);
        EXPECT_FLOAT_EQ(50.0f + c.booked, tank.getAmount("Resources", "Oil"));
        EXPECT_FLOAT_EQ(stock + c.booked, usa.getEconomist().getResources().getResource("Oil"));
        EXPECT_FLOAT_EQ(row + c.booked, usa.getEconomist().getMonthStatistics(1, 0)->getResource("Oil"));
    }
}

// Without a main base the offer is dropped: neither the player's stock nor the tank of the lost
// base may change.
TEST(SLPlayerZones, noOilArrivesWithoutAMainZone)
{
    ZoneTestWorld world;
    world.makeAll();
    world.ai->init();
    SLPlayer& usa = *world.ai->getPlayer(0);
    // Zone 0 is the sole home zone in this world, so losing it leaves the main zone at -1.
    world.zones->getZone(0)->setPlayer(1);
    ASSERT_EQ(-1, usa.getMainZoneId());
    const float stock = usa.getEconomist().getResources().getResource("Oil");
    usa.addOilToMainBase(500.0f);
    EXPECT_FLOAT_EQ(stock, usa.getEconomist().getResources().getResource("Oil"));
    EXPECT_FLOAT_EQ(50.0f, world.bases.getCargoStore(0, SLZoneBases::LIQUID_STORE)->getAmount("Resources", "Oil"));
}
