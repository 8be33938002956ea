/*
 * Drives the map state that is active while a formation is selected: right clicks that give
 * orders, the route preview with its cursor and distance text, and the clean-up on leaving.
 * OrderBoard sets up a small map and enters the state by a left click, after which the tests send
 * clicks and frames and read what was recorded. Orders show up in two places, the formation's own
 * action queue and the board's order log, and the tests check the one that applies. A click acts
 * at once, while the preview, cursor and text are refreshed by frame().
 */
#include "SLFishSelectedState.h"

#include "GoToPointAction.h"
#include "SLBattleFish.h"
#include "SLMapInputTestSupport.h"
#include "SLRoute.h"
#include "SLStartingState.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using Click = MapInputWorld::Click;

// The own cruisers at (40, 40) are selected; another own formation stands
// at (40, 240), a japanese one at (200, 140), battle 9 at (200, 40), an own
// base near (200, 300) and a japanese one near (200, 450).  Open sea lies
// east of x = 256.
struct OrderBoard : MapInputWorld
{
    // The markers and bases are placed before the click, since the click needs the cruisers'
    // marker at (40, 40) to select them. The sounds are then cleared so that a test sees only
    // those of its own orders. The reach is the fuel range in map units, measured before any order
    // is given.
    OrderBoard()
        : ships(shown(40, 40)), other(shown(40, 240)), enemy(shown(200, 140, 1)), battle(battleMarker(200, 40)),
          ownBase(baseAt("Midway", 200, 300, 0)), foreignBase(baseAt("Truk", 200, 450, 1))
    {
        static_cast<SLBattleFish&>(battle).setBattleId(9);
        click(Click::LEFT_RELEASE, 40, 40);
        input.sounds.clear();
        reach = ships.getFuelRange();
    }
    // The cast is unchecked, so this may be called only while the map is in the selected state,
    // which the constructor's click brings about.
    const SLFishSelectedState& state() const { return static_cast<const SLFishSelectedState&>(*map->getState()); }
    std::string id(const SLFormation& formation) const { return std::to_string(formation.getId()); }

    SLFormation& ships;
    SLFormation& other;
    SLFormation& enemy;
    SLFish& battle;
    SLBase& ownBase;
    SLBase& foreignBase;
    float reach = 0.0f;
};

Ogre::Vector2 goalOf(const SLFormationAction* action)
{
    // Starts at a point off the map, so an action that reports no goal cannot match an expected
    // one.
    Ogre::Vector2 goal(-1, -1);
    action->getGoalPosition(goal);
    return goal;
}
}

TEST(SLFishSelectedState, aRightClickGivesTheOrderOfWhatLiesUnderTheCursor)
{
    struct Case
    {
        const char* what;
        // A function rather than a point, because the reach and the bases' positions are known
        // only once the board exists.
        std::function<Ogre::Vector2(OrderBoard&)> target;
        std::function<void(OrderBoard&)> prepare;
        std::vector<std::string> queued;
        std::function<std::vector<std::string>(OrderBoard&)> orders;
        std::vector<std::string> sounds;
    };
    const auto nothing = [](OrderBoard&) {};
    const auto noOrders = [](OrderBoard&) { return std::vector<std::string>(); };
    const auto disableAttacks = [](OrderBoard& b) { b.input.attackEnabled = false; };
    const Case cases[] = {
        {"open sea in reach", [](OrderBoard&) { return Ogre::Vector2(300, 40); }, nothing, {"GoToPoint"}, noOrders,
         {"SendTo"}},
        {"open sea beyond reach", [](OrderBoard& b) { return Ogre::Vector2(60 + b.reach, 40); }, nothing, {},
         noOrders, {}},
        {"an own base: the way there goes first", [](OrderBoard& b) { return b.ownBase.getPosition(); }, nothing,
         {"GoToPoint", "GoToBase"}, noOrders,
         {"SendTo"}},
        {"a foreign base", [](OrderBoard& b) { return b.foreignBase.getPosition(); }, nothing, {},
         [](OrderBoard& b) {
             // The log writes the ordering formation's id, the order and then the target's id.
             return std::vector<std::string>{b.id(b.ships) + ": AttackBase " + std::to_string(b.foreignBase.getId())};
         },
         {"Attack"}},
        {"a foreign base while attacks are disabled", [](OrderBoard& b) { return b.foreignBase.getPosition(); },
         disableAttacks, {}, noOrders, {}},
        {"an enemy marker", [](OrderBoard&) { return Ogre::Vector2(200, 140); }, nothing, {},
         [](OrderBoard& b) { return std::vector<std::string>{b.id(b.ships) + ": AttackFormation " + b.id(b.enemy)}; },
         {"Attack"}},
        {"an enemy marker while attacks are disabled", [](OrderBoard&) { return Ogre::Vector2(200, 140); },
         disableAttacks, {}, noOrders, {}},
        {"an allied marker", [](OrderBoard&) { return Ogre::Vector2(200, 140); },
         [](OrderBoard& b) { b.ai->setRelationship("USA", "Japan", "ally"); }, {},
         [](OrderBoard& b) { return std::vector<std::string>{b.id(b.ships) + ": JoinToFormation " + b.id(b.enemy)}; },
         {"SendTo"}},
        {"a battle marker", [](OrderBoard&) { return Ogre::Vector2(200, 40); }, nothing, {},
         [](OrderBoard& b) { return std::vector<std::string>{b.id(b.ships) + ": GoToBattle 9"}; }, {"SendTo"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrderBoard board;
        // The open sea target at (300, 40) is 260 from the ships, so it needs a reach above that.
        // The far target at 60 + reach lies 20 beyond the reach whatever its value.
        ASSERT_GT(board.reach, 300.0f);
        // Runs before the click, because the relationship and the attack switch decide which order
        // the click gives.
        c.prepare(board);
        const Ogre::Vector2 target = c.target(board);
        board.click(Click::RIGHT_RELEASE, target.x, target.y);
        EXPECT_EQ("FishSelected", board.stateName());
        // Point and base moves go straight into the formation's queue. Attack, join and battle
        // orders only reach the log here, so the queue stays empty for those cases.
        EXPECT_EQ(c.queued, board.queued(board.ships));
        EXPECT_EQ(c.orders(board), board.orders.orders);
        EXPECT_EQ(c.sounds, board.input.sounds);
        // The popup menu is hidden even when the click gives no order.
        EXPECT_EQ(std::vector<std::string>{"SL/PopupMenu"}, board.input.hidden);
    }
}

TEST(SLFishSelectedState, theFormationsThemselvesQueueTheAttackJoinAndBattleOrders)
{
    struct Case
    {
        const char* what;
        Ogre::Vector2 target;
        bool allied;
        std::function<std::vector<std::string>(OrderBoard&)> queued;
    };
    const Case cases[] = {
        {"an enemy marker", {200, 140}, false,
         [](OrderBoard& b) { return std::vector<std::string>{"AttackFormation formation " + b.id(b.enemy)}; }},
        {"an allied marker", {200, 140}, true,
         [](OrderBoard& b) { return std::vector<std::string>{"JoinToFormation formation " + b.id(b.enemy)}; }},
        {"a foreign base: the march there goes first", {200, 450}, false,
         [](OrderBoard& b) {
             // The base is attacked from nearby, so one click queues two actions, and their order
             // matters: the march has to be the current action first.
             return std::vector<std::string>{"GoToPoint", "AttackBase base " + std::to_string(b.foreignBase.getId())};
         }},
        {"a battle marker", {200, 40}, false,
         [](OrderBoard&) { return std::vector<std::string>{"GoToBattle battle 9"}; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrderBoard board;
        // From here on the orders are carried out by the formations, so attack, join and battle
        // orders end up in the queue that the assertions read.
        board.giveOrders();
        if (c.allied)
            board.ai->setRelationship("USA", "Japan", "ally");
        board.click(Click::RIGHT_RELEASE, c.target.x, c.target.y);
        EXPECT_EQ(c.queued(board), board.queuedOrders(board.ships));
        // The target of an attack or a join gets no order of its own.
        EXPECT_TRUE(board.queued(board.enemy).empty());
    }
}

TEST(SLFishSelectedState, aPointOrderGoesThereAndRedrawsTheRoute)
{
    OrderBoard board;
    board.click(Click::RIGHT_RELEASE, 300, 40);
    ASSERT_EQ(1u, board.ships.getActionCount());
    EXPECT_EQ(Ogre::Vector2(300, 40), goalOf(board.ships.getCurrentAction()));
    // The cast relies on the click having queued a point order, which the checks above make likely
    // by the count and the goal.
    EXPECT_EQ(1, static_cast<const GoToPointAction*>(board.ships.getCurrentAction())->getTolerance());
    // No frame has run since the click, so giving the order itself has to redraw the route.
    EXPECT_EQ(Ogre::Vector2(300, 40), board.ships.getShownRoute().getPoints().back());
    EXPECT_EQ(1u, board.input.flags.count("send_form_to_point"));
}

TEST(SLFishSelectedState, aRightClickOnTheFormationsOwnMarkerOpensItsPopupUnlessLeftCtrlIsHeld)
{
    for (bool control : {false, true})
    {
        SCOPED_TRACE(control ? "Left Ctrl" : "no key");
        OrderBoard board;
        if (control)
            board.input.keys = {OgreExt::KC_LCONTROL};
        board.click(Click::RIGHT_RELEASE, 40, 40);
        // With Left Ctrl held the click neither opens a popup nor changes the mode, and in both
        // cases the formation stays selected.
        EXPECT_EQ(control ? SLFishSelectedState::PLAIN : SLFishSelectedState::POPUP, board.state().getMode());
        EXPECT_EQ(control ? 0u : 1u, board.input.popups.size());
        EXPECT_EQ((std::vector<std::int32_t>{board.ships.getId()}), board.selectedIds());
    }
}

TEST(SLFishSelectedState, shiftClicksBuildARouteLegByLegWithinTheReach)
{
    OrderBoard board;
    // A plain order comes first so that the first shift click has something to replace.
    board.click(Click::RIGHT_RELEASE, 300, 40);
    ASSERT_EQ(1u, board.ships.getActionCount());
    board.input.keys = {OgreExt::KC_LSHIFT};
    // The first leg replaces the order given before.
    board.click(Click::RIGHT_RELEASE, 300, 200);
    ASSERT_EQ(1u, board.ships.getActionCount());
    EXPECT_EQ(Ogre::Vector2(300, 200), goalOf(board.ships.getActions().back()));
    // The second leg is added to the route instead of replacing it: the queue grows to two and the
    // new goal is at its back.
    board.click(Click::RIGHT_RELEASE, 400, 200);
    ASSERT_EQ(2u, board.ships.getActionCount());
    EXPECT_EQ(Ogre::Vector2(400, 200), goalOf(board.ships.getActions().back()));
    // What is left of the reach after the route does not cover this leg.
    const float left = board.reach - board.ships.getRoute().getLength();
    // The route ends at (400, 200), so this leg is left + 10 long, 10 more than the remaining
    // reach. It is refused and the two legs already given stay.
    board.click(Click::RIGHT_RELEASE, 410 + left, 200);
    EXPECT_EQ(2u, board.ships.getActionCount());
}

TEST(SLFishSelectedState, thePreviewRunsToTheCursorAndStopsAtTheReach)
{
    struct Case
    {
        const char* what;
        std::function<Ogre::Vector2(OrderBoard&)> cursor;
        bool inReach;
    };
    const Case cases[] = {
        {"in reach", [](OrderBoard&) { return Ogre::Vector2(300, 40); }, true},
        {"beyond", [](OrderBoard& b) { return Ogre::Vector2(100 + b.reach, 40); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrderBoard board;
        // The far cursor is at 100 + reach, which is 60 beyond the reach from the ships at x = 40.
        const Ogre::Vector2 cursor = c.cursor(board);
        board.frame(cursor.x, cursor.y);
        const SLRoute& preview = *board.state().getPreview();
        // Stops the test before front() and back() are read from an empty or one-point route.
        ASSERT_GE(preview.getPointCount(), 2u);
        EXPECT_EQ(Ogre::Vector2(40, 40), preview.getPoints().front());
        if (c.inReach)
            EXPECT_EQ(cursor, preview.getPoints().back());
        else
            EXPECT_NEAR(board.reach, preview.getLength(), 0.01f);
        // The cursor tells the player beforehand what a click would do, so it has to agree with
        // the order count checked below.
        EXPECT_EQ(c.inReach ? "QM/Cursors/Motion" : "QM/Cursors/NoMotion", board.input.cursor);
        // A click where the cursor stood gives the order only in reach.
        board.click(Click::RIGHT_RELEASE, cursor.x, cursor.y);
        EXPECT_EQ(c.inReach ? 1u : 0u, board.ships.getActionCount());
    }
}

TEST(SLFishSelectedState, theDistanceTextShowsKilometresInWhiteOrRedBeyondReach)
{
    OrderBoard board;
    // The text needs a cursor that already has an order look when the frame starts, so the first
    // frame leaves it empty and only the second shows the distance.
    board.frame(300, 40);
    EXPECT_EQ("", board.input.miscText);
    // The frame before gave the cursor a look of its own.
    board.frame(300, 40);
    // 260 is the map distance from x = 40 to x = 300. Divided by the map's scale it gives
    // kilometres, and the fraction is cut off, not rounded.
    EXPECT_EQ(std::to_string(int(260 / board.map->getScale())) + "IDS_Km", board.input.miscText);
    EXPECT_EQ(Ogre::ColourValue::White, board.input.miscColour);
    const float far = 100 + board.reach;
    board.frame(far, 40);
    // The text gives the full distance to the cursor, 60 + reach in map units, although the
    // preview line stops at the reach.
    EXPECT_EQ(std::to_string(int((far - 40) / board.map->getScale())) + "IDS_Km", board.input.miscText);
    EXPECT_EQ(Ogre::ColourValue(1, 0, 0, 1), board.input.miscColour);
}

TEST(SLFishSelectedState, theRouteOnlyWithAltShowsThePreviewWhileAltIsHeld)
{
    struct Case
    {
        const char* what;
        bool onlyWithAlt;
        bool alt;
        bool shown;
    };
    const Case cases[] = {
        {"always", false, false, true},
        {"only with Alt, not held", true, false, false},
        {"only with Alt, held", true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrderBoard board;
        board.host.setBool("StrategLevel.StrategMap.ShowRouteOnlyWithAlt", c.onlyWithAlt);
        // The constructor entered the state before the setting was changed. Leaving and selecting
        // again gives a state that was entered with the setting in place.
        board.map->setState(new SLStartingState());
        board.click(Click::LEFT_RELEASE, 40, 40);
        if (c.alt)
            board.input.keys = {OgreExt::KC_LMENU};
        // Sets by hand what an earlier frame would have left, so that a single frame is enough.
        board.input.cursor = "QM/Cursors/Motion";
        board.frame(300, 40);
        // The preview object exists in all three cases; only its visibility depends on the key.
        EXPECT_EQ(c.shown, board.state().getPreview()->isShown());
    }
}

TEST(SLFishSelectedState, noPreviewForSeveralFormationsOrWhileCtrlIsHeld)
{
    for (bool control : {false, true})
    {
        SCOPED_TRACE(control ? "Ctrl" : "two selected");
        OrderBoard board;
        if (control)
            board.input.keys = {OgreExt::KC_RCONTROL};
        else
            board.map->selectFormation(&board.other);
        // With the order cursor already set, the empty text below must come from the selection or
        // the key and not from this being the first frame.
        board.input.cursor = "QM/Cursors/Motion";
        board.frame(300, 40);
        // The route is empty here, not merely hidden as in the Alt cases.
        EXPECT_EQ(0u, board.state().getPreview()->getPointCount());
        EXPECT_EQ("", board.input.miscText);
    }
}

TEST(SLFishSelectedState, aFormationGoneBetweenTwoClicksGivesNoOrder)
{
    OrderBoard board;
    // The reference board.ships must not be used after this line. The checks therefore ask the
    // state, which has to answer null, and the order log.
    board.formations->destroyFormation(board.ships.getId(), false);
    board.frame(300, 40);
    board.click(Click::RIGHT_RELEASE, 300, 40);
    EXPECT_EQ(nullptr, board.state().getFormation());
    EXPECT_TRUE(board.orders.orders.empty());
}

TEST(SLFishSelectedState, leavingTheStateTakesTheOrderCursorAndTheDistanceAway)
{
    OrderBoard board;
    board.input.cursor = "QM/Cursors/Motion";
    board.frame(100 + board.reach, 40);
    // These two checks make sure there is something to take away; without them the test could pass
    // on a state that never set a cursor or text.
    ASSERT_EQ("QM/Cursors/NoMotion", board.input.cursor);
    ASSERT_NE("", board.input.miscText);
    board.map->setState(new SLStartingState());
    EXPECT_EQ("QM/Cursors/Default", board.input.cursor);
    EXPECT_EQ("", board.input.miscText);
}

TEST(SLFishSelectedState, thePreviewIsLimitedToTheWayBackOnlyWhenAnOwnZoneBaseIsNear)
{
    for (bool zoneBase : {false, true})
    {
        SCOPED_TRACE(zoneBase ? "a base in an own zone" : "no base in an own zone");
        OrderBoard board;
        board.input.cursor = "QM/Cursors/Motion";
        // Runs before the zone base exists, so both cases start from the same red preview. The
        // frame further down has to work out the limit and the colour afresh.
        board.frame(300, 40);
        // Without a way back the first piece is red; a base found later
        // turns it yellow again.
        EXPECT_EQ(Ogre::ColourValue(1, 0, 0, 1), board.state().getPreview()->getColour(0));
        if (zoneBase)
        {
            float longitude = 0.0f;
            float latitude = 0.0f;
            // Bases are configured by longitude and latitude, so the wanted map point (60, 300) is
            // converted first.
            board.map->mapToGeo(Ogre::Vector2(60, 300), longitude, latitude);
            const ObjectAttributeRef site = getChildObject(board.node("Bases"), "Wake", true);
            writeChildValue<FloatAttribute>(site, "Longitude", longitude);
            writeChildValue<FloatAttribute>(site, "Latitude", latitude);
            const ObjectAttributeRef config = makeObjectAttribute("Zones_test");
            writeChildValue<StringAttribute>(getChildObject(config, "Zone1", true), "Base", "Wake");
            getChildObject(config, "Zone2", true);
            // Replaces the board's zones by two test zones, of which only the first names a base.
            board.zones = std::make_unique<SLZoneManager>(config, ObjectAttributeRef());
            ASSERT_TRUE(board.zones->getZone(0)->createBaseFromConfig());
            // The zone counts as the local player's own only from here, so this has to come before
            // the next frame.
            board.zones->getZone(0)->setPlayer(0);
        }
        board.input.cursor = "QM/Cursors/Motion";
        board.frame(300, 40);
        // A base to return to puts a real limit on the first piece; without one the piece keeps
        // the NO_LIMIT marker value.
        const float limit = board.state().getPreview()->getPieceLimit(0);
        if (zoneBase)
            EXPECT_NE(SLRoute::NO_LIMIT, limit);
        else
            EXPECT_EQ(SLRoute::NO_LIMIT, limit);
        EXPECT_EQ(zoneBase ? Ogre::ColourValue(1, 1, 0.5f, 1) : Ogre::ColourValue(1, 0, 0, 1),
                  board.state().getPreview()->getColour(0));
    }
}
