// The battle's hot keys in the staged sample battle, pressed through SDL's
// event queue as a player presses them: the key, the state the battle is in
// and what the key must have done.

#include "StagedNetworkGame.h"
#include "StagedKeyFixture.h"

#include "AIOrdersQueue.h"
#include "GameConsole.h"
#include "MessageBox.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLMessageLines.h"
#include "QMIndicatorManager.h"
#include "TLModuleServices.h"
#include "TLUnit.h"
#include "TLUnitSelection.h"
#include "TextConvert.h"

#include "OgreExt/GuiManager.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Helpers shared by the table-driven rows and the tests written out below. A typical test puts the
// battle in a state with select or takeOver, sends keys through press, then reads the outcome back
// from the level, the unit manager, the message lines or the drawn frame. The section is public,
// with element and facade raised into it, because the table's lambdas are not members and reach
// the fixture through a plain reference.
class TacticLevelHotKeysTest : public StagedKeyFixture
{
public:
    using StagedKeyFixture::element;
    using StagedKeyFixture::facade;
    // The staged battle starts with no camera of its own; the player looks
    // on from the overview, as a mission hands it over.
    void SetUp() override
    {
        // A skip or a fatal failure in the base SetUp returns from that function alone, so the
        // state is tested again before script and the level are used.
        StagedKeyFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The overview is asked for by script and a frame is run before the controller's name is
        // checked, so each test starts from a camera known to be CCGodView.
        script->run("tl_activate_cc (\"CCGodView\")");
        ASSERT_TRUE(frames(1));
        ASSERT_EQ("CCGodView", camera());
    }
    std::set<std::string> selected() const
    {
        // A set of names, so that tests compare selections without regard to the order in which
        // units were picked.
        std::set<std::string> names;
        for (const auto& [name, member] : units().getSelection(me()).getMembers())
            names.insert(name);
        return names;
    }
    static std::string text(const char* key) { return utf16ToUtf8(getTacticLevelText(key)); }
    static std::string camera() { return TLCameraControllerManager::activeControllerName(); }
    // The message box that shows: the long texts' box or the ordinary one.
    static std::string shownBox()
    {
        // The name falls back to MsgBox even when no box is up, so callers assert msgBoxShown()
        // before they trust the text read through it.
        const Ogre::Overlay* big = Ogre::OverlayManager::getSingleton().getByName("MsgBoxBig");
        return big != nullptr && big->isVisible() ? "MsgBoxBig" : "MsgBox";
    }
    static StringW boxText()
    {
        return OgreExt::GuiManager::getSingleton().getGuiElement(shownBox() + "/MultiString")->getCaptionW();
    }
    // The player takes the unit over as a click on it would.
    void takeOver(const std::string& name)
    {
        // select adds to what is already selected, so the old selection is dropped first and the
        // click concerns the named unit alone. The click itself names no unit: it passes nullptr
        // and works on the selection. The closing ASSERT leaves this helper only, so a test that
        // goes on afterwards has to look at HasFatalFailure().
        units().unselectAll(me());
        select(name);
        game.level->sendUnitDirectControlClick(me(), nullptr);
        ASSERT_EQ(&unit(name), game.level->getPlayerUnit(me()));
    }
    // Modifiers stand before the letter in the lists handed in, for instance Ctrl, Shift, A,
    // because the keys go down in list order.
    void press(const std::vector<SDL_Scancode>& keys) { pressInOrder(keys, 2); }

    // Pixels about the unit's place on the last drawn frame that show the
    // green of the local side's selection marks.  A ship's mark stands over
    // its place: the sea hides the half below the waterline.
    int markPixelsAt(const Frame& frame, const TLUnit& each) const
    {
        // screenPlace gives fractions of the window, not pixels, which is why the pixel offsets
        // below are divided by the width and height before they are added.
        const Ogre::Vector2 place = player_hands::screenPlace(*game.level->getCamera(), each.getPosition());
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        int count = 0;
        // The patch is 25 pixels wide and 19 high, 475 samples, and reaches 16 pixels to one side
        // of the place in height but 2 to the other.
        for (int dy = -16; dy <= 2; ++dy)
            for (int dx = -12; dx <= 12; ++dx)
            {
                const Ogre::ColourValue c = frame.atScreen(place.x + float(dx) / width, place.y + float(dy) / height);
                // Green has to lead both red and blue by more than 0.25, so white, grey and blue
                // water do not count. A pixel of 0.2, 0.6, 0.3 counts, since 0.6 exceeds 0.45 and
                // 0.55; one of 0.1, 0.4, 0.5 does not.
                count += c.g > c.r + 0.25f && c.g > c.b + 0.25f ? 1 : 0;
            }
        return count;
    }
    void expectSelectionMarks(const std::set<std::string>& names, bool marked) const
    {
        // One picture is taken for the whole set, so every unit is judged on the same frame. The
        // units have to be in sight, or the patch looked at is not theirs.
        const Frame frame(game.window());
        for (const std::string& name : names)
        {
            // Of the 475 samples a marked unit needs at least 21 green ones and an unmarked one at
            // most 4. A count from 5 to 20 fails either way, so a faint or half-drawn mark cannot
            // pass as one or the other.
            const int green = markPixelsAt(frame, unit(name));
            if (marked)
                EXPECT_GT(green, 20) << name;
            else
                EXPECT_LT(green, 5) << name;
        }
    }
    // A place of the window over sea, away from every unit and from the
    // interface's panels; x below 0 when there is none.
    Ogre::Vector2 openSeaPlace() const
    {
        // Tries a grid of places in steps of 0.05 over the middle of the window, row by row, and
        // returns the first that fits. Staying between 0.3 and 0.7 is what keeps the place off
        // panels along the edges; no panel is looked up.
        const Ogre::Camera& eye = *game.level->getCamera();
        for (float y = 0.3f; y < 0.7f; y += 0.05f)
            for (float x = 0.3f; x < 0.7f; x += 0.05f)
            {
                Ogre::Vector3 point;
                // A place is passed over when the pick hits nothing, as it may above the horizon,
                // or when the terrain there reaches height 0 or more, which makes it land.
                if (!game.level->pickWorldPoint(Ogre::Vector3(x, y, 0.0f), point, false)
                    || game.level->getTerrainHeight(point.x, point.z) >= 0.0f)
                    continue;
                const Ogre::Vector2 place(x, y);
                bool clear = true;
                // The distance is in window fractions, so 0.08 means 80 pixels across in a window
                // 1000 wide and 48 in height when it is 600 high. Units of both sides count, since
                // a click near one could select it.
                for (const auto& [name, each] : units().getUnits())
                    clear = clear && player_hands::screenPlace(eye, each->getPosition()).distance(place) > 0.08f;
                if (clear)
                    return Ogre::Vector2(x, y);
            }
        // Callers test x against 0 before they click.
        return Ogre::Vector2(-1.0f, -1.0f);
    }
};

namespace
{
using HotKeys = TacticLevelHotKeysTest;

// One hot key case: the state to set up, the keys, and the checks. before may be null when the
// plain overview will do; after is called without a test and must be set.
struct HotKeyRow
{
    // Doubles as the test's name in gtest, so it has to be unique in the table and made of letters
    // and digits.
    const char* name;
    std::vector<SDL_Scancode> keys;
    std::function<void(HotKeys&)> before;
    std::function<void(HotKeys&)> after;
};

// What Ctrl+Shift+A must select, whatever was selected before.
const std::set<std::string> HOT_KEY_OWN_AIRCRAFT = {"Bomber1", "Bomber2", "Fighter1", "Fighter2"};

const std::vector<HotKeyRow>& hotKeyRows()
{
    // Built on the first call, so the table is ready whenever gtest asks for its size or a row's
    // name, whatever the order in which the program's globals are initialised.
    static const std::vector<HotKeyRow> rows = {
        {"escapeWithABoxUpLeavesTheCockpit",
         {SDL_SCANCODE_ESCAPE},
         [](HotKeys& t) {
             // The box is put up after the ship is taken. Escape then must not reach the ship: the
             // cruiser is still the player's afterwards.
             t.takeOver("Cruiser1");
             showMessageBox(u"A box", 0, "");
         },
         [](HotKeys& t) { EXPECT_EQ(&t.unit("Cruiser1"), t.game.level->getPlayerUnit(t.me())); }},
        {"escapeInAShipGivesItBack",
         {SDL_SCANCODE_ESCAPE},
         [](HotKeys& t) { t.takeOver("Cruiser1"); },
         [](HotKeys& t) {
             EXPECT_EQ(nullptr, t.game.level->getPlayerUnit(t.me()));
             EXPECT_EQ("CCGodView", HotKeys::camera());
         }},
        {"escapeInABattleFromABaseAsksToLeaveInsteadOfLeavingTheShip",
         {SDL_SCANCODE_ESCAPE},
         [](HotKeys& t) {
             // Same ship and key as the row above; the activation mode alone differs, and with it
             // Escape keeps the player in the cruiser.
             t.takeOver("Cruiser1");
             t.game.level->setActivationMode(1);
         },
         [](HotKeys& t) {
             EXPECT_EQ(&t.unit("Cruiser1"), t.game.level->getPlayerUnit(t.me()));
             t.game.level->setActivationMode(0);
         }},
        {"key1SelectsTheStoredGroup",
         {SDL_SCANCODE_1},
         [](HotKeys& t) {
             // The stored list's number is one above the key's: key 1 reads default_2. Fighter1 is
             // selected after storing, so the check also shows that recalling a group replaces the
             // selection instead of adding to it.
             t.select("Cruiser1");
             t.select("Destroyer1");
             t.units().storeUnitList(t.me(), "default_2");
             t.units().unselectAll(t.me());
             t.select("Fighter1");
         },
         [](HotKeys& t) {
             EXPECT_EQ((std::set<std::string>{"Cruiser1", "Destroyer1"}), t.selected());
             EXPECT_EQ(HotKeys::text("IDS_SELECT_GROUP") + " 1", t.messageOnLine(25));
         }},
        {"ctrl0StoresTheSelectionAsTheLastGroup",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_0},
         [](HotKeys& t) { t.select("Cruiser1"); },
         [](HotKeys& t) {
             // Key 0 counts as the tenth key, hence default_11. The size is asserted before the
             // first element is read.
             const std::vector<TLUnitRef>& group = t.units().getUnitListUnits(t.me(), "default_11");
             ASSERT_EQ(1u, group.size());
             EXPECT_EQ("Cruiser1", group[0]->getNameRef());
             EXPECT_EQ(HotKeys::text("IDS_GROUP_SELECTION") + " 0", t.messageOnLine(26));
         }},
        {"key3WithoutAGroupShowsNoLine",
         {SDL_SCANCODE_3},
         [](HotKeys& t) { t.select("Cruiser1"); },
         [](HotKeys& t) {
             EXPECT_TRUE(t.selected().empty());
             EXPECT_EQ("", t.messageOnLine(25));
         }},
        {"aSelectsTheOwnUnitsOnScreen",
         {SDL_SCANCODE_A},
         nullptr,
         [](HotKeys& t) {
             // The expected set is worked out from the camera: own, selectable, and with the
             // unit's position inside the view. A unit whose hull shows while its position lies
             // outside is not expected.
             std::set<std::string> wanted;
             for (const auto& [name, each] : t.units().getUnits())
                 if (each->getPlayerId() == t.me() && each->isSelectable()
                     && t.game.level->getCamera()->isVisible(each->getPosition()))
                     wanted.insert(name);
             // Without this, two empty sets would compare equal and a dead key would pass.
             EXPECT_FALSE(wanted.empty());
             EXPECT_EQ(wanted, t.selected());
         }},
        {"ctrlShiftASelectsTheOwnAircraft",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_A},
         [](HotKeys& t) { t.select("Cruiser1"); },
         [](HotKeys& t) { EXPECT_EQ(HOT_KEY_OWN_AIRCRAFT, t.selected()); }},
        {"ctrlShiftSSelectsTheOwnShips",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_S},
         [](HotKeys& t) { t.select("Fighter1"); },
         [](HotKeys& t) { EXPECT_EQ((std::set<std::string>{"Carrier1", "Cruiser1", "Destroyer1"}), t.selected()); }},
        {"ctrlZAddsTheOwnUnitsOfTheSelectedKind",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_Z},
         [](HotKeys& t) { t.select("Fighter1"); },
         [](HotKeys& t) { EXPECT_EQ((std::set<std::string>{"Fighter1", "Fighter2"}), t.selected()); }},
        {"ctrlWSendsTheSelectionHome",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_W},
         [](HotKeys& t) {
             t.select("Cruiser1");
             t.select("Destroyer1");
         },
         [](HotKeys& t) {
             EXPECT_NE(0u, t.unit("Cruiser1").Flags & TLUnit::UF_RETREATING);
             EXPECT_NE(0u, t.unit("Destroyer1").Flags & TLUnit::UF_RETREATING);
             // Fighter1 was not selected, so it shows that the order went to the selection and not
             // to the whole side.
             EXPECT_EQ(0u, t.unit("Fighter1").Flags & TLUnit::UF_RETREATING);
             EXPECT_EQ(HotKeys::text("IDS_SELECTED_UNITS_RETREAT"), t.messageOnLine(33));
         }},
        {"ctrlWWithAnEnemyAloneRefuses",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_W},
         [](HotKeys& t) { t.select("Destroyer2"); },
         [](HotKeys& t) {
             EXPECT_EQ(0u, t.unit("Destroyer2").Flags & TLUnit::UF_RETREATING);
             EXPECT_EQ(HotKeys::text("IDS_CANNOT_ENEMY_SELECTED_UNITS_RETREAT"), t.messageOnLine(33));
         }},
        {"ctrlShiftWSendsNobodyHome",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_W},
         [](HotKeys& t) { t.select("Cruiser1"); },
         [](HotKeys& t) { EXPECT_EQ(0u, t.unit("Cruiser1").Flags & TLUnit::UF_RETREATING); }},
        {"ctrlRWithAShipSelectedArmsTheTurn",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_R},
         [](HotKeys& t) { t.select("Cruiser1"); },
         [](HotKeys& t) { EXPECT_EQ(3, t.units().ForcedCursorMode); }},
        {"ctrlRWithAircraftOnlyClearsTheClickMode",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_R},
         [](HotKeys& t) {
             t.select("Fighter1");
             // Set to a value other than 0 beforehand; otherwise the check for 0 would hold even
             // if the key did nothing.
             t.units().ForcedCursorMode = 2;
         },
         [](HotKeys& t) { EXPECT_EQ(0, t.units().ForcedCursorMode); }},
        {"uTakesTheSelectedShip",
         {SDL_SCANCODE_U},
         [](HotKeys& t) { t.select("Cruiser1"); },
         [](HotKeys& t) {
             EXPECT_EQ(&t.unit("Cruiser1"), t.game.level->getPlayerUnit(t.me()));
             EXPECT_EQ("CCShip", HotKeys::camera());
         }},
        {"shiftUTakesTheLastShipAgain",
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_U},
         [](HotKeys& t) {
             // The second direct control click gives the ship back, which the assertion confirms.
             // Shift+U then has to find the cruiser from memory of the last ship taken.
             t.takeOver("Cruiser1");
             t.game.level->sendUnitDirectControlClick(t.me(), nullptr);
             ASSERT_EQ(nullptr, t.game.level->getPlayerUnit(t.me()));
         },
         [](HotKeys& t) { EXPECT_EQ(&t.unit("Cruiser1"), t.game.level->getPlayerUnit(t.me())); }},
        {"iShowsTheLastMessageAndPauses",
         {SDL_SCANCODE_I},
         [](HotKeys& t) { t.game.level->addToMissionInfo(u"Hold the strait", 0, true); },
         [](HotKeys& t) {
             ASSERT_TRUE(msgBoxShown());
             EXPECT_EQ(u"Hold the strait", HotKeys::boxText());
             EXPECT_TRUE(t.game.level->isBattlePaused());
         }},
        {"f1WhileDeployingShowsTheDeploymentHelp",
         {SDL_SCANCODE_F1},
         [](HotKeys& t) { t.game.level->setDeployModeFlag(t.me(), true); },
         [](HotKeys& t) {
             // The assertion leaves the lambda when no box is up, so boxText() is not read from a
             // box that does not show.
             ASSERT_TRUE(msgBoxShown());
             EXPECT_EQ(t.game.level->getMissionsText().getText("deploy_help_string"), HotKeys::boxText());
             t.game.level->setDeployModeFlag(t.me(), false);
         }},
        {"f1InAnAircraftShowsTheFlyingHelp",
         {SDL_SCANCODE_F1},
         [](HotKeys& t) { t.takeOver("Fighter1"); },
         [](HotKeys& t) {
             ASSERT_EQ("CCPlane", HotKeys::camera());
             ASSERT_TRUE(msgBoxShown());
             EXPECT_EQ(t.game.level->getMissionsText().getText("plane_help_string"), HotKeys::boxText());
         }},
        {"f1ShowsTheHotKeys",
         {SDL_SCANCODE_F1},
         nullptr,
         [](HotKeys& t) {
             ASSERT_TRUE(msgBoxShown());
             EXPECT_EQ(t.game.level->getMissionsText().getText("tactic_level_hotkeys"), HotKeys::boxText());
             // It names the keys the battle binds for pause, speed and the camera.
             const std::string shown = utf16ToUtf8(HotKeys::boxText());
             // The comparison above takes both sides from the same text source and would pass with
             // any wording. These searches look at the wording itself, so a key dropped from the
             // help is noticed.
             for (const char* key : {"F12", "Pause", "= faster", "- slower", "' normal speed", "arrow keys",
                                     "Page Up", "Home", "End", "mouse wheel", "middle mouse button", "R held",
                                     "Space", "Ctrl+Home"})
                 EXPECT_NE(std::string::npos, shown.find(key)) << key;
         }},
        {"uWithOnlyDirectActionTakesNothing",
         {SDL_SCANCODE_U},
         [](HotKeys& t) {
             // With a cruiser selected U would normally take it, as an earlier row shows, so the
             // flag is what stops it here.
             t.select("Cruiser1");
             t.game.level->setOnlyDirectAction(true);
         },
         [](HotKeys& t) {
             EXPECT_EQ(nullptr, t.game.level->getPlayerUnit(t.me()));
             t.game.level->setOnlyDirectAction(false);
         }},
        {"ctrlDHidesTheOrderLines",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_D},
         nullptr,
         [](HotKeys& t) { EXPECT_TRUE(t.units().HideOrderLines); }},
        {"ctrlShiftDMarksEveryUnitToShowItsLines",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_D},
         nullptr,
         [](HotKeys& t) {
             // The plain Ctrl+D action must stay out of it: with Shift held the lines are not
             // hidden, and each unit gets its own mark instead.
             EXPECT_FALSE(t.units().HideOrderLines);
             for (const auto& [name, each] : t.units().getUnits())
                 EXPECT_TRUE(each->AlwaysShowOrderLines) << name;
         }},
        {"ctrlDWhilePausedLeavesTheLines",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_D},
         [](HotKeys& t) { t.facade().setPaused(true, true); },
         [](HotKeys& t) { EXPECT_FALSE(t.units().HideOrderLines); }},
        {"ctrlShiftIHidesTheIndicators",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_I},
         [](HotKeys& t) {
             ASSERT_NE(nullptr, t.game.level->getIndicatorManager());
             // Made visible first, so that the check sees a change and not a state that was there
             // already.
             t.game.level->getIndicatorManager()->setVisible(true);
         },
         [](HotKeys& t) {
             EXPECT_FALSE(t.game.level->getIndicatorManager()->isVisible());
             EXPECT_FALSE(msgBoxShown()) << "the last message is I alone";
         }},
        {"mFoldsTheMinimapAway",
         {SDL_SCANCODE_M},
         [](HotKeys& t) {
             t.facade().showMinimap(true);
             ASSERT_TRUE(HotKeys::element("TL/Main/Minimap").isVisible());
         },
         [](HotKeys&) { EXPECT_FALSE(HotKeys::element("TL/Main/Minimap").isVisible()); }},
        {"f12WhileDeployingDoesNotPause",
         {SDL_SCANCODE_F12},
         [](HotKeys& t) { t.game.level->setDeployModeFlag(t.me(), true); },
         [](HotKeys& t) {
             EXPECT_FALSE(t.game.level->isBattlePaused());
             t.game.level->setDeployModeFlag(t.me(), false);
         }},
        {"apostropheBringsTheSpeedBackToOne",
         {SDL_SCANCODE_APOSTROPHE},
         [](HotKeys& t) { t.game.level->setGameSpeed(2.0f); },
         [](HotKeys& t) {
             // The speed starts at 2, so a key without effect fails both checks. The line shows
             // the number without decimals.
             EXPECT_FLOAT_EQ(1.0f, t.game.level->getGameSpeed());
             EXPECT_EQ(HotKeys::text("IDS_GAME_SPEED") + ": 1", t.messageOnLine(12));
         }},
        {"ctrlHomeBringsTheOverviewBack",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_HOME},
         [](HotKeys& t) { t.game.level->getOverviewCamera()->setPosition(Ogre::Vector3(500.0f, 300.0f, -700.0f)); },
         [](HotKeys& t) {
             EXPECT_EQ("CCGodView", HotKeys::camera());
             // Over the point; the overview keeps its own height limits.
             const Ogre::Vector3 eye = t.game.level->getCamera()->getDerivedPosition();
             // The row moved the overview to x 500 and z -700, so a camera left alone would miss
             // by hundreds of units. The point meant is the origin.
             EXPECT_NEAR(0.0f, eye.x, 1.0f);
             EXPECT_NEAR(0.0f, eye.z, 1.0f);
         }},
    };
    return rows;
}
}

// The parameter is an index into hotKeyRows(), so each row runs as a test of its own with a
// freshly set up fixture and cannot lean on what the row before it did.
class TacticLevelHotKeyRowsTest : public TacticLevelHotKeysTest, public testing::WithParamInterface<int>
{
};

TEST_P(TacticLevelHotKeyRowsTest, keysActAsTheirRowSays)
{
    const HotKeyRow& row = hotKeyRows()[std::size_t(GetParam())];
    SCOPED_TRACE(row.name);
    // Calling an empty std::function throws, so rows that need no preparation are passed over
    // here.
    if (row.before)
        row.before(*this);
    // An ASSERT that fails inside before, or in takeOver called from it, merely leaves that
    // function. The test stops here, so keys are not pressed in a state that was never reached.
    ASSERT_FALSE(HasFatalFailure());
    press(row.keys);
    row.after(*this);
}

// Range leaves out its end, so the indices run from 0 to size minus 1 and a new row in the table
// is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Rows, TacticLevelHotKeyRowsTest, testing::Range(0, int(hotKeyRows().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(hotKeyRows()[std::size_t(info.param)].name);
                         });

TEST_F(TacticLevelHotKeysTest, ctrlRTwiceDisarmsTheTurn)
{
    select("Cruiser1");
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_R});
    // Mode 3 is the armed turn. It has to be seen first, as 0 at the end would also be the result
    // of two presses that did nothing.
    ASSERT_EQ(3, units().ForcedCursorMode);
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_R});
    EXPECT_EQ(0, units().ForcedCursorMode);
}

// Ctrl+Tab along the own aircraft in name order: Bomber1, Bomber2,
// Fighter1, Fighter2.
TEST_F(TacticLevelHotKeysTest, ctrlTabHandsTheControlsOnAlongTheOwnAircraft)
{
    takeOver("Bomber2");
    ASSERT_FALSE(HasFatalFailure());
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_TAB});
    EXPECT_EQ(&unit("Fighter1"), game.level->getPlayerUnit(me()));
    // Checked after one press, while Bomber2 is the aircraft just left.
    EXPECT_EQ("AIOExecuteCommands.AICJustFlyDistance", unit("Bomber2").getOrdersQueue()->getDescription())
        << "the aircraft left flies straight on";

    // From Fighter1 the first press goes to Fighter2 and the second past the end to Bomber1. The
    // Shift press that follows steps back over the same edge to Fighter2.
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_TAB});
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_TAB});
    EXPECT_EQ(&unit("Bomber1"), game.level->getPlayerUnit(me())) << "wraps from the last to the first";
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_TAB});
    EXPECT_EQ(&unit("Fighter2"), game.level->getPlayerUnit(me())) << "Shift goes back";
}

TEST_F(TacticLevelHotKeysTest, ctrlTabFromAShipGoesToTheNextOwnShip)
{
    takeOver("Cruiser1");
    ASSERT_FALSE(HasFatalFailure());
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_TAB});
    // The destroyer has no guns to man: the click with it is refused and
    // the player is back in the overview, not in an aircraft.
    EXPECT_NE(&unit("Fighter1"), game.level->getPlayerUnit(me()));
    // Both checks also hold when the player has no unit at all, which is the state a refused click
    // leaves.
    EXPECT_NE(&unit("Cruiser1"), game.level->getPlayerUnit(me()));
}

// The debug rows do nothing without debug controls: E bursts under the
// cursor, over the cruiser here; F8 draws the battle in wire.
TEST_F(TacticLevelHotKeysTest, debugRowsActOnlyWithDebugControls)
{
    // Paused, so that nothing else of the battle touches the cruiser.
    facade().setPaused(true, true);
    ASSERT_TRUE(game.level->isBattlePaused());
    Ogre::Camera& eye = *game.level->getCamera();
    TLUnit& cruiser = unit("Cruiser1");
    const Ogre::Vector2 place = player_hands::screenPlace(eye, cruiser.getPosition());
    // The pointer can only be put on the cruiser if its place lies inside the window, that is
    // between 0 and 1 both ways.
    ASSERT_TRUE(place.x > 0.0f && place.x < 1.0f && place.y > 0.0f && place.y < 1.0f) << "the cruiser is in sight";
    pointAt(place.x, place.y);
    const float whole = cruiser.getHealthFraction();
    // The pass without debug controls has to come first: damage lasts, so after a burst the health
    // would be below whole in either pass.
    for (bool debug : {false, true})
    {
        SCOPED_TRACE(debug ? "with debug controls" : "without");
        game.level->setDebugControlUnits(debug);
        press({SDL_SCANCODE_E});
        EXPECT_EQ(debug, cruiser.getHealthFraction() < whole);
        press({SDL_SCANCODE_F8});
        EXPECT_EQ(debug ? Ogre::PM_WIREFRAME : Ogre::PM_SOLID, eye.getPolygonMode());
    }
    // The passes leave wireframe on. A second F8 turns it off again, because the switch outlives
    // the battle and would reach the tests that follow.
    press({SDL_SCANCODE_F8});
    EXPECT_EQ(Ogre::PM_SOLID, eye.getPolygonMode());
}

TEST_F(TacticLevelHotKeysTest, ctrlF1WithDebugControlsPausesAndOpensTheConsole)
{
    ASSERT_NE(nullptr, theGameConsole);
    // Console support is switched on before the first press, so that the missing debug controls
    // are the one thing left that can refuse it.
    theGameConsole->setConsoleSupport(true);
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_F1});
    EXPECT_FALSE(game.level->isBattlePaused()) << "needs debug controls";
    EXPECT_FALSE(isConsoleVisible());

    game.level->setDebugControlUnits(true);
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_F1});
    EXPECT_TRUE(game.level->isBattlePaused());
    EXPECT_TRUE(isConsoleVisible());
    // The same keys close the console and let the battle run on, undoing both effects of the press
    // before.
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_F1});
    EXPECT_FALSE(game.level->isBattlePaused());
    EXPECT_FALSE(isConsoleVisible());
    theGameConsole->setConsoleSupport(false);
}

TEST_F(TacticLevelHotKeysTest, altShiftSLetsTheBattleEndBeJudgedWithoutAProfile)
{
    // The flag is a global, not part of the battle. It is cleared first so that a value left set
    // cannot pass for the key's work, and cleared again at the end.
    gVictoryDebugEnabled = false;
    press({SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_S});
    EXPECT_TRUE(gVictoryDebugEnabled);
    gVictoryDebugEnabled = false;
}

TEST_F(TacticLevelHotKeysTest, altShiftFEmptiesTheSelectedTanksOnlyWithDebugControls)
{
    select("Fighter1");
    // The first press comes without debug controls and must leave the tank above 0.5; the same
    // keys empty it once they are on.
    press({SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F});
    EXPECT_GT(unit("Fighter1").FuelPercent, 0.5f);
    game.level->setDebugControlUnits(true);
    press({SDL_SCANCODE_LALT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F});
    EXPECT_LE(unit("Fighter1").FuelPercent, 0.1f);
    // Fighter2 was not selected and keeps its fuel.
    EXPECT_GT(unit("Fighter2").FuelPercent, 0.5f);
}

// The wireframe switch is the program's: a battle started after F8 was
// pressed in the one before starts solid, as every battle's camera does,
// and its first F8 turns the switch off, its second shows the wire.
TEST_F(TacticLevelHotKeysTest, f8InALaterBattleFlipsTheSwitchTheBattleBeforeLeftOn)
{
    game.level->setDebugControlUnits(true);
    press({SDL_SCANCODE_F8});
    ASSERT_EQ(Ogre::PM_WIREFRAME, game.level->getCamera()->getPolygonMode());
    // Ends the battle and starts another in the same program, which is how the switch set by F8
    // comes to meet a new camera.
    game.deactivate();
    game.activate();
    ASSERT_TRUE(frames(2));
    // Debug controls are given again for the new battle, since F8 does nothing without them and
    // the presses below would prove nothing.
    game.level->setDebugControlUnits(true);
    EXPECT_EQ(Ogre::PM_SOLID, game.level->getCamera()->getPolygonMode());
    press({SDL_SCANCODE_F8});
    EXPECT_EQ(Ogre::PM_SOLID, game.level->getCamera()->getPolygonMode());
    press({SDL_SCANCODE_F8});
    EXPECT_EQ(Ogre::PM_WIREFRAME, game.level->getCamera()->getPolygonMode());
    // The switch goes off, on and off again over the three presses, so the test does not leave it
    // on for the next one.
    press({SDL_SCANCODE_F8});
    EXPECT_EQ(Ogre::PM_SOLID, game.level->getCamera()->getPolygonMode());
}

// What the player sees of the group keys: A marks the fleet on screen in
// the local side's green, Ctrl+1 stores it, a click on open sea takes the
// marks away, and 1 brings the fleet and its marks back.
TEST_F(TacticLevelHotKeysTest, theGroupKeyBringsBackTheMarkedFleetThatAClickOnTheSeaLetGo)
{
    press({SDL_SCANCODE_A});
    // A copy of the names, kept because the selection itself is emptied and filled again below.
    const std::set<std::string> fleet = selected();
    ASSERT_FALSE(fleet.empty());
    expectSelectionMarks(fleet, true);
    keepPicture("QM_HOT_KEY_PICTURES", "hot_keys_fleet_marked");
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_1});
    EXPECT_EQ(text("IDS_GROUP_SELECTION") + " 1", messageOnLine(26));

    const Ogre::Vector2 sea = openSeaPlace();
    ASSERT_GE(sea.x, 0.0f) << "no open sea in sight";
    clickAt(sea.x, sea.y);
    ASSERT_TRUE(frames(1));
    EXPECT_TRUE(selected().empty());
    // Looks at the same units as before, now unselected, so green that belonged to the picture and
    // not to the marks would show up here.
    expectSelectionMarks(fleet, false);

    press({SDL_SCANCODE_1});
    EXPECT_EQ(fleet, selected());
    EXPECT_EQ(text("IDS_SELECT_GROUP") + " 1", messageOnLine(25));
    expectSelectionMarks(fleet, true);
    keepPicture("QM_HOT_KEY_PICTURES", "hot_keys_fleet_again");
}

// What the player sees: F1's help over the battle, white text on the box,
// the battle around it; then F12 stops the battle's steps and starts them.
TEST_F(TacticLevelHotKeysTest, f1ShowsTheHelpBoxAndF12PausesAndResumes)
{
    press({SDL_SCANCODE_F1});
    ASSERT_TRUE(msgBoxShown());
    // The box is given further frames before the picture is read, so that it is drawn on the frame
    // examined.
    ASSERT_TRUE(frames(2));
    {
        const Frame frame(game.window());
        keepPicture("QM_HOT_KEY_PICTURES", "hot_keys_help");
        EXPECT_GT(pixelsOf(frame, (shownBox() + "/MultiString").c_str(), Ogre::ColourValue::White), 50);
        // No single colour may fill 60 percent of the picture. A blank screen, or a box over an
        // empty one, would be mostly one colour.
        EXPECT_LT(frame.largestColourShare(), 0.6);
    }
    clickCentreOf((shownBox() + "/OK").c_str());
    ASSERT_FALSE(msgBoxShown());
    // Closing the help must leave the battle running, or the first F12 would resume it instead of
    // pausing it.
    ASSERT_TRUE(frames(20));
    ASSERT_FALSE(game.level->isBattlePaused());

    press({SDL_SCANCODE_F12});
    EXPECT_TRUE(game.level->isBattlePaused());
    const std::int32_t steps = game.level->getGameFramesCount();
    // Twenty frames are drawn while paused; the picture goes on but the battle's step count must
    // not.
    ASSERT_TRUE(frames(20));
    EXPECT_EQ(steps, game.level->getGameFramesCount()) << "the step counter stands";
    press({SDL_SCANCODE_F12});
    EXPECT_FALSE(game.level->isBattlePaused());
    ASSERT_TRUE(frames(5));
    EXPECT_GT(game.level->getGameFramesCount(), steps);
}

// The host of a network game with its guest on the loopback address.
class TacticLevelHotKeysNetworkTest : public TacticLevelHotKeysTest
{
protected:
    // Does not call the base SetUp: the battle comes from the network game, and neither the script
    // nor the overview camera is set up. Tests here step through network and not through press or
    // frames.
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        network->start(u"Hot keys");
    }
    // The network game was built on a reference to game, so it is taken down while game is still
    // alive.
    void TearDown() override { network.reset(); }
    void tap(SDL_Scancode key)
    {
        // A frame runs with the key down and another after its release, so the game gets to see
        // both states. Without the frame between them, press and release would arrive together.
        const player_hands::WindowHands hands(game.window());
        hands.hold({key});
        ASSERT_TRUE(network->frame());
        hands.letGo({key});
        ASSERT_TRUE(network->frame());
    }

    // A letter typed: the key with the text it gives, as the window system
    // sends them.
    void type(SDL_Scancode key, const char* letter)
    {
        const player_hands::WindowHands hands(game.window());
        hands.hold({key});
        // Pushed key events bring no text with them, so the text event is queued by hand, after
        // the key press and before the frame that handles both. SDL_PushEvent returns 1 when the
        // event was queued and 0 when it was filtered out.
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        SDL_strlcpy(text.text.text, letter, sizeof(text.text.text));
        ASSERT_EQ(1, SDL_PushEvent(&text));
        ASSERT_TRUE(network->frame());
        hands.letGo({key});
        ASSERT_TRUE(network->frame());
    }

    // Built with the fixture, before SetUp runs; game is a member of the base and exists by then.
    std::unique_ptr<StagedNetworkGame> network = std::make_unique<StagedNetworkGame>(game);
};

TEST_F(TacticLevelHotKeysNetworkTest, enterSendsTheChatLineClosesItAndGivesTheKeysBack)
{
    Ogre::OverlayElement& line = element("TL/Main/ChatInputArea");
    tap(SDL_SCANCODE_T);
    ASSERT_TRUE(line.isVisible());
    type(SDL_SCANCODE_H, "h");
    type(SDL_SCANCODE_I, "i");
    // A is the letter that matters: as a hot key it selects the own units on screen, so an empty
    // selection shows that the chat line kept it.
    type(SDL_SCANCODE_A, "a");
    // A few more cycles give a selection that slipped through time to take effect before its
    // absence is checked.
    ASSERT_TRUE(network->runCycles(3));
    EXPECT_TRUE(selected().empty()) << "the letters typed command nothing";
    EXPECT_EQ("hia", std::string(line.getCaption()));
    tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(line.isVisible());
    EXPECT_EQ("", std::string(line.getCaption()));
    // The line has to travel to the guest, so its arrival is waited for and not expected on the
    // next frame.
    ASSERT_TRUE(network->runUntil([&] {
        return network->guestRan->read<bool>([&] { return !network->guestRan->chats.empty(); });
    }));
    // The guest's list is copied out through read(), and the checks below work on the copy.
    // Exactly one entry means Enter sent the line once.
    const auto chats = network->guestRan->read<std::vector<std::pair<std::uint32_t, StringW>>>(
        [&] { return network->guestRan->chats; });
    ASSERT_EQ(1u, chats.size());
    EXPECT_EQ(u"hia", chats[0].second);

    const player_hands::WindowHands hands(game.window());
    // Ctrl is held from outside tap, whose two frames press and release A, so it stays down for
    // the whole stroke.
    hands.hold({SDL_SCANCODE_LCTRL});
    tap(SDL_SCANCODE_A);
    hands.letGo({SDL_SCANCODE_LCTRL});
    EXPECT_TRUE(network->runUntil([&] { return !selected().empty(); })) << "the hot keys act again";
}
