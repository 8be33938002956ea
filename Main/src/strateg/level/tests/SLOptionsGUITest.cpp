/*
 * Checks the options window against the strategic map, which holds the option values. Opening the
 * window fills its check boxes from the map, a box changed while the window is open writes to the
 * map at once, and Lua button functions open, close and reset it. The values first come from the
 * game configuration or from built-in defaults, and SLOptionsGUI::save and load carry them to and
 * from a section of the campaign's attribute tree. The tests therefore change the map directly and
 * then look at the boxes, or the other way round.
 */
#include "StrategStagedGame.h"

#include "QMCC.h"
#include "SLDateTime.h"
#include "SLOptionsGUI.h"
#include "SLStrategMap.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TreeValues.h"

#include "OverlayAccess.h"

#include <QMGuiCtrls/CCheckBoxGuiElement.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

// The options window in the campaign it belongs to: the sample screens, the
// sample configuration and the map of the sample board.
#define OPTIONS_CAMPAIGN(name, ...)         \
    SKIP_WITHOUT_DISPLAY();                 \
    StrategStagedGame name{__VA_ARGS__};    \
    ASSERT_TRUE(name.ready());              \
    name.activate();                        \
    ASSERT_NE(nullptr, theSLOptionsGUI);    \
    ASSERT_NE(nullptr, theSLStrategMap)

namespace
{
void runOptionsLua(const std::string& code)
{
    ASSERT_EQ(0, ScriptManager::getSingleton().getCurrentContext()->doString(code)) << code;
}

QM::CCheckBoxGuiElement* optionsBox(const std::string& option)
{
    // Null means either that the overlay element doesn't exist or that it isn't a check box.
    // Callers that can't rule this out assert before using it.
    return dynamic_cast<QM::CCheckBoxGuiElement*>(findOverlayElement("SL/Options/" + option));
}

bool tutorialFlag(const char* name)
{
    // A missing table, a missing field and a field that isn't boolean all count as false, so a
    // test can ask for a flag that no script has set yet.
    const LuaObject flags = ScriptManager::getSingleton().getGlobal("sl_tutorial_flags");
    return flags.isTable() && flags.getField(name).isBoolean() && flags.getField(name).getBoolean();
}

// Runs on the installation before the game is activated, so the campaign starts from the shortened
// configuration.
void withoutConfiguredOptions(TestInstallation& installation)
{
    const fs::path config = installation.path("config/gamecfg.xml");
    std::string text = TestInstallation::read(config);
    const std::size_t from = text.find("<object name=\"Options\">");
    // Takes the first closing tag after the start, which is the right one only while the Options
    // object holds no nested object.
    const std::size_t to = text.find("</object>", from);
    ASSERT_NE(std::string::npos, from);
    // The 9 is the length of "</object>", so the closing tag goes too. With from at 100 and to at
    // 250, 159 characters are removed.
    text.erase(from, to + 9 - from);
    // The temporary stream empties the file, writes it and closes it at the end of the statement,
    // so the text is on disk when the function returns.
    std::ofstream(config) << text;
}

using OptionValues = std::vector<std::pair<const char*, bool>>;

void expectOptions(const OptionValues& expected)
{
    // Only the listed options are compared. The others may have any value.
    for (const auto& [option, value] : expected)
        EXPECT_EQ(value, theSLStrategMap->getOption(option)) << option;
}

std::string optionsText()
{
    // A fresh tree for each call, so two texts differ only if option values differ. Comparing them
    // checks all saved options at once.
    const ObjectAttributeRef tree = makeObjectAttribute("StrategLevelModule");
    SLOptionsGUI::save(tree);
    return QMCC::saveTreeToText(AttributeRef(tree));
}
}

TEST(SLOptionsGUI, theOptionsButtonShowsTheWindowPausesTheGameAndTheSecondPressHidesIt)
{
    OPTIONS_CAMPAIGN(game);
    game.campaign->setMissionMode(true);
    // Starts with an empty table, so a flag found later was set during this test.
    runOptionsLua("sl_tutorial_flags = {}");
    // The clock must be running before the window opens, or the scale of 0 below would prove
    // nothing.
    theSLDateTime->setTimeScale(2);
    // One option off and one on, so boxes that ignored the map and all showed the same state would
    // fail.
    theSLStrategMap->setOption("ZonesOpt", 0);
    theSLStrategMap->setOption("WeatherOpt", 1);

    runOptionsLua("sl_main_options_btn ()");
    EXPECT_TRUE(theSLOptionsGUI->isVisible());
    EXPECT_TRUE(isOverlayShown("SL/Options"));
    EXPECT_EQ(0, theSLDateTime->getScale());
    ASSERT_NE(nullptr, optionsBox("ZonesOpt"));
    EXPECT_FALSE(optionsBox("ZonesOpt")->getState());
    EXPECT_TRUE(optionsBox("WeatherOpt")->getState());
    // Opening alone must not set the tutorial flag; it comes with the close.
    EXPECT_FALSE(tutorialFlag("options_close_btn"));

    runOptionsLua("sl_main_options_btn ()");
    EXPECT_FALSE(theSLOptionsGUI->isVisible());
    EXPECT_FALSE(isOverlayShown("SL/Options"));
    EXPECT_TRUE(tutorialFlag("options_close_btn"));
    game.deactivate();
}

TEST(SLOptionsGUI, clickingABoxSwitchesItsOptionAtOnceWhileTheWindowStaysOpen)
{
    OPTIONS_CAMPAIGN(game);
    theSLOptionsGUI->show();
    QM::CCheckBoxGuiElement* box = optionsBox("ZonesOpt");
    ASSERT_NE(nullptr, box);
    // Read and not assumed, so the test holds whichever value the configuration gives.
    const bool before = theSLStrategMap->getOption("ZonesOpt");
    box->setState(!before, true);
    EXPECT_EQ(!before, theSLStrategMap->getOption("ZonesOpt"));
    EXPECT_TRUE(theSLOptionsGUI->isVisible());

    // A hidden window's boxes no longer steer the map.
    theSLOptionsGUI->hide();
    // If the option was on, the click above turned it off. Setting the box back to on while the
    // window is hidden must leave the map at off.
    box->setState(before, true);
    EXPECT_EQ(!before, theSLStrategMap->getOption("ZonesOpt"));
    game.deactivate();
}

TEST(SLOptionsGUI, aNewCampaignTakesTheConfiguredOptionsAndTheDefaultButtonBringsThemBack)
{
    OPTIONS_CAMPAIGN(game);
    // VRangeOpt, BaseFlagsOpt and GovTasksOpt differ here from the built-in defaults, so matching
    // values show that the configuration was read.
    const OptionValues configured = {{"VRangeOpt", true}, {"BaseFlagsOpt", true}, {"GovTasksOpt", false},
                                     {"WeatherOpt", true}, {"HistoryMessagesOpt", false}};
    expectOptions(configured);
    theSLOptionsGUI->show();
    // The three changed options are set against their configured values, so the button has
    // something to bring back in both directions.
    theSLStrategMap->setOption("VRangeOpt", 0);
    theSLStrategMap->setOption("GovTasksOpt", 1);
    theSLStrategMap->setOption("WeatherOpt", 0);

    runOptionsLua("sl_options_default_optionse_btn ()");
    expectOptions(configured);
    EXPECT_TRUE(theSLOptionsGUI->isVisible());
    // The boxes are checked too, because the reset happens with the window open and must update
    // what it shows.
    EXPECT_TRUE(optionsBox("VRangeOpt")->getState());
    EXPECT_FALSE(optionsBox("GovTasksOpt")->getState());
    runOptionsLua("sl_options_close_btn ()");
    EXPECT_FALSE(theSLOptionsGUI->isVisible());
    game.deactivate();
}

TEST(SLOptionsGUI, aConfigurationWithoutOptionsGivesTheBuiltInDefaults)
{
    OPTIONS_CAMPAIGN(game, withoutConfiguredOptions);
    expectOptions({{"WeatherOpt", true},          {"VRangeOpt", false},        {"BaseFlagsOpt", false},
                   {"BaseIconsOpt", true},        {"FishFlagsOpt", false},     {"FishIconsOpt", true},
                   {"ZoneNamesOpt", true},        {"ZBordersOpt", true},       {"ZonesOpt", true},
                   {"FindEnemyMsgOpt", true},     {"BigBattleOpt", false},     {"AutoSaveOpt", true},
                   {"HistoryMessagesOpt", false}, {"GovTasksOpt", true}});
    game.deactivate();
}

TEST(SLOptionsGUI, aSectionSetsOnlyTheOptionsItHoldsAndATreeWithoutOneChangesNothing)
{
    OPTIONS_CAMPAIGN(game);
    // WeatherOpt starts on so that loading 0 is visible. ZonesOpt starts off so that accepting the
    // text "on" would be visible.
    theSLStrategMap->setOption("WeatherOpt", 1);
    theSLStrategMap->setOption("ZonesOpt", 0);
    const std::string before = optionsText();

    const ObjectAttributeRef empty = makeObjectAttribute("StrategLevelModule");
    EXPECT_FALSE(SLOptionsGUI::load(empty));
    EXPECT_EQ(before, optionsText());

    const ObjectAttributeRef tree = makeObjectAttribute("StrategLevelModule");
    const ObjectAttributeRef section = getChildObject(tree, "SLOptions", true);
    writeChildValue<IntegerAttribute>(section, "WeatherOpt", 0);
    writeChildValue<StringAttribute>(section, "ZonesOpt", "on");
    writeChildValue<IntegerAttribute>(section, "NoSuchOpt", 1);
    // One usable entry, one of the wrong type and one unknown name. The load still returns true,
    // since the result tells whether the section was found and not whether every entry was used.
    EXPECT_TRUE(SLOptionsGUI::load(tree));
    EXPECT_FALSE(theSLStrategMap->getOption("WeatherOpt"));
    // With the one accepted change put back, the full text must equal the earlier one, which shows
    // that the other two entries changed nothing.
    theSLStrategMap->setOption("WeatherOpt", 1);
    EXPECT_EQ(before, optionsText());
    game.deactivate();
}

TEST(SLOptionsGUI, theCampaignSavesItsOptionsAndTheLoadGivesThemBackEqual)
{
    OPTIONS_CAMPAIGN(game);
    theSLStrategMap->setOption("BigBattleOpt", 1);
    theSLStrategMap->setOption("ZBordersOpt", 0);
    const ObjectAttributeRef saved = game.campaign->saveAll();
    const AttributeRef section = saved->getChild("SLOptions");
    ASSERT_TRUE(section);
    // The section holds one child for each option the map knows, so an option added to the map
    // must be saved as well.
    EXPECT_EQ(theSLStrategMap->getOptionNames().size(), ObjectAttributeRef(section)->childCount());
    const std::string text = optionsText();

    // Both options are reversed after saving, so their old values can only come back through the
    // load.
    theSLStrategMap->setOption("BigBattleOpt", 0);
    theSLStrategMap->setOption("ZBordersOpt", 1);
    game.campaign->loadAll(saved);
    EXPECT_TRUE(theSLStrategMap->getOption("BigBattleOpt"));
    EXPECT_FALSE(theSLStrategMap->getOption("ZBordersOpt"));
    EXPECT_EQ(text, optionsText());
    game.deactivate();
}
