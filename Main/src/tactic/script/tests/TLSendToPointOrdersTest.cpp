/*
 * Runs send-to-point commands through TLSendToPointOrders::execute and checks what the units and
 * the player get from them. A test first makes its units, which are selected unless told
 * otherwise, then sets keys, ground height or players on `orders`, and last calls run(). Results
 * show in the calls a unit recorded, in the front of its orders queue, and in the messages, sounds
 * and explosions gathered by `orders`. run() also answers how many synchronised random numbers
 * were drawn, a count that must not depend on which machine runs the command.
 */
#include "AIODiveBombing.h"
#include "AIOGroupMove.h"
#include "AIOLandCarrier.h"
#include "SendToPointTestSupport.h"
#include "TLAirstripUnit.h"
#include "TLSendToPointOrders.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using V = Ogre::Vector3;
using Calls = std::vector<std::string>;

class SendToPointOrdersTest : public SendToPointFixture
{
protected:
    // Runs the command and answers how many synchronised numbers it drew.
    int run(TLSendToPointCommand command)
    {
        // The difference is cut to 16 bits, so the count stays right if the position wraps during
        // the command: from 65534 to 1 it gives 3.
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        TLSendToPointOrders::execute(command);
        return static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before);
    }
};
}

TEST_F(SendToPointOrdersTest, OneUnitGoesToThePointItself)
{
    OrderedShip& only = ship("Fubuki", V(100, 0, 100));
    const std::uint32_t groups = AIOGroupMove::getGroupCounter();
    // A lone unit is its own centre, so its offset is zero and it gets the clicked point
    // unchanged. It still uses up one group number and one draw, as the counter below shows.
    EXPECT_EQ(1, run(toPoint(V(2000, 0, -500))));
    EXPECT_EQ((Calls{"stop 0 1", "moveTo 2000 0 -500"}), only.calls);
    EXPECT_EQ(groups + 1, AIOGroupMove::getGroupCounter());
}

TEST_F(SendToPointOrdersTest, ShipsKeepTheirArrangementAroundThePoint)
{
    OrderedShip& a = ship("A", V(0, 0, 0));
    OrderedShip& b = ship("B", V(3000, 0, 0));
    OrderedShip& c = ship("C", V(0, 0, 3000));
    // The centre is the mean of the positions, (1000, 0, 1000), and not the middle of their
    // bounds. A lies at (-1000, 0, -1000) from it and goes to 9000 0 9000; B lies at (2000, 0,
    // -1000) and goes to 12000 0 9000.
    run(toPoint(V(10000, 0, 10000)));
    EXPECT_EQ("moveTo 9000 0 9000", a.calls.back());
    EXPECT_EQ("moveTo 12000 0 9000", b.calls.back());
    EXPECT_EQ("moveTo 9000 0 12000", c.calls.back());
}

TEST_F(SendToPointOrdersTest, UnitBarUnitAloneIsCommanded)
{
    OrderedShip& selected = ship("Selected", V(0, 0, 0));
    OrderedShip& shown = ship("Shown", V(500, 0, 0), 0, false);
    // The bar's unit takes the place of the selection and is not added to it: `shown` is not
    // selected, yet it alone is ordered, and with no other unit in the group it goes to the exact
    // point.
    FakeUnitBar bar;
    bar.unit = &shown;
    TLUnitInterfaceView::install(&bar);
    run(toPoint(V(800, 0, 0)));
    EXPECT_EQ((Calls{"stop 0 1", "moveTo 800 0 0"}), shown.calls);
    EXPECT_TRUE(selected.calls.empty());
}

TEST_F(SendToPointOrdersTest, EmptySelectionGivesNoOrderAndDrawsNothing)
{
    OrderedShip& idle = ship("Idle", V(0, 0, 0), 0, false);
    const std::uint32_t groups = AIOGroupMove::getGroupCounter();
    // With nobody to command, execute() must leave before it takes a group number or draws, so a
    // click with nothing selected changes no shared state.
    EXPECT_EQ(0, run(toPoint(V(800, 0, 0))));
    EXPECT_TRUE(idle.calls.empty());
    EXPECT_EQ(groups, AIOGroupMove::getGroupCounter());
}

// Ctrl on open sea: the point is attacked at the ground's height, which is
// never below the sea.
TEST_F(SendToPointOrdersTest, ShipAttacksThePointAtGroundHeight)
{
    // Ground at -40 is raised to sea level, 0, while ground at 35 is kept as it is.
    const struct
    {
        float ground;
        const char* order;
    } cases[] = {{-40.0f, "attackPosition 700 0 900"}, {35.0f, "attackPosition 700 35 900"}};
    int n = 0;
    for (const auto& row : cases)
    {
        const std::string name = "Gunner" + std::to_string(n++);
        OrderedShip& gunner = ship(name, V(0, 0, 0));
        orders.ground = [&row](float, float) { return row.ground; };
        TLSendToPointCommand command = toPoint(V(700, 0, 900));
        command.attack = true;
        EXPECT_EQ(4, run(command));
        EXPECT_EQ((Calls{row.order}), gunner.calls) << row.ground;
        // Without this the next pass would command both gunners and draw 8 numbers instead of 4.
        manager->unselectAllFromNet(0);
    }
}

TEST_F(SendToPointOrdersTest, PlanesAttackAPointByDivingUnlessBombers)
{
    OrderedPlane& first = plane("Val1", V(0, 500, 0));
    OrderedPlane& second = plane("Val2", V(200, 500, 0));
    // Gives the plane a target beforehand, so that the null Target further down shows the new
    // order cleared it.
    first.setTargetUnit(&second);
    OrderedPlane& bomber = plane("Betty", V(400, 500, 0), true);
    orders.ground = [](float, float) { return 12.0f; };
    TLSendToPointCommand command = toPoint(V(5000, 0, 5000));
    command.attack = true;
    // Four for each attack on a point, one more for each plane.
    EXPECT_EQ(15, run(command));
    EXPECT_NE(nullptr, dynamic_cast<const AIODiveBombing*>(first.getOrdersQueue()->getFront()));
    EXPECT_EQ(1u, first.getOrdersQueue()->getSize());
    EXPECT_EQ(nullptr, first.Target);
    // The three planes centre on x = 200, so the first keeps its offset of -200 and attacks x =
    // 4800, and the bomber at +200 gets 5200. The height is the ground's 12, not the click's 0.
    EXPECT_EQ(V(4800, 12, 5000), first.PointAttack);
    EXPECT_EQ((Calls{"stop 0 0"}), first.calls);
    EXPECT_EQ((Calls{"stop 0 0", "attackPosition 5200 12 5000"}), bomber.calls);
}

TEST_F(SendToPointOrdersTest, EnemyClickedIsAttacked)
{
    OrderedShip& enemy = ship("Enemy", V(9000, 0, 0), 1, false);
    OrderedShip& own = ship("Own", V(0, 0, 0));
    OrderedPlane& flier = plane("Flier", V(0, 400, 0));
    // Fire is switched off first, so canFire() below shows that the attack order switches it on
    // again.
    own.disableFire();
    run(onUnit(enemy, false));
    EXPECT_EQ((Calls{"stop 0 0", "attackUnit Enemy"}), own.calls);
    EXPECT_TRUE(own.canFire());
    // Without weapons the plane's own attack order fails: it attacks plainly.
    EXPECT_EQ((Calls{"stop 0 0", "attackUnit Enemy"}), flier.calls);
}

TEST_F(SendToPointOrdersTest, ShiftOnAnEnemyMakesShipsEscortIt)
{
    OrderedShip& enemy = ship("Convoy", V(9000, 0, 0), 1, false);
    OrderedShip& own = ship("Escort", V(0, 0, 0));
    OrderedPlane& flier = plane("Cover", V(0, 300, 0));
    TLSendToPointCommand command = onUnit(enemy, false);
    command.shiftHeld = true;
    run(command);
    // The ship is not stopped: its one recorded call drops the target, and the unit to escort is
    // kept by name as the one to follow.
    EXPECT_EQ((Calls{"attackUnit none"}), own.calls);
    EXPECT_EQ("Convoy", own.getFollowUnitName());
    // Aircraft have nothing to escort with: they attack.
    EXPECT_EQ((Calls{"stop 0 0", "attackUnit Convoy"}), flier.calls);
}

// Aircraft keep the unit they protect; ships take no such order.
TEST_F(SendToPointOrdersTest, ProtectOrShiftOnAFriendProtectsIt)
{
    OrderedShip& carrier = ship("Carrier", V(9000, 0, 0), 0, false);
    for (bool shift : {true, false})
    {
        // Either flag alone must lead to the same protect order, so each pass sets one of them on
        // a fresh command and a fresh plane.
        OrderedPlane& guard = plane(shift ? "GuardShift" : "GuardPanel", V(0, 300, 0));
        TLSendToPointCommand command = onUnit(carrier, true);
        (shift ? command.shiftHeld : command.protect) = true;
        // Four for the protect order, one for the plane.
        EXPECT_EQ(5, run(command));
        EXPECT_EQ((Calls{"stop 0 0"}), guard.calls);
        EXPECT_EQ("Carrier", guard.getProtectedUnitName());
        // The first guard would otherwise join the second pass and double its 5 draws.
        manager->unselectAllFromNet(0);
    }
}

TEST_F(SendToPointOrdersTest, RotateTurnsAShipInPlace)
{
    OrderedShip& turner = ship("Turner", V(100, 0, 100));
    TLSendToPointCommand command = toPoint(V(100, 0, 5100));
    command.rotate = true;
    run(command);
    EXPECT_NE(0u, turner.Flags & TLUnit::UF_TURN_IN_PLACE);
    // The goal lies one unit from the ship towards the click, whatever the distance: the click is
    // 5000 away along z, and z goes from 100 to 101. That gives a heading without a real journey.
    EXPECT_EQ("moveTo 100 0 101", turner.calls.back());
}

TEST_F(SendToPointOrdersTest, OrderClearsRetreatAndArrival)
{
    OrderedShip& unit = ship("Runner", V(0, 0, 0));
    // Both marks are set by hand, so finding them gone afterwards is the work of the order.
    unit.setFlags(TLUnit::UF_RETREATING);
    unit.IsReachTarget = true;
    run(toPoint(V(50, 0, 50)));
    EXPECT_EQ(0u, unit.Flags & TLUnit::UF_RETREATING);
    EXPECT_FALSE(unit.IsReachTarget);
}

TEST_F(SendToPointOrdersTest, UnitThatCannotMoveWarnsItsOwnerAndIsStillOrdered)
{
    OrderedShip& stuck = ship("Stuck", V(0, 0, 0));
    // The flag brings a warning but does not block the order, which is why the last recorded call
    // is still a moveTo.
    stuck.FoolCannotMove = true;
    run(toPoint(V(50, 0, 50)));
    ASSERT_EQ(1u, orders.messages.size());
    EXPECT_EQ(utf8ToUtf16("IDS_FOOL_CANNOT_MOVE"), orders.messages[0].text);
    EXPECT_EQ(22, orders.messages[0].lineId);
    EXPECT_EQ(Ogre::ColourValue::Red, orders.messages[0].colour);
    EXPECT_EQ("moveTo 50 0 50", stuck.calls.back());

    // Another player's unit warns nobody here.
    orders.messages.clear();
    // The ship stays with player 0 and the local player becomes 1, so the same command now warns
    // nobody on this machine.
    orders.myPlayer = 1;
    run(toPoint(V(60, 0, 60)));
    EXPECT_TRUE(orders.messages.empty());
}

TEST_F(SendToPointOrdersTest, LandingPlaneIsSentOnAndItsLandingGoesOn)
{
    OrderedPlane& lander = plane("Lander", V(0, 300, 0));
    // Status 4 puts the plane on a path of its own: it gets a plain moveTo for a single draw, and
    // the status steps on to 5.
    lander.LandingStatus = 4;
    EXPECT_EQ(1, run(toPoint(V(600, 300, 0))));
    EXPECT_EQ((Calls{"stop 0 0", "moveTo 600 300 0"}), lander.calls);
    EXPECT_EQ(5, lander.LandingStatus);
}

TEST_F(SendToPointOrdersTest, SoundOfTheOrder)
{
    ObjectAttributeRef fx = getChildObject(getChildObject(getChildObject(orders.config, "Loader", true), "Media", true),
                                           "SoundFX", true);
    // Creates the dotted path below SoundFX one node at a time. "Attack.usa" gives "Attack", then
    // "usa"; on the last part `dot` is npos, so substr() runs to the end of the text and the loop
    // stops.
    const auto sound = [&fx](const std::string& path, const std::string& node, int count) {
        ObjectAttributeRef at = fx;
        for (std::size_t start = 0, dot = 0; dot != std::string::npos; start = dot + 1)
        {
            dot = node.find('.', start);
            at = getChildObject(at, node.substr(start, dot - start), true);
        }
        at->createChild(ATTR_STRING, "Path")->fromString(path);
        at->createChild(ATTR_INTEGER, "SndCount")->fromString(std::to_string(count));
    };
    // The count decides the file's ending: 0 leaves the path as it is, 1 gives "_1", and 3 gives
    // "_" and a number picked by chance.
    sound("snd/send", "Send", 0);
    sound("snd/us_attack", "Attack.usa", 1);
    sound("snd/jp_attack", "Attack.japan", 3);
    OrderedShip& enemy = ship("Target", V(900, 0, 0), 1, false);
    ship("Mine", V(0, 0, 0));
    const struct
    {
        bool attack;
        std::int32_t nation;
        std::int32_t commander;
        const char* played;
    } cases[] = {{false, 1, 0, "snd/send"},
                 {true, 1, 0, "snd/us_attack_1"},
                 {true, 2, 0, "snd/jp_attack_"},
                 {true, 1, 1, ""}};
    for (const auto& row : cases)
    {
        orders.sounds.clear();
        orders.nation = row.nation;
        TLSendToPointCommand command = row.attack ? onUnit(enemy, false) : toPoint(V(10, 0, 10));
        command.player = row.commander;
        run(command);
        if (*row.played == '\0')
        {
            EXPECT_TRUE(orders.sounds.empty());
            continue;
        }
        ASSERT_EQ(1u, orders.sounds.size()) << row.played;
        // rfind() from position 0 asks whether the name starts with the expected text, since the
        // number after "snd/jp_attack_" changes from run to run.
        EXPECT_EQ(0, orders.sounds[0].first.rfind(row.played, 0)) << orders.sounds[0].first;
        EXPECT_FLOAT_EQ(0.7f, orders.sounds[0].second);
    }
}

// The variant stays within 1..count whatever the C library draws.
TEST_F(SendToPointOrdersTest, SoundVariantStaysInItsRange)
{
    // The first step lies between 0.24 and 0.26, a quarter and not a third of the range, which
    // fits 1 + draw * (3 - 1) rounded to the nearest: 1.48 gives 1 and 1.52 gives 2. A draw of
    // exactly 1 must still give 3, not 4.
    for (const auto& [draw, expected] : std::vector<std::pair<float, const char*>>{
             {0.0f, "s_1"}, {0.24f, "s_1"}, {0.26f, "s_2"}, {0.99f, "s_3"}, {1.0f, "s_3"}})
    {
        orders.sounds.clear();
        TLSendToPointOrders::playRandomSound("s", 3, draw);
        ASSERT_EQ(1u, orders.sounds.size());
        EXPECT_EQ(expected, orders.sounds[0].first) << draw;
    }
}

TEST_F(SendToPointOrdersTest, KeypadTestFormationsInSinglePlay)
{
    // Keypad 1..9 in DirectInput codes and the formation each chooses; the
    // wing's place in it tells the formation.
    const struct
    {
        // Keys held together. 0x48 with 0x4D is keypad 8 with 6 and gives 9, the type of 6; 0x47
        // with 0x49 is 7 with 9 and gives 3, the type of 9.
        std::vector<int> keys;
        std::int32_t type;
    } cases[] = {{{0x4F}, 0}, {{0x50}, 1}, {{0x51}, 6}, {{0x4B}, 4}, {{0x4C}, 7}, {{0x4D}, 9},
                 {{0x47}, 2}, {{0x48}, 8}, {{0x49}, 3}, {{}, 5},
                 // With several held the first of 1, 2, 3, 4, 5, 9, 7, 6, 8 decides.
                 {{0x48, 0x4D}, 9}, {{0x47, 0x49}, 3}, {{0x4F, 0x51}, 0}};
    OrderedPlane& lead = plane("PadLead", V(0, 400, 0));
    OrderedPlane& wing = plane("PadWing", V(100, 400, 0));
    for (const auto& row : cases)
    {
        orders.keysDown = row.keys;
        // Keypad 0 is held in all the rows, and the other digits choose the type; the row without
        // another digit shows that 0 by itself gives type 5.
        orders.keysDown.push_back(0x52);
        EXPECT_EQ(6, run(toPoint(V(1000, 0, 0)))) << row.type;
        const auto* move = dynamic_cast<const AIOGroupMove*>(wing.getOrdersQueue()->getFront());
        ASSERT_NE(nullptr, move) << row.type;
        // The planes are ordered again in each pass, so a size of one means the new order replaced
        // the last one and was not queued behind it.
        EXPECT_EQ(1u, wing.getOrdersQueue()->getSize());
        // The expected place is worked out by the same function the game uses, from the wing's
        // position relative to the lead: 100 - 0 along x, with equal heights.
        EXPECT_EQ(AIOGroupMove::formationOffset(row.type, 2, V(100, 0, 0)), move->getRelativePos()) << row.type;
        EXPECT_EQ("AIOGroupMove", orderName(lead).substr(0, 12));
        // A group number of -1 means no group, so the test asks for a real number before it
        // compares the two planes.
        EXPECT_NE(-1, lead.getGroupID());
        EXPECT_EQ(lead.getGroupID(), wing.getGroupID());
    }
    // In network play the keypad means nothing.
    orders.networkPlay = true;
    // The last row's keys are still held, so networkPlay alone makes the difference. The group
    // move from the earlier pass must be gone from the queue as well.
    EXPECT_EQ(4, run(toPoint(V(1000, 0, 0))));
    EXPECT_EQ(0u, lead.getOrdersQueue()->getSize());
}

// The marker shows the commander where his order goes; other machines run
// the same order without it, and with the same draws.
TEST_F(SendToPointOrdersTest, OnlyTheCommandersMachineMarksTheGoal)
{
    struct Case
    {
        const char* label;
        bool attack;
        int ships;
        bool landingPlane;
        int localPlayer;
        std::vector<V> markers;
    };
    const Case cases[] = {
        {"move", false, 1, false, 0, {V(700, 0, 900)}},
        {"move seen by another player", false, 1, false, 1, {}},
        // Each ship has its own goal in the arrangement.
        {"move of two ships", false, 2, false, 0, {V(650, 0, 900), V(750, 0, 900)}},
        {"attack on a point, first unit only", true, 2, false, 0, {V(650, 35, 900)}},
        {"attack seen by another player", true, 2, false, 1, {}},
        {"landing plane sent on", false, 0, true, 0, {V(700, 0, 900)}},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager->unselectAllFromNet(0);
        const std::string prefix = "Marker" + std::to_string(n++) + "_";
        // Two ships stand at x = 0 and 100, so their centre is 50 and their goals around x = 700
        // are 650 and 750.
        for (int i = 0; i < c.ships; ++i)
            ship(prefix + std::to_string(i), V(100.0f * static_cast<float>(i), 0, 0));
        if (c.landingPlane)
            plane(prefix + "lander", V(0, 300, 0)).LandingStatus = 4;
        orders.ground = [](float, float) { return 35.0f; };
        orders.myPlayer = c.localPlayer;
        orders.explosions.clear();
        // The click's height, 40, differs from the ground's 35 and from the sea's 0, so the
        // markers show which height was used: a move is marked at 0 and an attack at the ground.
        TLSendToPointCommand command = toPoint(V(700, 40, 900));
        command.attack = c.attack;
        const int draws = run(command);

        ASSERT_EQ(c.markers.size(), orders.explosions.size());
        for (std::size_t i = 0; i < c.markers.size(); ++i)
        {
            EXPECT_EQ("OnSend", orders.explosions[i].templateName);
            EXPECT_EQ(c.markers[i], orders.explosions[i].where);
            EXPECT_FLOAT_EQ(0.6f, orders.explosions[i].scale);
            EXPECT_EQ(nullptr, orders.explosions[i].parent);
        }
        // localPlayer has no part in this count: if showing the marker drew a synchronised number,
        // the commander's machine would run ahead of the others. An attack by two ships draws 8,
        // though only the first ship's goal is marked.
        const int expectedDraws = c.attack ? 4 * c.ships : c.landingPlane ? 1 : c.ships;
        EXPECT_EQ(expectedDraws, draws);
    }
    orders.myPlayer = 0;
}

namespace
{
// A friendly carrier with its deck, or a land airfield, and aircraft of the
// player sent to them.
class SendToLandTest : public SendToPointOrdersTest
{
protected:
    // Makes a deck under the carrier's scene node, or a land airfield under the unit root when
    // `carrier` is null. The new strip goes straight into a TLUnitRef for the manager, and the
    // returned reference relies on that hold.
    TLAirstripUnit& deckOn(TLUnit* carrier, const std::string& name, const Ogre::Vector3& at = V::ZERO)
    {
        Ogre::SceneNode* parent = carrier != nullptr ? carrier->getSceneNode() : unitRoot;
        auto* strip = new TLAirstripUnit(name, makeObjectAttribute("plain"), parent, false);
        manager->add(TLUnitRef(strip));
        strip->PlayerID = 0;
        strip->setPosition(at);
        // Being a sub-unit is what lets a click on the ship lead planes to this strip.
        if (carrier != nullptr)
            carrier->addSubUnit(strip);
        strip->createStandardRings();
        return *strip;
    }
    OrderedPlane& basedPlane(const std::string& name, std::int32_t basing, const V& at)
    {
        OrderedPlane& made = plane(name, at);
        made.Basing = basing;
        // Something to clear: the click replaces what the plane was doing.
        made.getOrdersQueue()->addOrder(new AIOGroupMove(V(0, 500, 0), 5), false);
        return made;
    }
    // Gives null if the front of the queue is another kind of order, and also if there is no
    // front, since dynamic_cast passes a null pointer through.
    static const AIOLandCarrier* landingOrder(const TLUnit& unit)
    {
        return dynamic_cast<const AIOLandCarrier*>(unit.getOrdersQueue()->getFront());
    }
};
}

TEST_F(SendToLandTest, planesClickedOntoAFriendWithAirstripsLandOnItsFirstOne)
{
    struct Case
    {
        const char* label;
        bool onShip;
        std::int32_t basing;
        bool shift;
        bool lands;
    };
    const Case cases[] = {
        {"carrier plane onto a carrier", true, TLAirUnit::BK_CARRIER, false, true},
        {"land plane onto a carrier", true, TLAirUnit::BK_LAND, false, false},
        {"seaplane onto a carrier", true, TLAirUnit::BK_SHIP_WATER, false, false},
        {"land plane onto an airfield", false, TLAirUnit::BK_LAND, false, true},
        {"carrier plane onto a carrier, Shift held", true, TLAirUnit::BK_CARRIER, true, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager->unselectAllFromNet(0);
        const std::string prefix = "Land" + std::to_string(n++) + "_";
        TLUnit* base = nullptr;
        if (c.onShip)
            base = &ship(prefix + "carrier", V(3000, 0, 0), 0, false);
        TLAirstripUnit& deck = deckOn(base, prefix + "deck", c.onShip ? V::ZERO : V(3000, 10, 0));
        // An airfield on land has no ship above it, so the strip itself is the unit clicked.
        TLUnit& clicked = base != nullptr ? *base : deck;
        OrderedPlane& first = basedPlane(prefix + "a", c.basing, V(0, 400, 0));
        OrderedPlane& second = basedPlane(prefix + "b", c.basing, V(200, 400, 0));
        TLSendToPointCommand command = onUnit(clicked, true);
        command.shiftHeld = c.shift;
        // The landing draws nothing of its own: one number for each plane,
        // and four more each for a protect order.
        EXPECT_EQ(c.shift ? 10 : 2, run(command));
        for (OrderedPlane* each : {&first, &second})
        {
            // A landing begins by setting the status to 1 and naming the strip, not the ship that
            // carries it. No order is queued for it, so the queue is empty whether the plane lands
            // or not.
            EXPECT_EQ(c.lands ? 1 : 0, each->LandingStatus) << each->getName();
            EXPECT_EQ(c.lands ? deck.getName() : std::string(), each->AirstripName) << each->getName();
            EXPECT_EQ(0u, each->getOrdersQueue()->getSize()) << each->getName();
            EXPECT_EQ(c.shift ? clicked.getName() : std::string(), each->getProtectedUnitName());
            // A plane whose basing does not suit the base loses its queued order and uses its one
            // draw, but it is neither stopped nor moved.
            if (!c.lands && !c.shift)
            {
                EXPECT_TRUE(each->calls.empty()) << each->getName();
            }
        }
    }
}

TEST_F(SendToLandTest, keypadZeroSendsEachPlaneOnTheCarrierApproachInTurn)
{
    OrderedShip& carrier = ship("Zuikaku", V(3000, 0, 0), 0, false);
    deckOn(&carrier, "Zuikaku_deck");
    std::vector<OrderedPlane*> planes;
    for (int j = 0; j < 3; ++j)
        planes.push_back(&basedPlane("Pad" + std::to_string(j), TLAirUnit::BK_CARRIER, V(100.0f * j, 400, 0)));
    // With keypad 0 held the planes get a queued AIOLandCarrier order instead of the usual
    // landing, so LandingStatus stays 0 below.
    orders.keysDown = {0x52};
    EXPECT_EQ(3, run(onUnit(carrier, true)));
    for (int j = 0; j < 3; ++j)
    {
        SCOPED_TRACE(j);
        const AIOLandCarrier* order = landingOrder(*planes[j]);
        ASSERT_NE(nullptr, order);
        EXPECT_EQ(1u, planes[j]->getOrdersQueue()->getSize());
        // The approach names the carrier itself, where the usual landing names the deck.
        EXPECT_EQ("Zuikaku", order->getTargetName());
        // The planes are spaced 100 frames apart in the order they are commanded: 0, 100 and 200.
        // The first has nothing to wait for, so its delay is not running.
        EXPECT_EQ(100 * j, order->getFramesDelay());
        EXPECT_EQ(j != 0, order->isDelayNow());
        EXPECT_EQ(0, planes[j]->LandingStatus);
    }
}

TEST_F(SendToLandTest, keypadZeroGivesNoApproachWhereItCannotApply)
{
    struct Case
    {
        const char* label;
        bool onShip;
        bool networkPlay;
        std::int32_t basing;
    };
    const Case cases[] = {
        // An airfield on land is no carrier to approach.
        {"land airfield", false, false, TLAirUnit::BK_LAND},
        // In network play the keypad means nothing: the plane lands as usual.
        {"network play", true, true, TLAirUnit::BK_CARRIER},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager->unselectAllFromNet(0);
        const std::string prefix = "NoPad" + std::to_string(n++) + "_";
        TLUnit* base = c.onShip ? &ship(prefix + "carrier", V(3000, 0, 0), 0, false) : nullptr;
        TLAirstripUnit& deck = deckOn(base, prefix + "deck", c.onShip ? V::ZERO : V(3000, 10, 0));
        OrderedPlane& flier = basedPlane(prefix + "plane", c.basing, V(0, 400, 0));
        orders.keysDown = {0x52};
        orders.networkPlay = c.networkPlay;
        run(onUnit(base != nullptr ? *base : deck, true));
        EXPECT_EQ(nullptr, landingOrder(flier));
        // In single play keypad 0 displaces the usual landing even where it gives no approach: the
        // land plane ends with status 0, though the same click without the key starts its landing.
        EXPECT_EQ(c.networkPlay ? 1 : 0, flier.LandingStatus);
    }
    orders.networkPlay = false;
}
