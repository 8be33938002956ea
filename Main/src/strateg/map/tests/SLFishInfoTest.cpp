/*
 * Checks what the info panel displays and when it and the icons may be drawn. Each test changes a
 * formation, switches the panels on or refreshes them, and then reads the overlay elements by the
 * child names under the panel. A switched-on panel may still be undrawn, when the formation is on
 * a base, for instance, or has no units.
 */
#include "SLFishPanelTestSupport.h"

#include "SLPerson.h"
#include "SLUnit.h"

#include <OgreExt/TextAreaGuiElement.h>

#include <gtest/gtest.h>

TEST(SLFishInfo, theBarsFollowTheFormationsStateUpToAFullBar)
{
    const struct
    {
        float damage;
        float fuelShare;
        float healthHeight;
        float fuelHeight;
    } cases[] = {{0.5f, 0.25f, 9.5f, 4.75f}, {0.0f, 3.0f, 19.0f, 19.0f}};
    for (const auto& c : cases)
    {
        PanelBoard board;
        if (!board.available())
            GTEST_SKIP() << "no window";
        SLFormation& division = board.add(0, "Division_usa", 200, 300);
        for (std::int32_t id : division.getAllUnits())
        {
            const SharedRef<SLUnit> unit = board.world.get(id);
            unit->takeDamage(c.damage * unit->getMaxHealth(), 0.0f);
            unit->setFuel(c.fuelShare * unit->getMaxFuel());
        }
        board.panels().setShown(true, SLFishInfoManager::PK_INFO);
        const SLFishInfo& info = board.info(division);
        const Ogre::OverlayElement* health = PanelBoard::child(info, "/Health");
        const Ogre::OverlayElement* fuel = PanelBoard::child(info, "/Fuel");
        EXPECT_FLOAT_EQ(c.healthHeight, health->getHeight()) << c.damage;
        // The bars grow upwards from a fixed lower edge at 29, so the top moves with the height: a
        // bar of 9.5 starts at 19.5, a full one at 10.
        EXPECT_FLOAT_EQ(29.0f - c.healthHeight, health->getTop()) << c.damage;
        EXPECT_FLOAT_EQ(c.fuelHeight, fuel->getHeight()) << c.fuelShare;
        EXPECT_FLOAT_EQ(29.0f - c.fuelHeight, fuel->getTop()) << c.fuelShare;
    }
}

TEST(SLFishInfo, countsOfZeroAreEmptyCaptionsAndTheWidestCountSetsTheWidth)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    const SLFormation& division = board.add(0, "Division_usa", 200, 300);
    // The test needs one count above zero and one of exactly zero; these assertions stop it if the
    // sample division no longer provides them.
    ASSERT_GT(division.getShipCount(), 0);
    ASSERT_EQ(0, division.getAirplaneCount());
    board.panels().setShown(true, SLFishInfoManager::PK_INFO);
    const SLFishInfo& info = board.info(division);
    auto* ships = dynamic_cast<OgreExt::TextAreaGuiElement*>(PanelBoard::child(info, "/ShipsCount"));
    auto* airplanes = dynamic_cast<OgreExt::TextAreaGuiElement*>(PanelBoard::child(info, "/AirplanesCount"));
    EXPECT_EQ(std::to_string(division.getShipCount()), std::string(ships->getCaption()));
    EXPECT_EQ("", std::string(airplanes->getCaption()));
    EXPECT_GT(ships->getWidth(), 0.0f);
    // The empty airplane caption still gets the width of the ship count, so the counts share one
    // column. The panel is that column plus a fixed 51.
    EXPECT_FLOAT_EQ(ships->getWidth(), airplanes->getWidth());
    EXPECT_FLOAT_EQ(ships->getWidth() + 51.0f, info.getElement()->getWidth());
}

TEST(SLFishInfo, onABaseNeitherPanelShowsAndInABattleNoIcons)
{
    const struct
    {
        bool onBase;
        bool inBattle;
        bool infoDrawn;
        // A base hides both panels, while a battle hides only the icons. The ids are set before
        // the panels are switched on, so the first drawing already has to respect them.
        bool iconsDrawn;
    } cases[] = {{false, false, true, true}, {true, false, false, false}, {false, true, true, false}};
    for (const auto& c : cases)
    {
        PanelBoard board;
        if (!board.available())
            GTEST_SKIP() << "no window";
        SLFormation& division = board.add(0, "Division_usa", 200, 300);
        if (c.onBase)
            division.setBaseId(3);
        if (c.inBattle)
            division.setBattleId(4);
        board.panels().setShown(true, SLFishInfoManager::PK_INFO);
        board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
        EXPECT_EQ(c.infoDrawn, PanelBoard::isDrawn(board.info(division))) << c.onBase << c.inBattle;
        EXPECT_EQ(c.iconsDrawn, PanelBoard::isDrawn(board.icons(division))) << c.onBase << c.inBattle;
    }
}

TEST(SLFishInfo, aFormationWithoutUnitsKeepsBothPanelsHidden)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    SLFormation& division = board.add(0, "Division_usa", 200, 300);
    // The loop runs over a copy, because removing units changes the formation's own list. Each
    // unit is removed through the formation it names as its own, which need not be the division
    // itself.
    for (std::int32_t id : std::vector<std::int32_t>(division.getAllUnits()))
        board.world.formations->getFormation(board.world.get(id)->getFormationId())->removeUnit(id, true);
    ASSERT_TRUE(division.getAllUnits().empty());
    board.panels().setShown(true, SLFishInfoManager::PK_INFO);
    board.panels().setShown(true, SLFishInfoManager::PK_ICONS);
    EXPECT_FALSE(PanelBoard::isDrawn(board.info(division)));
    EXPECT_FALSE(PanelBoard::isDrawn(board.icons(division)));
    // The switch stays on although nothing is drawn, which is why a new unit can bring the panels
    // back without switching them on again.
    EXPECT_TRUE(board.info(division).isShown());
    // Its first unit brings the panels up at the next refresh.
    division.addUnit(board.world.unit("Ships.SampleSubmarine"), false);
    // The formation's values are brought up to date before the panels are refreshed from them.
    division.updateParams();
    board.panels().updateAll(true);
    EXPECT_TRUE(PanelBoard::isDrawn(board.info(division)));
    EXPECT_TRUE(PanelBoard::isDrawn(board.icons(division)));
}

TEST(SLFishInfo, theCommandersPortraitShowsOnlyWithACommander)
{
    PanelBoard board;
    if (!board.available())
        GTEST_SKIP() << "no window";
    SLFormation& division = board.add(0, "Division_usa", 200, 300);
    board.panels().setShown(true, SLFishInfoManager::PK_INFO);
    const SLFishInfo& info = board.info(division);
    EXPECT_FALSE(PanelBoard::child(info, "/Commander")->isVisible());
    EXPECT_FALSE(PanelBoard::child(info, "/CommanderBorder")->isVisible());
    const ObjectAttributeRef data = makeObjectAttribute("halvard");
    // The picture name becomes the last part of the material name that is checked below, after
    // "SL/Persons/".
    writeChildValue<StringAttribute>(data, "Picture", "halvard");
    SLPerson commander(data, 1);
    division.setCommander(&commander);
    // The portrait is looked at only after this refresh; portrait and border have to appear
    // together.
    board.panels().updateAll(true);
    EXPECT_TRUE(PanelBoard::child(info, "/Commander")->isVisible());
    EXPECT_TRUE(PanelBoard::child(info, "/CommanderBorder")->isVisible());
    EXPECT_EQ("SL/Persons/halvard", PanelBoard::child(info, "/Commander")->getMaterialName());
    // The commander is a local object and is destroyed before the board, so the division must let
    // go of its pointer first.
    division.removeCommander();
}
