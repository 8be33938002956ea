// The deployment zones of the staged sample battle: each player's active
// zone, the units standing in a zone, and the group moves and turns that
// keep a deploying player's units inside his zones.

#include "PlacerTurnKeys.h"
#include "StagedPlacerFixture.h"
#include "TLSceneChecks.h"

#include "AIOGroupMove.h"
#include "ScriptManager.h"
#include "TLArea.h"
#include "TLAreaManager.h"
#include "TLGodViewCameraController.h"
#include "TLMessageLines.h"
#include "TLMovementMenu.h"
#include "TLShip.h"
#include "TLUnitSelection.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/ScrollBarGuiElement.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreCamera.h>
#include <OgreRenderWindow.h>
#include <OgreSceneNode.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const char* const OUT_OF_ZONE = "A unit cannot be placed outside its deployment area.";
constexpr int OUT_OF_ZONE_LINE = 23;
// The value is 1 | 4 | 8. In the turn test below, 1 adds the angle to the present one, 4 makes a
// placed unit give up its slot and 8 limits the call to units the placer holds. Bit 32, which
// skips the contact test, is not in it.
constexpr std::int32_t PLAYER_MOVE = 13;

// Each test stages units in named zones, calls the placer directly or through script, menu and
// keys, then compares positions, yaws and the message log. Player 0 is the local player
// throughout, so only his refusals are expected in the log.
class TacticLevelPlacerZonesTest : public StagedAttackingPlacerFixture
{
protected:
    // A unit of the placer's stock, standing at the point.
    TLUnit* held(const std::string& name, const Ogre::Vector3& at, int player = 0,
                 const std::string& modification = CRUISER_PATH)
    {
        TLUnit* made = load(name, modification, player);
        if (made == nullptr)
            return nullptr;
        // Standing in this list makes the unit one of the placer's. Tests that need a unit the
        // placer does not hold call load() alone.
        placer->mUndeployedUnits.push_back(made);
        placer->moveUnitTo(made, at, 32);
        return made;
    }
    // Units of the stock named by prefix and number, one at each place; the
    // ones that could not be made are left out.
    std::vector<TLUnit*> heldGroup(const std::string& prefix, const std::vector<Ogre::Vector3>& places,
                                   const std::string& modification = CRUISER_PATH)
    {
        std::vector<TLUnit*> group;
        // A unit that fails still uses up its number, so Group0 and Group2 can come back without
        // Group1. Callers check the size before they pair units with places by index.
        for (std::size_t i = 0; i < places.size(); ++i)
            if (TLUnit* made = held(prefix + std::to_string(i), places[i], 0, modification))
                group.push_back(made);
        return group;
    }
    // The refusal's line blanked, the log emptied.
    void clearMessages() { game.level->getMessageLines().clear(); }
    // Counts the log records whose whole text equals the refusal, so a refusal logged twice counts
    // as two. The count runs from the last clearing of the log.
    int refusalsShown() const
    {
        int shown = 0;
        for (const TLMessage& record : game.level->getMessageLines().getLog())
            shown += record.text == utf8ToUtf16(OUT_OF_ZONE) ? 1 : 0;
        return shown;
    }
    // The local player deploys the units, selected.
    void deploySelected(const std::vector<TLUnit*>& units)
    {
        TLUnitSelection& selection = game.level->getUnitManager()->getSelection(0);
        selection.clear();
        // The selection is given the unit manager's own reference, so each raw pointer is looked
        // up again by its name.
        for (TLUnit* member : units)
            selection.add(game.level->getUnitManager()->getUnit(member->getName()));
        game.level->setDeployMode(0, true, false, false);
    }
    // Hands back the result of doString; the caller takes 0 as success.
    static int runScript(const std::string& code)
    {
        return ScriptManager::getSingleton().getCurrentContext()->doString(code);
    }
    static bool menuElementShown(const char* name)
    {
        const OgreExt::GuiElement* element = OgreExt::GuiManager::getSingleton().findGuiElement(name);
        // A missing element and a hidden one both give false.
        return element != nullptr && element->getOverlayElement()->isVisible();
    }
    static std::string menuCaption(const char* name)
    {
        const OgreExt::GuiElement* element = OgreExt::GuiManager::getSingleton().findGuiElement(name);
        // A missing element gives an empty caption, so a comparison with an expected text fails
        // instead of reading through null.
        return element != nullptr ? utf16ToUtf8(element->getCaptionW()) : std::string();
    }
    // Alt pressed or let go, and the frames that open or close the menu.
    bool holdAlt(const PlayerInput& hands, bool down)
    {
        hands.key(down, SDL_SCANCODE_LALT);
        // Two frames are needed, and the second is run only if the first succeeded.
        return game.frame() && game.frame();
    }
    // The bar's thumb taken with the mouse and let go `share` of the way
    // down the room its track leaves it, a frame for each step.
    bool dragThumb(const PlayerInput& hands, const OgreExt::ScrollBarGuiElement& bar, float share)
    {
        Ogre::OverlayElement* thumb = bar.getThumb();
        Ogre::OverlayElement* up = bar.getUpButton();
        Ogre::OverlayElement* down = bar.getDownButton();
        // The three parts are checked before any input is sent, so a bar without them leaves the
        // mouse untouched.
        if (thumb == nullptr || up == nullptr || down == nullptr)
            return false;
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        // Overlay positions and sizes are fractions of the screen, while the mouse wants pixels,
        // hence the factors of width and height.
        const int x = int((thumb->_getDerivedLeft() + thumb->_getWidth() / 2.0f) * width);
        const float trackTop = up->_getDerivedTop() + up->_getHeight();
        // The thumb's top can travel only the track's length less the thumb's own height. With a
        // track from 0.2 to 0.8 and a thumb 0.1 high the room is 0.5; a share of one third puts
        // the top at 0.367 and the centre, where the mouse holds it, at 0.417.
        const float room = down->_getDerivedTop() - trackTop - thumb->_getHeight();
        const float from = thumb->_getDerivedTop() + thumb->_getHeight() / 2.0f;
        const float to = trackTop + room * share + thumb->_getHeight() / 2.0f;
        // The mouse rests on the thumb for a frame before the button goes down, so the press finds
        // the thumb under it.
        hands.moveTo(x, int(from * height));
        if (!game.frame())
            return false;
        hands.button(true);
        if (!game.frame())
            return false;
        // The halfway point comes first, so the drag reaches the bar as two movements with the
        // button held and not as one jump.
        for (const float at : {(from + to) / 2.0f, to})
        {
            hands.moveTo(x, int(at * height));
            if (!game.frame())
                return false;
        }
        hands.button(false);
        return game.frame();
    }
    // Yaw in radians, wrapped to the range from -pi to pi. A test that adds a turn to an earlier
    // yaw therefore compares cosines and sines, which stay equal across the wrap.
    static float yawOf(const TLUnit& unit)
    {
        return unit.getSceneNode()->getOrientation().getYaw().valueRadians();
    }
};

// The positions are copied, so a list taken before a move still holds the old places afterwards.
std::vector<Ogre::Vector3> positionsOf(const std::vector<TLUnit*>& units)
{
    std::vector<Ogre::Vector3> positions;
    for (const TLUnit* unit : units)
        positions.push_back(unit->getPosition());
    return positions;
}

// Compares x and z only. A test that cares about height checks y separately.
void expectNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual, const char* label)
{
    EXPECT_NEAR(expected.x, actual.x, 0.01f) << label;
    EXPECT_NEAR(expected.z, actual.z, 0.01f) << label;
}
}

TEST_F(TacticLevelPlacerZonesTest, theNearestPairOfOwnAndRivalZonesSetsEveryPlayersActiveZone)
{
    ASSERT_NE(nullptr, placer->mAreasList);
    // The list is emptied first so that the row numbers checked below are those of the three rows
    // added here.
    placer->mAreasList->removeAll();
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"First attack", "Attack1"}, {"Second attack", "Attack2"}, {"First defence", "Defend1"}};
    for (const auto& [caption, name] : rows)
    {
        placer->mAreasList->addItem(utf8ToUtf16(caption));
        // The list shows captions while the placer works with zone names; this map ties the two
        // together.
        placer->mAreaNames[utf8ToUtf16(caption)] = name;
    }
    zone("Attack2", 5000.0f, 0.0f);
    zone("Defend2", 9000.0f, 0.0f);
    zone("Attack1", 0.0f, 0.0f);
    zone("Defend1", 3000.0f, 0.0f);
    // Attack1 lies 3000 from Defend1, Attack2 lies 2000 from Defend1 and 4000 from Defend2. The
    // pair Attack2 and Defend1 wins: player 0 gets the own zone, all the others the rival one, and
    // row 1 is selected.
    placer->setNearestActiveZones();
    EXPECT_EQ("Attack2", placer->getActiveZoneName(0));
    for (int player = 1; player < BattlePlacer::PLAYERS; ++player)
        EXPECT_EQ("Defend1", placer->getActiveZoneName(player)) << player;
    EXPECT_TRUE(placer->mAreasList->isItemSelected(1));
    EXPECT_FALSE(placer->mAreasList->isItemSelected(0));

    // Both own zones 2000 from Defend1: the first in name order stays.
    zone("Attack1", 1000.0f, 0.0f);
    // Neither age nor the former choice settles the tie: Attack2 was made first and was the active
    // zone until now.
    placer->setNearestActiveZones();
    EXPECT_EQ("Attack1", placer->getActiveZoneName(0));
    EXPECT_EQ("Defend1", placer->getActiveZoneName(5));
    EXPECT_TRUE(placer->mAreasList->isItemSelected(0));

    // No rival zone: nobody's zone changes.
    theTLAreaManager->destroyArea("Defend1");
    theTLAreaManager->destroyArea("Defend2");
    // No zone bears these names, so they can survive only if the call writes nothing. Own zones
    // still exist, but without a rival there is no pair to measure.
    placer->mActiveZoneNames[0] = "Kept0";
    placer->mActiveZoneNames[3] = "Kept3";
    placer->setNearestActiveZones();
    EXPECT_EQ("Kept0", placer->getActiveZoneName(0));
    EXPECT_EQ("Kept3", placer->getActiveZoneName(3));
}

TEST_F(TacticLevelPlacerZonesTest, anActiveZoneChosenByTheLocalPlayerTakesTheOverviewCameraThere)
{
    TLGodViewCameraController* overview = game.level->getOverviewCamera();
    ASSERT_NE(nullptr, overview);
    TLArea* area = zone("Attack3", 1200.0f, 2500.0f);
    Ogre::Camera* camera = game.level->getCamera();
    ASSERT_NE(nullptr, camera);
    // The position is read afresh at each call, so the same lambda serves before and after the
    // camera moves.
    const auto cameraAt = [camera] { return camera->getDerivedPosition(); };
    const Ogre::Vector3 before = cameraAt();
    // The name is stored for player 3 as well; only the camera is reserved for the local player's
    // choice.
    placer->setActiveZone(area, 3);
    EXPECT_EQ("Attack3", placer->getActiveZoneName(3));
    EXPECT_EQ(before, cameraAt()) << "another player's choice";

    placer->setActiveZone(area, 0);
    EXPECT_EQ("Attack3", placer->getActiveZoneName(0));
    // The camera ends over the centre of the zone, at height 400.
    EXPECT_EQ(Ogre::Vector3(1200.0f, 400.0f, 2500.0f), cameraAt());

    // A null area is ignored, and the name chosen before stays.
    placer->setActiveZone(nullptr, 0);
    EXPECT_EQ("Attack3", placer->getActiveZoneName(0));
}

TEST_F(TacticLevelPlacerZonesTest, unitsTheZoneHoldsCountByKindAndPlayerWithoutThePlacedOnes)
{
    // The zone is given by centre and size, so it covers x from -1000 to 1000 and z from 2000 to
    // 4000.
    zone("Defend1", 0.0f, 3000.0f, 2000.0f, 2000.0f);
    // Cruiser1 (player 0) and Fighter1 (player 1) of the sample stand in it.
    ASSERT_NE(nullptr, unit("Cruiser1"));
    ASSERT_NE(nullptr, unit("Fighter1"));
    // This fighter hovers at 400 and still counts: a zone is judged by x and z.
    ASSERT_NE(nullptr, held("Fighter2", {-300.0f, 400.0f, 3000.0f}, 1, FIGHTER_PATH));
    ASSERT_NE(nullptr, held("Ship1", {300.0f, 0.0f, 2500.0f}, 1));
    TLUnit* placed = held("Placed1", {-500.0f, 0.0f, 2400.0f}, 1);
    ASSERT_NE(nullptr, placed);
    // The unit stands inside the zone and is in the undeployed list too, yet its entry in mUnits
    // is enough to leave it out of the count.
    placer->mUnits.emplace(2, SharedRef<UnitPlacement>(new UnitPlacement(placed, "Defend1")));
    // Its z of -3000 is far outside the zone, so this fighter must not add to any count.
    ASSERT_NE(nullptr, held("FarFighter", {3000.0f, 500.0f, -3000.0f}, 1, FIGHTER_PATH));

    struct Case
    {
        const char* label;
        const char* area;
        std::uint8_t player;
        // First whether a fighter was found, then whether a ship was.
        std::pair<bool, bool> found;
        std::int32_t counted;
    };
    // A fighter adds 1 and a ship 4, and player 255 stands for all of them. Player 1 has two
    // fighters and Ship1, so 2 + 4 = 6; over all players two fighters and three ships give 14.
    const Case cases[] = {
        // The map's own cruiser, of no player, stands in the zone too.
        {"every player", "Defend1", 255, {true, true}, 2 * 1 + 3 * 4},
        {"player 1", "Defend1", 1, {true, true}, 6},
        {"player 0", "Defend1", 0, {false, true}, 4},
        {"player 4", "Defend1", 4, {false, false}, 0},
        {"no such area", "Nowhere", 255, {false, false}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Starting from -1 tells a counter set to 0, as for player 4, from one never written, as
        // for the unknown area.
        std::int32_t counter = -1;
        EXPECT_EQ(c.found, placer->isAnyUnitsInArea(c.area, c.player, &counter));
        EXPECT_EQ(c.counted, counter);
        // The counter may be left out; the answer is the same.
        EXPECT_EQ(c.found, placer->isAnyUnitsInArea(c.area, c.player));
    }
    EXPECT_NE(std::string::npos, game.installation.log().find("Cant find zone with name: Nowhere"));
}

TEST_F(TacticLevelPlacerZonesTest, aGroupMovesWholeInsideItsZonesOrNotAtAll)
{
    // The zone reaches from 1000 to 3000 in x and from 2700 to 3900 in z.
    zone("Attack1", 2000.0f, 3300.0f, 2000.0f, 1200.0f);
    // The island's plateau lies in the second zone.
    zone("Attack2", PLATEAU.x, PLATEAU.z, 1000.0f, 1000.0f);
    const std::vector<TLUnit*> group =
        heldGroup("Group", {{1200.0f, 0.0f, 3000.0f}, {1500.0f, 0.0f, 3000.0f}, {1800.0f, 0.0f, 3000.0f}});
    ASSERT_EQ(3u, group.size());
    TLUnit* stranger = load("Stranger", CRUISER_PATH, 0);
    ASSERT_NE(nullptr, stranger);
    // The stranger stands inside Attack1, so what keeps it in place later is not the zone but that
    // the placer does not hold it.
    placer->moveUnitTo(stranger, {1500.0f, 0.0f, 3700.0f}, 32);

    struct Case
    {
        const char* label;
        int player;
        bool withStranger;
        bool debug;
        Ogre::Vector3 target;   // for the group's centre
        bool moved;
        bool shown;
    };
    // The cases run in order on the same units, each starting where the last one left them. The
    // first takes the ships to x = 1800, 2100 and 2400. The second would take them to 2500, 2800
    // and 3100, and since 3100 lies past the edge at 3000 none of them moves.
    const Case cases[] = {
        {"inside", 0, false, false, {2100.0f, 0.0f, 3300.0f}, true, false},
        {"the last one past the edge", 0, false, false, {2800.0f, 0.0f, 3300.0f}, false, true},
        {"another player's refusal is not shown", 1, false, false, {2100.0f, 0.0f, 3300.0f}, false, false},
        {"a ship onto the land", 0, false, false, {PLATEAU.x, 0.0f, PLATEAU.z}, false, true},
        {"a unit the placer does not hold stays", 0, true, false, {1950.0f, 0.0f, 3200.0f}, true, false},
        {"debug controls leave the zone", 0, false, true, {2100.0f, 0.0f, 2300.0f}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        game.level->setDebugControlUnits(c.debug);
        clearMessages();
        std::vector<TLUnit*> units = group;
        if (c.withStranger)
            units.push_back(stranger);
        const std::vector<Ogre::Vector3> before = positionsOf(units);
        // Taken before the call, since the move changes the centre. The whole group is shifted by
        // one vector, so its formation is kept.
        const Ogre::Vector3 shift = c.target - BattlePlacer::getUnitsCentre(units);
        EXPECT_EQ(c.moved, placer->moveUnitsInZone(c.player, units, c.target, PLAYER_MOVE));
        const std::vector<Ogre::Vector3> after = positionsOf(units);
        for (std::size_t i = 0; i < units.size(); ++i)
        {
            // The call reports true even when the stranger stays behind, so the result speaks for
            // the units the placer holds.
            const bool movable = c.moved && units[i] != stranger;
            expectNear(movable ? before[i] + shift : before[i], after[i], units[i]->getName().c_str());
        }
        EXPECT_EQ(c.shown ? 1 : 0, refusalsShown());
    }
    // The switch belongs to the level, not to a single call, so it is put back after the last
    // case.
    game.level->setDebugControlUnits(false);
}

TEST_F(TacticLevelPlacerZonesTest, aGroupTurnLeavesBehindTheUnitsThatWouldLeaveTheZones)
{
    const Ogre::Vector3 centre(2000.0f, 0.0f, 3200.0f);
    const float half = 300.0f;
    // Room on every side but the east, where the north-east corner turned by
    // 45 degrees would go: the zone ends 1.2 half sides east of the centre.
    const float west = 3.0f * half;
    const float east = 1.2f * half;
    // With half = 300 the zone runs from 900 west to 360 east of the centre, x from 1100 to 2360.
    // A corner lies 424 from the centre, so turned by 45 degrees the north-east one would reach x
    // = 2424, outside. The other three end up north, south and west, where there is room.
    zone("Attack1", centre.x + (east - west) / 2.0f, centre.z, east + west, 6.0f * half);
    const Ogre::Vector3 corners[] = {{-half, 0, half}, {half, 0, half}, {half, 0, -half}, {-half, 0, -half}};
    const std::vector<TLUnit*> square = heldGroup(
        "Corner", {centre + corners[0], centre + corners[1], centre + corners[2], centre + corners[3]});
    ASSERT_EQ(4u, square.size());
    const float angle = Ogre::Math::PI / 4.0f;
    const Ogre::Quaternion turn(Ogre::Radian(angle), Ogre::Vector3::UNIT_Y);
    // Guards the set-up: if the turned corner lay inside, no unit would have to stay behind.
    ASSERT_FALSE(theTLAreaManager->getArea("Attack1")->isInside(centre + turn * corners[1]));

    // Without zones nobody turns.
    clearMessages();
    std::vector<float> yaws;
    for (const TLUnit* member : square)
        yaws.push_back(yawOf(*member));
    placer->checkUnitOutOfZone(1, square, angle, PLAYER_MOVE);
    for (std::size_t i = 0; i < square.size(); ++i)
    {
        expectNear(centre + corners[i], square[i]->getPosition(), "player without zones");
        EXPECT_NEAR(yaws[i], yawOf(*square[i]), 1e-4f);
    }
    EXPECT_EQ(0, refusalsShown()) << "another player's";

    placer->checkUnitOutOfZone(0, square, angle, PLAYER_MOVE);
    for (std::size_t i = 0; i < square.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The corner that cannot follow keeps both its place and its heading, while the others
        // turn about the common centre and about themselves. This differs from a group move, which
        // is refused as a whole.
        const bool stays = i == 1;
        expectNear(stays ? centre + corners[i] : centre + turn * corners[i], square[i]->getPosition(), "corner");
        const float turned = stays ? yaws[i] : yaws[i] + angle;
        EXPECT_NEAR(std::cos(turned), std::cos(yawOf(*square[i])), 1e-4f);
        EXPECT_NEAR(std::sin(turned), std::sin(yawOf(*square[i])), 1e-4f);
    }
    // One unit stayed behind, and one message tells of it.
    EXPECT_EQ(1, refusalsShown());
}

TEST_F(TacticLevelPlacerZonesTest, aTurnSetsTheHeadingAndIsUndoneWhereItWouldTouchAnother)
{
    // The cast is needed for OrientationAngle, and it gives null as well when held() could not
    // make the unit.
    auto* ship = dynamic_cast<TLShip*>(held("Turned", {1500.0f, 0.0f, 2600.0f}));
    ASSERT_NE(nullptr, ship);
    // Without bit 1 the angle is absolute and is also recorded in OrientationAngle.
    placer->rotateUnit(ship, 1.0f, 0);
    EXPECT_NEAR(1.0f, yawOf(*ship), 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, ship->OrientationAngle);
    // Two relative turns add up: 1.0 + 0.5 + 0.5 = 2.0 on the node, while the recorded heading
    // stays 1.0.
    placer->rotateUnit(ship, 0.5f, 1);
    placer->rotateUnit(ship, 0.5f, 1);
    EXPECT_NEAR(2.0f, yawOf(*ship), 1e-4f);
    EXPECT_FLOAT_EQ(1.0f, ship->OrientationAngle) << "a relative turn keeps the heading";

    // A neighbour abeam, parallel and clear of the hull; the ship's bow
    // turned toward it would reach it.
    TLUnit* neighbour = held("Neighbour", ship->getPosition() + Ogre::Vector3(0.0f, 0.0f, 2000.0f));
    ASSERT_NE(nullptr, neighbour);
    Ogre::SceneNode* beside = neighbour->getSceneNode();
    beside->setOrientation(ship->getSceneNode()->getOrientation());
    // The neighbour is made 2000 away and then set alongside through its scene node, which goes
    // past the placer's own rules. The offset of 100 is along the ship's local x axis, so it is
    // abeam whatever the ship's yaw.
    beside->setPosition(ship->getPosition() + ship->getSceneNode()->getOrientation() * Ogre::Vector3(100.0f, 0, 0));
    // Brings the node's derived transform up to date before the contact test reads it.
    beside->_update(true, false);
    ASSERT_FALSE(theTLUnitManager->areUnitsIntersecting(neighbour, *ship, 50.0f, Ogre::Vector3::ZERO, true))
        << "the neighbour stands clear at first";
    const Ogre::Quaternion before = ship->getSceneNode()->getOrientation();
    // The quarter turn would swing the bow into the neighbour, so the old orientation comes back.
    placer->rotateUnit(ship, Ogre::Math::HALF_PI, 1);
    EXPECT_TRUE(before.equals(ship->getSceneNode()->getOrientation(), Ogre::Radian(1e-4f)));
    EXPECT_FLOAT_EQ(1.0f, ship->OrientationAngle);
    // Only the recorded heading is checked here: an absolute turn writes it even with the
    // neighbour alongside.
    placer->rotateUnit(ship, 2.5f, 0);
    EXPECT_FLOAT_EQ(2.5f, ship->OrientationAngle) << "the heading stays as set";
    placer->rotateUnit(ship, Ogre::Math::HALF_PI, 1 | 32);
    EXPECT_FALSE(before.equals(ship->getSceneNode()->getOrientation(), Ogre::Radian(1e-4f))) << "no test";

    // Turned by hand, a placed unit gives up its slot.
    SharedRef<UnitPlacement> placement(new UnitPlacement(ship, "Attack1"));
    placement->mUnitType = 2;
    placement->mUnitNumInFormation = 1;
    placer->mUnits.emplace(2, placement);
    // Formation counts are kept by zone name and then by unit type as text, so type 2 is found
    // under "2".
    placer->mCurrentFormationsCount["Attack1"]["2"] = 1;
    // The placement is marked as moved, its zone is emptied and the zone's count for the type
    // drops from 1 to 0. Bit 32 keeps the neighbour from having a say in this turn.
    placer->rotateUnit(ship, 0.1f, 4 | 32);
    EXPECT_TRUE(placement->mIsMoved);
    EXPECT_TRUE(placement->mUnitZone.empty());
    EXPECT_EQ(0, placer->mCurrentFormationsCount["Attack1"]["2"]);

    // Only the placer's own units with bit 8.
    TLUnit* free = load("Free", CRUISER_PATH, 0);
    ASSERT_NE(nullptr, free);
    const Ogre::Quaternion freeBefore = free->getSceneNode()->getOrientation();
    // With bit 32 set as well, contact cannot be the reason why the unit stays as it was; bit 8
    // alone holds it back.
    placer->rotateUnit(free, 1.0f, 8 | 32);
    EXPECT_TRUE(freeBefore.equals(free->getSceneNode()->getOrientation(), Ogre::Radian(1e-5f)));
}

TEST_F(TacticLevelPlacerZonesTest, aDeployingPlayersSendToPointShiftsHisGroupInsideItsZone)
{
    zone("Attack1", 2000.0f, 3300.0f, 2000.0f, 1200.0f);
    const std::vector<TLUnit*> pair = heldGroup("Sent", {{1300.0f, 0.0f, 3000.0f}, {1600.0f, 0.0f, 3200.0f}});
    ASSERT_EQ(2u, pair.size());
    deploySelected(pair);
    // This counter would grow if the script call gave the units a movement order, so an unchanged
    // value shows they were set in place.
    const std::uint32_t moves = AIOGroupMove::getGroupCounter();
    struct Case
    {
        const char* label;
        Ogre::Vector3 point;
        bool moved;
    };
    // The pair's centre starts at (1450, 3100). The first point shifts it by 750 and 300, to
    // (2050, 3300) and (2350, 3500), both inside. The second point would take both ships past x =
    // 3000.
    const Case cases[] = {
        {"inside", {2200.0f, 80.0f, 3400.0f}, true},
        {"outside", {3500.0f, 0.0f, 3400.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        game.level->getMessageLines().clear();
        const std::vector<Ogre::Vector3> before = positionsOf(pair);
        const Ogre::Vector3 centre = BattlePlacer::getUnitsCentre(pair);
        ASSERT_EQ(0, runScript("tl_send_units_to_point({x = " + std::to_string(c.point.x) + ", y = " +
                               std::to_string(c.point.y) + ", z = " + std::to_string(c.point.z) + "}, 1)"));
        // The shift has no vertical part: the first point's y of 80 must not lift the ships.
        const Ogre::Vector3 shift(c.point.x - centre.x, 0.0f, c.point.z - centre.z);
        for (std::size_t i = 0; i < pair.size(); ++i)
        {
            const Ogre::Vector3 expected = c.moved ? before[i] + shift : before[i];
            expectNear(expected, pair[i]->getPosition(), pair[i]->getName().c_str());
            EXPECT_NEAR(before[i].y, pair[i]->getPosition().y, 0.01f);
        }
        EXPECT_EQ(c.moved ? 0 : 1, refusalsShown());
        EXPECT_EQ(moves, AIOGroupMove::getGroupCounter()) << "placed, not ordered";
    }
}

TEST_F(TacticLevelPlacerZonesTest, deployingSubmarinesShowTheDepthBarAndTakeTheirDepthThroughThePlacer)
{
    ASSERT_NE(nullptr, TLMovementMenu::get());
    const std::vector<TLUnit*> boats =
        heldGroup("Boat", {{1300.0f, 0.0f, 3000.0f}, {1600.0f, 0.0f, 3200.0f}}, "Ships.Sample_sub.Prototype");
    ASSERT_EQ(2u, boats.size());
    deploySelected(boats);
    const PlayerInput hands{int(game.window().getWidth()), int(game.window().getHeight())};
    // Alt held over the player's own selection opens the menu.
    ASSERT_TRUE(holdAlt(hands, true));
    EXPECT_TRUE(menuElementShown(TLMovementMenu::HEIGHT_BAR));
    // The captions give the ends of the bar, from the surface at the top to a depth of 60 at the
    // bottom.
    EXPECT_EQ("0.00", menuCaption("TL/MovementMenu/UpHeight"));
    EXPECT_EQ("-60.00", menuCaption("TL/MovementMenu/DownHeight"));
    ASSERT_TRUE(holdAlt(hands, false));
    // The menu is closed before the mode changes and opened again afterwards, so the bar is
    // decided anew for the same selection.
    game.level->setDeployMode(0, false, false, false);
    ASSERT_TRUE(holdAlt(hands, true));
    // Checked first, so that the hidden bar below cannot be explained by a menu that never opened.
    EXPECT_TRUE(TLMovementMenu::get()->isShown());
    EXPECT_FALSE(menuElementShown(TLMovementMenu::HEIGHT_BAR)) << "ships at sea have no height to choose";
    ASSERT_TRUE(holdAlt(hands, false));

    // Deploying, the depth the player drags the bar to goes through the
    // placer's own height rules, which keep a submarine at the surface.
    game.level->setDeployMode(0, true, false, false);
    // The boats are sunk to -30 through their scene nodes, past the placer, so that its height
    // rule has something to correct.
    for (TLUnit* boat : boats)
        boat->getSceneNode()->setPosition(boat->getPosition() + Ogre::Vector3(0.0f, -30.0f, 0.0f));
    const std::vector<Ogre::Vector3> before = positionsOf(boats);
    ASSERT_TRUE(holdAlt(hands, true));
    auto* bar = dynamic_cast<OgreExt::ScrollBarGuiElement*>(
        OgreExt::GuiManager::getSingleton().findGuiElement(TLMovementMenu::HEIGHT_BAR));
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(bar->getOverlayElement()->isVisible());
    // Kept to prove that the drag moved the bar; otherwise the boats' final height would say
    // nothing about the menu.
    const unsigned opened = bar->getTopVisible();
    ASSERT_TRUE(dragThumb(hands, *bar, 1.0f / 3.0f));
    ASSERT_TRUE(holdAlt(hands, false));
    // A third of the way from 0 to -60.
    EXPECT_NE(opened, bar->getTopVisible()) << "the thumb was dragged";
    // A third of the way down reads as about 33. The mouse is set on whole pixels, so the thumb
    // does not land exactly there.
    EXPECT_NEAR(33.0, double(bar->getTopVisible()), 5.0);
    EXPECT_NE(std::string::npos, game.installation.log().find("net: letSetHeightSelectedUnits"))
        << "the bar's move became the height command";
    for (std::size_t i = 0; i < boats.size(); ++i)
    {
        expectNear(before[i], boats[i]->getPosition(), "stays where it is");
        // The boats end at 0, neither at the -30 they were sunk to nor at the depth of about -20
        // the bar asked for.
        EXPECT_FLOAT_EQ(0.0f, boats[i]->getPosition().y);
    }
}

TEST_F(TacticLevelPlacerZonesTest, controlAndRWithTheMouseTurnTheDeployingPlayersSelection)
{
    zone("Attack1", 2000.0f, 3300.0f, 2000.0f, 1200.0f);
    const std::vector<TLUnit*> pair = heldGroup("Turn", {{1600.0f, 0.0f, 3200.0f}, {2000.0f, 0.0f, 3200.0f}});
    ASSERT_EQ(2u, pair.size());
    deploySelected(pair);
    // deploySelected() also turns deploy mode on. It is turned off again because the first round
    // needs the selection without the mode.
    game.level->setDeployMode(0, false, false, false);
    for (bool deploying : {false, true})
    {
        SCOPED_TRACE(deploying ? "deploying" : "not deploying");
        game.level->setDeployMode(0, deploying, false, false);
        // Leaving deploy mode cleared the placement: the pair is held again.
        for (TLUnit* member : pair)
            if (!placer->isUnitInPlacer(member))
                placer->mUndeployedUnits.push_back(member);
        // A frame runs between the change of mode and the keys, and the starting positions are
        // read only after it.
        ASSERT_TRUE(game.frame());
        const std::vector<Ogre::Vector3> before = positionsOf(pair);
        std::vector<float> yaws;
        for (const TLUnit* member : pair)
            yaws.push_back(yawOf(*member));
        ASSERT_TRUE(turnWithControlR(game));
        // The same keys and mouse movement must do nothing outside deploy mode and turn the pair
        // by 0.4 radians within it.
        const float turn = deploying ? 0.4f : 0.0f;
        // The pair turns about its common centre, (1800, 3200) at the start. A turn of 0.4 takes
        // the ship at x = 1600 to about (1615.8, 3277.9) and the other to the mirrored place, both
        // well inside the zone.
        const Ogre::Vector3 centre = (before[0] + before[1]) / 2.0f;
        const Ogre::Quaternion rotation(Ogre::Radian(turn), Ogre::Vector3::UNIT_Y);
        for (std::size_t i = 0; i < pair.size(); ++i)
        {
            expectNear(centre + rotation * (before[i] - centre), pair[i]->getPosition(), "about the centre");
            EXPECT_NEAR(std::cos(yaws[i] + turn), std::cos(yawOf(*pair[i])), 1e-3f);
            EXPECT_NEAR(std::sin(yaws[i] + turn), std::sin(yawOf(*pair[i])), 1e-3f);
        }
    }
}
