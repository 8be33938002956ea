/*
 * Checks which buttons the action panel offers for a selection, and how it keeps its modes,
 * listeners, airstrip group and action scripts. Most tests follow one path: create units, set
 * switches on the fake host, select, call update(), then read the grid back as a map from slot to
 * action. Order matters, because update() rebuilds the grid after a change was reported and
 * otherwise leaves it alone; a unit changed later is not seen until then. The last tests save and
 * load the scripts through trees of attributes, with two helpers to build and read them.
 */
#include "TLUIActionPanel.h"

#include "ActionPanelFixture.h"
#include "PanelTestSupport.h"
#include "TLGroup.h"
#include "TLUserInterface.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"

#include <OgreDataStream.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Shown = std::map<int, std::string>;

// Returns a count rather than a yes or no, so a rebuild that attached a second listener would show
// up as 2.
std::size_t actionListeners(OgreExt::ActionTarget* target) { return target->listenersOf().size(); }
}

// The table shows how facts about several units combine. Some need one unit: a single torpedo boat
// brings the torpedo button. Others need them all: one aircraft without rounds removes the attack
// point, and one submarine at another depth unlights the periscope button.
TEST_F(TLUIActionPanelTest, buttonSetsFollowTheOwnedUnitsOfTheSelection)
{
    ship("Destroyer1", 0);
    // Fire has three outcomes. If no unit holds fire, slot 2 is lit; if all hold fire, slot 1 is
    // lit; one of each leaves both unlit.
    ship("Destroyer2", 0).disableFire();
    ship("Destroyer3", 0).disableFire();
    ship("SubA", 0, "Submarine", TLShip::SS_PERISCOPE);
    ship("SubB", 0, "Submarine", TLShip::SS_SURFACE);
    ship("SubC", 0, "Submarine", TLShip::SS_PERISCOPE);
    ship("TorpedoBoat", 0).launches = true;
    // A submarine's torpedo button sits in slot 6, not in slot 7 as for a ship, because slot 7
    // already holds Protect.
    ship("TorpedoSub", 0, "Submarine").launches = true;
    ship("Enemy1", 1);
    ship("Enemy2", 1);
    aircraft("Plane1", 0);
    // The last argument is the number of rounds; with 0 this aircraft cannot attack a point.
    aircraft("Plane2", 0, 0);
    struct Case
    {
        const char* label;
        std::vector<std::string> selected;
        bool debug;
        Shown expected;
        bool container;
    };
    const Case cases[] = {
        {"two ships that may fire",
         {"Destroyer1", "TorpedoBoat"},
         false,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {6, "AttackPoint"}, {7, "Throwtorpedo"},
          {8, "RotateToPoint"}},
         true},
        {"one ship of two holds fire",
         {"Destroyer1", "Destroyer2"},
         false,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "Canfire"}, {6, "AttackPoint"}, {8, "RotateToPoint"}},
         true},
        {"both ships hold fire",
         {"Destroyer2", "Destroyer3"},
         false,
         {{0, "Stop"}, {1, "DontfireLight"}, {2, "Canfire"}, {6, "AttackPoint"}, {8, "RotateToPoint"}},
         true},
        {"submarines at different depths",
         {"SubA", "SubB"},
         false,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {3, "SubSurface"}, {4, "SubPeriscope"},
          {5, "SubMaxDepth"}, {7, "Protect"}, {8, "RotateToPoint"}},
         true},
        {"submarines at periscope depth",
         {"SubA", "SubC"},
         false,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {3, "SubSurface"}, {4, "SubPeriscopeLight"},
          {5, "SubMaxDepth"}, {7, "Protect"}, {8, "RotateToPoint"}},
         true},
        {"a submarine ready to launch a torpedo",
         {"TorpedoSub"},
         false,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {3, "SubSurface"}, {4, "SubPeriscopeLight"},
          {5, "SubMaxDepth"}, {6, "Throwtorpedo"}, {7, "Protect"}, {8, "RotateToPoint"}},
         true},
        {"an aircraft with rounds",
         {"Plane1"},
         false,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {5, "Protect"}, {6, "AttackPoint"}},
         true},
        {"an aircraft without rounds spoils the attack point",
         {"Plane1", "Plane2"},
         false,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {5, "Protect"}},
         true},
        {"ships and aircraft share only the common buttons",
         {"Destroyer1", "Plane1"},
         false,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {6, "AttackPoint"}},
         true},
        // Without an owned unit every fact holds, the carrier's too; the
        // container stays hidden.
        {"enemy ships only",
         {"Enemy1", "Enemy2"},
         false,
         {{0, "Stop"}, {1, "DontfireLight"}, {2, "CanfireLight"}, {3, "AutotakeoffLight"}, {4, "Takeoffhangar"},
          {6, "AttackPoint"}},
         false},
        {"enemy ships under the debug controls",
         {"Enemy1", "Enemy2"},
         true,
         {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {6, "AttackPoint"}, {8, "RotateToPoint"}},
         true},
        {"nothing selected", {}, false, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The debug controls make foreign units count as commanded, so the switch has to be set
        // before the update that judges ownership.
        panelHost.debugControls = c.debug;
        select(c.selected);
        panel->update();
        // Buttons and container are compared separately, because with enemy ships alone the grid
        // is filled while the container that holds it stays hidden.
        EXPECT_EQ(c.expected, shown());
        EXPECT_EQ(c.container, containerShown());
    }
}

// Landing buttons depend on an airstrip of the player's own, and the ramming button on the host's
// mode plus the country and player of each selected plane. The cases change one of these at a
// time.
TEST_F(TLUIActionPanelTest, aircraftLandWithAnOwnAirstripAndRamInKamikazeMode)
{
    TLAirUnit& rammer = aircraft("Rammer", 0);
    rammer.Country = 2;
    rammer.IsKamikadzeEnabled = true;
    TLAirUnit& rammerToo = aircraft("RammerToo", 0);
    // Same country as Rammer but with ramming left off, so the pair is allowed to ram while not
    // sharing the state: the button appears unlit.
    rammerToo.Country = 2;
    aircraft("Plain", 0).IsAutolandingEnabled = false;
    // Differs from Rammer in its player number. Its case runs under the debug controls, since a
    // plane of player 2 would otherwise not count as commanded and could not spoil the button.
    TLAirUnit& farPlayer = aircraft("FarPlayer", 2);
    farPlayer.Country = 2;
    farPlayer.IsKamikadzeEnabled = true;
    TLUnit& strip = airstrip("Strip", 1);
    struct Case
    {
        const char* label;
        std::vector<std::string> selected;
        std::int32_t stripOwner;
        bool kamikazeMode;
        bool debug;
        Shown expected;
    };
    const Shown common = {{0, "Stop"}, {1, "Dontfire"}, {2, "CanfireLight"}, {5, "Protect"}, {6, "AttackPoint"}};
    auto with = [&common](Shown extra) {
        extra.insert(common.begin(), common.end());
        return extra;
    };
    const Case cases[] = {
        {"an enemy airstrip", {"Rammer"}, 1, false, false, common},
        {"an own airstrip, autolanding on", {"Rammer"}, 0, false, false, with({{3, "AutolandingLight"}, {7, "Landing"}})},
        {"an own airstrip, autolanding off for one", {"Rammer", "Plain"}, 0, false, false,
         with({{3, "Autolanding"}, {7, "Landing"}})},
        {"kamikaze mode, every rammer on", {"Rammer"}, 1, true, false, with({{4, "KamikadzeLight"}})},
        {"kamikaze mode, one rammer off", {"Rammer", "RammerToo"}, 1, true, false, with({{4, "Kamikadze"}})},
        {"kamikaze mode, a country that does not ram", {"Rammer", "Plain"}, 1, true, false, common},
        {"kamikaze mode, a player past the first two", {"Rammer", "FarPlayer"}, 1, true, true, common},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // One airstrip serves all cases and just changes hands: owned by player 0 it brings slots
        // 3 and 7, owned by player 1 it brings neither.
        strip.PlayerID = c.stripOwner;
        panelHost.kamikaze = c.kamikazeMode;
        panelHost.debugControls = c.debug;
        select(c.selected);
        panel->update();
        EXPECT_EQ(c.expected, shown());
    }
    // A lit button's hint offers to switch the state off.
    strip.PlayerID = 0;
    // The kamikaze switch is still on from the last case of the table, and the hint checked for
    // slot 4 relies on that. Reordering the cases can break it.
    panelHost.debugControls = false;
    select({"Rammer"});
    panel->update();
    EXPECT_EQ(u"<IDS_HINT_AUTO_LANDING_DISABLE>", panel->getGUIElement(3)->getToolTip());
    EXPECT_EQ(u"<IDS_HINT_KAMIKADZE_DISABLE>", panel->getGUIElement(4)->getToolTip());
    // Plain has autolanding off, so the pair no longer shares the state, and the hint turns from
    // switching off to switching on.
    select({"Rammer", "Plain"});
    panel->update();
    EXPECT_EQ(u"<IDS_HINT_AUTO_LANDING_ENABLE>", panel->getGUIElement(3)->getToolTip());
}

// The first update, with a ship selected, must keep the menu open; otherwise the second half would
// pass without proving that the empty selection closed it.
TEST_F(TLUIActionPanelTest, anEmptySelectionLeavesThePriorityMenu)
{
    ship("Destroyer1", 0);
    select({"Destroyer1"});
    panel->setPriorityMode(true);
    panel->update();
    ASSERT_TRUE(panel->isPriorityMode());
    select({});
    panel->update();
    EXPECT_FALSE(panel->isPriorityMode());
    EXPECT_FALSE(panel->isHangarMode());
    EXPECT_FALSE(containerShown());
    EXPECT_TRUE(shown().empty());
}

// A caption is 10 minus the stored priority, and differing units give a range with the larger
// number first. Priorities 3 and 5 give 7-5 in either order, and 4 with 4 gives a single 6.
TEST_F(TLUIActionPanelTest, thePriorityMenuShowsEachClassRangeOfTheOwnedUnits)
{
    TLUnit& first = ship("Destroyer1", 0);
    TLUnit& second = ship("Destroyer2", 0);
    // The enemy's 9 would show as 1 and stretch the first caption to 7-1, so a foreign unit that
    // was counted would be noticed.
    ship("Enemy1", 1).PriorityTargets[0] = 9;
    select({"Destroyer1", "Destroyer2", "Enemy1"});
    struct Case
    {
        std::uint8_t first;
        std::uint8_t second;
        const char* caption;
    };
    const Case cases[] = {{3, 5, "7-5"}, {4, 4, "6"}, {5, 3, "7-5"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        first.PriorityTargets[0] = c.first;
        second.PriorityTargets[0] = c.second;
        // The selection does not change between cases, so this call is what makes the next update
        // read the new priorities.
        panel->setPriorityMode(true);
        panel->update();
        OgreExt::ButtonGuiElement* fighters = panel->getGUIElement(0);
        EXPECT_EQ(c.caption, utf16ToUtf8(fighters->getCaptionW()));
        // In this menu a button's action is the number of its class written as text, not a command
        // name.
        EXPECT_EQ("0", panel->getButtonAction(fighters->getName()));
        EXPECT_EQ("TL/GUI/Main/UnitIconFighterUP", fighters->getUpMaterialName());
    }
    // Every unit's other priorities are 1: the caption is 10 - 1.
    EXPECT_EQ("9", utf16ToUtf8(panel->getGUIElement(7)->getCaptionW()));
    EXPECT_EQ("7", panel->getButtonAction(panel->getGUIElement(7)->getName()));
    EXPECT_EQ(u"<IDS_ATTACK_PRIORITY_SET_BEGIN> <IDS_UNIT_TYPE_Transport>. <IDS_ATTACK_PRIORITY_SET_END1> "
              u"<IDS_ATTACK_PRIORITY_SET_END2>",
              panel->getGUIElement(7)->getToolTip());
    EXPECT_EQ("Back", panel->getButtonAction(panel->getGUIElement(8)->getName()));
    EXPECT_EQ(u"<IDS_HINT_TAKEOFF_HANGAR_BACK>", panel->getGUIElement(8)->getToolTip());
}

// Six buttons are read back: three for activity, then three for distance. Activity 3 presses index
// 2 and distance 3 presses index 5; a group of three has nothing pressed when the owned units
// differ.
TEST_F(TLUIActionPanelTest, stanceButtonsShowWhatAllOwnedUnitsShare)
{
    TLUnit& first = ship("Destroyer1", 0);
    TLUnit& second = ship("Destroyer2", 0);
    // Selected along with two active ships in the first case, this passive enemy would make the
    // activity mixed if it were counted.
    ship("Enemy1", 1).ActivityType = 1;
    struct Case
    {
        const char* label;
        std::vector<std::string> selected;
        std::int32_t activities[2];
        std::int32_t distances[2];
        std::vector<bool> pressed;
    };
    const Case cases[] = {
        {"all active, all near", {"Destroyer1", "Destroyer2", "Enemy1"}, {3, 3}, {3, 3},
         {false, false, true, false, false, true}},
        {"mixed activity, all far", {"Destroyer1", "Destroyer2"}, {1, 3}, {1, 1},
         {false, false, false, true, false, false}},
        {"all passive, mixed distance", {"Destroyer1", "Destroyer2"}, {1, 1}, {1, 2},
         {true, false, false, false, false, false}},
        {"no owned unit", {"Enemy1"}, {3, 3}, {3, 3}, {false, true, false, false, true, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        first.ActivityType = c.activities[0];
        second.ActivityType = c.activities[1];
        first.DistanceType = c.distances[0];
        second.DistanceType = c.distances[1];
        // Selecting after the fields are set makes the update read the new values.
        select(c.selected);
        panel->update();
        EXPECT_EQ(c.pressed, stancePressed());
    }
}

// The material names are built from the action plus a suffix. Pressed and pressed under the mouse
// share one material, so there are three names for four states.
TEST_F(TLUIActionPanelTest, aDressedButtonTakesItsMaterialsHintAndListener)
{
    ship("Destroyer1", 0);
    select({"Destroyer1"});
    panel->update();
    OgreExt::ButtonGuiElement* stop = panel->getGUIElement(0);
    EXPECT_EQ("TL/Button/StopUP", stop->getUpMaterialName());
    EXPECT_EQ("TL/Button/StopDNHL", stop->getDownMaterialName());
    EXPECT_EQ("TL/Button/StopUPHL", stop->getHiliteUpMaterialName());
    EXPECT_EQ("TL/Button/StopDNHL", stop->getHiliteDownMaterialName());
    EXPECT_EQ(u"<IDS_HINT_STOP>", stop->getToolTip());
    EXPECT_TRUE(stop->getCaptionW().empty());
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(stop->getPressState());
    EXPECT_EQ(1u, actionListeners(stop));
}

// Disabling comes before the update on purpose: dressing the button must not enable it again. It
// still gets its picture and is shown, but with no action, hint or listener a click on it leads
// nowhere.
TEST_F(TLUIActionPanelTest, aDisabledButtonStaysDisabledWithoutListenerOrHint)
{
    ship("Destroyer1", 0);
    select({"Destroyer1"});
    panel->getGUIElement(0)->setEnabled(false);
    panel->update();
    OgreExt::ButtonGuiElement* stop = panel->getGUIElement(0);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(0u, actionListeners(stop));
    EXPECT_TRUE(stop->getToolTip().empty());
    EXPECT_EQ("", panel->getButtonAction(stop->getName()));
    EXPECT_EQ("TL/Button/StopUP", stop->getUpMaterialName());
    EXPECT_TRUE(stop->isVisible());
}

// Uses the button's visibility as a probe. The test changes it by hand to the opposite of what a
// rebuild would set; if it survives update(), no rebuild took place.
TEST_F(TLUIActionPanelTest, thePanelRebuildsOnlyAfterASelectionChange)
{
    ship("Destroyer1", 0);
    // A new panel is dressed at its first update: commanding nothing, it
    // hides the grid the overlay showed.
    panel->update();
    EXPECT_FALSE(panel->getGUIElement(0)->isVisible());
    panel->getGUIElement(0)->show();
    panel->update();
    EXPECT_TRUE(panel->getGUIElement(0)->isVisible()) << "rebuilt again without a selection change";
    select({"Destroyer1"});
    panel->getGUIElement(0)->hide();
    panel->update();
    EXPECT_TRUE(panel->getGUIElement(0)->isVisible());
    panel->getGUIElement(0)->hide();
    panel->update();
    EXPECT_FALSE(panel->getGUIElement(0)->isVisible());
    // The report alone is enough to cause a rebuild, even though the selected units are the same
    // as before.
    manager->onSelectionChanged();
    panel->update();
    EXPECT_TRUE(panel->getGUIElement(0)->isVisible());
}

// The selection is not touched again after the preview ends, so the second update can fill the
// grid only if the first one left the change pending.
TEST_F(TLUIActionPanelTest, theObjectsEditorPreviewPostponesTheRebuild)
{
    ship("Destroyer1", 0);
    select({"Destroyer1"});
    panelHost.preview = true;
    panel->update();
    EXPECT_TRUE(shown().empty());
    panelHost.preview = false;
    panel->update();
    EXPECT_EQ("Stop", shown()[0]);
}

TEST_F(TLUIActionPanelTest, slotsOutsideTheGridAreLoggedAndIgnored)
{
    // The two methods do not count alike: position 0 is refused here, while getGUIElement() takes
    // 0 as its first slot.
    panel->addButton(0);
    EXPECT_EQ(1, world.log.countContaining("NewPos>9"));
    for (int slot : {9, -1})
    {
        SCOPED_TRACE(slot);
        // The log keeps growing over the test, so the count is compared with the one taken just
        // before the call.
        const int before = world.log.countContaining(" TLUIActionPanel::getGUIElement Pos too big");
        EXPECT_EQ(nullptr, panel->getGUIElement(slot));
        EXPECT_EQ(before + 1, world.log.countContaining(" TLUIActionPanel::getGUIElement Pos too big"));
    }
    // Slot numbers must follow the order of the names in GRID_BUTTONS, which other tests use to
    // find a slot's element.
    for (int slot = 0; slot < TLUIActionPanel::SLOT_COUNT; ++slot)
        EXPECT_EQ(button(TLUIActionPanel::GRID_BUTTONS[static_cast<std::size_t>(slot)]), panel->getGUIElement(slot));
}

TEST_F(TLUIActionPanelTest, theDestructorDetachesTheFixedButtonsAndHidesTheGrid)
{
    ship("Destroyer1", 0);
    select({"Destroyer1"});
    panel->update();
    for (const char* name : TLUIActionPanel::FIXED_BUTTONS)
        ASSERT_EQ(1u, actionListeners(button(name))) << name;
    // Destroys the registry and with it the panel, so the fixture's panel pointer must not be used
    // below. The buttons outlive it and are looked up by name.
    registry.reset();
    for (const char* name : TLUIActionPanel::FIXED_BUTTONS)
        EXPECT_EQ(0u, actionListeners(button(name))) << name;
    for (const char* name : TLUIActionPanel::GRID_BUTTONS)
    {
        EXPECT_FALSE(button(name)->isVisible()) << name;
        EXPECT_EQ(0u, actionListeners(button(name))) << name;
    }
    // No longer told of selection changes.
    select({});
}

// Units ask the registry, not the panel, whether an airstrip group is open; the answer has to
// follow the panel's state at once, without an update.
TEST_F(TLUIActionPanelTest, theRegistryTellsTheUnitsWhetherThePanelHoldsAnAirstripGroup)
{
    TLUIActionPanel* registered = panel;
    EXPECT_EQ(TLUnitInterfaceView::ActionPanel::PLAIN, registry->getActionPanel());
    TLGroup plain(1);
    // A group without the airstrip mark is refused, and so is a marked one that is not yet
    // selected. The panel takes the group once both hold.
    registered->setAirstripGroup(&plain);
    EXPECT_FALSE(registered->hasAirstripGroup());
    TLGroup airfield(2);
    airfield.setAirstripGroup(true);
    // Only an open airstrip group is kept.
    registered->setAirstripGroup(&airfield);
    EXPECT_FALSE(registered->hasAirstripGroup());
    airfield.selectFromNetForAirstripGroup();
    registered->setAirstripGroup(&airfield);
    EXPECT_TRUE(registered->hasAirstripGroup());
    EXPECT_EQ(TLUnitInterfaceView::ActionPanel::WITH_AIRSTRIP_GROUP, registry->getActionPanel());
    // Also lets go of the local group before the end of the test destroys it, since the fixture's
    // panel lives longer.
    registered->setAirstripGroup(nullptr);
    EXPECT_EQ(TLUnitInterfaceView::ActionPanel::PLAIN, registry->getActionPanel());
}

// The selection stays empty through the table, so the group's own unit decides: it must belong to
// the player, or the debug controls must be on. A group without units has nothing left to command
// and is dropped.
TEST_F(TLUIActionPanelTest, anEmptySelectionKeepsOnlyTheGroupOfAnAirfieldThePlayerStillCommands)
{
    TLUnit& own = airstrip("OwnField", 0);
    TLUnit& foreign = airstrip("ForeignField", 1);
    struct Case
    {
        const char* label;
        TLUnit* leader;
        bool debug;
        bool kept;
    };
    const Case cases[] = {
        {"own airfield", &own, false, true},
        {"foreign airfield", &foreign, false, false},
        {"foreign airfield under the debug controls", &foreign, true, true},
        {"no unit left", nullptr, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLGroup group(1);
        group.setAirstripGroup(true);
        if (c.leader != nullptr)
            group.addUnit(c.leader);
        panelHost.debugControls = c.debug;
        group.selectFromNetForAirstripGroup();
        panel->setAirstripGroup(&group);
        panel->update();
        EXPECT_EQ(c.kept, panel->hasAirstripGroup());
        // The container is shown even in the cases where this update drops the group and the grid
        // ends up empty.
        EXPECT_TRUE(containerShown());
        // The kept airfield's hangar holds no aircraft.
        EXPECT_EQ(shown(), c.kept ? (Shown{{7, "AutotakeoffLight"}, {8, "Back"}}) : Shown());
        // The group ends with this loop pass, so the panel must release it now; the update then
        // clears the grid for the next case.
        panel->setAirstripGroup(nullptr);
        panel->update();
    }
    // Selecting anything but airstrips lets the group go.
    ship("Destroyer1", 0);
    TLGroup group(2);
    group.setAirstripGroup(true);
    group.addUnit(&own);
    group.selectFromNetForAirstripGroup();
    panel->setAirstripGroup(&group);
    // The ship takes over the grid although the group is still open and its airfield is the
    // player's own.
    select({"Destroyer1"});
    panel->update();
    EXPECT_FALSE(panel->hasAirstripGroup());
    EXPECT_EQ("Stop", shown()[0]);
}

// Built without the fixture, because that one supplies the overlays. The engine, the overlay
// system and the GUI are created before the panel and so outlive it.
TEST(TLUIActionPanel, withoutItsOverlaysThePanelLeavesItsSlotsEmpty)
{
    HeadlessEngine engine;
    Ogre::OverlaySystem overlays;
    OgreExt::GuiSystem gui;
    TLUIActionPanel panel;
    panel.init(AttributeRef());
    for (int slot = 0; slot < TLUIActionPanel::SLOT_COUNT; ++slot)
        EXPECT_EQ(nullptr, panel.getGUIElement(slot));
    // Reports a change so that the update really goes through a rebuild with null slots; getting
    // past it without a crash is the check.
    panel.onSelectionChanged();
    panel.update();
}

namespace
{
// Each child of a saved "ScriptOnAction" object: its name and its three texts.
std::vector<std::vector<std::string>> savedActions(const ObjectAttributeRef& object)
{
    std::vector<std::vector<std::string>> rows;
    // The children come in the order of the container, which lets the caller compare the order of
    // saving as well as the contents.
    for (auto it = object->childrenBegin(); it != object->childrenEnd(); ++it)
    {
        const ObjectAttributeRef child(it->second);
        std::vector<std::string> row{it->first};
        for (const char* field : {"action", "func", "keys"})
        {
            const SharedRef<StringAttribute> text = getChildAttribute<StringAttribute>(child, field, false);
            // Tells a text that was not written from one written empty, since both would otherwise
            // read as an empty string.
            row.push_back(text ? text->readValue() : "<missing>");
        }
        rows.push_back(row);
    }
    return rows;
}

// Passing true creates what is missing, so the same helper can add a new child or overwrite an old
// one. The name of the child and its action are set apart, which lets a test make them disagree.
ObjectAttributeRef savedAction(const ObjectAttributeRef& object, const std::string& name, const std::string& action,
                               const std::string& func, const std::string& keys)
{
    const ObjectAttributeRef child = getChildObject(object, name, true);
    getChildAttribute<StringAttribute>(child, "action", true)->setValue(action);
    getChildAttribute<StringAttribute>(child, "func", true)->setValue(func);
    getChildAttribute<StringAttribute>(child, "keys", true)->setValue(keys);
    return child;
}
}

// Keys alone do not make an action worth saving: Dontfire has keys but an empty script and is left
// out. Stop has a script without keys, and its keys are written as an empty text. The scripts are
// set out of name order so that the sorting shows.
TEST_F(TLUIActionPanelTest, actionScriptsAreSavedOnePerScriptedActionInNameOrder)
{
    panel->setActionScript("Stop", "stopped = true", "");
    panel->setActionScript("Back", "back()", "shift|ctrl");
    panel->setActionScript("Dontfire", "", "ctrl");
    const ObjectAttributeRef saved = makeObjectAttribute("ScriptOnAction");
    panel->saveActionScripts(saved);
    const std::vector<std::vector<std::string>> expected = {{"Back", "Back", "back()", "shift|ctrl"},
                                                            {"Stop", "Stop", "stopped = true", ""}};
    EXPECT_EQ(expected, savedActions(saved));
}

// Loading merges into what is there: an action named by a valid child is replaced, script and keys
// together, and the others keep their old values.
TEST_F(TLUIActionPanelTest, loadingSetsTheSavedActionsAndLeavesTheOthers)
{
    panel->setActionScript("Stop", "old stop", "shift");
    panel->setActionScript("Back", "old back", "");
    const ObjectAttributeRef saved = makeObjectAttribute("ScriptOnAction");
    savedAction(saved, "Stop", "Stop", "new stop", "ctrl");
    // A child without an action, and texts of the wrong kind, change nothing.
    savedAction(saved, "Back", "", "lost", "shift");
    getChildObject(saved, "Odd", true)->addChild(AttributeRef(new IntegerAttribute("action", 5)));
    saved->addChild(AttributeRef(new StringAttribute("NotAnObject", "x")));
    panel->loadActionScripts(saved);
    // An empty reference is accepted too and must not wipe the scripts just loaded.
    panel->loadActionScripts(ObjectAttributeRef());
    EXPECT_EQ("new stop", panel->getActionScript("Stop"));
    EXPECT_EQ("ctrl", panel->getActionKeys("Stop"));
    // The child was called Back but its action was empty, so the old script stays: the action text
    // decides, not the child's name.
    EXPECT_EQ("old back", panel->getActionScript("Back"));
    EXPECT_EQ("", panel->getActionKeys("Back"));
    // The number 5 stored as an action must not be turned into an action called 5.
    EXPECT_EQ("", panel->getActionScript("5"));
    EXPECT_EQ("", panel->getActionScript("lost"));
}
