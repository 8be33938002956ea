// The main-menu module in the staged game: the level a start command
// chooses, the credits, the Exit question, and what entering the menu does
// to a network game.

#include "Attribute.h"
#include "CreditsMenu.h"
#include "FrontStagedGame.h"
#include "GuiTextLocalizer.h"
#include "LoadingScreen.h"
#include "MainMenu.h"
#include "MessageBox.h"
#include "NetClient.h"
#include "NetServer.h"
#include "OverlayAccess.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TacticLevelModule.h"
#include "TextSource.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/CursorOverlay.h"

#include <OgreOverlayContainer.h>
#include <OgrePanelOverlayElement.h>

#include <gtest/gtest.h>

namespace
{
// Each test enters the menu in a staged game, hands it a command, a click or a key, and draws
// frames one at a time. A command can choose the next module at once, but the switch itself comes
// with the following frame, whose false result means that the menu has been deactivated. Much of
// what is checked is global: the network client and server, the message box, the splash screen and
// the overlays. A test that enters the menu twice ends the loop in between, because the harness's
// enterCurrent replaces its running module without deactivating it.
bool cursorShown()
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    return cursor != nullptr && cursor->getCursorGui() != nullptr && cursor->getCursorGui()->isVisible();
}

void setBackMission(QuillmarApplication& application, bool on)
{
    // The reference leads to the application's own value, so setValue changes the setting in
    // place. The type code is checked first because the static_cast below does not check it.
    const AttributeRef& value = application.getConfigValue(MainMenuModule::BACK_MISSION_KEY);
    ASSERT_TRUE(value && value->typeCode() == ATTR_BOOLEAN);
    static_cast<BooleanAttribute&>(*value).setValue(on);
}

// The network's texts are not what these tests look at.
class NoTexts : public TextSource
{
public:
    StringW getText(const std::string&) const override { return StringW(); }
};

// A panel taken out of its overlay and gone.
void removeElement(const char* name)
{
    Ogre::OverlayElement* element = findOverlayElement(name);
    ASSERT_NE(nullptr, element);
    // Detached by name before it is destroyed, so that no container still lists it as a child. An
    // element without a parent goes straight to the destruction.
    if (Ogre::OverlayContainer* parent = element->getParent())
        parent->removeChild(name);
    Ogre::OverlayManager::getSingleton().destroyOverlayElement(name);
}

Ogre::PanelOverlayElement* backPanel()
{
    // Null both when the element is missing and when it is no panel, so callers test the result
    // before they use it.
    return dynamic_cast<Ogre::PanelOverlayElement*>(findOverlayElement(MainMenuModule::BACK_PANEL));
}

class MainMenuStaged : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game is a member and is already built when SetUp runs. Its constructor catches a
        // failed application setup and leaves `menu` null, which ready() then reports.
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready());
    }

    // The menu entered and its first frames drawn.
    void enterMenu()
    {
        // A failed ASSERT in here leaves this helper but not the test that called it.
        game.start(MainMenuModule::MODULE_NAME);
        ASSERT_TRUE(game.frames(2));
        ASSERT_TRUE(isOverlayShown(MainMenu::OVERLAY));
    }

    Profile& profile()
    {
        // A profile that is already current is used as it is; "Tester" is made when there is none,
        // so the returned reference has a target.
        ProfileManager& profiles = *game.application->getProfileManager();
        if (profiles.getCurrentProfile() == nullptr)
            profiles.setCurrentProfile(profiles.createProfile(u"Tester", true));
        return *profiles.getCurrentProfile();
    }

    // BackMission is switched off before the application reads its configuration, so entering the
    // menu builds no battle unless a test turns it on with setBackMission.
    FrontStagedGame game{FrontStagedGame::withoutBackground};
};

TEST_F(MainMenuStaged, aStartCommandSwitchesToItsLevelOneFrameLater)
{
    // `type` goes into the profile's "Type" value, `strategic` into the menu's flag, and an empty
    // `next` means that the menu stays. For NewGame/Start, types 0 and 3 lead to TacticLevel
    // unless the flag is set, while 1, 2 and 4 lead to StrategLevel without it. BPMenu/Start with
    // type 1 still gives TacticLevel, so that command does not follow the type as NewGame/Start
    // does.
    struct Case { const char* command; std::int32_t type; bool strategic; const char* next; };
    const Case cases[] = {
        {"NewGame/Start", -1, false, ""},
        {"NewGame/Start", 0, false, "TacticLevel"},
        {"NewGame/Start", 3, false, "TacticLevel"},
        {"NewGame/Start", 0, true, "StrategLevel"},
        {"NewGame/Start", 3, true, "StrategLevel"},
        {"NewGame/Start", 1, false, "StrategLevel"},
        {"NewGame/Start", 2, false, "StrategLevel"},
        {"NewGame/Start", 4, false, "StrategLevel"},
        {"BPMenu/Start", 1, false, "TacticLevel"},
        {"MeetingRoom/GameStarted", 1, false, "TacticLevel"},
        {"StartLoadGame", 0, false, ""},
        {"Option/Cancel", 0, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.command) + " type " + std::to_string(c.type) + (c.strategic ? " strategic" : ""));
        enterMenu();
        // Both values have to be in place before dialogClosed, which settles the next module
        // during the call: getNextModule is read with no frame between.
        profile().setUserValue("Type", c.type);
        game.menu->setStrategicMission(c.strategic);
        game.menu->getMainMenu()->dialogClosed(c.command);
        EXPECT_EQ(c.next, game.menu->getNextModule());
        if (*c.next == 0)
        {
            EXPECT_TRUE(game.frame()) << "nothing to switch to, yet the menu's loop ended";
            EXPECT_EQ(MainMenuModule::MODULE_NAME, game.modules().getActiveModuleName());
            // The loop did not end by itself in this case, so the menu is deactivated by hand
            // before the next row enters it again.
            game.endLoop();
            continue;
        }
        // Called without `follow`, the frame deactivates the menu but does not enter the level;
        // only the manager's active name shows where the switch went.
        EXPECT_FALSE(game.frame()) << "the frame after the command goes on";
        EXPECT_FALSE(cursorShown());
        EXPECT_EQ(c.next, game.modules().getActiveModuleName());
        EXPECT_FALSE(game.menu->isStrategicMission()) << "leaving the menu keeps the campaign's mission flag";
    }
}

TEST_F(MainMenuStaged, aNetworkStartShowsTheWaitingScreenAndAnEmptySwitchGoesToTheDefaultModule)
{
    enterMenu();
    game.menu->getMainMenu()->dialogClosed("MeetingRoom/GameStarted");
    EXPECT_TRUE(isSplashScreenVisible());
    EXPECT_EQ(getGuiText("IDS_WAITING_OTHER_PLAYERS"), getSplashCaption());
    // Were the text missing and the key returned in its place, both sides of the comparison above
    // could be the same key and still agree.
    EXPECT_NE(u"IDS_WAITING_OTHER_PLAYERS", getSplashCaption()) << "the text is missing from the GUI table";
    hideSplashScreen();
    // This second request replaces the TacticLevel chosen by the start command, and the empty name
    // is turned into the default module's at once.
    game.menu->deactivateOnNextFrame("");
    EXPECT_EQ(g_DefaultModuleName, game.menu->getNextModule());
    EXPECT_FALSE(game.frame());
    EXPECT_EQ(g_DefaultModuleName, game.modules().getActiveModuleName());
}

TEST_F(MainMenuStaged, enteringTheMenuEndsANetworkGameButARefreshedBackgroundKeepsIt)
{
    const NoTexts texts;
    // The results of `new` are not kept because the objects make themselves known through
    // theNetServer and theNetClient, as the next assertions confirm. Entering the menu then clears
    // both pointers.
    new NetServer(texts);
    new NetClient();
    ASSERT_NE(nullptr, theNetServer);
    ASSERT_NE(nullptr, theNetClient);
    enterMenu();
    EXPECT_EQ(nullptr, theNetClient);
    EXPECT_EQ(nullptr, theNetServer);

    new NetServer(texts);
    new NetClient();
    // The fixture starts with the background off, so going on first and off second makes each pass
    // a real change.
    for (bool background : {true, false})
    {
        SCOPED_TRACE(background ? "background on" : "background off");
        setBackMission(*game.application, background);
        EXPECT_TRUE(game.menu->refreshBackground());
        ASSERT_TRUE(game.frames(2));
        EXPECT_EQ(background, game.menu->getBackgroundBattle() != nullptr);
        // The menu counts the GUI timers itself when no battle runs behind it, and leaves them
        // alone when one does.
        EXPECT_EQ(!background, game.menu->countsGuiTimers());
        ASSERT_NE(nullptr, backPanel());
        EXPECT_EQ(background, backPanel()->isTransparent());
        if (!background)
            EXPECT_EQ(MainMenuModule::BACK_MATERIAL, backPanel()->getMaterialName());
        EXPECT_NE(nullptr, theNetClient);
        EXPECT_NE(nullptr, theNetServer);
        EXPECT_TRUE(isOverlayShown(MainMenu::OVERLAY));
    }
    // The refreshes kept this second pair, so the test has to end it.
    delete theNetClient;
    delete theNetServer;
}

TEST_F(MainMenuStaged, withoutTheBackgroundAScriptsTimerFiresOnTime)
{
    enterMenu();
    ScriptContext& script = *ScriptManager::getSingletonPtr()->getCurrentContext();
    // One second is 29.4 frames of 34 ms: due in the 30th.
    ASSERT_EQ(0, script.doString("menu_timer_fired = false add_timer ('menu_timer_fired = true', 1, false)"));
    auto fired = [&] {
        return script.getGlobal("menu_timer_fired").getBoolean();
    };
    // 29 frames make 986 ms, just short of the second; the 30th brings 1020 ms. The timer was
    // added after the entry's own two frames, so those do not count.
    ASSERT_TRUE(game.frames(29));
    EXPECT_FALSE(fired()) << "the timer fired early";
    ASSERT_TRUE(game.frames(1));
    EXPECT_TRUE(fired()) << "the timer did not fire in its frame";
}

// The credits scroll at 20 units a second from 100 down until the 400 high
// panel has passed its origin: 25 seconds of frame time.
TEST_F(MainMenuStaged, creditsAskedForAtStartOpenEveryTimeAndEndAfterTheirScroll)
{
    // Set before the first entry and not repeated: the request has to survive the menu being left,
    // which the second pass and the last line check.
    game.menu->setStartRequest("Credits");
    for (int entry = 0; entry < 2; ++entry)
    {
        SCOPED_TRACE(entry == 0 ? "first entry" : "second entry");
        enterMenu();
        CreditsMenu* credits = game.menu->getMainMenu()->getCredits();
        ASSERT_NE(nullptr, credits);
        ASSERT_TRUE(credits->isShown());
        const Ogre::OverlayElement* text = findOverlayElement(CreditsMenu::TEXT);
        ASSERT_NE(nullptr, text);
        EXPECT_NE("IDS_Credits_Text", text->getCaption().asUTF8());
        int frames = 0;
        // The way from 100 to -400 is 500 units, or 25 seconds, which is about 736 frames of 34
        // ms. The limit of 2000 frames, 68 seconds, stops the test if the credits never end.
        while (credits->isShown() && frames < 2000)
        {
            ASSERT_TRUE(game.frame());
            ++frames;
        }
        const float seconds = float(frames) * float(FrontStagedGame::FRAME_MS) / 1000.0f;
        // The two frames drawn by enterMenu are not in the count; the tolerance of 0.15 s, a
        // little over four frames, leaves room for them.
        EXPECT_NEAR(25.0f, seconds, 0.15f) << frames << " frames";
        EXPECT_TRUE(isOverlayShown(MainMenu::OVERLAY));
        game.endLoop();
    }
    EXPECT_EQ("Credits", game.menu->getStartRequest());
}

TEST_F(MainMenuStaged, escapeEndsTheCreditsAndWithoutAMovingPanelNothingElseDoes)
{
    for (bool panel : {true, false})
    {
        SCOPED_TRACE(panel ? "moving panel" : "no moving panel");
        enterMenu();
        // Removed after the entry and before the click, so that the credits open without the panel
        // they would scroll.
        if (!panel)
            removeElement(CreditsMenu::MOVE_PANEL);
        ASSERT_TRUE(game.click(MainMenu::CREDITS_BUTTON));
        CreditsMenu* credits = game.menu->getMainMenu()->getCredits();
        ASSERT_NE(nullptr, credits);
        ASSERT_TRUE(credits->isShown());
        // 300 frames are 10.2 seconds, well inside the 25 second scroll. Without the panel 1500
        // frames, 51 seconds, pass twice that length and the credits must still be open.
        ASSERT_TRUE(game.frames(panel ? 300 : 1500));
        ASSERT_TRUE(credits->isShown());
        ASSERT_TRUE(game.press(SDL_SCANCODE_ESCAPE));
        EXPECT_FALSE(credits->isShown());
        EXPECT_TRUE(isOverlayShown(MainMenu::OVERLAY));
        game.endLoop();
    }
}

TEST_F(MainMenuStaged, whileTheCreditsRunTheMenusButtonsDoNothingAndLeaveTheEventUnconsumed)
{
    enterMenu();
    ASSERT_TRUE(game.click(MainMenu::CREDITS_BUTTON));
    ASSERT_TRUE(game.menu->getMainMenu()->areCreditsShown());
    ASSERT_TRUE(game.click(MainMenu::EXIT_BUTTON));
    EXPECT_FALSE(msgBoxShown()) << "Exit asked while the credits ran";
    for (const char* command : {MainMenu::NEW_BUTTON, MainMenu::LOAD_BUTTON, MainMenu::OPTION_BUTTON,
                                MainMenu::INFO_BUTTON, MainMenu::EXIT_BUTTON, MainMenu::CLOSE_VISIBLE})
    {
        SCOPED_TRACE(command);
        // Handed straight to the menu, past the mouse, so that the consumed flag can be read
        // afterwards. A new event for each command keeps one result from hiding another.
        OgreExt::ActionEvent event(nullptr, OgreExt::ActionEvent::ACTION_PERFORMED, command, 0, 0);
        game.menu->getMainMenu()->actionPerformed(&event);
        EXPECT_FALSE(event.isConsumed());
        EXPECT_FALSE(msgBoxShown());
        EXPECT_TRUE(game.menu->getMainMenu()->areCreditsShown());
    }
}

TEST_F(MainMenuStaged, exitAsksFirstNoKeepsTheMenuAndYesEndsTheLoop)
{
    enterMenu();
    ASSERT_TRUE(game.click(MainMenu::EXIT_BUTTON));
    ASSERT_TRUE(msgBoxShown());
    const Ogre::OverlayElement* text = findOverlayElement("MsgBox/MultiString");
    ASSERT_NE(nullptr, text);
    // The question is taken from the tactical level's mission texts and not from the GUI table, so
    // that module must exist even while the menu is shown.
    ASSERT_NE(nullptr, theTacticLevelModule);
    const std::string asked = utf16ToUtf8(theTacticLevelModule->getMissionsText().getText("IDS_AskExit"));
    EXPECT_NE("IDS_AskExit", asked) << "the question is missing from the missions' texts";
    EXPECT_EQ(asked, text->getCaption().asUTF8());
    ASSERT_TRUE(game.click("MsgBox/No"));
    EXPECT_FALSE(msgBoxShown());
    ASSERT_TRUE(game.frames(3)) << "No ended the game";
    EXPECT_TRUE(game.menu->isActive());

    ASSERT_TRUE(game.click(MainMenu::EXIT_BUTTON));
    ASSERT_TRUE(msgBoxShown());
    // The loop may end during the click's own frames or in the four after it; both count.
    EXPECT_TRUE(game.clickEndsLoop("MsgBox/Yes")) << "Yes did not end the loop";
    // An empty active name means that no module follows, unlike a switch to a level.
    EXPECT_EQ("", game.modules().getActiveModuleName());
}

TEST_F(MainMenuStaged, theMenusScriptCommandActsAsItsButtonsAndRefusesAWrongCall)
{
    enterMenu();
    ScriptContext& script = *ScriptManager::getSingletonPtr()->getCurrentContext();
    ASSERT_EQ(0, script.doString("main_menu_command ('MainMenu/CreditsButton')")) << script.getLastError();
    ASSERT_NE(nullptr, game.menu->getMainMenu()->getCredits());
    EXPECT_TRUE(game.menu->getMainMenu()->areCreditsShown());
    // No argument, a table in place of a string, and one argument too many: each must fail with an
    // error that names the command.
    for (const char* call : {"main_menu_command ()", "main_menu_command ({})", "main_menu_command ('a', 'b')"})
    {
        SCOPED_TRACE(call);
        EXPECT_NE(0, script.doString(call));
        EXPECT_NE(std::string::npos, script.getLastError().find("main_menu_command")) << script.getLastError();
    }
    EXPECT_TRUE(game.menu->getMainMenu()->areCreditsShown());
}

TEST_F(MainMenuStaged, aFailedConnectionIsToldAndEndsTheNetworkGame)
{
    enterMenu();
    const NoTexts texts;
    // Created after the entry, since entering the menu would already have ended them and the
    // checks below would prove nothing.
    new NetServer(texts);
    new NetClient();
    game.menu->getMainMenu()->dialogClosed(MainMenu::CONNECTION_FAILED);
    ASSERT_TRUE(msgBoxShown());
    const Ogre::OverlayElement* text = findOverlayElement("MsgBox/MultiString");
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(utf16ToUtf8(getGuiText("IDS_CONNECTION_LOST")), text->getCaption().asUTF8());
    EXPECT_EQ(nullptr, theNetClient);
    EXPECT_EQ(nullptr, theNetServer);
    ASSERT_TRUE(game.click("MsgBox/OK"));
    EXPECT_FALSE(msgBoxShown());
}

TEST(MainMenuConnection, aFailedConnectionNamesItsCause)
{
    struct Case { int code; const char* key; };
    // Codes 12 and 0 have no text of their own and fall back to the lost connection, the same key
    // that 11 gets.
    const Case cases[] = {{8, "IDS_PLAYER_LIMIT_EXCEEDED"}, {9, "IDS_INVALID_PLAYER_NAME"},
                          {10, "IDS_CONNECTION_TIMED_OUT"}, {11, "IDS_CONNECTION_LOST"},
                          {13, "IDS_CONNECTION_TERMINATED"}, {12, "IDS_CONNECTION_LOST"},
                          {0, "IDS_CONNECTION_LOST"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.key, MainMenu::connectionFailureKey(c.code)) << c.code;
}
} // namespace
