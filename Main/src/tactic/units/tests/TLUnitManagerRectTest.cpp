/*
 * Checks which units a screen rectangle catches and what the unit manager then does with the
 * catch. Units stand at world positions chosen against one fixed rectangle; a test then either
 * runs the query alone, makeRectQuery before getUnitsInRect, or calls selectByRect and
 * unselectByRect for player 0. Held keys, network mode, the camera and the deploying side are
 * fields of the test host, so they must be set before the call they are meant to affect.
 */
#include "SelectionTestSupport.h"
#include "TLShip.h"
#include "TLUnitSceneComponent.h"

#include <gtest/gtest.h>

namespace
{
// DirectInput codes.
constexpr int LEFT_SHIFT = 42;
constexpr int RIGHT_ALT = 184;

class TLUnitManagerRectTest : public SelectionFixture
{
protected:
    // The screen's quarter right of and above its centre: the world square
    // (0..50, 0..50) at z = 0.
    const OgreExt::ScreenRect quarter = OgreExt::ScreenRect::fromCorners(0.5f, 0.5f, 0.0f, 0.0f);

    // Names come back in the order of query.result, so the lists the tests compare pin the order
    // as well as the members.
    std::vector<std::string> caught(std::uint32_t mask = TLUnit::UF_SELECTABLE)
    {
        TLRectQuery query;
        EXPECT_TRUE(manager->makeRectQuery(quarter, mask, query));
        manager->getUnitsInRect(query);
        std::vector<std::string> names;
        for (const TLUnit* unit : query.result)
            names.push_back(unit->getNameRef());
        return names;
    }
    TLShip& placeShip(const std::string& name, std::int32_t player, const Ogre::Vector3& position)
    {
        // The local reference holds the ship while it is set up and ends at the return. From then
        // on the ship lives by what the manager holds, so the returned reference is good until the
        // manager lets it go.
        auto* ship = new TLShip(name, makeObjectAttribute("RectShip"), world.root());
        const TLUnitRef built(ship);
        ship->Flags |= TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        ship->PlayerID = player;
        ship->BoundingRadius = 2.0f;
        ship->setPosition(position);
        manager->add(built);
        manager->addActiveUnit(ship);
        return *ship;
    }
    void addPart(TLUnit& unit, std::int32_t kind, const Ogre::Vector3& bubbleAt)
    {
        auto* part = new TLUnitSceneComponent(makeObjectAttribute("Part"));
        part->mPortKind = kind;
        part->mHitBubbles = {{1.0f, bubbleAt}};
        unit.addComponent(part);
    }
};
}

TEST_F(TLUnitManagerRectTest, whatARectangleCatches)
{
    place("Inside", 0, {25, 25, 0});
    place("Behind", 0, {25, 25, 200});
    place("Outside", 0, {80, 25, 0});
    // At 10,000 the units are far smaller than 0.012 of the screen.
    place("FarNear", 0, {5100, 2500, -9900});
    // At distance 100 half the screen spans 50, so at 10,000 the whole screen spans 10,000.
    // FarNear lies 100 past the edge, 0.01 of the screen and within the 0.012; this one lies 200
    // past, 0.02, and is missed.
    place("FarOff", 0, {5200, 2500, -9900});
    // Both units stand outside at x = 80, with a part's bubble offset by -55 to x = 25, inside.
    // The mesh part gets its unit caught, the part of the other kind does not.
    addPart(*place("MeshPartInside", 0, {80, 25, 0}), TLUnitComponent::PORT_MESH, {-55, 0, 0});
    addPart(*place("OtherPartInside", 0, {80, 25, 0}), TLUnitComponent::PORT_R, {-55, 0, 0});
    place("WrongFlags", 0, {25, 25, 0}, TLUnit::UF_SELECTABLE)->Flags = TLUnit::UF_EDITABLE;
    EXPECT_EQ((std::vector<std::string>{"Inside", "FarNear", "MeshPartInside"}), caught());
    // Without the selectable flag it may not be selected, but the editor
    // catches it.
    EXPECT_EQ((std::vector<std::string>{}), caught(TLUnit::UF_EDITABLE));
    host.editor = true;
    EXPECT_EQ((std::vector<std::string>{"WrongFlags"}), caught(TLUnit::UF_EDITABLE));
    host.editor = false;
    manager->getUnit("Inside")->setDead(true);
    EXPECT_EQ((std::vector<std::string>{"FarNear", "MeshPartInside"}), caught());
}

TEST_F(TLUnitManagerRectTest, deployingCatchesOnlyTheLocalSidesUnits)
{
    place("Mine", 0, {10, 10, 0});
    place("Theirs", 1, {20, 20, 0});
    // The side filter works while the deploying player is the local one, here 0. With player 1
    // deploying, the same rectangle catches both sides.
    host.deployingPlayer = 0;
    EXPECT_EQ((std::vector<std::string>{"Mine"}), caught());
    host.deployingPlayer = 1;
    EXPECT_EQ((std::vector<std::string>{"Mine", "Theirs"}), caught());
}

TEST_F(TLUnitManagerRectTest, shiftUnselectsASingleCaughtSelectedUnitAndAddsSeveral)
{
    place("A", 0, {10, 10, 0});
    manager->selectUnitByName(0, "A");
    host.keysDown = {LEFT_SHIFT};
    manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_FALSE(inSelection(0, "A"));
    manager->selectUnitByName(0, "A");
    place("B", 0, {20, 20, 0});
    // A is selected again and caught again, but now together with B. A catch of two adds, so A
    // stays selected.
    manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_TRUE(inSelection(0, "A"));
    EXPECT_TRUE(inSelection(0, "B"));
}

TEST_F(TLUnitManagerRectTest, ownUnitsWinOverForeignOnesUnlessAltIsHeld)
{
    struct Case
    {
        const char* label;
        std::vector<int> keys;
        bool foreignKept;
    };
    for (const Case& c : {Case{"plain", {}, false}, Case{"with Alt", {RIGHT_ALT}, true}})
    {
        SCOPED_TRACE(c.label);
        place("Own", 0, {10, 10, 0});
        place("Foreign", 1, {20, 20, 0});
        // Selected beforehand and outside the rectangle: it shows that catching an own unit drops
        // foreign units from the whole selection and not just from the catch.
        place("ForeignOutside", 1, {-20, 20, 0});
        manager->selectUnitByName(0, "ForeignOutside");
        host.keysDown = c.keys;
        manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
        EXPECT_TRUE(inSelection(0, "Own"));
        EXPECT_EQ(c.foreignKept, inSelection(0, "Foreign"));
        EXPECT_EQ(c.foreignKept, inSelection(0, "ForeignOutside"));
        manager->unselectAll(0);
    }
    // Foreign units alone stay selected.
    manager->remove("Own");
    host.keysDown.clear();
    manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_TRUE(inSelection(0, "Foreign"));
}

TEST_F(TLUnitManagerRectTest, unselectingByRectangleTouchesOnlySelectedCaughtUnits)
{
    place("Selected", 0, {10, 10, 0});
    place("NotSelected", 0, {20, 20, 0});
    place("SelectedOutside", 0, {-20, 20, 0});
    manager->selectUnitByName(0, "Selected");
    manager->selectUnitByName(0, "SelectedOutside");
    host.network = true;
    manager->unselectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    // NotSelected is caught too but causes no command. The ASSERT keeps sent[0] from being read
    // when nothing was sent.
    ASSERT_EQ(1u, host.sent.size());
    EXPECT_EQ(TLUnitHost::SelectionCommand::UNSELECT, host.sent[0].command);
    EXPECT_EQ("Selected", host.sent[0].name);
    host.network = false;
    manager->unselectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_FALSE(inSelection(0, "Selected"));
    EXPECT_TRUE(inSelection(0, "SelectedOutside"));
}

TEST_F(TLUnitManagerRectTest, withoutACameraNothingIsCaught)
{
    place("Inside", 0, {25, 25, 0});
    host.camera = nullptr;
    TLRectQuery query;
    EXPECT_FALSE(manager->makeRectQuery(quarter, TLUnit::UF_SELECTABLE, query));
    manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_TRUE(manager->getSelection(0).empty());
}

TEST_F(TLUnitManagerRectTest, anOwnShipCaughtWhileTheRangesAreShownShowsThemAndAShipUnselectedHidesThem)
{
    TLShip& own = placeShip("OwnShip", 0, {10, 10, 0});
    manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_TRUE(inSelection(0, "OwnShip"));
    EXPECT_FALSE(own.areRangeCirclesVisible()) << "the scripted switch is off";
    manager->unselectAll(0);
    manager->ShowRanges = true;
    manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_TRUE(own.areRangeCirclesVisible());
    host.keysDown = {LEFT_SHIFT};
    manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_FALSE(inSelection(0, "OwnShip"));
    EXPECT_FALSE(own.areRangeCirclesVisible()) << "Shift took it off the selection";
    host.keysDown.clear();
    // A foreign ship caught with the own one gives way to it, circles too.
    TLShip& foreign = placeShip("ForeignShip", 1, {20, 20, 0});
    manager->selectUnitByName(0, "ForeignShip");
    // Turned on by hand, so the last check shows that losing its place in the selection hides the
    // circles.
    foreign.setRangeCirclesVisible(true);
    manager->selectByRect(0, quarter, TLUnit::UF_SELECTABLE);
    EXPECT_TRUE(own.areRangeCirclesVisible());
    EXPECT_FALSE(inSelection(0, "ForeignShip"));
    EXPECT_FALSE(foreign.areRangeCirclesVisible());
}
