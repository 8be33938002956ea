/*
 * Checks a single group: the icon and count it derives from its members, what selecting or
 * clicking it does, where it sends the camera, and how its button is dressed and removed. The
 * fixtures supply a unit manager, a host that records sounds and network commands, and a view that
 * records camera moves. The tests fill a group with units of a chosen kind and state, call it
 * directly, and read the outcome from the group, the selection or those records. Icons are worked
 * out by update(), and the button takes them over in placeButton().
 */
#include "TLGroup.h"

#include "AICommand.h"
#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "GroupTestSupport.h"
#include "TLAirUnit.h"
#include "TLSelectionMark.h"
#include "TLShip.h"
#include "TLUnitAmmo.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/ButtonGuiElement.h"

#include <OgreBillboardSet.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// The front command of a unit that leads a group's move.
class LeadMoveCommand : public AICommand
{
public:
    // Reports RUNNING on each call, so the command does not finish and stays at the front of its
    // order.
    int update() override { return RUNNING; }
    const std::string& getName() const override
    {
        static const std::string NAME = "AICMoveTo";
        return NAME;
    }
    bool save(const ObjectAttributeRef&) const override { return true; }
    bool load(const ObjectAttributeRef&) override { return true; }
};

// An order whose name, joined with that of its command, gives "AIOGroupMove.AICMoveTo", the
// description by which a group recognises the unit leading its move.
class LeadGroupMoveOrder : public AIOrder
{
public:
    LeadGroupMoveOrder() { addCommand(new LeadMoveCommand()); }
    const std::string& getName() const override
    {
        static const std::string NAME = "AIOGroupMove";
        return NAME;
    }
};

// An event with no source element; the mouse button is carried by the modifiers alone.
OgreExt::ActionEvent click(int modifiers)
{
    return OgreExt::ActionEvent(nullptr, OgreExt::ActionEvent::ACTION_PERFORMED, "GroupIcon", 0, modifiers);
}

// Collected in a set, so comparisons do not depend on the order of selection.
std::set<std::string> selectedNames(TLUnitManager& manager, std::int32_t player)
{
    std::set<std::string> names;
    for (const auto& [name, unit] : manager.getSelection(player).getMembers())
        names.insert(name);
    return names;
}

using TLGroupTest = GroupFixture;
using TLGroupButtonTest = GroupButtonFixture;
}

TEST_F(TLGroupTest, iconTellsWhatTheLivingUnitsOfTheGroupAre)
{
    struct Member
    {
        Kind kind;
        const char* icon;
        // Added to the flags the unit already has from kindUnit().
        std::uint32_t extraFlags = 0;
        bool dead = false;
    };
    struct Case
    {
        const char* label;
        std::vector<Member> members;
        const char* icon;
    };
    // The narrow icons need agreement among the members looked at: one plane without torpedoes
    // turns the torpedo icon into the bomber one, and one cruiser beside a carrier gives the ship
    // icon. Fighters with bombers give the mixed air icon, while a ship with a plane, or a bunker
    // with a flak gun, gives the general mixed one.
    const Case cases[] = {
        {"two fighters and a bomber",
         {{Kind::PLANE, "Fighter"}, {Kind::PLANE, "Fighter"}, {Kind::PLANE, "Bomber"}},
         "TL_GUI_Air_Mixed"},
        {"three bombers carrying torpedoes",
         {{Kind::TORPEDO_PLANE, "Bomber"}, {Kind::TORPEDO_PLANE, "Bomber"}, {Kind::TORPEDO_PLANE, "Bomber"}},
         "TL_GUI_Torpedo"},
        {"torpedo bombers and one with bombs", {{Kind::TORPEDO_PLANE, "Bomber"}, {Kind::PLANE, "Bomber"}},
         "TL_GUI_Bombers"},
        {"a cruiser and a destroyer", {{Kind::SHIP, "Cruiser"}, {Kind::SHIP, "Esminec"}}, "TL_GUI_Ships"},
        {"a carrier and a cruiser", {{Kind::CARRIER, "Avianosec"}, {Kind::SHIP, "Cruiser"}}, "TL_GUI_Ships"},
        {"two carriers", {{Kind::CARRIER, "Avianosec"}, {Kind::CARRIER, "Avianosec"}}, "TL_GUI_Airstrips"},
        {"three fighters", {{Kind::PLANE, "Fighter"}, {Kind::PLANE, "Fighter"}, {Kind::PLANE, "Fighter"}},
         "TL_GUI_Fighters"},
        {"dive and torpedo bombers without torpedoes", {{Kind::PLANE, "Pikir"}, {Kind::PLANE, "TorpedoBomber"}},
         "TL_GUI_Bombers"},
        {"flak guns", {{Kind::GROUND, "Flak"}, {Kind::GROUND, "GroundAA_U"}}, "TL_GUI_LandAA"},
        {"bunkers", {{Kind::GROUND, "Bunker"}, {Kind::GROUND, "GroundEE_J2"}}, "TL_GUI_LandEE"},
        {"a bunker and a flak gun", {{Kind::GROUND, "Bunker"}, {Kind::GROUND, "Flak"}}, "TL_GUI_Mixed"},
        {"a ship and an aircraft", {{Kind::SHIP, "Cruiser"}, {Kind::PLANE, "Fighter"}}, "TL_GUI_Mixed"},
        {"dead and inactive units are not looked at",
         {{Kind::SHIP, "Cruiser"},
          {Kind::PLANE, "Fighter", 0, true},
          {Kind::PLANE, "Fighter", TLUnit::UF_INACTIVE}},
         "TL_GUI_Ships"},
        {"units all dead or inactive",
         {{Kind::SHIP, "Cruiser", 0, true}, {Kind::PLANE, "Fighter", TLUnit::UF_INACTIVE}},
         "TL_GUI_GroupIcon_AllDead"},
        {"no units", {}, "TL_GUI_GroupIcon_AllDead"},
    };
    std::int32_t id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLGroup group(++id);
        for (const Member& member : c.members)
        {
            TLUnit& unit = add(kindUnit(member.kind, member.icon));
            unit.Flags |= member.extraFlags;
            unit.IsDead = member.dead;
            group.addUnit(&unit);
        }
        // The icon is worked out here, from the members' state at this moment, so flags and deaths
        // are set beforehand.
        group.update();
        EXPECT_EQ(c.icon, group.getIconName());
    }
}

TEST_F(TLGroupTest, countSelectionAndCaptionLookAtTheActiveSelectableUnits)
{
    struct Case
    {
        const char* label;
        std::vector<std::uint32_t> flags;
        std::vector<bool> selected;
        std::int32_t count;
        bool groupSelected;
    };
    const std::uint32_t plain = TLUnit::UF_SELECTABLE;
    // Units that are inactive, have left or cannot be selected drop out of both answers: they are
    // not counted, and leaving them unselected does not spoil the group's selection. With nobody
    // left to count, the group is not selected.
    const Case cases[] = {
        {"three selected", {plain, plain, plain}, {true, true, true}, 3, true},
        {"one of three not selected", {plain, plain, plain}, {true, false, true}, 3, false},
        {"an inactive unit, unselected", {plain, plain | TLUnit::UF_INACTIVE}, {true, false}, 1, true},
        {"a unit that left the battle", {plain, plain | TLUnit::UF_LEFT_BATTLE}, {true, true}, 1, true},
        {"an unselectable unit, unselected", {plain, 0}, {true, false}, 1, true},
        {"only an inactive unit", {plain | TLUnit::UF_INACTIVE}, {false}, 0, false},
        {"no units", {}, {}, 0, false},
    };
    std::int32_t id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Units of earlier cases stay in the manager, so their selection has to be dropped.
        manager->unselectAll(host.myPlayer);
        TLGroup group(++id);
        for (std::size_t i = 0; i < c.flags.size(); ++i)
        {
            TLUnit& unit = add(kindUnit(Kind::SHIP, "Cruiser"));
            // Selected while the unit still has its usual flags; the case's flags come afterwards,
            // as when a selected unit leaves the battle.
            if (c.selected[i])
                manager->selectUnitByName(host.myPlayer, unit.getNameRef());
            // The selectable flag is cleared first and returns only if the case has it, so a case
            // value of 0 gives a unit that cannot be selected.
            unit.Flags = (unit.Flags & ~TLUnit::UF_SELECTABLE) | c.flags[i];
            group.addUnit(&unit);
        }
        EXPECT_EQ(c.count, group.getUnitsCount());
        EXPECT_EQ(c.groupSelected, group.isSelected());
        // A count of zero gives an empty caption, not "0".
        EXPECT_EQ(c.count == 0 ? StringW() : utf8ToUtf16(std::to_string(c.count)), group.getCaption());
    }
}

TEST_F(TLGroupTest, selectionOfAnotherPlayerDoesNotSelectTheGroup)
{
    host.myPlayer = 1;
    TLGroup group(1);
    TLUnit& unit = add(kindUnit(Kind::SHIP, "Cruiser"));
    group.addUnit(&unit);
    // Player 0's selection must not count, because the group asks about the local player, who is 1
    // here.
    manager->selectUnitByName(0, unit.getNameRef());
    EXPECT_FALSE(group.isSelected());
    manager->selectUnitByName(1, unit.getNameRef());
    EXPECT_TRUE(group.isSelected());
}

TEST_F(TLGroupTest, selectingSendsOneSelectCommandPerUnitInTheGroupsOrder)
{
    // In a network game the selection is sent as commands through the host, which records them.
    host.network = true;
    host.myPlayer = 2;
    TLGroup group(1);
    std::vector<std::string> order;
    // The names are not in alphabetical order, so commands sorted by name would fail the check
    // below.
    for (const char* name : {"Charlie", "Alpha", "Bravo"})
    {
        TLUnit& unit = add(kindUnit(Kind::SHIP, "Cruiser", name));
        group.addUnit(&unit);
        order.push_back(name);
    }
    TLUnit& wreck = add(kindUnit(Kind::SHIP, "Cruiser", "Wreck"));
    wreck.IsDead = true;
    group.addUnit(&wreck);
    TLUnit& gone = add(kindUnit(Kind::SHIP, "Cruiser", "Gone"));
    gone.Flags |= TLUnit::UF_LEFT_BATTLE;
    group.addUnit(&gone);

    group.select();
    // Five members but three commands: the dead unit and the one that left are passed over.
    ASSERT_EQ(3u, host.sent.size());
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ(TLUnitHost::SelectionCommand::SELECT, host.sent[i].command);
        EXPECT_EQ(2, host.sent[i].player);
        EXPECT_EQ(order[i], host.sent[i].name);
    }
}

TEST_F(TLGroupTest, selectingMarksTheMoveLeaderWhitePlaysTheVoiceAndRunsTheScriptOnce)
{
    TLGroup group(1);
    std::vector<TLUnit*> units;
    for (const char* name : {"Plain", "Leader", "SecondLeader"})
    {
        units.push_back(&add(kindUnit(Kind::SHIP, "Cruiser", name)));
        group.addUnit(units.back());
    }
    // Two units qualify as leader, to show that only the first in the group's order gets the white
    // mark.
    for (TLUnit* leader : {units[1], units[2]})
        leader->getOrdersQueue()->setOrder(new LeadGroupMoveOrder(), false);
    ASSERT_EQ("AIOGroupMove.AICMoveTo", units[1]->getOrdersQueue()->getDescription());
    // Counts its own runs: the first finds no value and stores 0 + 1 = 1, so a script run once per
    // unit would leave 3.
    group.setScriptOnSelect("group_selections = (group_selections or 0) + 1");

    group.select();
    ASSERT_EQ(std::set<std::string>({"Plain", "Leader", "SecondLeader"}), selectedNames(*manager, host.myPlayer));
    EXPECT_EQ("TL/UnitSelection/White", markMaterial(*units[1]));
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial(*units[0]));
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial(*units[2]));
    // One voice for the whole group, not one per unit.
    ASSERT_EQ(1u, host.sounds.size());
    EXPECT_EQ(SELECT_VOICE, host.sounds[0].first);
    EXPECT_EQ(1.0, host.script->getGlobal("group_selections").getNumber());
}

TEST_F(TLGroupTest, clicksSelectFocusAndUnselectTheGroup)
{
    struct Case
    {
        const char* label;
        std::set<std::string> before;
        int modifiers;
        // Code of the key held during the click, or 0 for none. The table uses two codes, and both
        // have to act as shift.
        int shiftKey;
        std::set<std::string> after;
        std::size_t focuses;
    };
    const int left = OgreExt::InputEvent::BUTTON0_MASK;
    const int right = OgreExt::InputEvent::BUTTON1_MASK;
    // A left click depends on the state before it: a group not fully selected becomes selected,
    // replacing the rest unless shift is held; a fully selected one gets the camera, or with shift
    // is unselected. A right click moves the camera and leaves the selection alone.
    const Case cases[] = {
        {"left drops the rest and selects the group", {"Other"}, left, 0, {"A", "B", "C"}, 0},
        {"left completes a partly selected group", {"A"}, left, 0, {"A", "B", "C"}, 0},
        {"shift-left adds the group", {"Other"}, left, 42, {"Other", "A", "B", "C"}, 0},
        {"left on a selected group focuses", {"A", "B", "C"}, left, 0, {"A", "B", "C"}, 1},
        {"shift-left unselects a selected group", {"A", "B", "C", "Other"}, left, 54, {"Other"}, 0},
        {"right focuses only", {"A"}, right, 0, {"A"}, 1},
        {"another button does nothing", {"Other"}, OgreExt::InputEvent::BUTTON2_MASK, 0, {"Other"}, 0},
    };
    TLGroup group(1);
    for (const char* name : {"A", "B", "C"})
        group.addUnit(&add(kindUnit(Kind::SHIP, "Cruiser", name)));
    // Not a member of the group: it shows whether a click keeps or drops the rest of the
    // selection.
    add(kindUnit(Kind::SHIP, "Cruiser", "Other"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The group and its units serve all the cases, so selection, keys and records are set
        // afresh in each.
        manager->unselectAll(host.myPlayer);
        for (const std::string& name : c.before)
            manager->selectUnitByName(host.myPlayer, name);
        host.keysDown = c.shiftKey != 0 ? std::vector<int>{c.shiftKey} : std::vector<int>();
        view.focuses.clear();
        listener.calls = 0;
        const OgreExt::ActionEvent event = click(c.modifiers);
        group.onButtonAction(&event);
        EXPECT_EQ(c.after, selectedNames(*manager, host.myPlayer));
        EXPECT_EQ(c.focuses, view.focuses.size());
        // A changed selection has to reach the listener; how many calls it takes is left open.
        if (c.after != c.before)
        {
            EXPECT_GT(listener.calls, 0);
        }
    }
}

TEST_F(TLGroupTest, focusLooksAlongTheFirstLivingUnitFromBehindIt)
{
    TLGroup group(1);
    TLUnit& dead = add(kindUnit(Kind::SHIP, "Cruiser"));
    dead.IsDead = true;
    group.addUnit(&dead);
    TLUnit& ship = add(kindUnit(Kind::SHIP, "Cruiser"));
    ship.setPosition(Ogre::Vector3(100, 0, 50));
    // A quarter turn about the vertical axis takes the ship's local +X to -Z, the direction
    // expected below.
    ship.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    ship.BoundingRadius = 5.0f;
    group.addUnit(&ship);

    group.focusCamera();
    ASSERT_EQ(1u, view.focuses.size());
    EXPECT_TRUE(view.focuses[0].first.positionEquals(Ogre::Vector3(0, 0, -1), 1e-4f)) << view.focuses[0].first;
    // The point lies 20 behind the ship against its heading: from z = 50 along +Z to 70, with x
    // unchanged.
    EXPECT_TRUE(view.focuses[0].second.positionEquals(Ogre::Vector3(100, 0, 70), 1e-3f)) << view.focuses[0].second;

    // Without a view to move, the call must do nothing, so the record stays at one entry.
    TLGroupView::install(nullptr);
    group.focusCamera();
    EXPECT_EQ(1u, view.focuses.size());
}

TEST_F(TLGroupButtonTest, theButtonWearsTheIconsLooksAndKeepsItsHighlight)
{
    TLGroup group(7);
    ASSERT_NE(nullptr, group.getButton());
    auto* button = dynamic_cast<OgreExt::ButtonGuiElement*>(group.getButton());
    ASSERT_NE(nullptr, button);
    // A new button is hidden until placeButton() shows it, so it is not seen before it has a
    // position.
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(panel(), button->getParent());
    TLUnit& ship = add(kindUnit(Kind::SHIP, "Cruiser"));
    group.addUnit(&ship);
    group.addUnit(&add(kindUnit(Kind::SHIP, "Cruiser")));
    // Works out the icon first; placeButton() then builds the material names from it.
    group.update();
    // Switched on once, before the looks change, because the highlight has to survive both changes
    // below.
    group.setLighting(true);

    struct Case
    {
        const char* label;
        bool selected;
        const char* base;
    };
    for (const Case& c : {Case{"unselected", false, "TL_GUI_Ships"}, Case{"selected", true, "TL_GUI_ShipsLight"}})
    {
        SCOPED_TRACE(c.label);
        manager->unselectAll(host.myPlayer);
        if (c.selected)
            for (AIUnit* unit : group.getUnits())
                manager->selectUnitByName(host.myPlayer, unit->getName());
        group.placeButton(6, 82, 64, 32, false);
        EXPECT_TRUE(button->isVisible());
        // Material names are the icon, then "Light" when the group is selected, then a suffix for
        // the button's state. Both pressed states share "DNHL".
        EXPECT_EQ(std::string(c.base) + "UP", button->getUpMaterialName());
        EXPECT_EQ(std::string(c.base) + "DNHL", button->getDownMaterialName());
        EXPECT_EQ(std::string(c.base) + "DNHL", button->getHiliteDownMaterialName());
        EXPECT_EQ(std::string(c.base) + "UPHL", button->getHiliteUpMaterialName());
        EXPECT_TRUE(button->isLighting());
        EXPECT_EQ(TLGroup::LIGHT_PERIOD, button->getLightingPeriod());
        EXPECT_EQ(u"2", button->getButtonCaption());
        EXPECT_EQ(6.0f, button->getLeft());
        EXPECT_EQ(82.0f, button->getTop());
        EXPECT_EQ(64.0f, button->getWidth());
        EXPECT_EQ(32.0f, button->getHeight());
    }
    group.placeButton(6, 82, 64, 32, true);
    EXPECT_FALSE(button->isVisible());
}

TEST_F(TLGroupButtonTest, theHintIsTheFormationsNameInACampaignAndTheDefaultTextOtherwise)
{
    TLGroup group(12);
    group.addUnit(&add(kindUnit(Kind::SHIP, "Cruiser")));
    struct Case
    {
        const char* label;
        bool campaign;
        const char16_t* name;
        const char16_t* hint;
    };
    const Case cases[] = {
        {"no campaign", false, u"Task Force", u"IDS_HINT_DEFAULT_GROUP_ICON"},
        {"the group's formation", true, u"Task Force", u"Task Force"},
        {"no formation of the group's id", true, nullptr, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        view.campaign = c.campaign;
        view.names.clear();
        // The formation is looked up by the group's own id, 12 here.
        if (c.name != nullptr)
            view.names[12] = c.name;
        // The hint is renewed with each placement, so one group can go through the cases in turn.
        group.placeButton(6, 46, 64, 32, false);
        EXPECT_EQ(StringW(c.hint), group.getButton()->getToolTip());
    }
}

TEST_F(TLGroupButtonTest, aGroupLeavesNoElementBehind)
{
    // Taken as a starting point, since the panel may already have children of its own.
    const std::size_t before = panel()->getChildren().size();
    std::string name;
    {
        TLGroup group(3);
        ASSERT_NE(nullptr, group.getButton());
        // Copied while the group lives: its element is gone after the scope, and only the name can
        // still be looked up.
        name = group.getButton()->getOverlayElement()->getName();
        EXPECT_EQ(before + 1, panel()->getChildren().size());
    }
    EXPECT_EQ(before, panel()->getChildren().size());
    // Leaving the panel is not enough; the element must also be unknown to the GUI manager.
    EXPECT_EQ(nullptr, OgreExt::GuiManager::getSingleton().findGuiElement(name));
}
