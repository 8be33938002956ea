/*
 * Checks how the manager places, shows, hides and removes the panels of the map markers. A
 * formation added to the board gets a marker, and its info and icon panels are looked up through
 * it. Two notions are kept apart: whether a panel is switched on, and whether it is really drawn.
 */
#include "SLFishPanelTestSupport.h"

#include <gtest/gtest.h>

// The icons take the info panel's place while they are alone and move up when it appears. The
// first position is copied beforehand, since the element reference follows the move. With an info
// top of 250 and icons 17 high, the icons' top becomes 250 - 17 - 1 = 232.
TEST(SLFishInfoManager, theIconsStandJustAboveTheInfoPanelWhileInfoIsShown)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    const SLFormation& division = board.add(0, "Division_usa", 200, 300);
    board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
    const Ogre::OverlayContainer& icons = *board.icons(division).getElement();
    ASSERT_TRUE(PanelBoard::isDrawn(board.icons(division)));
    const float atInfoPlace = icons.getTop();
    EXPECT_FLOAT_EQ(icons.getLeft(), board.fishes->getFish(division.getFishId())->getMapPosition().x);
    board.panels().setShown(true, SLFishInfoManager::PK_INFO);
    const SLFishInfo& info = board.info(division);
    ASSERT_TRUE(PanelBoard::isDrawn(info));
    EXPECT_FLOAT_EQ(atInfoPlace, info.getElement()->getTop());
    EXPECT_FLOAT_EQ(info.getElement()->getTop() - icons.getHeight() - 1.0f, icons.getTop());
}

TEST(SLFishInfoManager, inDebugModeLeftControlSwitchesTheOtherPlayersPanels)
{
    // Outside debug mode the held key changes nothing. In debug mode it swaps the sides: the other
    // player's panel appears and the own one disappears.
    const struct
    {
        bool debugMode;
        bool controlHeld;
        bool ownShown;
        bool otherShown;
    } cases[] = {{false, false, true, false}, {false, true, true, false}, {true, true, false, true}};
    for (const auto& c : cases)
    {
        PanelBoard board;
        if (!board.available())
            GTEST_SKIP() << "no window";
        board.host->debugMode = c.debugMode;
        // The query captures the case and the board by reference, which holds because the board
        // lives only within this pass of the loop.
        board.panels().setOtherSideQuery([&] { return board.host->isDebugMode() && c.controlHeld; });
        const SLFormation& own = board.add(0, "Division_usa", 200, 300);
        const SLFormation& other = board.add(1, "Fighter_Squadron_japan", 600, 300);
        board.panels().setShown(true, SLFishInfoManager::PK_INFO);
        EXPECT_EQ(c.ownShown, PanelBoard::isDrawn(board.info(own))) << c.debugMode << c.controlHeld;
        EXPECT_EQ(c.otherShown, PanelBoard::isDrawn(board.info(other))) << c.debugMode << c.controlHeld;
    }
}

TEST(SLFishInfoManager, aFormationDestroyedWithDelayLeavesItsPanelsHiddenAtTheNextUpdate)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    const SLFormation& division = board.add(0, "Division_usa", 200, 300);
    // The marker's id is copied while the formation exists, because the panels are looked up by it
    // after the destruction.
    const std::int32_t marker = division.getFishId();
    board.panels().setShown(true, SLFishInfoManager::PK_INFO);
    board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
    ASSERT_TRUE(PanelBoard::isDrawn(*board.panels().getInfo(marker)));
    board.world.formations->destroyFormation(division.getId(), true);
    // The destruction is delayed, so the panels are checked only after this update. They still
    // exist under the marker's id, but are neither drawn nor switched on.
    board.panels().updateAll(true);
    EXPECT_FALSE(PanelBoard::isDrawn(*board.panels().getInfo(marker)));
    EXPECT_FALSE(PanelBoard::isDrawn(*board.panels().getIcons(marker)));
    EXPECT_FALSE(board.panels().getInfo(marker)->isShown());
}

TEST(SLFishInfoManager, aPanelMadeWhileItsSwitchIsOffStartsHidden)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    const SLFormation& division = board.add(0, "Division_usa", 200, 300);
    EXPECT_FALSE(PanelBoard::isDrawn(board.info(division)));
    EXPECT_FALSE(PanelBoard::isDrawn(board.icons(division)));
    // Switching on and off again must lead back to the hidden state in which the panel began.
    board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
    board.panels().setShown(false, SLFishInfoManager::PK_ICONS);
    EXPECT_FALSE(PanelBoard::isDrawn(board.icons(division)));
    EXPECT_FALSE(board.icons(division).isShown());
}

TEST(SLFishInfoManager, theMarkersPanelsGoWithTheirMarker)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    const SLFormation& division = board.add(0, "Division_usa", 200, 300);
    // The name is copied because the panel goes with the marker. Overlay element names are unique
    // in Ogre, so a leftover panel or child would block a new element of the same name.
    const std::string name = board.info(division).getName();
    ASSERT_TRUE(Ogre::OverlayManager::getSingleton().hasOverlayElement(name));
    board.fishes->removeFish(division.getFishId());
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(name));
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(name + "/Health"));
}
