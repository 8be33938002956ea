/*
 * Checks what a zone yields, to whom it delivers, and what follows when it changes hands. A
 * started world supplies owners and bases; update then credits the economy or fills the base's
 * stores, and setPlayer passes the zone on, brings the players' zone sets up to date and posts a
 * message with a click action. Tests that alter the configuration do so before the zones are made,
 * because zones read it when they are built. Owner 255 stands for no player and base -1 for no
 * base.
 */
#include "SLZoneTestSupport.h"

#include "SLDateTime.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"

#include <gtest/gtest.h>

namespace
{
// The campaign started: usa owns Zone1 (home country, main zone, base 0)
// and Zone2 (base 1); Zone3 has no owner.
struct StartedZones : ZoneTestWorld
{
    // The zones and players must exist before init, which assigns the first owners and creates
    // their bases.
    StartedZones()
    {
        makeAll();
        ai->init();
    }
    SLZone& zone(std::int32_t id) { return *zones->getZone(id); }
    SLEconomist& economist(std::int32_t player) { return ai->getPlayer(player)->getEconomist(); }
};
}

TEST(SLZone, yieldsFollowTheRateAndThePopulationLeft)
{
    StartedZones world;
    SLZone& zone = world.zone(0);
    EXPECT_EQ(1000, zone.getInitialPopulation());
    EXPECT_FLOAT_EQ(7.0f, zone.getArea());
    EXPECT_FLOAT_EQ(0.5f, zone.getResource("Money"));   // rate 0: half the money of a whole population
    EXPECT_FLOAT_EQ(0.0f, zone.getResource("Oil"));
    // Oil depends on the extraction rate and is zero without it, while money is also earned at
    // rate 0. Here half the population and the higher rate balance out, so money stays at 0.5.
    zone.setPopulation(500);
    zone.setExtractionRate(0.5f);
    EXPECT_FLOAT_EQ(0.5f, zone.getResource("Money"));
    EXPECT_FLOAT_EQ(0.05f, zone.getResource("Oil"));
    EXPECT_FLOAT_EQ(0.1f, zone.getResource("Iron"));
    EXPECT_FLOAT_EQ(0.05f, zone.getResource("Aluminium"));
}

// A delivery covers ten minutes: 0.5 money a minute gives 5. A home country sends iron and
// aluminium straight to the economy; another zone puts them into the dry store of its base. Oil is
// credited and also stored, in both cases limited by the tank: with a capacity of 0.2 just 0.2 of
// the 0.5 is credited.
TEST(SLZone, deliversEveryTenthMinuteToTheEconomyOrTheBaseStores)
{
    struct Case
    {
        const char* what;
        std::int32_t zone;
        float liquidCapacity;
        float money, oil, iron, aluminium;           // credited to the economy
        float storedOil, storedIron, storedAluminium;
    };
    const Case cases[] = {
        {"home country", 0, 100.0f, 5.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f},
        {"other zone", 1, 100.0f, 5.0f, 0.5f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f},
        {"full tanks", 1, 0.2f, 5.0f, 0.2f, 0.0f, 0.0f, 0.2f, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartedZones world;
        SLZone& zone = world.zone(c.zone);
        FakeZoneBases::Base& base = world.bases.bases.at(zone.getBaseId());
        // Replaces the tank so that its capacity is known to the case.
        base.liquid = std::make_unique<CargoHold>(CargoHold::LIQUID, c.liquidCapacity);
        zone.setPopulation(zone.getInitialPopulation() / 2);
        zone.setExtractionRate(0.5f);
        SLEconomist& economist = world.economist(0);
        // A copy, since the economist's own resources change with the updates below.
        const SLEconomicResources before = economist.getResources();
        // Minute 11 is no multiple of ten, so nothing is delivered, yet the base is updated; hence
        // the two base updates expected at the end.
        zone.update(economist, 11);
        EXPECT_EQ(before.getAmounts(), economist.getResources().getAmounts());
        zone.update(economist, 10);
        const SLEconomicResources gained = economist.getResources().difference(before);
        EXPECT_NEAR(c.money, gained.getResource("Money"), 1e-4);
        EXPECT_NEAR(c.oil, gained.getResource("Oil"), 1e-4);
        EXPECT_NEAR(c.iron, gained.getResource("Iron"), 1e-4);
        EXPECT_NEAR(c.aluminium, gained.getResource("Aluminium"), 1e-4);
        EXPECT_NEAR(c.storedOil, base.liquid->getAmount("Resources", "Oil"), 1e-4);
        EXPECT_NEAR(c.storedIron, base.dry->getAmount("Resources", "Iron"), 1e-4);
        EXPECT_NEAR(c.storedAluminium, base.dry->getAmount("Resources", "Aluminium"), 1e-4);
        EXPECT_EQ(2, base.updates);
    }
}

TEST(SLZone, aZoneWithoutBaseDeliversNothing)
{
    StartedZones world;
    SLZone& zone = world.zone(2);
    zone.setExtractionRate(1.0f);
    // Makes sure that the zone does yield something, so that the missing base is the reason why
    // nothing arrives.
    ASSERT_GT(zone.getResource("Money"), 0.0f);
    SLEconomist& economist = world.economist(0);
    const SLEconomicResources before = economist.getResources();
    zone.update(economist, 10);
    EXPECT_EQ(before.getAmounts(), economist.getResources().getAmounts());
}

TEST(SLZone, firstOwnersComeFromTheConfigurationOnlyForANewGame)
{
    struct Case
    {
        const char* what;
        bool mission;
        bool loaded;
        std::uint8_t owner0, owner1;
        bool home0;
        std::int32_t bases;
    };
    // A mission gives an owner to the home country alone, with one base. A loaded game assigns
    // nothing, since owners and bases come from the save. First owners are not captures and post
    // no message.
    const Case cases[] = {
        {"new campaign", false, false, 0, 0, true, 2},
        {"mission", true, false, 0, 255, true, 1},
        {"loaded", false, true, 255, 255, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZoneTestWorld world;
        world.host.mission = c.mission;
        world.host.loaded = c.loaded;
        world.makeAll();
        world.ai->init();
        const SLZone& home = *world.zones->getZone(0);
        const SLZone& shared = *world.zones->getZone(1);
        EXPECT_EQ(c.owner0, home.getPlayerId());
        EXPECT_EQ(c.home0, home.isMetropoly());
        EXPECT_EQ(c.owner1, shared.getPlayerId());
        EXPECT_FALSE(shared.isMetropoly());
        EXPECT_EQ(255, world.zones->getZone(2)->getPlayerId());
        EXPECT_EQ(std::size_t(c.bases), world.bases.bases.size());
        EXPECT_TRUE(world.log->lines.empty());
    }
}

TEST(SLZone, aHomeCountryBaseIsMarkedAndTakesItsOwner)
{
    StartedZones world;
    const FakeZoneBases::Base& home = world.bases.bases.at(world.zone(0).getBaseId());
    EXPECT_TRUE(home.metropoly);
    EXPECT_TRUE(home.mainBase);
    EXPECT_EQ(0, home.zone);
    EXPECT_EQ(0, home.player);
    EXPECT_FALSE(world.bases.bases.at(world.zone(1).getBaseId()).metropoly);
}

TEST(SLZone, capturesPostTheirMessageAndEveryPlayerFollows)
{
    StartedZones world;
    SLPlayer& usa = *world.ai->getPlayer(0);
    SLPlayer& japan = *world.ai->getPlayer(1);
    EXPECT_EQ((std::set<std::int32_t>{0, 1}), usa.getZones());
    EXPECT_EQ((std::set<std::int32_t>{0, 1}), japan.getEnemyZones());
    EXPECT_TRUE(usa.getEnemyZones().empty());

    // Giving a zone to the owner it already has is no capture and posts nothing.
    world.zone(1).setPlayer(0);
    EXPECT_TRUE(world.log->lines.empty());

    world.zone(2).setPlayer(1);
    EXPECT_EQ(std::vector<StringW>{u"japan took IDS_Zone3"}, world.messageTexts());
    ASSERT_NE(nullptr, world.lastHandler());
    // Without a base the message names the zone, and with no map to supply a drawing the click
    // action points at (0, 0).
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_POINT, 0, 0, -1, -1), *world.lastHandler());
    ASSERT_EQ(1u, world.messages->getImportantMessages().count(u"japan took IDS_Zone3"));

    // The position must be set before the capture, because the click action stores the coordinates
    // at that moment.
    world.bases.positions[1] = Ogre::Vector2(30, 40);
    world.zone(1).setPlayer(1);
    EXPECT_EQ((std::vector<StringW>{u"japan took IDS_Zone3", u"japan took base Base2"}), world.messageTexts());
    const std::int32_t base = world.zone(1).getBaseId();
    ASSERT_NE(nullptr, world.lastHandler());
    // A base capture carries two actions: the message opens the formations of the base, the
    // important message points at its position.
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_BASE_FORMATIONS, 0, 0, base, -1), *world.lastHandler());
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_POINT, 30, 40, base, -1),
              world.messages->getImportantMessages().at(u"japan took base Base2"));
    EXPECT_EQ(1, world.bases.bases.at(world.zone(1).getBaseId()).player);
    EXPECT_EQ((std::set<std::int32_t>{0}), usa.getZones());
    EXPECT_EQ((std::set<std::int32_t>{1, 2}), usa.getEnemyZones());   // also a zone usa never owned
    EXPECT_EQ((std::set<std::int32_t>{1, 2}), japan.getZones());
    EXPECT_EQ((std::set<std::int32_t>{0}), japan.getEnemyZones());

    // Retaking the zone removes it from usa's enemy zones, so a zone is never in both sets of one
    // player.
    world.zone(1).setPlayer(0);
    EXPECT_EQ((std::set<std::int32_t>{2}), usa.getEnemyZones());
}

TEST(SLZone, theLocalPlayersCaptureIsNamedAfterTheProfileAndInAMissionIsNoImportantMessage)
{
    StartedZones world;
    // As the local player, Japan appears under the profile's name, "Captain", instead of its own.
    world.ai->setMyPlayer("Japan");
    world.host.profile = true;
    world.host.mission = true;
    world.zone(2).setPlayer(1);
    EXPECT_EQ(std::vector<StringW>{u"Captain took IDS_Zone3"}, world.messageTexts());
    EXPECT_TRUE(world.messages->getImportantMessages().empty());
    world.host.mission = false;
    world.zone(0).setPlayer(1);
    // When the local player takes a base, the important message opens the formations too and does
    // not point at the map.
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_BASE_FORMATIONS, 0, 0, world.zone(0).getBaseId(), -1),
              world.messages->getImportantMessages().at(u"Captain took base Base1"));
}

TEST(SLZone, theNearestBaseIsAmongTheZonesWithBases)
{
    StartedZones world;
    world.zone(2).setPlayer(1);
    // Japan owns a zone, but it has no base, so there is nothing to find.
    EXPECT_EQ(-1, world.ai->getPlayer(1)->getNearestBase(0.0f, 0.0f));
    world.bases.positions[0] = Ogre::Vector2(100, 100);
    world.bases.positions[1] = Ogre::Vector2(10, 10);
    SLPlayer& usa = *world.ai->getPlayer(0);
    // From (0, 0) base 1 at (10, 10) is about 14 away and base 0 about 141; from (90, 90) the
    // order is reversed.
    EXPECT_EQ(1, usa.getNearestBase(0.0f, 0.0f));
    EXPECT_EQ(0, usa.getNearestBase(90.0f, 90.0f));
    EXPECT_EQ(0, usa.getMainBaseId());
}

TEST(SLZone, scriptMethodsCreateBasesAndMoveZones)
{
    ZoneTestWorld world;
    world.makeAll();
    ScriptContext& lua = world.context();
    // create_base also makes the given player the owner. Zone3 has no base configured, so the call
    // returns false and leaves its owner at 255, but set_player can still move it without a base.
    ASSERT_EQ(0, lua.doString("z2 = sl_get_zone ('Zone2') z3 = sl_get_zone ('Zone3')"
                              "made = z2:create_base (1) refused = z3:create_base (1)"
                              "owner2 = z2:get_player_id () owner3 = z3:get_player_id ()"
                              "z3:set_player (0) moved = z3:get_player_id () when = z3:get_capture_time ()"));
    EXPECT_TRUE(lua.getGlobal("made").getBoolean());
    EXPECT_FALSE(lua.getGlobal("refused").getBoolean());
    EXPECT_EQ(1, lua.getGlobal("owner2").getNumber());
    EXPECT_EQ(255, lua.getGlobal("owner3").getNumber());
    EXPECT_EQ(0, lua.getGlobal("moved").getNumber());
    EXPECT_EQ(world.zones->getZone(2)->getCaptureTime(), lua.getGlobal("when").getNumber());
    // init was not called, so no bases exist beforehand and the scripted one gets id 0.
    EXPECT_EQ(0, world.zones->getZone(1)->getBaseId());
    EXPECT_EQ(-1, world.zones->getZone(2)->getBaseId());
    EXPECT_EQ(1u, world.bases.bases.size());
    // Called with a dot the method gets no zone as its first argument, and the script must fail
    // with an error.
    EXPECT_NE(0, lua.doString("sl_get_zone ('Zone1').get_player_id ()"));
}

TEST(SLZone, anUnknownBaseConfigurationLinksNoBase)
{
    ZoneTestWorld world;
    getChildAttribute<StringAttribute>(
        getChildObject(getChildObject(world.host.params, "Zones_arcade", false), "Zone2", false), "Base", false)
        ->setValue("Nowhere");
    world.makeAll();
    SLZone& zone = *world.zones->getZone(1);
    // The base name leads nowhere, so population and area cannot be read: the zone logs that,
    // keeps a population of 0 and stays without a base.
    EXPECT_FALSE(zone.createBaseFromConfig());
    EXPECT_EQ(-1, zone.getBaseId());
    EXPECT_TRUE(world.env.log.contains("lacks 'Peoples' or 'Area'"));
    EXPECT_EQ(0, zone.getInitialPopulation());
}

TEST(SLZone, aZoneLackingAnAmountYieldsNothingOfItWithOneWarning)
{
    ZoneTestWorld world;
    // Has to happen before makeZones, which builds the zones from this tree.
    getChildObject(getChildObject(world.host.params, "Zones_arcade", false), "Zone3", false)->removeChild("Oil");
    world.makeZones();
    EXPECT_EQ(0.0f, world.zones->getZone(2)->getResource("Oil"));
    int warnings = 0;
    for (const std::string& line : world.env.log.lines)
        warnings += line.find("zone 'Zone3' lacks 'Oil'") != std::string::npos ? 1 : 0;
    // Building the zone and asking for the missing amount must together log one warning, not one
    // for each access.
    EXPECT_EQ(1, warnings);
}

TEST(SLZone, theBasePopupOpensOnlyOnTheLocalPlayersOwnZoneWithFlagsForTheMainZone)
{
    ZoneTestWorld world;
    // Makes Zone2 a home country of the same player as Zone1, so that the flags differ just by
    // which of them is the main zone.
    getChildAttribute<StringAttribute>(
        getChildObject(getChildObject(world.host.params, "Zones_arcade", false), "Zone2", false), "Metropoly", false)
        ->setValue("USA");
    world.makeAll();
    world.ai->setMyPlayer("USA");
    world.ai->init();
    EXPECT_TRUE(world.zones->getZone(0)->showBasePopup());
    EXPECT_TRUE(world.zones->getZone(1)->showBasePopup());
    EXPECT_FALSE(world.zones->getZone(2)->showBasePopup());
    world.zones->getZone(1)->setPlayer(1);
    EXPECT_FALSE(world.zones->getZone(1)->showBasePopup());
    // From here the host refuses the popup, and showBasePopup passes that result on.
    world.host.popupOpens = false;
    EXPECT_FALSE(world.zones->getZone(0)->showBasePopup());
    // The first flag is 0 for Zone1, the main zone, and 1 for Zone2. The third call is the one the
    // host refused. The zones without the local player as owner never reached the host.
    EXPECT_EQ((std::vector<std::string>{"sl_make_base_popup 011", "sl_make_base_popup 111",
                                        "sl_make_base_popup 011"}),
              world.host.popups);
}

TEST(SLZone, aCapturesClickActionPointsAtTheZonesDrawing)
{
    ZoneTestWorld world;
    world.host.setMapMeasures();
    SLStrategMap map(nullptr, nullptr);
    world.makeAll();
    world.ai->init();
    auto drawing = std::make_shared<SLZoneDrawing>(2);
    drawing->setOutline({{100, 0, 200}, {300, 0, 200}, {300, 0, 400}, {100, 0, 400}, {100, 0, 200}});
    // Drawings are found by zone id, so the two empty places belong to zones 0 and 1.
    map.setZoneDrawings({nullptr, nullptr, drawing});
    world.zones->getZone(2)->setPlayer(1);
    ASSERT_NE(nullptr, world.lastHandler());
    // (200, 300) is the centre of the outline's extent. The mean of its five points would be (180,
    // 280), because the closing point repeats the first.
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_POINT, 200, 300, -1, -1), *world.lastHandler());
    // Without a base the important message points at the zone as well.
    EXPECT_EQ(SLMessageHandler(SLMessageHandler::KIND_POINT, 200, 300, -1, -1),
              world.messages->getImportantMessages().at(u"japan took IDS_Zone3"));
}

// A speed change ticks the calendar once at the old speed, minutes the loop
// never runs: a zone taken after a pause at the top speed keeps the
// strategic minute it changed hands in.
TEST(SLZone, aCaptureIsTimedByTheStrategicMinuteThatAPauseDoesNotMove)
{
    StartedZones world;
    SLDateTime calendar(1, 6, 1943, 0, 0, 0);
    // The update count is the strategic minute that a capture records.
    world.ai->setUpdateCount(4321);
    calendar.setTimeScale(4);
    calendar.setTimeScale(0);
    // Proves that the two speed changes moved the calendar, so a capture time taken from it would
    // differ from the expected one.
    ASSERT_LT(28.0, calendar.getGameMinutes());

    world.zone(2).setPlayer(1);
    EXPECT_FLOAT_EQ(4321.0f, world.zone(2).getCaptureTime());
}
