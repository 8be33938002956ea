/*
 * Checks how selection commands reach the unit manager's selection of each player, by local calls
 * in single play and by records received from peers. Units are added unselected, a command is run
 * or delivered, and the selection is then looked up by player number and unit name. The remaining
 * tests cover what blocks or clears selections at module level and how the editor's rename button
 * follows them.
 */
#include "TacticLevelModule.h"

#include "NetDataChunk.h"
#include "ObjectAttribute.h"
#include "TLCommandLayer.h"
#include "TLLevelTestSupport.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

namespace
{
class TacticLevelModuleSelectionTest : public ActiveLevelTest
{
protected:

    TLUnitRef addUnit(const std::string& name, std::int32_t player)
    {
        TLUnitRef unit(new TLUnit(name, makeObjectAttribute("records_" + name), module->getUnitRoot()));
        unit->PlayerID = player;
        unit->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE;
        theTLUnitManager->add(unit);
        return unit;
    }
    // The payload is the unit's name as putString() stores it. An empty name leaves the payload
    // empty, as the unselect-all record needs no name.
    static NetDataChunk command(std::uint8_t player, const std::string& name)
    {
        NetDataChunk chunk;
        chunk.player = player;
        if (!name.empty())
            chunk.putString(chunk.data, name);
        return chunk;
    }
    static bool selected(std::int32_t player, const std::string& name)
    {
        return static_cast<bool>(theTLUnitManager->getSelection(player).find(name));
    }

};
}

TEST_F(TacticLevelModuleSelectionTest, singlePlayRunsTheSelectionCommandsAtOnce)
{
    addUnit("Cruiser1", 0);
    theTLUnitManager->selectUnitByName(0, "Cruiser1");
    EXPECT_TRUE(selected(0, "Cruiser1"));
    theTLUnitManager->unselectUnit(0, "Cruiser1");
    EXPECT_FALSE(selected(0, "Cruiser1"));
    theTLUnitManager->selectUnitByName(0, "Cruiser1");
    // The unit manager is one of the level's selection handlers.
    module->unselectAll(0);
    EXPECT_TRUE(theTLUnitManager->getSelection(0).empty());
}

TEST_F(TacticLevelModuleSelectionTest, receivedCommandsChangeTheSelectionOfTheirPlayer)
{
    addUnit("Cruiser1", 1);
    addUnit("Cruiser2", 1);
    module->onDataReceived(NMDT_SELECT, command(3, "Cruiser1"));
    module->onDataReceived(NMDT_SELECT, command(3, "Cruiser2"));
    // Player 255 in the record's unsigned byte stands for selection -1, as the check below shows.
    module->onDataReceived(NMDT_SELECT, command(255, "Cruiser1"));
    EXPECT_TRUE(selected(3, "Cruiser1"));
    EXPECT_TRUE(selected(3, "Cruiser2"));
    EXPECT_TRUE(selected(-1, "Cruiser1"));
    module->onDataReceived(NMDT_UNSELECT, command(3, "Cruiser1"));
    EXPECT_FALSE(selected(3, "Cruiser1"));
    EXPECT_TRUE(selected(3, "Cruiser2"));

    // A name whose length runs past the payload is dropped whole.
    NetDataChunk cut = command(3, "Cruiser1");
    // Five bytes cannot hold the eight characters of "Cruiser1", whatever length the payload
    // states.
    cut.size = 5;
    module->onDataReceived(NMDT_SELECT, cut);
    EXPECT_FALSE(selected(3, "Cruiser1"));

    module->onDataReceived(NMDT_UNSELECT_ALL, command(3, ""));
    EXPECT_TRUE(theTLUnitManager->getSelection(3).empty());
    // Clearing player 3 must leave selection -1 alone, although it holds the same unit.
    EXPECT_TRUE(selected(-1, "Cruiser1"));
}

TEST_F(TacticLevelModuleSelectionTest, onlyDirectActionSelectsNothing)
{
    addUnit("Cruiser1", 0);
    module->setOnlyDirectAction(true);
    theTLUnitManager->selectUnitByName(0, "Cruiser1");
    EXPECT_FALSE(selected(0, "Cruiser1"));
    module->setOnlyDirectAction(false);
    theTLUnitManager->selectUnitByName(0, "Cruiser1");
    EXPECT_TRUE(selected(0, "Cruiser1"));
}

TEST_F(TacticLevelModuleSelectionTest, askingForAnotherModuleEmptiesEverySelection)
{
    addUnit("Cruiser1", 0);
    for (std::int32_t player : {-1, 0, 4, 7})
        theTLUnitManager->selectUnitByName(player, "Cruiser1");
    module->deactivateOnNextFrame("StrategLevel");
    // Starts at -1 because that selection exists beside the numbered slots and has to be emptied
    // too.
    for (std::int32_t player = -1; player < TacticLevelModule::PLAYER_SLOTS; ++player)
        EXPECT_TRUE(theTLUnitManager->getSelection(player).empty()) << player;
    // The unit is asked as well, so it must not still count itself as selected once the lists are
    // empty.
    EXPECT_FALSE(theTLUnitManager->getUnit("Cruiser1")->isSelected(-1));
}

TEST_F(TacticLevelModuleSelectionTest, theEditorsRenameButtonFollowsTheSelection)
{
    // Defines the script function the module calls, with a counter in place of the real list
    // update.
    env.level.context->doString("updates = 0 function tl_editor_update_selected_units_list () updates = updates + 1 end");
    // Without the button only the script runs.
    module->onEditorSelectionChanged(false);
    EXPECT_EQ(1.0, env.level.number("updates"));
    Ogre::OverlayElement* button =
        Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", "TL/Editor/Unit/RenameAll");
    // Hidden first, so that finding it visible shows the callback did it.
    button->hide();
    module->onEditorSelectionChanged(false);
    EXPECT_TRUE(button->isVisible());
    module->onEditorSelectionChanged(true);
    EXPECT_FALSE(button->isVisible());
    // One call without the button and two with it: the script runs each time.
    EXPECT_EQ(3.0, env.level.number("updates"));
    // The overlay manager is a singleton, so the button is removed to keep it and its name out of
    // later tests.
    Ogre::OverlayManager::getSingleton().destroyOverlayElement(button);
}
