/*
 * Checks which units may be selected, which per-player flag a player index reaches, and what mark
 * the local player sees. The tests place units through the fixture, set the host's player, side or
 * editor state, and only then select, because the result depends on that state. The mark's
 * material and size are read back from its billboard set.
 */
#include "SelectionTestSupport.h"
#include "TLSelectionMark.h"

#include <OgreBillboardSet.h>

#include <gtest/gtest.h>

namespace
{
using TLUnitMarksTest = SelectionFixture;

// Gives null both without a mark and for a drawable of another type. The tests that dereference
// the result do so right after a selection by the local player.
Ogre::BillboardSet* markBillboards(const TLUnit& unit)
{
    TLSelectionMark* mark = unit.getSelectionMark();
    return mark != nullptr ? dynamic_cast<Ogre::BillboardSet*>(mark->getDrawable()) : nullptr;
}
}

TEST_F(TLUnitMarksTest, whoMayBeSelected)
{
    struct Case
    {
        const char* label;
        std::function<void(TLUnit&)> prepare;
        bool editor;
        bool selectable;
    };
    // The carrier is placed outside the loop because the mounted case captures it by reference and
    // stores its bare pointer in the probe.
    TLUnitRef carrier = place("Carrier", 1);
    // Each row changes one thing against the plain unit, except where the editor or a ground unit
    // is needed for the rule to apply. The two coefficients fix the limit: 0.0009 is refused and
    // 0.001 is accepted.
    const Case cases[] = {
        {"a plain unit", [](TLUnit&) {}, false, true},
        {"the editor takes any top unit", [](TLUnit& u) { u.Flags = 0; }, true, true},
        {"the editor keeps the rules for a mounted one", [&](TLUnit& u) { u.Flags = 0, u.Parent = carrier.get(); },
         true, false},
        {"invisible to its own player", [](TLUnit& u) { u.setVisibleForPlayer(1, false); }, false, false},
        {"invisible to another player only", [](TLUnit& u) { u.setVisibleForPlayer(2, false); }, false, true},
        {"a ground unit that cannot move", [](TLUnit& u) { u.IsGround = true, u.FoolCannotMove = true; }, false,
         false},
        {"a ground unit of fool coefficient 0.0009", [](TLUnit& u) { u.IsGround = true, u.FoolKoef = 0.0009f; },
         false, false},
        {"a ground unit of fool coefficient 0.001", [](TLUnit& u) { u.IsGround = true, u.FoolKoef = 0.001f; },
         false, true},
        {"a ship that cannot move", [](TLUnit& u) { u.FoolCannotMove = true; }, false, true},
        {"without the selectable flag", [](TLUnit& u) { u.Flags &= ~TLUnit::UF_SELECTABLE; }, false, false},
        {"of player -1", [](TLUnit& u) { u.PlayerID = -1; }, false, false},
        {"dead", [](TLUnit& u) { u.setDead(true); }, false, false},
        {"a torpedo", [](TLUnit& u) { u.Flags |= TLUnit::UF_TORPEDO; }, false, false},
        {"a bomb", [](TLUnit& u) { u.Flags |= TLUnit::UF_DROPPED_ROUND; }, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnitRef probe = place("Probe", 1);
        c.prepare(*probe);
        host.editor = c.editor;
        EXPECT_EQ(c.selectable, probe->isSelectable());
        // The mounted case wrote this field directly, so it is cleared before the probe is
        // removed. The removal frees the name "Probe" for the next case.
        probe->Parent = nullptr;
        manager->remove("Probe");
    }
}

TEST_F(TLUnitMarksTest, indicesOutsideTheRangeShareTheLastEntry)
{
    TLUnitRef ship = place("Ship", 1);
    // The local player is 3, so the selection under index 12 sets a flag but makes no mark.
    host.myPlayer = 3;
    ship->select(12);
    EXPECT_TRUE(ship->SelectedByPlayer[8]);
    EXPECT_TRUE(ship->isSelected(-1));
    EXPECT_FALSE(ship->isSelected(0));
    EXPECT_EQ(nullptr, ship->getSelectionMark());
    // Clears the flag that index 12 has set, since 12, -1 and -4 all lead to entry 8.
    ship->unselect(-4);
    EXPECT_FALSE(ship->isSelected(8));
}

TEST_F(TLUnitMarksTest, theLocalPlayersSelectionMarksTheUnitInItsSidesColour)
{
    struct Case
    {
        std::int32_t owner;
        const char* material;
    };
    host.myPlayer = 2;
    host.mySide = 2;
    // The owner decides the colour: 2 equals the local side and gives green, 5 gives red.
    // Selecting for player 1 first shows that another player's selection makes no mark here.
    for (const Case& c : {Case{2, "TL/UnitSelection/Green"}, Case{5, "TL/UnitSelection/Red"}})
    {
        SCOPED_TRACE(c.owner);
        TLUnitRef ship = place("Ship" + std::to_string(c.owner), c.owner);
        ship->select(1);
        EXPECT_EQ(nullptr, ship->getSelectionMark());
        ship->select(2);
        TLSelectionMark* mark = ship->getSelectionMark();
        ASSERT_NE(nullptr, mark);
        EXPECT_EQ(ship.get(), mark->getOwner());
        EXPECT_EQ(ship->getSceneNode(), mark->getNode()->getParent());
        EXPECT_EQ(c.material, markBillboards(*ship)->getMaterialName());
        EXPECT_EQ(50.0f, markBillboards(*ship)->getDefaultWidth());
        EXPECT_EQ("TL/UnitSelection/White", ship->getSelectionMaterial(true));
        ship->unselect(2);
        EXPECT_EQ(nullptr, ship->getSelectionMark());
    }
}

// The size is a twentieth of the camera distance, with the bounding radius as its lower limit:
// 1000 gives 50 and 100 gives 5, but a radius of 30 at distance 100 gives 30.
TEST_F(TLUnitMarksTest, theMarkKeepsASizeOnTheScreenButNeverShrinksBelowTheUnit)
{
    struct Case
    {
        float cameraDistance;
        float boundingRadius;
        float size;
    };
    TLUnitRef plane = place("Plane", 0, Ogre::Vector3::ZERO, TLUnit::UF_SELECTABLE | TLUnit::UF_IS_PLANE);
    for (const Case& c : {Case{1000, 2, 50}, Case{100, 2, 5}, Case{100, 30, 30}})
    {
        SCOPED_TRACE(c.cameraDistance);
        cameraNode->setPosition(0, 0, c.cameraDistance);
        // No frame is rendered here, so the node's derived position has to be brought up to date
        // by hand before the distance is measured.
        cameraNode->_update(true, false);
        plane->BoundingRadius = c.boundingRadius;
        // An aircraft's mark is sized when it is made.
        plane->select(0);
        EXPECT_FLOAT_EQ(c.size, markBillboards(*plane)->getDefaultWidth());
        plane->unselect(0);
    }
}

TEST_F(TLUnitMarksTest, selectingThroughTheTacticalObjectAsksTheManager)
{
    TLUnitRef ship = place("Ship", 0);
    static_cast<TLTacticalObject&>(*ship).selectForPlayer(0);
    EXPECT_TRUE(inSelection(0, "Ship"));
}
