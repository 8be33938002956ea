/*
 * Drives the movement menu with real overlay elements but without a window: its two bars, its
 * buttons, the orders behind them and their form on the network. The fixture parses the overlay
 * script and then builds the menu on it. A test makes and selects units, calls update so the menu
 * shows their values, and feeds it scroll or click events. The results are read from the units'
 * own fields, from the captions, from a script hook or from the command sender. The sender and the
 * log sink replace a global object while they live, so their lifetime decides what they catch.
 */
#include "TLMovementMenu.h"

#include "Log.h"
#include "MovementMenuOverlay.h"
#include "NetDataChunk.h"
#include "PanelTestSupport.h"
#include "ScriptContext.h"
#include "TLUIPanelSender.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/ScrollBarGuiElement.h"
#include "OgreExt/ScrollEvent.h"

#include <OgreDataStream.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The level's command layer in a network game: keeps what the menu gives.
class MenuCommandSender : public TLUIPanelSender
{
public:
    MenuCommandSender() { install(this); }
    // Empties the global slot, so that no later command is given to a sender that is gone.
    ~MenuCommandSender() override { install(nullptr); }
    bool sendPanelCommand(std::uint16_t kind, const NetDataChunk& payload) override
    {
        kinds.push_back(kind);
        // A copy is kept, because the caller's chunk need not outlive the call.
        sent.push_back(std::make_shared<NetDataChunk>(payload));
        return true;
    }
    std::vector<std::uint16_t> kinds;
    std::vector<std::shared_ptr<NetDataChunk>> sent;
};

// Every line the menu logs at the normal level, for as long as it lives.
class InfoLines : public LogSink
{
public:
    // Takes the place of the current sink and passes nothing on to it. The destructor puts the
    // earlier sink back, so nested sinks have to end in the reverse order of their creation.
    InfoLines() : mPrevious(getLogSink()) { setLogSink(this); }
    ~InfoLines() override { setLogSink(mPrevious); }
    void write(const std::string& line, int level) override
    {
        if (level == 1 && line.find("TLMovementMenu") != std::string::npos)
            lines.push_back(line);
    }
    std::vector<std::string> lines;

private:
    LogSink* mPrevious;
};

class TLMovementMenuTest : public PanelUnitsFixture
{
protected:
    TLMovementMenuTest()
    {
        // The menu works on named overlay elements, so the script is parsed before the menu is
        // built. The stream reads the string's own memory, neither copying nor freeing it, so the
        // string has to live until the parsing is done.
        std::string script = MOVEMENT_MENU_OVERLAY_SCRIPT;
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream("MenuTest.overlay", script.data(), script.size(), false, true));
        Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
        menu = std::make_unique<TLMovementMenu>();
        panelHost.script = std::make_unique<ScriptContext>("menu");
    }
    ~TLMovementMenuTest() override
    {
        // The menu goes first, while the elements it listens to still exist. The overlays follow,
        // then their elements, and the GUI and overlay systems go last, as members.
        menu.reset();
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
    }

    // The helpers below use the result at once, so the names passed to them must exist in the
    // parsed script.
    static OgreExt::GuiElement* element(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().findGuiElement(name);
    }
    // Null when the element is of another type than a scroll bar.
    static OgreExt::ScrollBarGuiElement* bar(const char* name)
    {
        return dynamic_cast<OgreExt::ScrollBarGuiElement*>(element(name));
    }
    static std::string caption(const std::string& name) { return utf16ToUtf8(element(name)->getCaptionW()); }
    // Asks for the element's own flag, which can be true while the overlay is hidden. menuShown
    // asks for the overlay's flag.
    static bool visible(const std::string& name) { return element(name)->getOverlayElement()->isVisible(); }
    bool menuShown() const { return Ogre::OverlayManager::getSingleton().getByName(TLMovementMenu::OVERLAY)->isVisible(); }

    // The band goes straight into the fields, so a test starts from exactly these numbers without
    // giving an order first.
    TLAirUnit& plane(const std::string& name, std::int32_t player, float bandLow, float bandHigh)
    {
        TLAirUnit& built = aircraft(name, player);
        built.FlyingHeightMin = bandLow;
        built.FlyingHeightMax = bandHigh;
        return built;
    }
    // The speeds are written as fields too, which also allows a ship with a maximum of 0.
    TorpedoTestShip& vessel(const std::string& name, std::int32_t player, float speed, float maxSpeed)
    {
        TorpedoTestShip& built = ship(name, player);
        built.MaxSpeed = maxSpeed;
        built.CurSpeed = speed;
        return built;
    }
    // The event goes directly to the menu and the bar itself does not move. The position counts
    // from the upper end, so 0 asks for the greatest value.
    void scrollTo(const char* barName, unsigned top)
    {
        OgreExt::ScrollEvent event(bar(barName), OgreExt::ScrollEvent::SCROLL_PERFORMED, 0, 0, top, 10, 110);
        menu->scrollPerformed(&event);
    }

    // The overlay system comes first because it creates the overlay manager the other parts work
    // with. Members are destroyed in reverse order, so it is also the last to go.
    std::unique_ptr<Ogre::OverlaySystem> overlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::GuiSystem> gui = std::make_unique<OgreExt::GuiSystem>();
    std::unique_ptr<TLMovementMenu> menu;
};
}

TEST_F(TLMovementMenuTest, isBuiltHiddenAndListensToItsControls)
{
    EXPECT_EQ(TLMovementMenu::get(), menu.get());
    EXPECT_FALSE(menuShown());
    for (const char* name : {TLMovementMenu::LEVEL_BUTTON, TLMovementMenu::MAX_BUTTON, TLMovementMenu::SELF_BUTTON})
        EXPECT_TRUE(element(name)->hasActionListener(menu.get())) << name;
    for (const char* name : {TLMovementMenu::HEIGHT_BAR, TLMovementMenu::SPEED_BAR})
        EXPECT_TRUE(bar(name)->hasScrollListener(menu.get())) << name;
    // Both pointers are converted while the menu is alive. After the reset they are just addresses
    // to look for and are not followed.
    OgreExt::ScrollListener* heard = menu.get();
    OgreExt::ActionListener* clicked = menu.get();
    menu.reset();
    EXPECT_EQ(TLMovementMenu::get(), nullptr);
    EXPECT_FALSE(bar(TLMovementMenu::SPEED_BAR)->hasScrollListener(heard));
    EXPECT_FALSE(element(TLMovementMenu::SELF_BUTTON)->hasActionListener(clicked));
}

TEST_F(TLMovementMenuTest, twoAircraftPutTheHeightBarAtTheMiddleOfTheirBands)
{
    // The middles of the two bands are 600 and 1000, and their mean is the 800 used below.
    plane("P1", 0, 500, 700);
    plane("P2", 0, 900, 1100);
    select({"P1", "P2"});
    menu->update(true);
    EXPECT_TRUE(menuShown());
    // Middle 800 on 200 to 2000, from the top: 1200 × 100 / 1800, cut.
    EXPECT_EQ(bar(TLMovementMenu::HEIGHT_BAR)->getTopVisible(), 66u);
    EXPECT_TRUE(visible(TLMovementMenu::HEIGHT_BAR));
    EXPECT_EQ(caption("TL/MovementMenu/UpHeight"), "2000.00");
    EXPECT_EQ(caption("TL/MovementMenu/DownHeight"), "200.00");
    EXPECT_FALSE(caption("TL/MovementMenu/HMark/Text").empty());
    // The selection has not changed, so the argument alone hides the menu.
    menu->update(false);
    EXPECT_FALSE(menuShown());
}

TEST_F(TLMovementMenuTest, shipsHideTheHeightControlsAndShowTheirSpeedScale)
{
    vessel("Destroyer", 0, 12, 20);
    vessel("Cruiser", 0, 9, 15);
    vessel("Equal", 0, 0, 0);
    struct Case
    {
        std::vector<std::string> selected;
        std::string upper;
        std::string lower;
    };
    // The captions fit a factor of 180: the highest maximum, 20, gives 3600, and the lowest
    // minimum, a third of 15, gives 900. The ship with a maximum of 0 pulls the lower end down to
    // 0, and alone it brings both ends to 0.
    const Case cases[] = {
        {{"Destroyer", "Cruiser"}, "3600.00", "900.00"},
        // Three ships, one of them without any speed range: no NaN.
        {{"Destroyer", "Cruiser", "Equal"}, "3600.00", "0.00"},
        {{"Equal"}, "0.00", "0.00"},
    };
    for (const Case& c : cases)
    {
        select(c.selected);
        menu->update(true);
        EXPECT_FALSE(visible(TLMovementMenu::HEIGHT_BAR));
        EXPECT_EQ(caption("TL/MovementMenu/UpVelo"), c.upper);
        EXPECT_EQ(caption("TL/MovementMenu/DownVelo"), c.lower);
        // An empty speed range must not push the bar off its scale of 0 to 100. The same holds for
        // the hidden height bar, for which no aircraft is selected.
        EXPECT_LE(bar(TLMovementMenu::SPEED_BAR)->getTopVisible(), 100u);
        EXPECT_LE(bar(TLMovementMenu::HEIGHT_BAR)->getTopVisible(), 100u);
    }
}

TEST_F(TLMovementMenuTest, scrollingTheHeightBarGivesTheAircraftANewBandAndTellsTheHook)
{
    TLAirUnit& mine = plane("P1", 0, 500, 700);
    TLAirUnit& enemy = plane("E1", 1, 500, 700);
    select({"P1", "E1"});
    menu->update(true);
    // The hook stores each band as text in a script table. The table is joined at the end and read
    // back through a single global.
    panelHost.script->doString("bands = {} function onHeight(band) bands[#bands + 1] = band.hMin .. '-' .. band.hMax end");
    menu->setHeightScript("onHeight");
    struct Case
    {
        unsigned top;
        float low;
        float high;
    };
    // Position 0 means 2000 and position 100 means 200. The new band reaches 150 to either side,
    // however wide the old one was, so the first is 1850 to 2150. At 200 the hook is told 50 to
    // 350, while the aircraft's own minimum is expected at 150.
    const Case cases[] = {{0, 1850, 2150}, {100, 150, 350}};
    for (const Case& c : cases)
    {
        scrollTo(TLMovementMenu::HEIGHT_BAR, c.top);
        EXPECT_FLOAT_EQ(mine.FlyingHeightMin, c.low) << c.top;
        EXPECT_FLOAT_EQ(mine.FlyingHeightMax, c.high) << c.top;
        // The enemy is selected as well, so it is left alone because of its owner, not for lack of
        // selection.
        EXPECT_FLOAT_EQ(enemy.FlyingHeightMin, 500.0f);
    }
    panelHost.script->doString("seen = table.concat(bands, ',')");
    EXPECT_EQ(panelHost.script->getGlobal("seen").getString(), "1850-2150,50-350");
}

TEST_F(TLMovementMenuTest, aClientSendsTheHeightAndTheMainMenuStopsEverything)
{
    plane("P1", 0, 500, 700);
    select({"P1"});
    menu->update(true);
    MenuCommandSender network;
    panelHost.netClient = true;
    scrollTo(TLMovementMenu::HEIGHT_BAR, 0);
    ASSERT_EQ(network.kinds, std::vector<std::uint16_t>({TLMovementMenu::COMMAND_KIND}));
    float value = 0.0f;
    std::uint32_t subKind = 99;
    // The payload holds the value as a float in its first four bytes and the sub-kind in the next
    // four. Copying the bytes makes no demand on their alignment.
    std::memcpy(&value, network.sent.front()->data, 4);
    std::memcpy(&subKind, network.sent.front()->data + 4, 4);
    EXPECT_FLOAT_EQ(value, 2000.0f);
    EXPECT_EQ(subKind, TLMovementMenu::SET_HEIGHT);
    // In the main menu the click has to be dropped, so the count stays at the one command the
    // scroll sent.
    panelHost.mainMenu = true;
    OgreExt::ActionEvent click(element(TLMovementMenu::MAX_BUTTON), OgreExt::ActionEvent::ACTION_PERFORMED,
                               TLMovementMenu::MAX_BUTTON, 0, 0);
    menu->actionPerformed(&click);
    EXPECT_EQ(network.kinds.size(), 1u);
}

TEST_F(TLMovementMenuTest, speedOrdersActOnTheOwnedShips)
{
    TorpedoTestShip& destroyer = vessel("Destroyer", 0, 12, 30);
    TorpedoTestShip& cruiser = vessel("Cruiser", 0, 9, 15);
    TorpedoTestShip& enemy = vessel("Enemy", 1, 3, 30);
    select({"Destroyer", "Cruiser", "Enemy"});
    // The slower of the two owned ships does 9 and sets the pace for both. The selected enemy does
    // 3 and is neither counted nor changed.
    TLMovementMenu::letLevelVeloSelectedUnits(0);
    EXPECT_FLOAT_EQ(destroyer.getSpeed(), 9.0f);
    EXPECT_FLOAT_EQ(cruiser.getSpeed(), 9.0f);
    EXPECT_FLOAT_EQ(enemy.getSpeed(), 3.0f);
    // Cruising is the middle of a ship's range (a third of its maximum up).
    TLMovementMenu::letOwnVeloSelectedUnits(0);
    // The destroyer's range is 10 to 30, with its middle at 20, and the cruiser's is 5 to 15, with
    // its middle at 10.
    EXPECT_FLOAT_EQ(destroyer.getSpeed(), 20.0f);
    EXPECT_FLOAT_EQ(cruiser.getSpeed(), 10.0f);
    // Above its cruising speed of 10, so the next order must not slow it down.
    cruiser.CurSpeed = 14.0f;
    TLMovementMenu::letOwnVeloSelectedUnits(0);
    EXPECT_FLOAT_EQ(cruiser.getSpeed(), 14.0f);
    TLMovementMenu::letMaxVeloSelectedUnits(0);
    EXPECT_FLOAT_EQ(destroyer.getSpeed(), 30.0f);
    EXPECT_FLOAT_EQ(cruiser.getSpeed(), 15.0f);
    EXPECT_FLOAT_EQ(enemy.getSpeed(), 3.0f);
}

TEST_F(TLMovementMenuTest, commandsComeBackAndHostileOnesAreRefused)
{
    TorpedoTestShip& destroyer = vessel("Destroyer", 0, 12, 30);
    select({"Destroyer"});
    InfoLines info;
    // Sub-kind 5 lies one past the orders the menu knows. It still gives a function that can be
    // run, but no line is logged for it.
    for (std::uint32_t subKind = 0; subKind <= 5; ++subKind)
    {
        NetDataChunk chunk;
        TLMovementMenu::writeCommand(chunk, 0, 7.5f, subKind);
        std::string error;
        // Reading and checking the chunk comes first; the order itself is carried out by the
        // function that is returned.
        const std::function<void()> run = TLMovementMenu::onCommandFromNet(chunk, error);
        ASSERT_TRUE(run) << error;
        run();
    }
    // Six commands give five lines, and their order shows which number means what: 0 level, 1
    // maximum, 2 cruising, 3 height, 4 speed.
    EXPECT_EQ(info.lines,
              std::vector<std::string>({"TLMovementMenu::onCommandFromNet: net: letLevelVeloSelectedUnitsFromNet",
                                        "TLMovementMenu::onCommandFromNet: net: letMaxVeloSelectedUnits",
                                        "TLMovementMenu::onCommandFromNet: net: letOwnVeloSelectedUnits",
                                        "TLMovementMenu::onCommandFromNet: net: letSetHeightSelectedUnits",
                                        "TLMovementMenu::onCommandFromNet: net: letSetVeloSelectedUnits"}));
    // Level, maximum, cruising, a height for no aircraft, 7.5, and sub-kind 5
    // leaves it there.
    struct Case
    {
        const char* label;
        float value;
        std::uint16_t size;
    };
    // A whole payload takes eight bytes, so seven is one short. The other two have the full size
    // and are refused for a value that no ship can sail at.
    const Case cases[] = {
        {"short", 1.0f, 7},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 8},
        {"infinite", std::numeric_limits<float>::infinity(), 8},
    };
    for (const Case& c : cases)
    {
        NetDataChunk chunk;
        TLMovementMenu::writeCommand(chunk, 0, c.value, TLMovementMenu::SET_SPEED);
        // Set after the command is written, so the first case differs from a valid one by its size
        // alone.
        chunk.size = c.size;
        std::string error;
        // A refusal is an empty function together with an error text, which leaves the caller
        // nothing to run.
        EXPECT_FALSE(TLMovementMenu::onCommandFromNet(chunk, error)) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
    // Checked after the refused commands, so it also shows that they left the speed alone.
    EXPECT_FLOAT_EQ(destroyer.getSpeed(), 7.5f);
}
