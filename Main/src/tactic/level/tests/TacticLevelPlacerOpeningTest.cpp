// What the deploying player sees of the placer in the staged sample battle:
// the overlays and panels, his areas listed and coloured, the minimap given
// back as it was, the other side turned to face his on closing, and the
// camera flight that opens a battle with a deployment.

#include "StagedPlacerFixture.h"
#include "TLSceneChecks.h"

#include "AINode.h"
#include "ScriptManager.h"
#include "TLAreaAppearance.h"
#include "TLAreaMinimapRenderable.h"
#include "TLGodViewCameraController.h"
#include "TLMessageLines.h"
#include "TLScriptFunctions.h"
#include "TLUIMinimap.h"

#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreRenderWindow.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// This element stands in for the minimap while it is hidden; the tests expect it visible exactly
// when the minimap panel is not.
const char* const MINIMAP_TAB = "TL/Main/Minimap/Hidden";
// The top of this panel follows the minimap: it lies one tab height below the shown minimap, and
// directly at the tab's bottom edge once the minimap is hidden.
const char* const LANDING_PANEL = "TL/BattleBase/MainPanel";
// Both panels move together between PANELS_CLOSED_LEFT, beside the screen, and PANELS_OPEN_LEFT.
const char* const PANELS[] = {BattlePlacer::PLACER_PANEL, BattlePlacer::UNITS_PANEL};
const char* const OVERLAYS[] = {BattlePlacer::OVERLAY, BattlePlacer::UNITS_OVERLAY};
// Red marks attack areas and green marks defend areas. The minimap outline uses these opaque
// values as they are, while the fill on the map takes the same colour with ZONE_FILL_ALPHA.
const Ogre::ColourValue RED(1.0f, 0.0f, 0.0f, 1.0f);
const Ogre::ColourValue GREEN(0.0f, 1.0f, 0.0f, 1.0f);
// A zone on the map tints what lies in it; the sea stays seen through it.
const float ZONE_FILL_ALPHA = 0.2f;

// The sea under a red tint: redder than the open sea, and still the sea's
// blue, which an opaque red would hide.
::testing::AssertionResult tintedRed(const Ogre::ColourValue& seen, const Ogre::ColourValue& sea)
{
    // Blending red at 0.2 over a sea of (0.1, 0.2, 0.4) gives red 0.1 * 0.8 + 0.2 = 0.28 and blue
    // 0.4 * 0.8 = 0.32, which passes. Opaque red leaves no blue and fails. The fixed floor of 0.1
    // matters for a very dark sea, where half of its blue would be next to nothing.
    if (seen.r > sea.r + 0.1f && seen.b > 0.5f * sea.b && seen.b > 0.1f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << seen << " over the sea's " << sea;
}

// Drives the placer through the level's deploy switch and reads the result back from overlay
// elements, areas and the placer's own fields. Each test starts with two attack areas and one
// defend area, and the expected rows and colours depend on that.
class TacticLevelPlacerOpeningTest : public StagedAttackingPlacerFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure or a skip in the base only leaves the base's SetUp, so the state has to
        // be asked for before the area manager is touched.
        StagedAttackingPlacerFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The sample map has one area of each side; a second attack area
        // shows the list's order and numbering.
        TLArea* second = theTLAreaManager->createArea("Attack2", "Rectangular", "Solid");
        ASSERT_NE(nullptr, second);
        // The area is set off to the side of Attack1, whose centre is at x 0, z 3400, so the two
        // are separate places on the map.
        second->setDimensions(1000.0f, 600.0f);
        second->setPosition(Ogre::Vector3(2500.0f, 0.0f, 4200.0f));
    }
    // The placer reads the mode when it opens, so this has to come before setDeployMode. With mode
    // 0 player 0 gets the attack areas, with mode 1 the defend area; the descriptor's other fields
    // keep their defaults.
    void setGameMode(int mode)
    {
        GameDescriptor descriptor;
        descriptor.GameMode = mode;
        placer->setGameDescriptor(descriptor);
    }
    // Reads the rows in the order shown, because the order and the numbers are part of what is
    // checked. The list holds UTF-16, the expectations are UTF-8.
    std::vector<std::string> listedRows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < placer->mAreasList->getItemCount(); ++row)
            rows.push_back(utf16ToUtf8(placer->mAreasList->getItem(row)));
        return rows;
    }
    static std::string text(const char* key) { return utf16ToUtf8(TLUnitHost::get()->getTacticalText(key)); }
    static Ogre::OverlayElement& element(const char* name)
    {
        return *Ogre::OverlayManager::getSingleton().getOverlayElement(name);
    }
    // An overlay that does not exist counts as not shown, so callers can ask without a null check.
    static bool overlayShown(const char* name)
    {
        const Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(name);
        return overlay != nullptr && overlay->isVisible();
    }
    // Returns the status of the script run: 0 when the code ran through, another value when it
    // raised an error, such as a missing argument.
    static int run(const std::string& code) { return ScriptManager::getSingleton().getCurrentContext()->doString(code); }
    // Keeps the window's picture as `name`.png where $QM_PLACER_PICTURES
    // names a folder.
    void keepPicture(const std::string& name) const
    {
        // With the variable unset getenv returns null and no file is written, so an ordinary run
        // leaves nothing behind.
        if (const char* folder = std::getenv("QM_PLACER_PICTURES"))
            game.window().writeContentsToFile(std::string(folder) + "/" + name + ".png");
    }
    // Compares two different colours: for red the map's fill must be (1, 0, 0, 0.2) and the
    // minimap's outline (1, 0, 0, 1). The map and the minimap have separate visibility flags, so
    // both are checked.
    static void expectShownIn(const TLArea& area, const Ogre::ColourValue& colour)
    {
        EXPECT_TRUE(area.isVisible()) << area.getName();
        EXPECT_TRUE(area.isMinimapVisible()) << area.getName();
        Ogre::ColourValue fill = colour;
        fill.a = ZONE_FILL_ALPHA;
        EXPECT_EQ(fill, area.getAppearance()->getColour()) << area.getName();
        EXPECT_EQ(colour, area.getMinimapOutline()->getColour()) << area.getName();
    }
    static void expectHidden(const TLArea& area)
    {
        EXPECT_FALSE(area.isVisible()) << area.getName();
        EXPECT_FALSE(area.isMinimapVisible()) << area.getName();
    }
    static TLArea& area(const char* name) { return *theTLAreaManager->getArea(name); }
    // Uses the element's own top, which is relative to its parent, so the result may only be
    // compared with other getTop values and not with derived screen positions.
    static float bottomOf(const char* name) { return element(name).getTop() + element(name).getHeight(); }
    // Where the lowest shown group button ends, in window fractions.
    static float lowestGroupButton()
    {
        // Stays 0 when no button is visible; the caller checks for that before comparing. Derived
        // tops include the parents' offsets, which makes the result a position on the screen.
        float lowest = 0.0f;
        const auto& groups = static_cast<Ogre::OverlayContainer&>(element("TL/Main/GroupsPanel"));
        for (const auto& [name, button] : groups.getChildren())
            if (button->isVisible())
                lowest = std::max(lowest, button->_getDerivedTop() + button->_getHeight());
        return lowest;
    }
    // A ship of the player the placer holds, standing at the point.
    TLUnit* placed(const std::string& name, int player, const Ogre::Vector3& at, const std::string& zone)
    {
        // Returns null when the ship could not be loaded, and callers assert on it. On success the
        // ship stands at the given point and the placer has a placement for it under the player's
        // number.
        TLUnit* made = load(name, CRUISER_PATH, player);
        if (made == nullptr)
            return nullptr;
        // Without the collision test the ship goes to the very point asked for, whatever stands
        // nearby; the tests calculate with these coordinates.
        placer->moveUnitTo(made, at, BattlePlacer::MODE_NO_COLLISION_TEST);
        // A unit made from its record has its placement already.
        if (!placer->findUnitPlacement(made))
            placer->mUnits.emplace(player, SharedRef<UnitPlacement>(new UnitPlacement(made, zone)));
        // The ship is handed back only once it has a placement, since closing the placer works on
        // mUnits and would pass over an unregistered ship.
        return made;
    }
};
}

// Each round opens the placer, checks list, colours and overlays, and closes it again, so the next
// round starts with every area hidden.
TEST_F(TacticLevelPlacerOpeningTest, openingListsAndColoursTheLocalPlayersAreasBySide)
{
    // In each case red, green and hidden together name all three areas once, so no area goes
    // unchecked.
    struct Case
    {
        int gameMode;
        bool debugControl;
        std::vector<std::string> rows;
        std::vector<const char*> red;
        std::vector<const char*> green;
        std::vector<const char*> hidden;
    };
    // The expected rows are built from the same text table the list uses, with a number counted
    // from 0 for each side.
    const std::string attack = text("IDS_ATTACK_AREA");
    const std::string defend = text("IDS_DEFEND_AREA");
    // Stops here if the table does not give the sample text, since rows built from a failed lookup
    // would say nothing about the names shown.
    ASSERT_EQ("Attack area", attack) << "the sample texts name the rows";
    const Case cases[] = {
        {0, false, {attack + " 0", attack + " 1"}, {"Attack1", "Attack2"}, {}, {"Defend1"}},
        {1, false, {defend + " 0"}, {}, {"Defend1"}, {"Attack1", "Attack2"}},
        // Commanding every unit, the player deploys his rival's areas too;
        // only his own are listed.
        {0, true, {attack + " 0", attack + " 1"}, {"Attack1", "Attack2"}, {"Defend1"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("game mode " + std::to_string(c.gameMode) + (c.debugControl ? " commanding all" : ""));
        setGameMode(c.gameMode);
        game.level->setDebugControlUnits(c.debugControl);
        // The third argument is false, so the opening counts as the first one and builds the list
        // anew. With true the rows of the previous round would stay.
        game.level->setDeployMode(0, true, false, false);
        EXPECT_EQ(c.rows, listedRows());
        EXPECT_TRUE(placer->mAreasList->isItemSelected(0));
        for (const char* name : c.red)
            expectShownIn(area(name), RED);
        for (const char* name : c.green)
            expectShownIn(area(name), GREEN);
        for (const char* name : c.hidden)
            expectHidden(area(name));
        const char* first = c.gameMode == 0 ? "Attack1" : "Defend1";
        // mAreaNames leads from the displayed row back to the area: "Attack area 0" stands for
        // Attack1. The row's number starts at 0 and is not the digit in the area's name.
        EXPECT_EQ(first, placer->mAreaNames[utf8ToUtf16(c.rows.front())]);
        EXPECT_EQ(first, placer->getActiveZoneName(0));
        for (const char* overlay : OVERLAYS)
            EXPECT_TRUE(overlayShown(overlay)) << overlay;
        EXPECT_TRUE(placer->mIsVisible);

        game.level->setDeployMode(0, false, false, false);
        for (const char* name : {"Attack1", "Attack2", "Defend1"})
            expectHidden(area(name));
        for (const char* overlay : OVERLAYS)
            EXPECT_FALSE(overlayShown(overlay)) << overlay;
        EXPECT_FALSE(placer->mIsVisible);
    }
}

TEST_F(TacticLevelPlacerOpeningTest, thePanelsTakeThePlaceTheMinimapLeavesAndClosingGivesItBack)
{
    // Both starting states are run because closing has to bring back the state from before the
    // opening, whichever it was.
    for (const bool shownBefore : {true, false})
    {
        SCOPED_TRACE(shownBefore ? "minimap shown" : "minimap hidden");
        ASSERT_EQ(0, run(std::string("tl_show_minimap (") + (shownBefore ? "true" : "false") + ")"));
        game.level->setDeployMode(0, true, false, false);
        // Opening shows the minimap with the areas on it; the panels wait
        // beside the screen until the player hides it.
        EXPECT_TRUE(element(TLUIMinimap::PANEL).isVisible());
        EXPECT_FALSE(element(MINIMAP_TAB).isVisible());
        // The hidden tab still has its height kept free below the minimap.
        EXPECT_FLOAT_EQ(bottomOf(TLUIMinimap::PANEL) + element(MINIMAP_TAB).getHeight(),
                        element(LANDING_PANEL).getTop());
        for (const char* panel : PANELS)
            EXPECT_FLOAT_EQ(BattlePlacer::PANELS_CLOSED_LEFT, element(panel).getLeft()) << panel;

        // While the player deploys, this switch drives the panels as well: hiding the minimap
        // brings them in, and showing it sends them back out.
        ASSERT_EQ(0, run("tl_show_minimap (false)"));
        EXPECT_TRUE(element(MINIMAP_TAB).isVisible());
        EXPECT_FLOAT_EQ(bottomOf(MINIMAP_TAB), element(LANDING_PANEL).getTop());
        for (const char* panel : PANELS)
            EXPECT_FLOAT_EQ(BattlePlacer::PANELS_OPEN_LEFT, element(panel).getLeft()) << panel;
        // In, they leave the group buttons at the top left in sight.
        ASSERT_TRUE(game.frame());
        const float buttonsEnd = lowestGroupButton();
        // If no button were visible the value would be 0 and the next comparison would hold for
        // nearly any panel position, so this is checked first.
        EXPECT_GT(buttonsEnd, 0.0f) << "no group button to keep in sight";
        EXPECT_GE(element(BattlePlacer::PLACER_PANEL)._getDerivedTop(), buttonsEnd);
        ASSERT_EQ(0, run("tl_show_minimap (true)"));
        for (const char* panel : PANELS)
            EXPECT_FLOAT_EQ(BattlePlacer::PANELS_CLOSED_LEFT, element(panel).getLeft()) << panel;

        game.level->setDeployMode(0, false, false, false);
        // The last script call left the minimap shown. In the round that began with it hidden,
        // closing must therefore hide it again, which shows that the state from before the opening
        // counts and not the latest one.
        EXPECT_EQ(shownBefore, element(TLUIMinimap::PANEL).isVisible());
        EXPECT_NE(shownBefore, element(MINIMAP_TAB).isVisible());
    }
    // Without a deployment the minimap switch leaves the panels alone.
    placer->showPanels(true);
    // During a deployment this same call would move the panels out; here they have to stay where
    // showPanels put them.
    ASSERT_EQ(0, run("tl_show_minimap (true)"));
    for (const char* panel : PANELS)
        EXPECT_FLOAT_EQ(BattlePlacer::PANELS_OPEN_LEFT, element(panel).getLeft()) << panel;
    placer->showPanels(false);
    for (const char* panel : PANELS)
        EXPECT_FLOAT_EQ(BattlePlacer::PANELS_CLOSED_LEFT, element(panel).getLeft()) << panel;
}

TEST_F(TacticLevelPlacerOpeningTest, messageLinesAgeInThePauseOnlyWhileThePlacerIsOpen)
{
    TLMessageLines& lines = game.level->getMessageLines();
    game.level->setDeployMode(0, true, false, false);
    // Opening the placer pauses the battle by itself, so the frames below run in the pause.
    ASSERT_TRUE(game.level->paused());
    lines.addMessage(utf8ToUtf16("deploying"), -1, RED);
    // Read after the line is added, because the countdown belongs to that line. Each of the two
    // frames that follow takes one off, hence start - 2.
    const int start = lines.getLineCountdown();
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(start - 2, lines.getLineCountdown());

    game.level->setDeployMode(0, false, false, false);
    // The pause is now set by script with the placer closed, so the open placer is the only thing
    // that differs from the first half.
    game.level->getScriptFunctions()->setPaused(true, true);
    ASSERT_TRUE(game.level->paused());
    // Taken again once the pause holds, so that anything counted down before it does not matter.
    const int paused = lines.getLineCountdown();
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(paused, lines.getLineCountdown());
}

TEST_F(TacticLevelPlacerOpeningTest, closingTurnsTheOtherSideToFaceThePlayersInSinglePlayOnly)
{
    game.level->setDeployMode(0, true, false, false);
    // Each side has a single ship, so the direction between the two groups is simply the direction
    // between these two ships.
    TLUnit* mine = placed("OwnCruiser", 0, Ogre::Vector3(500.0f, 0.0f, 3400.0f), "Attack1");
    TLUnit* theirs = placed("RivalCruiser", 1, Ogre::Vector3(-500.0f, 0.0f, -3400.0f), "Defend1");
    ASSERT_NE(nullptr, mine);
    ASSERT_NE(nullptr, theirs);
    // The rival in his area, the player's cruiser on every side of it, the
    // rival's bow along x before the placer closes: it turns its bow onto
    // the player, the player's own cruiser stays as it was.
    struct Case
    {
        const char* where;
        Ogre::Vector3 player;
    };
    // The rival stands at (-500, -3400) in x and z. For due east the difference is (3000, 0), so
    // the bow along x is already right; due west needs a half turn; north-west gives (-2000,
    // -2000), a bow of about (-0.707, -0.707).
    const Case cases[] = {
        {"south-east", Ogre::Vector3(500.0f, 0.0f, 3400.0f)},
        {"due south", Ogre::Vector3(-500.0f, 0.0f, 3400.0f)},
        {"due north", Ogre::Vector3(-500.0f, 0.0f, -6000.0f)},
        {"due east", Ogre::Vector3(2500.0f, 0.0f, -3400.0f)},
        {"due west", Ogre::Vector3(-3500.0f, 0.0f, -3400.0f)},
        {"north-west", Ogre::Vector3(-2500.0f, 0.0f, -5400.0f)},
    };
    bool first = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        // Closing empties mUnits, as checked at the end of each round, while the ships themselves
        // live on. Later rounds therefore open the placer again and register both ships anew; the
        // first round still has the placements made by placed().
        if (!first)
        {
            game.level->setDeployMode(0, true, false, false);
            placer->mUnits.emplace(0, SharedRef<UnitPlacement>(new UnitPlacement(mine, "Attack1")));
            placer->mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(theirs, "Defend1")));
        }
        first = false;
        placer->moveUnitTo(mine, c.player, BattlePlacer::MODE_NO_COLLISION_TEST);
        // The previous round turned the rival, so its bow is set back to x to make each case start
        // alike.
        theirs->getSceneNode()->setOrientation(Ogre::Quaternion::IDENTITY);
        // Taken after the move and right before closing, so only a turn made by the closing itself
        // would show.
        const Ogre::Quaternion mineBefore = mine->getSceneNode()->getOrientation();
        game.level->setDeployMode(0, false, false, false);

        // Height is left out: ships turn about the vertical axis, and the expected direction has
        // to lie flat for the comparison.
        const Ogre::Vector3 towards = Ogre::Vector3(mine->getPosition().x - theirs->getPosition().x, 0.0f,
                                                   mine->getPosition().z - theirs->getPosition().z)
                                          .normalisedCopy();
        // A ship's bow points along its local x axis, so the node's orientation applied to UNIT_X
        // gives the way it faces in the world.
        const Ogre::Vector3 bow = theirs->getSceneNode()->getOrientation() * Ogre::Vector3::UNIT_X;
        EXPECT_TRUE(bow.positionEquals(towards, 0.001f)) << "bow " << bow << " towards the player " << towards;
        EXPECT_TRUE(mineBefore.equals(mine->getSceneNode()->getOrientation(), Ogre::Radian(0.001f)));
        EXPECT_TRUE(placer->mUnits.empty()) << "nobody deploys any more";
    }

    // Both groups about one point face no way: nobody turns.
    game.level->setDeployMode(0, true, false, false);
    placer->mUnits.emplace(0, SharedRef<UnitPlacement>(new UnitPlacement(mine, "Attack1")));
    placer->mUnits.emplace(1, SharedRef<UnitPlacement>(new UnitPlacement(theirs, "Defend1")));
    // With both ships on one point the difference is the zero vector, which has no direction to
    // turn to.
    theirs->setPosition(mine->getPosition());
    // The last case left the rival facing north-west, so a reset to no rotation would show here as
    // well as a turn.
    const Ogre::Quaternion sameBefore = theirs->getSceneNode()->getOrientation();
    game.level->setDeployMode(0, false, false, false);
    const Ogre::Quaternion after = theirs->getSceneNode()->getOrientation();
    // Asked separately because a direction worked out from a zero vector can end up as NaN in the
    // orientation.
    EXPECT_FALSE(std::isnan(after.w));
    EXPECT_TRUE(sameBefore.equals(after, Ogre::Radian(0.001f)));
}

TEST_F(TacticLevelPlacerOpeningTest, onlyALaterOpeningSinksTheWrecksInThePlayersAreas)
{
    TLUnit* wreck = load("Wreck", CRUISER_PATH, 0);
    ASSERT_NE(nullptr, wreck);
    // The point lies within Attack1, one of the areas of player 0; the wreck has to be there for
    // the later opening to affect it.
    placer->moveUnitTo(wreck, Ogre::Vector3(-1000.0f, 0.0f, 3400.0f), BattlePlacer::MODE_NO_COLLISION_TEST);
    wreck->makeMeDead(false, "test", -1, 0);
    // The wreck must still be visible after the kill, or the last check would prove nothing about
    // the opening.
    ASSERT_TRUE(wreck->GlobalVisible);
    game.level->setDeployMode(0, true, false, false);
    EXPECT_TRUE(wreck->GlobalVisible) << "the battle's first opening";
    game.level->setDeployMode(0, false, false, false);
    // The third argument marks this as a later deployment, and it is the only difference from the
    // opening that left the wreck in sight.
    game.level->setDeployMode(0, true, true, false);
    EXPECT_FALSE(wreck->GlobalVisible);
}

TEST_F(TacticLevelPlacerOpeningTest, closingReleasesTheNodesWhoseUnitsAreAllCreated)
{
    // Both nodes are held and get one record each; only the created flag of that record will
    // differ.
    AINode* complete = newNode(0);
    AINode* waiting = newNode(0);
    for (AINode* node : {complete, waiting})
        node->setHold(true);
    // While this switch is on, loaded records are entered in the placer's mDelayedUnitsByPlayer
    // with their node. It is static, so it is turned off again as soon as the records are in.
    TLAISupervisor::registerUnitsInPlacer = true;
    TLAISupervisor::loadUnitInfo(startingRecord("Made", CRUISER_PATH), 0, complete);
    TLAISupervisor::loadUnitInfo(startingRecord("Waiting", CRUISER_PATH), 0, waiting);
    TLAISupervisor::registerUnitsInPlacer = false;
    // Marks the record of one node as created without making a ship. The other node keeps an
    // outstanding unit and must stay held after closing.
    for (auto& entry : placer->mDelayedUnitsByPlayer[0])
        if (entry.second->mAINode == complete)
            entry.second->mIsCreated = true;
    game.level->setDeployMode(0, true, false, false);
    game.level->setDeployMode(0, false, false, false);
    EXPECT_FALSE(complete->isHeld());
    EXPECT_TRUE(waiting->isHeld());
}

// The battle's AI nodes go with its player data before the deploy modes
// are left: the placer's screens close, its nodes are never touched again.
TEST_F(TacticLevelPlacerOpeningTest, aBattleEndedWhileThePlayerDeploysHidesThePlacerAndReleasesNothing)
{
    AINode* waiting = newNode(0);
    waiting->setHold(true);
    TLAISupervisor::registerUnitsInPlacer = true;
    TLAISupervisor::loadUnitInfo(startingRecord("Made", CRUISER_PATH), 0, waiting);
    TLAISupervisor::registerUnitsInPlacer = false;
    // With every record marked created, an ordinary closing would release the node. That makes
    // this the case in which a release could be tried while the battle is being taken down.
    for (auto& entry : placer->mDelayedUnitsByPlayer[0])
        entry.second->mIsCreated = true;
    game.level->setDeployMode(0, true, false, false);
    ASSERT_TRUE(placer->isShown());
    // From here on the test does not use the node pointer any more, because the nodes go with the
    // player data.
    game.deactivate();
    EXPECT_FALSE(game.level->isDeployMode(0));
    EXPECT_FALSE(placer->isShown());
    for (const char* overlay : OVERLAYS)
        EXPECT_FALSE(overlayShown(overlay)) << overlay;
}

TEST_F(TacticLevelPlacerOpeningTest, aLaterDeploymentKeepsTheListAndTheLastPlayerOutClearsThePlacement)
{
    game.level->setDeployMode(0, true, false, false);
    ASSERT_EQ(2u, listedRows().size());
    game.level->setDeployMode(0, false, false, false);
    // The extra area tells a kept list from a rebuilt one: the later deployment must still show 2
    // rows, the next first opening 3.
    ASSERT_NE(nullptr, theTLAreaManager->createArea("Attack3", "Rectangular", "Solid"));

    game.level->setDeployMode(0, true, true, false);
    EXPECT_EQ(2u, listedRows().size()) << "a later deployment keeps the list";
    EXPECT_FALSE(placer->mIsInitialDeploy);
    ASSERT_NE(nullptr, placed("Kept", 0, Ogre::Vector3(0.0f, 0.0f, 3400.0f), "Attack1"));
    // Player 0 is the only one deploying, so his leaving makes him the last one out and the
    // placements are dropped.
    game.level->setDeployMode(0, false, false, false);
    EXPECT_TRUE(placer->mUnits.empty()) << "nobody deploys any more";

    game.level->setDeployMode(0, true, false, false);
    EXPECT_EQ(3u, listedRows().size());
    EXPECT_TRUE(placer->mIsInitialDeploy);
    // Another player's switch leaves the local placer alone; the flag alone
    // opens nothing.
    game.level->setDeployMode(0, false, false, false);
    // Player 0 has closed his placer just before, so a visible placer here could only come from
    // the other player's switch.
    game.level->setDeployMode(1, true, false, false);
    EXPECT_FALSE(placer->mIsVisible);
    game.level->setDeployMode(1, false, false, false);
    // The fourth argument is what differs from the call that opened the placer above; with true
    // the screens stay shut.
    game.level->setDeployMode(0, true, false, true);
    EXPECT_FALSE(placer->mIsVisible);
    EXPECT_FALSE(overlayShown(BattlePlacer::OVERLAY));
}

TEST_F(TacticLevelPlacerOpeningTest, theScriptsInterfaceSwitchTakesThePlacerAlongWhileDeploying)
{
    game.level->setDeployMode(0, true, false, false);
    ASSERT_EQ(0, run("tl_disable_interface (true)"));
    EXPECT_FALSE(overlayShown("TL/Main"));
    for (const char* overlay : OVERLAYS)
        EXPECT_FALSE(overlayShown(overlay)) << overlay;
    ASSERT_EQ(0, run("tl_disable_interface (false)"));
    EXPECT_TRUE(overlayShown("TL/Main"));
    for (const char* overlay : OVERLAYS)
        EXPECT_TRUE(overlayShown(overlay)) << overlay;
    // The failed call must also leave the interface as the previous call set it, which the next
    // line checks.
    EXPECT_NE(0, run("tl_disable_interface ()")) << "the switch needs its argument";
    EXPECT_FALSE(game.level->isInterfaceDisabledByScript());
}

TEST_F(TacticLevelPlacerOpeningTest, anUnknownActiveZoneStartsNoFlight)
{
    TLGodViewCameraController* camera = game.level->getOverviewCamera();
    ASSERT_NE(nullptr, camera);
    for (const char* zone : {"Nowhere", ""})
    {
        SCOPED_TRACE(zone);
        // Clears the zones of all players first, so nothing chosen in the previous round or at
        // set-up remains.
        placer->mActiveZoneNames.assign(BattlePlacer::PLAYERS, std::string());
        placer->mActiveZoneNames[0] = zone;
        // The rival's zone is a real one, so only the player's own zone can be the reason that no
        // flight starts.
        placer->mActiveZoneNames[1] = "Defend1";
        placer->enableInterface();
        EXPECT_FALSE(camera->hasPath());
        // The interface is given back at the end of a flight. If it were disabled without a path,
        // nothing would switch it on again.
        EXPECT_FALSE(game.level->isInterfaceDisabledByScript());
    }
}

TEST_F(TacticLevelPlacerOpeningTest, aBattleOpeningWithADeploymentFliesOverBothZonesThenGivesTheInterfaceBack)
{
    game.level->setDeployMode(0, true, false, false);
    // Carries the wish to deploy over the end of this battle, so that the next mission start opens
    // the placer by itself.
    game.level->setDeployOnReturn(0, true);
    game.deactivate();
    // Has to be set before the mission starts, because the start already flies the first step.
    game.overviewFlies = true;
    ASSERT_TRUE(game.startSampleMission());
    TLGodViewCameraController* camera = game.level->getOverviewCamera();
    ASSERT_NE(nullptr, camera);
    ASSERT_TRUE(placer->mIsVisible);
    EXPECT_EQ("Attack1", placer->getActiveZoneName(0));
    EXPECT_EQ("Defend1", placer->getActiveZoneName(1));
    EXPECT_TRUE(game.level->isInterfaceDisabledByScript());

    // The player's zone lies 6800 north of his rival's, both 3000 wide: the
    // flight starts 3800 beyond his zone's centre, 200 above the sea.
    const std::vector<TLGodViewCameraController::PathPoint>& keys = camera->getPathPoints();
    // The first key follows from Attack1's centre at z 3400: 3400 + 3800 = 7200.
    ASSERT_EQ(8u, keys.size());
    EXPECT_NEAR(0.0f, keys[0].Position.x, 0.01f);
    EXPECT_NEAR(200.0f, keys[0].Position.y, 0.01f);
    EXPECT_NEAR(7200.0f, keys[0].Position.z, 0.01f);
    // The first seven durations add up to 400 + 250 + 150 + 250 + 250 + 150 + 250 = 1700 steps.
    // The eighth belongs to the last key, after which there is nothing left to fly to, so it does
    // not lengthen the flight.
    const std::uint32_t durations[] = {400, 250, 150, 250, 250, 150, 250, 150};
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(durations[i], keys[i].FrameCount) << i;

    // Wraps the script's enable_interface to count its calls. The local keeps the earlier function
    // and the wrapper calls it, so the interface is really given back. The wrapper has to be in
    // place before the flight ends.
    ASSERT_EQ(0, run("interface_given_back = 0 "
                     "local give_back = enable_interface "
                     "function enable_interface () "
                     "  interface_given_back = interface_given_back + 1 "
                     "  give_back () "
                     "end"));
    // The frame that started the mission flew the first step.
    for (int frame = 2; frame <= 1701; ++frame)
        ASSERT_TRUE(game.step()) << frame;
    // After 1701 steps the 1700 steps between the keys are done and the last key is showing; the
    // next step drops the path and gives the interface back.
    EXPECT_TRUE(camera->hasPath()) << "the last key is shown for one frame";
    EXPECT_TRUE(game.level->isInterfaceDisabledByScript());
    ASSERT_TRUE(game.step());
    EXPECT_FALSE(camera->hasPath());
    EXPECT_FALSE(game.level->isInterfaceDisabledByScript());
    ASSERT_TRUE(game.step());
    // Counted one step after the end, so giving the interface back again in the following frame
    // would show as 2.
    EXPECT_EQ(1.0, ScriptManager::getSingleton().getCurrentContext()->getGlobal("interface_given_back").getNumber());
    EXPECT_TRUE(overlayShown("TL/Main"));
    for (const char* overlay : OVERLAYS)
        EXPECT_TRUE(overlayShown(overlay)) << overlay;
}

TEST_F(TacticLevelPlacerOpeningTest, theOpenPlacerShowsTheAttackAreasRedOnTheMapAndTheMinimap)
{
    Ogre::Camera* camera = game.level->getCamera();
    ASSERT_NE(nullptr, camera);
    TLUIMinimap* minimap = game.level->getMinimap();
    ASSERT_NE(nullptr, minimap);
    // A ship of the sample battle stands at the attack area's centre: the
    // probe looks at the water just beyond it.
    const Ogre::Vector3 centre(0.0f, 0.0f, 3400.0f);
    // The probe lies 200 towards smaller z from the centre, past the ship but still inside the
    // area.
    const Ogre::Vector3 probe = centre + Ogre::Vector3(0.0f, 0.0f, -200.0f);
    look(*camera, centre + Ogre::Vector3(0.0f, 700.0f, 500.0f), centre);
    ASSERT_TRUE(game.frame());
    // At z 3400 - 550 = 2850 the area's outline is expected on the minimap, which shows only the
    // outline's colour at full strength.
    const Ogre::Vector3 southEdge(0.0f, 0.0f, 3400.0f - 550.0f);
    // Where a world point's pixel of the 256 x 256 minimap shows, in window
    // fractions: the panel draws its texture one texel to a pixel.
    const auto onMinimap = [&](const Ogre::Vector3& point) {
        // The world offset from the minimap's centre, shifted by the range, becomes a pixel index;
        // adding 0.5 aims at the pixel's middle. With a range of 1000 and 0.128 pixels per unit, a
        // point at the centre gives 1000 * 0.128 = 128, so column 128.5.
        const float range = minimap->getRange();
        const float scale = minimap->getPixelsPerUnit();
        Ogre::OverlayElement& panel = element(TLUIMinimap::PANEL);
        const float column = std::floor((point.x - minimap->getCentre().x + range) * scale) + 0.5f;
        const float row = std::floor((point.z - minimap->getCentre().z + range) * scale) + 0.5f;
        return Ogre::Vector2(panel._getDerivedLeft() + column / float(game.window().getWidth()),
                             panel._getDerivedTop() + row / float(game.window().getHeight()));
    };
    // Searches a block of 5 by 5 pixels and is content with one red one, because the outline is
    // thin and rounding can shift it by a pixel.
    const auto redNear = [&](const Frame& frame, const Ogre::Vector2& at) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (shows(frame.atScreen(at.x + float(dx) / float(game.window().getWidth()),
                                         at.y + float(dy) / float(game.window().getHeight())),
                          RED))
                    return true;
        return false;
    };
    // Kept outside the block because the later pictures are judged against this colour. It must be
    // read before the placer opens, while the water is still untinted.
    Ogre::ColourValue sea;
    {
        const Frame closed(game.window());
        sea = closed.at(*camera, probe);
        EXPECT_FALSE(shows(sea, RED)) << "no area is drawn before the placer opens";
        EXPECT_FALSE(redNear(closed, onMinimap(southEdge)));
    }

    game.level->setDeployMode(0, true, false, false);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame open(game.window());
    keepPicture("placer_minimap");
    EXPECT_TRUE(tintedRed(open.at(*camera, probe), sea)) << "the attack area on the map";
    EXPECT_TRUE(redNear(open, onMinimap(southEdge))) << "the attack area's outline on the minimap";

    // The player slides the minimap away: the panels come in with his
    // areas listed.
    ASSERT_EQ(0, run("tl_show_minimap (false)"));
    ASSERT_TRUE(game.frame());
    const Frame panels(game.window());
    keepPicture("placer_panels");
    EXPECT_TRUE(tintedRed(panels.at(*camera, probe), sea));
    Ogre::OverlayElement& panel = element(BattlePlacer::PLACER_PANEL);
    // Screen positions are fractions of the window, so dividing by these turns pixel distances
    // into fractions: 4.0f / width is four pixels.
    const float width = float(game.window().getWidth());
    const float height = float(game.window().getHeight());
    // Just inside the panel's bottom right corner, clear of its buttons.
    EXPECT_TRUE(shows(panels.atScreen(panel._getDerivedLeft() + panel._getWidth() - 4.0f / width,
                                      panel._getDerivedTop() + panel._getHeight() - 4.0f / height),
                      Ogre::ColourValue(0.1f, 0.15f, 0.3f)));
    // The first row's text: pixels that differ from the list's background.
    Ogre::OverlayElement& list = element(BattlePlacer::AREAS_LIST);
    // Sampled close to the right edge of the list, away from the text that starts at the left, and
    // used as the reference for the count below.
    const Ogre::ColourValue background =
        panels.atScreen(list._getDerivedLeft() + list._getWidth() - 4.0f / width, list._getDerivedTop() + 2.0f / height);
    // Looks at 120 * 16 = 1920 pixels at the list's top left corner. More than 20 that differ are
    // enough to show that something is written, without depending on the exact shape of the
    // letters.
    int textPixels = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 120; ++x)
            textPixels += shows(panels.atScreen(list._getDerivedLeft() + float(x) / width,
                                                list._getDerivedTop() + float(y) / height),
                                background)
                              ? 0
                              : 1;
    EXPECT_GT(textPixels, 20);
}
