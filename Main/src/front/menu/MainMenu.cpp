/*
 * Runs the main menu: it listens to the overlay's buttons, turns their commands into dialogs and
 * acts on what those dialogs report when they close. A click comes in through actionPerformed and
 * goes to handleCommand; a dialog's result comes back through dialogClosed, which may shut the
 * game down, report a lost connection or close the menu. The credits and game type dialogs are
 * made when first needed and then reused.
 */
#include "MainMenu.h"

#include "CreditsMenu.h"
#include "GameModuleManager.h"
#include "GuiTextLocalizer.h"
#include "Log.h"
#include "MainMenuModule.h"
#include "MessageBox.h"
#include "MsgBox.h"
#include "NetClient.h"
#include "NetServer.h"
#include "OverlayAccess.h"
#include "SelectGameTypeMenu.h"
#include "TLModuleServices.h"
#include "TacticLevelModule.h"
#include "TextConvert.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgrePanelOverlayElement.h>

namespace
{
// The constructor and destructor both walk this list, so a button added here is both connected and
// disconnected.
const char* const BUTTONS[] = {MainMenu::OPTION_BUTTON, MainMenu::LOAD_BUTTON, MainMenu::INFO_BUTTON,
                               MainMenu::NEW_BUTTON,    MainMenu::EXIT_BUTTON, MainMenu::CREDITS_BUTTON,
                               MainMenu::CREDITS_EXIT};
// The commands that only close the menu: the module hears them and starts a level.
const char* const START_COMMANDS[] = {"NewGame/Start", "StartLoadGame", "BPMenu/Start", "MeetingRoom/GameStarted"};

OgreExt::GuiElement* findButton(const char* name)
{
    // getSingleton may only be used once the object exists, so both systems are checked first and
    // a missing one counts as a missing button.
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr || OgreExt::GuiSystem::getSingletonPtr() == nullptr)
        return nullptr;
    return OgreExt::GuiManager::getSingleton().findGuiElement(name);
}

StringW missionsText(const std::string& key)
{
    // Without the tactical module the key itself is shown, so the text is never silently blank.
    return theTacticLevelModule != nullptr ? theTacticLevelModule->getMissionsText().getText(key) : utf8ToUtf16(key);
}
}

MainMenu::MainMenu() : ModalOverlay(false)
{
    for (const char* name : BUTTONS)
        if (OgreExt::GuiElement* button = findButton(name))
        {
            // Removing first keeps a button from holding this listener twice, which would handle
            // one click two times.
            button->removeActionListener(this);
            button->addActionListener(this);
        }
        else
            logWarning("MainMenu::MainMenu", std::string("no button '") + name + "'");
    if (Ogre::OverlayElement* version = findOverlayElement(VERSION_TEXT))
        version->setCaption(utf16ToUtf8(getTacticLevelText("IDS_VERSION")) + " " + VERSION);
}

MainMenu::~MainMenu()
{
    // The buttons can outlive the menu and would then call a destroyed listener. They are looked
    // up by name again, as no pointers to them are kept.
    for (const char* name : BUTTONS)
        if (OgreExt::GuiElement* button = findButton(name))
            button->removeActionListener(this);
}

Ogre::Overlay* MainMenu::getOverlay()
{
    return findOverlay(OVERLAY);
}

bool MainMenu::areCreditsShown() const
{
    return mCredits && mCredits->isShown();
}

void MainMenu::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    // The base class sees the event first, and what it consumes is not handled a second time here.
    ModalOverlay::actionPerformed(event);
    if (event->isConsumed())
        return;
    if (handleCommand(event->getActionCommand()))
        event->consume();
}

bool MainMenu::handleCommand(const std::string& command)
{
    // The two credits commands come before the check for shown credits, since the exit button has
    // to work while they cover the menu.
    if (command == CREDITS_BUTTON)
    {
        showCredits();
        return true;
    }
    if (command == CREDITS_EXIT)
    {
        closeCredits();
        return true;
    }
    // The credits cover the menu: its other buttons wait for them to end.
    if (areCreditsShown())
        return false;
    if (command == EXIT_BUTTON)
    {
        askExit();
        return true;
    }
    if (command == NEW_BUTTON || command == LOAD_BUTTON || command == SAVE_BUTTON || command == OPTION_BUTTON ||
        command == INFO_BUTTON)
    {
        // Without a module the info command falls through to the last branch and is only logged,
        // yet it still counts as handled.
        if (command == INFO_BUTTON && mModule != nullptr)
            mModule->showProfileMenu(false);
        else if (command == NEW_BUTTON)
            showGameTypes();
        else
            notYetAvailable(command);
        return true;
    }
    // No dialog of the menu can be up yet: the keys find nothing to close.
    return false;
}

void MainMenu::askExit()
{
    // This only puts the question. The shutdown itself waits in dialogClosed for the Yes command.
    showMessageBox(missionsText("IDS_AskExit"), MsgBox::TYPE_YES_NO, "MsgBox/Yes|shutdown ()", std::string(),
                   std::string(), true);
}

void MainMenu::showCredits()
{
    if (!mCredits)
        mCredits = std::make_unique<CreditsMenu>();
    mCredits->showCredits(this);
    // The menu's back panel is cleared whenever the credits are up, but the credits' own panel
    // only during an active battle.
    setBackTransparent(true);
    if (Ogre::OverlayElement* panel = findOverlayElement(CreditsMenu::MAIN_PANEL))
        if (auto* container = dynamic_cast<Ogre::PanelOverlayElement*>(panel))
            container->setTransparent(isBattleActivated());
}

void MainMenu::showGameTypes()
{
    if (!mGameTypeMenu)
        mGameTypeMenu = std::make_unique<SelectGameTypeMenu>();
    mGameTypeMenu->show(this, true);
}

void MainMenu::closeCredits()
{
    // The credits are closed only if they are up, while the back panel is set in either case: it
    // stays transparent if a battle is active and is opaque otherwise.
    if (areCreditsShown())
        mCredits->close(std::string());
    setBackTransparent(isBattleActivated());
}

void MainMenu::setBackTransparent(bool transparent)
{
    // A cast of a null pointer gives null, so a missing panel and an element of another type are
    // both passed over.
    if (auto* back = dynamic_cast<Ogre::PanelOverlayElement*>(findOverlayElement(MainMenuModule::BACK_PANEL)))
        back->setTransparent(transparent);
}

bool MainMenu::isBattleActivated()
{
    return theTacticLevelModule != nullptr && theTacticLevelModule->isActivated();
}

void MainMenu::notYetAvailable(const std::string& command)
{
    // insert reports true only for a command not yet in the set, so repeated clicks log one line.
    if (mReported.insert(command).second)
        logInfo("MainMenu::actionPerformed", "'" + command + "' opens no dialog in this version");
}

void MainMenu::dialogClosed(const std::string& command)
{
    if (command == "SS/MsgBox/MsgBoxScreen/Yes")
    {
        if (GameModuleManager* modules = GameModuleManager::getSingletonPtr())
            modules->shutdown();
        return;
    }
    if (command == CONNECTION_FAILED)
    {
        reportConnectionFailure();
        return;
    }
    // Any other command is ignored and leaves the menu open. A start command is passed on through
    // close.
    for (const char* start : START_COMMANDS)
        if (command == start)
        {
            close(command);
            return;
        }
}

std::string MainMenu::connectionFailureKey(int errorCode)
{
    // Codes without their own text, such as 11 or 12, fall to the general message of a lost
    // connection.
    switch (errorCode)
    {
    case 8:
        return "IDS_PLAYER_LIMIT_EXCEEDED";
    case 9:
        return "IDS_INVALID_PLAYER_NAME";
    case 10:
        return "IDS_CONNECTION_TIMED_OUT";
    case 13:
        return "IDS_CONNECTION_TERMINATED";
    default:
        return "IDS_CONNECTION_LOST";
    }
}

void MainMenu::reportConnectionFailure()
{
    // The error has to be read before the client is deleted below. With no client the code stays
    // as the error object was made.
    NetClientError error;
    if (theNetClient != nullptr)
        theNetClient->getError(error);
    showMessageBox(getGuiText(connectionFailureKey(error.code)), MsgBox::TYPE_OK, std::string());
    delete theNetClient;
    delete theNetServer;
}
