// The interface scripts' functions against a module that records what they
// ask of it: messages, texts, indicators, the reinforcements' switch, the
// landing party's panel and the screen's switches.

#include "UnitScriptTestSupport.h"

#include "QMIndicatorManager.h"
#include "TLBattleOnBase.h"
#include "TLUIHost.h"

#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
// The level as the interface functions see it, with what they asked of it.
struct InterfaceUnitHost : FakeUnitHost
{
    // Messages are only recorded, as key and line, so a test can compare exactly what was asked
    // for and in which order.
    void showText(const std::string& key, int lineId) override { shownTexts.emplace_back(key, lineId); }
    QMIndicatorManager* getIndicatorManager() const override { return indicators; }
    int getBaseOwner() const override { return baseOwner; }
    int getBattleMode() const override { return mode; }
    bool hasNetClient() const override { return netClient; }
    bool isDeployMode(int player) const override { return player == deployingPlayer; }

    std::vector<std::pair<std::string, int>> shownTexts;
    // Not owned: the fixture keeps the manager and sets this pointer once it is built.
    QMIndicatorManager* indicators = nullptr;
    int baseOwner = -1;
    int mode = 0;
    bool netClient = false;
    // -1 matches no player, so nobody is deploying until a test names one.
    int deployingPlayer = -1;
};

// The arguments of one requestDeployMode call in their order, kept so that tests can count the
// calls and check each value.
struct DeployRequest
{
    int player;
    bool on;
    bool second;
    bool third;
};

// The module's screen switches as values.
struct InterfaceScriptHost : FakeScriptHost
{
    void setMessageLinePrefix(const std::string& value) override { prefix = value; }
    void setMessageLogShown(bool shown) override { logShown = shown; }
    bool isMessageLogShown() const override { return logShown; }
    void setLandingWindowEnabled(bool enabled) override { landingWindow = enabled; }
    void setKamikazeModeEnabled(bool enabled) override { kamikaze = enabled; }
    void setDirectActionOnly(bool only) override { directOnly = only; }
    void setUnitIconMode(int value) override { iconMode = value; }
    bool isPlacerOpen() const override { return placerOpen; }
    bool hasPlacerUnits(int player) const override { return player == placerUnitsOf; }
    void requestDeployMode(int player, bool on, bool second, bool third) override
    {
        deployRequests.push_back({player, on, second, third});
    }

    std::string prefix;
    bool logShown = false;
    // This switch and the next start on while the direct action one starts off, each the opposite
    // of what the switches' test sets first, so a call that never arrived would be noticed.
    bool landingWindow = true;
    bool kamikaze = true;
    bool directOnly = false;
    int iconMode = -1;
    bool placerOpen = false;
    int placerUnitsOf = -1;
    std::vector<DeployRequest> deployRequests;
};

class TLScriptFunctionsInterfaceTest : public UnitScriptFixture
{
protected:
    // The base fixture has already installed a host and built a facade over another module. Both
    // are replaced here, and the old facade is destroyed before the new one is built.
    TLScriptFunctionsInterfaceTest()
    {
        TLUnitHost::install(&levelHost);
        facade.reset();
        facade = std::make_unique<TLScriptFunctions>(&screen);
        // Created by name, if they don't exist yet, before the indicator manager is built.
        for (const char* name : {"GUI/Indicator", "GUI/Transparent"})
            Ogre::MaterialManager::getSingleton().createOrRetrieve(name, Ogre::RGN_DEFAULT);
        indicators = std::make_unique<QMIndicatorManager>(scene, "", 10.0f, 20.0f);
        levelHost.indicators = indicators.get();
        // The landing panel's functions work on the overlay of this name, so showing or hiding it
        // here stands for the panel being up or down.
        landingOverlay = Ogre::OverlayManager::getSingleton().create(TLBattleOnBase::OVERLAY);
    }
    // The facade belongs to the base fixture and would outlive the screen it points to, so it is
    // destroyed here. The base's host is put back for the same reason: levelHost ends before the
    // base destructor runs.
    ~TLScriptFunctionsInterfaceTest() override
    {
        Ogre::OverlayManager::getSingleton().destroy(landingOverlay);
        facade.reset();
        indicators.reset();
        TLUnitHost::install(&unitHost);
    }

    InterfaceUnitHost levelHost;
    InterfaceScriptHost screen;
    std::unique_ptr<QMIndicatorManager> indicators;
    Ogre::Overlay* landingOverlay = nullptr;
};
}

TEST_F(TLScriptFunctionsInterfaceTest, aMessageIsAKeyOnItsLineOrANewOneAndAnyOtherValueShowsNothing)
{
    // Without a usable line number the message goes to line -1, a new one; 'two' counts as none.
    // Fractions are cut, so 7.9 gives 7, and 1e300 is held at the largest int, 2147483647. A
    // number in place of the key shows nothing, unlike a text that is no known key.
    const struct
    {
        const char* call;
        std::vector<std::pair<std::string, int>> shown;
    } cases[] = {
        {"tl_add_message ('IDS_GAME_SPEED', 5)", {{"IDS_GAME_SPEED", 5}}},
        {"tl_add_message ('hello')", {{"hello", -1}}},
        {"tl_add_message ('hello', 7.9)", {{"hello", 7}}},
        {"tl_add_message ('hello', 'two')", {{"hello", -1}}},
        {"tl_add_message ('hello', 1e300)", {{"hello", 2147483647}}},
        {"tl_add_message ({})", {}},
        {"tl_add_message (12)", {}},
        {"tl_add_message (nil, 3)", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        // The host gathers messages over the whole test, so the list is emptied for each case.
        levelHost.shownTexts.clear();
        run(c.call);
        EXPECT_EQ(c.shown, levelHost.shownTexts);
    }
}

TEST_F(TLScriptFunctionsInterfaceTest, theLogAndTheLinePrefixAreTheModulesAndTextsComeFromTheirTables)
{
    screen.texts["IDS_GAME_SPEED"] = u"Game speed";
    screen.missionTexts["IDS_BLOCK"] = u"A block of text";
    run("tl_show_message_log (true) tl_set_msg_line_prefix ('X')");
    EXPECT_TRUE(screen.logShown);
    EXPECT_EQ("X", screen.prefix);
    // Reads back the state the module holds, so the answer follows the switch in both directions.
    EXPECT_EQ("true", eval("tl_message_log_is_visible ()"));
    run("tl_show_message_log (false)");
    EXPECT_EQ("false", eval("tl_message_log_is_visible ()"));

    // The two lookups differ for an unknown key: tl_i18n gives the key back, tl_i18nMTT an empty
    // text.
    EXPECT_EQ("Game speed", eval("tl_i18n ('IDS_GAME_SPEED')"));
    EXPECT_EQ("nope", eval("tl_i18n ('nope')"));
    EXPECT_EQ("A block of text", eval("tl_i18nMTT ('IDS_BLOCK')"));
    EXPECT_EQ("", eval("tl_i18nMTT ('nope')"));
}

TEST_F(TLScriptFunctionsInterfaceTest, indicatorsStandAtPointsOrOverUnitsOncePerUnitAndGoByName)
{
    addUnit("Cruiser1");
    // The call returns a table whose "indname" is the name made up for the indicator; scripts need
    // it to remove one that stands at a point.
    run("a = tl_set_indicator ({pos = {x = 10, z = 20}, dheight = 3})");
    const std::string pointName = global("a").getField("indname").getString();
    const QMIndicatorManager::Indicator* atPoint = indicators->getIndicator(pointName);
    ASSERT_NE(nullptr, atPoint);
    EXPECT_EQ(Ogre::Vector3(10.0f, 0.0f, 20.0f), atPoint->position);
    // The added height is half the manager's default height plus the script's dheight of 3.
    EXPECT_FLOAT_EQ(indicators->getDefHeight() * 0.5f + 3.0f, atPoint->defAddHeight);

    // The second call for the same unit makes no new indicator and returns the first one's name,
    // which is why the count below is 2: one at the point and one over the unit.
    run("b = tl_set_indicator ({unitname = 'Cruiser1'}) c = tl_set_indicator ({unitname = 'Cruiser1'})");
    const std::string unitName = global("b").getField("indname").getString();
    EXPECT_EQ(unitName, global("c").getField("indname").getString());
    const QMIndicatorManager::Indicator* overUnit = indicators->getIndicator(unitName);
    ASSERT_NE(nullptr, overUnit);
    EXPECT_EQ("Cruiser1", overUnit->unitName);
    // Over a unit 40 is added to the half default height, although the script gave no dheight.
    EXPECT_FLOAT_EQ(indicators->getDefHeight() * 0.5f + 40.0f, overUnit->defAddHeight);
    EXPECT_EQ(2u, indicators->getIndicators().size());

    // Nothing named, nothing removed; unknown units and points that are no
    // place make nothing.
    for (const char* call : {"tl_set_indicator ({enable = false})", "tl_set_indicator ({unitname = 'Nobody'})",
                             "tl_set_indicator ({})", "tl_set_indicator ({pos = {x = 0/0}})",
                             "tl_set_indicator ({pos = {x = 1}, dheight = 1/0})"})
    {
        SCOPED_TRACE(call);
        // next gives nil for an empty table and would raise an error for nil, so this also shows
        // that a refused call still returns a table.
        EXPECT_EQ("nil", eval("next (" + std::string(call) + ")"));
        EXPECT_EQ(2u, indicators->getIndicators().size());
    }

    // An indicator at a point is removed by its name, one over a unit by the unit's name as well.
    run("tl_set_indicator ({enable = false, indname = a.indname})");
    EXPECT_EQ(nullptr, indicators->getIndicator(pointName));
    // A unit's indicator that went can be made again.
    run("tl_set_indicator ({enable = false, unitname = 'Cruiser1'}) d = tl_set_indicator ({unitname = 'Cruiser1'})");
    // The new indicator has a name of its own: the old name finds nothing any more, and the unit
    // still has just one.
    EXPECT_EQ(nullptr, indicators->getIndicator(unitName));
    EXPECT_NE(nullptr, indicators->getIndicator(global("d").getField("indname").getString()));
    EXPECT_EQ(1u, indicators->getIndicators().size());
}

TEST_F(TLScriptFunctionsInterfaceTest, reinforcementsOpenOrCloseThePlacerOnlyWhenThereAreAnyAndTheScreenAllows)
{
    // Three things decide in turn: player 0 must have units for the placer, the battle must not be
    // a base battle, and the landing panel must be down. A missing reinforcement is told to the
    // player; the two other refusals are silent. The request is the opposite of the placer's
    // state: closed asks for true, open for false.
    const struct
    {
        const char* what;
        int unitsOf;
        bool open;
        int mode;
        bool landingShown;
        std::vector<bool> requested;   // the deploy mode asked for, if any
        bool toldNone;
    } cases[] = {
        {"no units", -1, false, 0, false, {}, true},
        {"units of another player", 1, false, 0, false, {}, true},
        {"closed placer", 0, false, 0, false, {true}, false},
        {"open placer", 0, true, 0, false, {false}, false},
        {"a base battle", 0, false, 1, false, {}, false},
        {"the landing panel up", 0, false, 0, true, {}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        screen.placerUnitsOf = c.unitsOf;
        screen.placerOpen = c.open;
        levelHost.mode = c.mode;
        // The overlay is shared by the cases, so it is set both ways and not only shown.
        c.landingShown ? landingOverlay->show() : landingOverlay->hide();
        screen.deployRequests.clear();
        levelHost.shownTexts.clear();
        run("tl_toggle_reinforcement ()");
        // The fatal check keeps the loop below in bounds: front() is reached only if a request was
        // made, and then the sizes are equal and the expected list isn't empty.
        ASSERT_EQ(c.requested.size(), screen.deployRequests.size());
        for (const DeployRequest& request : screen.deployRequests)
        {
            EXPECT_EQ(0, request.player);
            EXPECT_EQ(c.requested.front(), request.on);
            EXPECT_TRUE(request.second);
            EXPECT_FALSE(request.third);
        }
        using Shown = std::vector<std::pair<std::string, int>>;
        // The notice has its fixed line, 31, and no message at all is expected in the other cases.
        const Shown told = c.toldNone ? Shown{{"IDS_HAVENT_REINFORCEMENT", 31}} : Shown();
        EXPECT_EQ(told, levelHost.shownTexts);
    }
}

namespace
{
// The level's landing fight as the landing panel's switch asks for it,
// installed for its lifetime.
struct LandingFightUIHost : TLUIHost
{
    // The object registers its own address, which is why it can't be copied: a copy's destructor
    // would uninstall the host while the original is still in use.
    LandingFightUIHost() { TLUIHost::install(this); }
    ~LandingFightUIHost() override { TLUIHost::install(nullptr); }
    LandingFightUIHost(const LandingFightUIHost&) = delete;
    LandingFightUIHost& operator=(const LandingFightUIHost&) = delete;
    TLBattleOnBase* getBattleOnBase() const override { return battle; }
    // Not owned, and null when there is no landing fight.
    TLBattleOnBase* battle = nullptr;
};
}

TEST_F(TLScriptFunctionsInterfaceTest, theLandingPanelOpensOnlyForTheAttackerOfABaseInSinglePlayOutsideDeployment)
{
    // Two kinds of landing fight that the panel treats differently in battle mode 1: the planner's
    // opens it, the campaign's doesn't.
    TLBattleOnBase planner(1, 1);
    TLBattleOnBase campaign{TLBattleOnBase::Campaign{}};
    LandingFightUIHost fight;
    // The script plays for player 0, so the owner must be another player: 1 opens the panel, 0 and
    // -1 (no base) don't. Mode 1 needs the planner's fight as well, and mode 2 stays closed even
    // with it. A network game or a deploying player, be it 0 or 3, keeps the panel shut whatever
    // else holds.
    const struct
    {
        const char* what;
        int baseOwner;
        int mode;
        TLBattleOnBase* battle;
        bool netClient;
        int deploying;
        bool opens;
    } cases[] = {
        {"attacking a base", 1, 0, nullptr, false, -1, true},
        {"no base", -1, 0, nullptr, false, -1, false},
        {"the base's owner", 0, 0, nullptr, false, -1, false},
        {"a battle from a base", 1, 1, nullptr, false, -1, false},
        {"a campaign's battle from a base", 1, 1, &campaign, false, -1, false},
        {"the planner's battle for a base", 1, 1, &planner, false, -1, true},
        {"the planner's battle in the editor's preview", 1, 2, &planner, false, -1, false},
        {"the owner of the planner's base", 0, 1, &planner, false, -1, false},
        {"a network game", 1, 0, nullptr, true, -1, false},
        {"someone deploying", 1, 0, nullptr, false, 3, false},
        {"someone deploying in the planner's battle", 1, 1, &planner, false, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts with the panel down, so a toggle that is let through can only open it.
        landingOverlay->hide();
        levelHost.baseOwner = c.baseOwner;
        levelHost.mode = c.mode;
        fight.battle = c.battle;
        levelHost.netClient = c.netClient;
        levelHost.deployingPlayer = c.deploying;
        run("tl_desant_toggle ()");
        EXPECT_EQ(c.opens, landingOverlay->isVisible());
        // Closing is tried only where the panel did open; elsewhere a further toggle would just be
        // refused again.
        if (!c.opens)
            continue;
        run("tl_desant_toggle ()");
        EXPECT_FALSE(landingOverlay->isVisible());
        // Opened once more, so that the close function has something to close; the check before
        // left the panel down.
        run("tl_desant_toggle () tl_desant_close ()");
        EXPECT_FALSE(landingOverlay->isVisible());
    }
}

TEST_F(TLScriptFunctionsInterfaceTest, theScreensSwitchesReachTheModuleAndTheUnitManager)
{
    // The first four calls end in the module's host, the last two in flags of the unit manager, so
    // both objects are looked at.
    run("tl_enable_landing_window (false) tl_enable_kamikaze_mode (false) tl_set_only_direct_action (true) "
        "tl_set_icons_type (2) tl_show_directions () tl_show_ranges ()");
    EXPECT_FALSE(screen.landingWindow);
    EXPECT_FALSE(screen.kamikaze);
    EXPECT_TRUE(screen.directOnly);
    EXPECT_EQ(2, screen.iconMode);
    EXPECT_TRUE(manager->ShowDirections);
    EXPECT_TRUE(manager->ShowRanges);
    // Each switch is also turned back, which shows that the functions pass their value on and
    // don't just set one state.
    run("tl_hide_directions () tl_hide_ranges () tl_enable_kamikaze_mode (true)");
    EXPECT_FALSE(manager->ShowDirections);
    EXPECT_FALSE(manager->ShowRanges);
    EXPECT_TRUE(screen.kamikaze);

    // Modes beyond the five are refused, with the reason in the log.
    RecordingLogSink log;
    run("tl_set_icons_type (7) tl_set_icons_type (-1)");
    // Still the 2 set above: a refused mode leaves the previous one in place and isn't moved to
    // the nearest allowed value. Each of the two calls logs its own line.
    EXPECT_EQ(2, screen.iconMode);
    EXPECT_EQ(2, log.countContaining("tl_set_icons_type"));
}
