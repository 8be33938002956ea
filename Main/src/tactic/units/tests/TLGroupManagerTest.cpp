/*
 * Checks how unit groups are kept by number, saved and loaded, and laid out as buttons on the
 * groups panel. The first tests use TLGroupManager and TLGroup alone. The layout tests swap in
 * groups that record where refresh() puts them, so positions can be checked without real buttons.
 * The panel tests run the real unit manager against real overlays and send clicks to the hide and
 * show buttons shared by the players' managers. The host supplies the local side and player, and
 * the panel has to exist before the managers are made.
 */
#include "AIUnit.h"
#include "GroupTestSupport.h"
#include "TLGroup.h"
#include "TLGroupManager.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/ButtonGuiElement.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
struct ShipUnit : AIUnit
{
    ShipUnit() { IsShip = true; }
};
}

TEST(TLGroupManager, getGroupMakesAGroupOnlyWhenAsked)
{
    TLGroupManager groups(2);
    // Looking a group up with `false` gives null for an unknown id and must not create it; the
    // count of 1 at the end covers this call too.
    EXPECT_EQ(nullptr, groups.getGroup(4, false));
    TLGroup* group = groups.getGroup(4, true);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(4, group->getId());
    EXPECT_EQ(group, groups.getGroup(4, false));
    EXPECT_EQ(group, groups.getGroup(4, true));
    EXPECT_EQ(1u, groups.getGroupCount());
}

TEST(TLGroupManager, freeGroupIdIsTheFirstUnusedAboveTheStart)
{
    TLGroupManager groups(0);
    for (int id : {1, 2, 4, 11})
        groups.getGroup(id, true);
    struct Case
    {
        int after;
        int expected;
    };
    // From 0 the ids 1 and 2 are taken, so 3 is the answer; from 10 the taken 11 is passed over
    // and gives 12. A negative start gives 3 as well, so ids below 1 are not handed out.
    const Case cases[] = {{0, 3}, {-7, 3}, {3, 5}, {10, 12}, {11, 12}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.after);
        EXPECT_EQ(c.expected, groups.getFreeGroupId(c.after));
    }
    // Asking for a free id does not reserve it: the four groups made above are still the only
    // ones.
    EXPECT_EQ(4u, groups.getGroupCount());
}

TEST(TLGroup, unitsJoinOnceAndLeaveKeepingTheOthersOrder)
{
    TLGroup group(1);
    AIUnit a;
    AIUnit b;
    AIUnit c;
    EXPECT_TRUE(group.addUnit(&a));
    EXPECT_TRUE(group.addUnit(&b));
    EXPECT_TRUE(group.addUnit(&c));
    // A second join is refused and reported by the return value, so one removal is enough to take
    // the unit out.
    EXPECT_FALSE(group.addUnit(&b));
    EXPECT_TRUE(group.removeUnit(&b));
    EXPECT_FALSE(group.removeUnit(&b));
    EXPECT_EQ((std::vector<AIUnit*>{&a, &c}), group.getUnits());
}

TEST(TLGroup, hasShipFollowsTheLivingShipsThatJoinAndLeave)
{
    TLGroup group(1);
    AIUnit plane;
    ShipUnit ship;
    ShipUnit wreck;
    // The wreck is a ship by kind but dead, so together with the plane it must leave hasShip()
    // false.
    wreck.setDead(true);
    group.addUnit(&plane);
    group.addUnit(&wreck);
    EXPECT_FALSE(group.hasShip());
    group.addUnit(&ship);
    EXPECT_TRUE(group.hasShip());
    // The wreck is still a member here; losing the one living ship is enough to turn the answer
    // back.
    group.removeUnit(&ship);
    EXPECT_FALSE(group.hasShip());
}

// The section holds one string child per group, named by the group's id, with the selection script
// as its value.
TEST(TLGroupManager, savesOneScriptPerGroupAndLoadsThemBack)
{
    TLGroupManager groups(0);
    groups.getGroup(3, true)->setScriptOnSelect("focus()");
    groups.getGroup(12, true);
    const ObjectAttributeRef section = makeObjectAttribute("0");
    EXPECT_TRUE(groups.save(section));
    ASSERT_EQ(2u, section->childCount());
    EXPECT_EQ("focus()", section->getChild("3")->toString());
    // A group without a script is still written, as an empty string; otherwise it would be lost on
    // loading.
    EXPECT_EQ("", section->getChild("12")->toString());

    // Two children that load() has to pass over without failing: one whose name is no number, and
    // one whose name is a number but whose type is not a string.
    section->createChild(ATTR_STRING, "tanks");
    section->createChild(ATTR_INTEGER, "20");
    TLGroupManager loaded(0);
    EXPECT_TRUE(loaded.load(section));
    EXPECT_EQ(2u, loaded.getGroupCount());
    ASSERT_NE(nullptr, loaded.getGroup(3, false));
    EXPECT_EQ("focus()", loaded.getGroup(3, false)->getScriptOnSelect());
    EXPECT_EQ("", loaded.getGroup(12, false)->getScriptOnSelect());
    // Saving the loaded manager again gives two children, so the odd entries are not carried
    // along.
    const ObjectAttributeRef again = makeObjectAttribute("0");
    loaded.save(again);
    EXPECT_EQ(2u, again->childCount());
}

namespace
{
// A group whose count the test sets and whose button only records where
// it was put.
class LaidOutGroup : public TLGroup
{
public:
    using TLGroup::TLGroup;
    struct Placement
    {
        // No expected position is negative, so a group that refresh() did not place stands out
        // from one placed at any tested spot.
        float x = -1.0f;
        float y = -1.0f;
        bool hidden = true;
    };
    // Left empty because the layout is tested without icons.
    void updateIconName() override {}
    // The count comes from the test and not from the members, so a group can hold a ship and still
    // count as empty.
    std::int32_t getUnitsCount() const override { return count; }
    void placeButton(float x, float y, float width, float height, bool hidden) override
    {
        // Checked on each placement, shown or hidden: the button size does not depend on where the
        // group lands.
        EXPECT_EQ(64.0f, width);
        EXPECT_EQ(32.0f, height);
        last = Placement{x, y, hidden};
    }
    std::int32_t count = 1;
    Placement last;
};

class LaidOutGroups : public TLGroupManager
{
public:
    using TLGroupManager::TLGroupManager;
    // Creates the group on first use. The cast holds because makeGroup() below builds nothing but
    // LaidOutGroup.
    LaidOutGroup& group(std::int32_t id) { return static_cast<LaidOutGroup&>(*getGroup(id, true)); }

protected:
    // The hook through which TLGroupManager creates its groups, used here to get recording groups
    // into an otherwise unchanged manager.
    std::unique_ptr<TLGroup> makeGroup(std::int32_t id) override { return std::make_unique<LaidOutGroup>(id); }
};

// The panel's overlays in a windowless engine, the host telling the local side.
class TLGroupManagerLayoutTest : public ::testing::Test
{
protected:
    TLGroupManagerLayoutTest() { TLUnitHost::install(&host); }
    ~TLGroupManagerLayoutTest() override { TLUnitHost::install(nullptr); }

    // The engine is declared before the overlays so that it is built first and destroyed last.
    HeadlessEngine engine;
    GroupOverlays overlays;
    ManagerTestHost host;
    ShipUnit ship;
};
}

// Buttons of 64 by 32 stand 4 apart, so columns step by 68 from x = 6 and rows by 36 from y = 46.
// Index 14 is the last of a column, at 46 + 14 * 36 = 550; index 15 opens the next, at 6 + 68 =
// 74.
TEST_F(TLGroupManagerLayoutTest, buttonsFillColumnsOfFifteenShipGroupsFirst)
{
    using Placement = LaidOutGroup::Placement;
    struct Case
    {
        const char* label;
        int plainGroups;
        int shipGroups;
        // The player's hide or show choice. Hidden groups are still given their places, so the
        // panel keeps its size.
        bool shown;
        // Of the plain groups, how many of the last are airfields' groups.
        int airstripGroups;
        // Indices of groups with nothing to count.
        std::vector<int> empty;
        // Group index (ship groups first, in id order) -> where it went.
        std::map<int, Placement> expected;
        // Right edge of the furthest column reached: 6 + 64 = 70 for one, 74 + 64 = 138 for two. A
        // full column already moves on to the next, so fifteen groups give 138, and fifty give 210
        // + 64 = 274.
        float panelWidth;
        // Bottom edge of the lowest shown row, 46 + 32 = 78 for one and 82 + 32 = 114 for two, but
        // 600 once a column is full.
        float panelHeight;
    };
    // A group with nothing to count is put, hidden, at the next free place without using it up,
    // which is why in some rows two groups share 6, 46. Groups past the third column are hidden
    // together at 210, 46. Airfields use the top row, at y = 6, from the column after the last
    // group: 74, then 142, which makes the panel 142 + 64 = 206 wide.
    const Case cases[] = {
        {"fifteen", 15, 0, true, 0, {}, {{0, {6, 46, false}}, {1, {6, 82, false}}, {14, {6, 550, false}}}, 138, 600},
        {"sixteen", 16, 0, true, 0, {}, {{14, {6, 550, false}}, {15, {74, 46, false}}}, 138, 600},
        {"three columns at most", 50, 0, true, 0, {},
         {{30, {142, 46, false}}, {44, {142, 550, false}}, {45, {210, 46, true}}, {49, {210, 46, true}}}, 274, 600},
        {"ship groups take the first column", 2, 2, true, 0, {},
         {{0, {6, 46, false}}, {1, {6, 82, false}}, {2, {74, 46, false}}, {3, {74, 82, false}}}, 138, 114},
        {"groups with nothing to count are hidden", 3, 0, true, 0, {0, 2},
         {{0, {6, 46, true}}, {1, {6, 46, false}}, {2, {6, 82, true}}}, 70, 78},
        {"an empty ship group leaves the first column to the others", 1, 1, true, 0, {0},
         {{0, {6, 46, true}}, {1, {6, 46, false}}}, 70, 78},
        {"hidden groups", 2, 1, false, 0, {}, {{0, {6, 46, true}}, {1, {74, 46, true}}, {2, {74, 82, true}}}, 138, 114},
        {"hidden fifteen keep the panel's size", 15, 0, false, 0, {}, {{14, {6, 550, true}}}, 138, 600},
        // Airfields stand in a row along the top, whatever their ids; the
        // panel reaches to the last of them.
        {"two airfields beside a group", 3, 0, true, 2, {},
         {{0, {6, 46, false}}, {1, {74, 6, false}}, {2, {142, 6, false}}}, 206, 78},
        {"an airfield without its unit is hidden", 2, 0, true, 1, {1}, {{0, {6, 46, false}}, {1, {6, 82, true}}}, 70, 78},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        LaidOutGroups groups(0);
        // Groups in the order in which the layout should treat them, so that the indices in
        // `expected` and `empty` do not depend on ids.
        std::vector<LaidOutGroup*> ordered;
        // Ship groups get the higher ids: the layout, not the ids, puts them first.
        for (int i = 0; i < c.plainGroups; ++i)
            groups.group(100 + i);
        // The same living ship joins each of these groups. It serves only to make hasShip() true;
        // the counts are set separately.
        for (int i = 0; i < c.shipGroups; ++i)
            groups.group(500 + i).addUnit(&ship);
        for (int i = 0; i < c.shipGroups; ++i)
            ordered.push_back(&groups.group(500 + i));
        for (int i = 0; i < c.plainGroups; ++i)
            ordered.push_back(&groups.group(100 + i));
        for (int i = c.plainGroups - c.airstripGroups; i < c.plainGroups; ++i)
            groups.group(100 + i).setAirstripGroup(true);
        // Done before refresh(), which reads the counts to decide who gets a place.
        for (int index : c.empty)
            ordered[static_cast<std::size_t>(index)]->count = 0;
        groups.setGroupsShown(c.shown);
        groups.refresh();
        for (const auto& [index, where] : c.expected)
        {
            SCOPED_TRACE(index);
            const Placement& got = ordered[static_cast<std::size_t>(index)]->last;
            EXPECT_EQ(where.x, got.x);
            EXPECT_EQ(where.y, got.y);
            EXPECT_EQ(where.hidden, got.hidden);
        }
        // The panel itself stays visible even when the groups are hidden, or the player would have
        // no button to bring them back.
        EXPECT_TRUE(GroupOverlays::panel()->isVisible());
        EXPECT_EQ(0.0f, GroupOverlays::panel()->getLeft());
        EXPECT_EQ(0.0f, GroupOverlays::panel()->getTop());
        EXPECT_EQ(c.panelWidth, GroupOverlays::panel()->getWidth());
        EXPECT_EQ(c.panelHeight, GroupOverlays::panel()->getHeight());
    }
}

namespace
{
// A unit manager made after the panel's overlays, as the level makes it.
class TLGroupManagerPanelTest : public GroupFixture
{
protected:
    // The base fixture has already made a unit manager without a panel. It is dropped, the
    // overlays are created, and a new manager is made that finds them.
    TLGroupManagerPanelTest()
    {
        manager.reset();
        overlays = std::make_unique<GroupOverlays>();
        make();
    }
    // The manager goes first: its groups' buttons hang in the panel, so the overlays must outlast
    // them.
    ~TLGroupManagerPanelTest() override
    {
        manager.reset();
        overlays.reset();
    }

    static Ogre::OverlayContainer* panel() { return GroupOverlays::panel(); }
    // Finds a shared button by its element name, which ends in "Show" for the show button only.
    // The prefix is tested first, so the name is known to be longer than the four letters cut from
    // its end. Gives null when there is no such button.
    static OgreExt::ButtonGuiElement* sharedButton(bool show)
    {
        for (const auto& [name, child] : panel()->getChildren())
            if (name.rfind("GroupShowHideIcon_", 0) == 0 && (name.substr(name.size() - 4) == "Show") == show)
                return dynamic_cast<OgreExt::ButtonGuiElement*>(OgreExt::GuiElement::from(child));
        return nullptr;
    }
    static bool exists(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().findGuiElement(name) != nullptr;
    }
    static std::size_t actionListeners(OgreExt::ActionTarget* target) { return target->listenersOf().size(); }
    // Delivers the event straight to the button's listeners; the modifiers tell which mouse button
    // was used.
    static void clickOn(OgreExt::GuiElement* button, int modifiers)
    {
        OgreExt::ActionEvent event(button, OgreExt::ActionEvent::ACTION_PERFORMED, "", 0, modifiers);
        static_cast<OgreExt::ActionTarget*>(button)->processActionEvent(&event);
    }
    // A group of player 0 holding one flak gun.
    TLGroup& gunGroup(std::int32_t id)
    {
        TLUnit& gun = add(kindUnit(Kind::GROUND, "Flak"));
        // Giving the unit a group id must create the group, since the next line looks it up
        // without asking for a new one and uses the result at once.
        gun.setGroupID(manager->getPlayerGroupManager(0), id);
        return *manager->getPlayerGroupManager(0)->getGroup(id, false);
    }

    std::unique_ptr<GroupOverlays> overlays;
};
}

TEST_F(TLGroupManagerPanelTest, theNineManagersShareOneHideAndOneShowButtonAndLeaveNothingBehind)
{
    const std::string groupButton = gunGroup(4).getButton()->getOverlayElement()->getName();
    // The hide button, the show button and the one group's button; nine managers add no further
    // copies.
    ASSERT_EQ(3u, panel()->getChildren().size());
    OgreExt::ButtonGuiElement* hide = sharedButton(false);
    OgreExt::ButtonGuiElement* show = sharedButton(true);
    ASSERT_NE(nullptr, hide);
    ASSERT_NE(nullptr, show);
    EXPECT_TRUE(hide->isVisible());
    EXPECT_FALSE(show->isVisible());
    // Only the first manager listens.
    EXPECT_EQ(1u, actionListeners(hide));
    // With one listener a click is handled once, however many managers share the button.
    EXPECT_EQ(1u, actionListeners(show));
    EXPECT_EQ(u"IDS_HINT_SHOWHIDE_GROUPBUTTON", hide->getToolTip());
    EXPECT_EQ(u"IDS_HINT_SHOWSHOW_GROUPBUTTON", show->getToolTip());
    EXPECT_EQ(70.0f, panel()->getWidth());
    EXPECT_TRUE(panel()->isVisible());

    // Names are copied as strings because the elements they belong to are destroyed by the reset
    // below.
    const std::vector<std::string> names = {hide->getName(), show->getName(), groupButton};
    manager.reset();
    EXPECT_TRUE(panel()->getChildren().empty());
    for (const std::string& name : names)
        EXPECT_FALSE(exists(name)) << name;
    // The next battle's managers make them again.
    make();
    // Only the two shared buttons: the new managers have no groups yet.
    EXPECT_EQ(2u, panel()->getChildren().size());
    EXPECT_NE(nullptr, sharedButton(false));
    EXPECT_NE(nullptr, sharedButton(true));
}

TEST_F(TLGroupManagerPanelTest, theShowHideButtonsSwapAndTheNextRefreshFollowsThem)
{
    TLGroup& group = gunGroup(4);
    TLGroupManager& local = *manager->getPlayerGroupManager(0);
    // The group's button becomes visible only through a refresh, which is why each case below
    // refreshes again before looking at it.
    local.refresh();
    ASSERT_TRUE(group.getButton()->getOverlayElement()->isVisible());
    struct Case
    {
        const char* label;
        bool clickShow;
        int modifiers;
        bool shownAfter;
    };
    // The rows build on each other: the first hides the groups, the second must leave them hidden,
    // and the third brings them back. Left and right clicks count alike.
    const Case cases[] = {
        {"left on hide", false, OgreExt::InputEvent::BUTTON0_MASK, false},
        {"a middle click counts for nothing", true, OgreExt::InputEvent::BUTTON2_MASK, false},
        {"right on show", true, OgreExt::InputEvent::BUTTON1_MASK, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        clickOn(sharedButton(c.clickShow), c.modifiers);
        EXPECT_EQ(c.shownAfter, local.areGroupsShown());
        // The two buttons swap within the click itself, before any refresh, and exactly one of
        // them is visible at a time.
        EXPECT_EQ(c.shownAfter, sharedButton(false)->isVisible());
        EXPECT_EQ(!c.shownAfter, sharedButton(true)->isVisible());
        local.refresh();
        EXPECT_EQ(c.shownAfter, group.getButton()->getOverlayElement()->isVisible());
    }
}

TEST_F(TLGroupManagerPanelTest, theClickActsForTheLocalSide)
{
    // The first manager is the one that listens, but the choice has to land in the manager of side
    // 1, and player 0's own setting must stay as it was.
    host.mySide = 1;
    clickOn(sharedButton(false), OgreExt::InputEvent::BUTTON0_MASK);
    EXPECT_TRUE(manager->getPlayerGroupManager(0)->areGroupsShown());
    EXPECT_FALSE(manager->getPlayerGroupManager(1)->areGroupsShown());
}

TEST_F(TLGroupManagerPanelTest, thePanelHidesWithoutGroupsAndForAnotherSide)
{
    TLGroupManager& first = *manager->getPlayerGroupManager(0);
    first.refresh();
    EXPECT_FALSE(panel()->isVisible());
    gunGroup(4);
    first.refresh();
    EXPECT_TRUE(panel()->isVisible());
    // The group is still there; the panel goes because the manager being refreshed no longer
    // belongs to the local side.
    host.mySide = 1;
    first.refresh();
    EXPECT_FALSE(panel()->isVisible());
}

TEST_F(TLGroupManagerPanelTest, aFullScreenViewKeepsThePanelAwayUntilItShowsItAgain)
{
    gunGroup(4);
    TLGroupManager& local = *manager->getPlayerGroupManager(0);
    // Outlasts a refresh: with a group present, refresh() would otherwise show the panel again.
    TLGroupManager::hidePanel();
    local.refresh();
    EXPECT_FALSE(panel()->isVisible());
    TLGroupManager::showPanel();
    // Visible at once, without waiting for the next refresh.
    EXPECT_TRUE(panel()->isVisible());
    local.refresh();
    EXPECT_TRUE(panel()->isVisible());
}

TEST_F(TLGroupManagerPanelTest, scriptsAndHighlightsReachEveryGroup)
{
    TLGroupManager& local = *manager->getPlayerGroupManager(0);
    std::vector<TLGroup*> groups = {&gunGroup(2), &gunGroup(9)};
    // Script and highlight are handed on to the groups that exist at the time of the call, so both
    // groups are made first.
    local.setScriptOnGroupSelect("on_group ()");
    local.lightGroupIcons(true);
    for (TLGroup* group : groups)
    {
        EXPECT_EQ("on_group ()", group->getScriptOnSelect());
        EXPECT_TRUE(group->getButton()->isLighting());
        EXPECT_EQ(TLGroup::LIGHT_PERIOD, group->getButton()->getLightingPeriod());
    }
    local.lightGroupIcons(false);
    for (TLGroup* group : groups)
        EXPECT_FALSE(group->getButton()->isLighting());
}

TEST_F(TLGroupManagerPanelTest, eachStepLaysOutTheLocalPlayersGroups)
{
    struct Case
    {
        const char* label;
        bool paused;
        int myPlayer;
        bool laidOut;
    };
    const Case cases[] = {
        {"a step", false, 0, true},
        {"a paused frame", true, 0, true},
        {"another player's machine", false, 1, false},
    };
    std::int32_t id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        host.myPlayer = c.myPlayer;
        // A new group per case, so that its icon and visibility start from the defaults and show
        // what this one step did.
        TLGroup& group = gunGroup(++id);
        ASSERT_EQ(TLGroup::DEFAULT_ICON, group.getIconName());
        // Both paths must lay out the groups, or the panel would stand still while the battle is
        // paused.
        if (c.paused)
            manager->onlyGraphUpdate();
        else
            manager->update(0.03f);
        EXPECT_EQ(c.laidOut, group.getButton()->getOverlayElement()->isVisible());
        // Without a layout the icon is not worked out either, so another player's group keeps the
        // default.
        EXPECT_EQ(c.laidOut ? "TL_GUI_LandAA" : TLGroup::DEFAULT_ICON, group.getIconName());
    }
}
