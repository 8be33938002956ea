/*
 * Tests the state in which the player picks a zone to capture with the selected formation. The
 * board starts with own cruisers selected; a test then enters the state by name, as scripts do,
 * and clicks on a zone or on open sea. Checked are the highlighted zones and cursor while the
 * state lasts, the conditions that end it on entry, the clicks it accepts or refuses, and the
 * resulting orders. Most tests look at recorded orders, while one lets them run and follows the
 * capture down to the formation's queue.
 */
#include "SLZoneCaptureState.h"

#include "SLFishSelectedState.h"
#include "SLMapInputTestSupport.h"
#include "SLAITask.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "ScriptContext.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Click = MapInputWorld::Click;
// The kind of men that found bases, and how many it takes.
constexpr int ENGINEERS = 3;

// Zone 0 (x below 128) is free with a base site; zone 1 (x from 128 to 256)
// as the case makes it.  Own cruisers at (40, 40) carry ten engineers unless
// told otherwise; a mission runs, so money is no question.
struct CaptureBoard : MapInputWorld
{
    // Sites come first, then the zones that name them, and the click on the cruisers last, so each
    // test begins with a selected formation able to found a base.
    explicit CaptureBoard(bool secondSite = true, std::uint8_t secondOwner = 255, std::int32_t engineers = 10)
    {
        site("Midway", 60, 300);
        site("Truk", 200, 300);
        const ObjectAttributeRef config = makeObjectAttribute("Zones_test");
        // The configuration counts from 1 and the zone ids from 0: Zone1 becomes zone 0.
        writeChildValue<StringAttribute>(getChildObject(config, "Zone1", true), "Base", "Midway");
        if (secondSite)
            writeChildValue<StringAttribute>(getChildObject(config, "Zone2", true), "Base", "Truk");
        else
            getChildObject(config, "Zone2", true);
        zones = std::make_unique<SLZoneManager>(config, ObjectAttributeRef());
        // 255 stands for no owner, in which case the zone is left as it was made.
        if (secondOwner != 255)
            zones->getZone(1)->setPlayer(secondOwner);
        input.missionMode = true;
        SLFormation& made = shown(40, 40);
        get(made.getAllUnits().front())->getMen().addMen(ENGINEERS, 0, engineers, 0.5f);
        ships = &made;
        click(Click::LEFT_RELEASE, 40, 40);
    }
    // Bases are configured by longitude and latitude, so the map point is converted first; the map
    // must therefore exist already.
    void site(const std::string& name, float x, float y)
    {
        float longitude = 0.0f;
        float latitude = 0.0f;
        map->mapToGeo(Ogre::Vector2(x, y), longitude, latitude);
        const ObjectAttributeRef config = getChildObject(node("Bases"), name, true);
        writeChildValue<FloatAttribute>(config, "Longitude", longitude);
        writeChildValue<FloatAttribute>(config, "Latitude", latitude);
    }
    bool highlighted(std::int32_t zoneId) const { return map->getZoneDrawing(zoneId)->isSelected(); }

    SLFormation* ships = nullptr;
};
}

TEST(SLZoneCaptureState, theFreeZonesWithABaseSiteAreHighlightedUntilTheStateEnds)
{
    struct Case
    {
        const char* what;
        bool secondSite;
        std::uint8_t secondOwner;
        bool secondHighlighted;
    };
    // Each row changes one condition for the second zone, while the first stays free with a site
    // and must be highlighted throughout.
    const Case cases[] = {
        {"free with a site", true, 255, true},
        {"free without a site", false, 255, false},
        {"owned", true, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureBoard board(c.secondSite, c.secondOwner);
        ASSERT_TRUE(board.map->setMapState("ZoneCapture", LuaObject()));
        ASSERT_EQ("ZoneCapture", board.stateName());
        EXPECT_EQ("QM/Cursors/Attack", board.input.cursor);
        EXPECT_TRUE(board.highlighted(0));
        EXPECT_EQ(c.secondHighlighted, board.highlighted(1));
        // A left press on open sea cancels the capture; leaving the state has to undo both the
        // highlights and the cursor.
        board.click(Click::LEFT_PRESS, 900, 900);
        EXPECT_EQ("Starting", board.stateName());
        EXPECT_FALSE(board.highlighted(0));
        EXPECT_FALSE(board.highlighted(1));
        EXPECT_EQ("QM/Cursors/Default", board.input.cursor);
    }
}

TEST(SLZoneCaptureState, aFormationThatCannotFoundABaseEndsTheStateAtOnce)
{
    struct Case
    {
        const char* what;
        std::function<void(CaptureBoard&)> prepare;
        // The message boxes expected, in order. With nothing selected the state ends without any.
        std::vector<std::string> boxes;
        std::string state;
    };
    const Case cases[] = {
        {"too few engineers", [](CaptureBoard& b) { b.input.missionMode = false; },
         {"IDS_ZoneCaptureCheck_NeedEngineers"}, "Starting"},
        {"nothing selected", [](CaptureBoard& b) { b.map->deselectAll(); }, {}, "Starting"},
        {"ready", [](CaptureBoard&) {}, {}, "ZoneCapture"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A row that expects a box gets 2 engineers, too few to found a base; the others get the
        // usual 10.
        CaptureBoard board(true, 255, c.boxes.empty() ? 10 : 2);
        c.prepare(board);
        // The result is not checked, since setting the state may succeed even when its entry leads
        // straight back to Starting.
        board.map->setMapState("ZoneCapture", LuaObject());
        EXPECT_EQ(c.boxes, board.input.boxes);
        EXPECT_EQ(c.state, board.stateName());
    }
}

TEST(SLZoneCaptureState, aRightClickOnAZoneTheFormationMayTakeHandsOverTheCapture)
{
    struct Case
    {
        const char* what;
        std::function<void(CaptureBoard&)> prepare;
        Ogre::Vector2 target;
        bool captured;
    };
    const auto nothing = [](CaptureBoard&) {};
    const Case cases[] = {
        {"a free zone", nothing, {60, 900}, true},
        {"open sea", nothing, {900, 900}, false},
        {"a zone other than the mission's",
         [](CaptureBoard& b) { b.scripts.getCurrentContext()->doString("sl_set_capture_zone_id ({x = 200, z = 100})"); },
         {60, 900}, false},
        {"the mission's zone",
         [](CaptureBoard& b) { b.scripts.getCurrentContext()->doString("sl_set_capture_zone_id ({x = 20, z = 100})"); },
         {60, 900}, true},
        {"an owned zone while attacks are disabled",
         [](CaptureBoard& b) {
             b.zones->getZone(0)->setPlayer(1);
             b.input.attackEnabled = false;
         },
         {60, 900}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CaptureBoard board;
        c.prepare(board);
        // Gives the ships a route before the capture starts, so the action count can tell the
        // outcomes apart: an accepted capture clears it to 0, a refused click leaves it at 1.
        board.click(Click::RIGHT_RELEASE, 400, 40);
        ASSERT_EQ(1u, board.ships->getActionCount());
        board.map->setMapState("ZoneCapture", LuaObject());
        board.click(Click::RIGHT_RELEASE, c.target.x, c.target.y);
        const std::string id = std::to_string(board.ships->getId());
        // The recorded text holds the formation's id and the zone, for example "5: capture 0" for
        // a formation with id 5.
        EXPECT_EQ(c.captured ? std::vector<std::string>{id + ": capture 0"} : std::vector<std::string>(),
                  board.orders.orders);
        EXPECT_EQ(c.captured ? "FishSelected" : "ZoneCapture", board.stateName());
        EXPECT_EQ(c.captured ? 0u : 1u, board.ships->getActionCount());
        // The ships stay selected either way, so the player can go on commanding them.
        EXPECT_EQ((std::vector<std::int32_t>{board.ships->getId()}), board.selectedIds());
    }
}

TEST(SLZoneCaptureState, theFormationLeavesItsRouteToFoundTheZonesBase)
{
    CaptureBoard board;
    // Orders are carried out here and not just recorded, which is why the test can look at the
    // task and the queue.
    board.giveOrders();
    board.click(Click::RIGHT_RELEASE, 400, 40);
    board.map->setMapState("ZoneCapture", LuaObject());
    board.click(Click::RIGHT_RELEASE, 60, 900);
    // The owner's capture task has the formation and sent it at once.
    const SLStrategist& forces = board.ai->getPlayer(board.ships->getPlayerId())->getArmedForces();
    ASSERT_EQ(1u, forces.getTaskCount());
    const SLAITask& task = *forces.getTasks().getTasks().front();
    EXPECT_EQ("SLZoneCaptureTask", task.getTypeName());
    EXPECT_EQ(0, task.getZoneId());
    EXPECT_EQ(board.ships, task.getFormation());
    EXPECT_TRUE(forces.isZoneUnderCapture(0));
    // The earlier move to (400, 40) must be gone: the queue holds the way to the site and then the
    // founding, in that order.
    ASSERT_EQ((std::vector<std::string>{"GoToPoint", "FoundBase zone 0"}), board.queuedOrders(*board.ships));
    Ogre::Vector2 site;
    ASSERT_TRUE(board.zones->getZone(0)->getBasePosition(site));
    Ogre::Vector2 goal;
    ASSERT_TRUE(board.ships->getCurrentAction()->getGoalPosition(goal));
    // Compared with a tolerance of one map unit, as the site is configured in degrees and
    // converted back to map coordinates.
    EXPECT_LT(goal.distance(site), 1.0f);
    EXPECT_EQ("FishSelected", board.stateName());
}

TEST(SLZoneCaptureState, anAirFormationIsToldItCannotFoundABase)
{
    CaptureBoard board;
    SLFormation& planes = board.shown(40, 140, 0, "Airplanes.Fighter");
    // The press moves the selection from the cruisers to the planes, as the next line makes sure.
    board.click(Click::LEFT_PRESS, 40, 140);
    ASSERT_EQ((std::vector<std::int32_t>{planes.getId()}), board.selectedIds());
    // Aircraft may enter the state; the refusal comes with the click on a zone, as a message box,
    // and the state stays open without any order given.
    board.map->setMapState("ZoneCapture", LuaObject());
    ASSERT_EQ("ZoneCapture", board.stateName());
    board.click(Click::RIGHT_RELEASE, 60, 900);
    EXPECT_EQ(std::vector<std::string>{"IDS_ZoneCaptureCheck_PlaneFoundation"}, board.input.boxes);
    EXPECT_EQ("ZoneCapture", board.stateName());
    EXPECT_TRUE(board.orders.orders.empty());
    EXPECT_EQ(0u, planes.getActionCount());
}
