/*
 * Manages the player profiles behind a list, a name entry and a few buttons. fillProfileList
 * builds the rows and makes one profile current, and later clicks only move the selection until
 * Start or a double click runs startWithSelectedProfile. mCurrentName therefore holds the profile
 * last put in force here, which can differ from the selected row. Deletion takes a detour: the
 * question's Yes runs a script function that the constructor binds to deleteSelectedProfile.
 * Selections made by the code itself go through select, which keeps them from being taken for
 * clicks.
 */
#include "SelectProfileMenu.h"

#include "GuiTextLocalizer.h"
#include "MainMenu.h"
#include "MainMenuModule.h"
#include "MenuElements.h"
#include "MessageBox.h"
#include "MsgBox.h"
#include "OverlayAccess.h"
#include "Profile.h"
#include "ProfileManager.h"
#include "QuillmarApplication.h"
#include "ScriptArgs.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TLModuleServices.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/Clock.h>
#include <OgreExt/InputEvent.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <algorithm>

namespace
{
// CANCEL is listened to like the rest and not given to addCloseButton, because actionPerformed
// decides whether the dialog may close.
const char* const PROFILE_ELEMENTS[] = {SelectProfileMenu::START, SelectProfileMenu::DELETE, SelectProfileMenu::CREATE,
                                SelectProfileMenu::CANCEL, SelectProfileMenu::LIST};
// What a folder name cannot hold on any system the game runs on.
const char16_t FORBIDDEN[] = u"\"*/:<>?\\|";

ProfileManager* profiles()
{
    return ProfileManager::getSingletonPtr();
}

void applyProfileOptions()
{
    if (theQMApp != nullptr)
        theQMApp->applyUserOptions(true);
}
}

SelectProfileMenu::SelectProfileMenu() : ModalOverlay(true)
{
    for (const char* name : PROFILE_ELEMENTS)
        listenTo(name, this);
    fillProfileList();
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->getCurrentContext()->registerFunction(DELETE_FUNCTION, this,
                                                       &SelectProfileMenu::deleteSelectedProfile,
                                                       ScriptArgs{DELETE_FUNCTION, "-"});
}

SelectProfileMenu::~SelectProfileMenu()
{
    for (const char* name : PROFILE_ELEMENTS)
        stopListening(name, this);
    // The script function is bound to this object, so it must not outlive it.
    if (ScriptManager* scripts = ScriptManager::getSingletonPtr())
        scripts->getCurrentContext()->removeGlobal(DELETE_FUNCTION);
}

Ogre::Overlay* SelectProfileMenu::getOverlay()
{
    return findOverlay(OVERLAY);
}

QM::CListBoxGuiElementNew* SelectProfileMenu::list()
{
    return dynamic_cast<QM::CListBoxGuiElementNew*>(findOverlayElement(LIST));
}

StringW SelectProfileMenu::cleanProfileName(const StringW& typed)
{
    StringW name;
    // The length leaves out the array's terminating zero. "A/B: 1" becomes "AB 1", while ". ." or
    // a name of forbidden characters only ends as an empty string, since all_of is true for an
    // empty range.
    for (char16_t c : typed)
        if (std::char_traits<char16_t>::find(FORBIDDEN, sizeof(FORBIDDEN) / sizeof(char16_t) - 1, c) == nullptr)
            name += c;
    const bool onlyDots = std::all_of(name.begin(), name.end(), [](char16_t c) { return c == u'.' || c == u' '; });
    return onlyDots ? StringW() : name;
}

void SelectProfileMenu::showProfiles(DlgListener* listener)
{
    fillProfileList();
    show(listener, true);
}

// The manager gets the profile before the options are applied. Null is allowed here and is used
// when the current profile is about to be deleted.
void SelectProfileMenu::makeCurrent(Profile* profile)
{
    if (ProfileManager* manager = profiles())
        manager->setCurrentProfile(profile);
    applyProfileOptions();
}

// Rebuilds the rows and picks the current profile again. Without profiles the entry shows the
// default player name and nothing is made current.
void SelectProfileMenu::fillProfileList()
{
    QM::CListBoxGuiElementNew* rows = list();
    if (rows != nullptr)
    {
        rows->setMultipleSelect(false);
        rows->removeAll();
    }
    StringW shown = getTacticLevelText("IDS_DEFAULT_PLAYER");
    ProfileManager* manager = profiles();
    mHasProfiles = manager != nullptr && !manager->getProfiles().empty();
    if (mHasProfiles)
        shown = manager->getProfiles().front()->getName();
    for (std::size_t i = 0; mHasProfiles && i < manager->getProfiles().size(); ++i)
    {
        Profile* profile = manager->getProfiles()[i].get();
        const int row = rows != nullptr ? rows->addItem(profile->getName()) : -1;
        // The first profile is taken as a fallback and a later one marked as last used replaces
        // it. With three profiles and only the third marked, row 0 is made current, row 1 is
        // skipped and row 2 takes over. If several are marked, the last one wins.
        if (i != 0 && !profile->isLastUsed())
            continue;
        shown = profile->getName();
        mCurrentName = shown;
        select(row);
        makeCurrent(profile);
    }
    setMenuCaption(PROFILE_NAME, shown);
    setMenuCaption(NEW_PROFILE, shown);
    if (Ogre::OverlayElement* statistics = findOverlayElement(STATISTICS))
        statistics->hide();
}

StringW SelectProfileMenu::selectedName() const
{
    QM::CListBoxGuiElementNew* rows = list();
    // An index outside the rows counts as no selection, and callers see that as an empty name.
    if (rows == nullptr || rows->getSelectIndex() < 0 || rows->getSelectIndex() >= rows->getItemCount())
        return StringW();
    return rows->getItem(rows->getSelectIndex());
}

// Puts the selected profile in force, shows the main menu and closes the dialog. If no profile
// matches the selection, mCurrentName stays and the main menu is shown all the same.
void SelectProfileMenu::startWithSelectedProfile()
{
    const StringW name = selectedName();
    ProfileManager* manager = profiles();
    Profile* chosen = manager != nullptr && !name.empty() ? manager->findProfile(name) : nullptr;
    if (name == mCurrentName)
    {
        if (chosen != nullptr)
            makeCurrent(chosen);
    }
    else if (chosen != nullptr)
    {
        chosen->setLastUsed(true);
        // Must run before mCurrentName is overwritten, as that name is the only way to the
        // previous profile. It may find nothing, for instance after that profile was deleted.
        if (Profile* previous = manager->findProfile(mCurrentName))
            previous->setLastUsed(false);
        mCurrentName = name;
        makeCurrent(chosen);
    }
    if (MainMenuModule* menu = findMainMenuModule())
        menu->showMainMenuDialog();
    setMenuCaption(MainMenu::PROFILE_TEXT, getTacticLevelText("IDS_CURRENT_PROFILE") + u": " + mCurrentName);
    Ogre::Overlay* overlay = getOverlay();
    // Closes only a visible dialog, so the method can also be called while the dialog is not on
    // screen.
    if (overlay != nullptr && overlay->isVisible())
        close(START);
}

void SelectProfileMenu::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    ModalOverlay::actionPerformed(event);
    if (event->isConsumed())
        return;
    const std::string command = event->getActionCommand();
    if (command == START)
    {
        if (mHasProfiles)
            startWithSelectedProfile();
    }
    else if (command == DELETE)
    {
        if (mHasProfiles)
            askDelete();
        event->consume();
    }
    else if (command == CANCEL)
    {
        // Cancelling is refused while the application has no current profile.
        if (theQMApp != nullptr && theQMApp->getCurrentProfile() != nullptr)
            close(CANCEL);
    }
    else if (command == CREATE)
        createProfile();
    else if (command.compare(0, std::char_traits<char>::length(LIST), LIST) == 0 && !mSelecting)
        rowClicked(event->getModifiers());
}

void SelectProfileMenu::askDelete()
{
    // Nothing is deleted yet. The Yes button carries the script call "delete_profile ()", which
    // leads to deleteSelectedProfile.
    showMessageBox(getGuiText("M_AreYouCertain"), MsgBox::TYPE_YES_NO,
                   std::string("MsgBox/Yes|") + DELETE_FUNCTION + " ()", std::string(), std::string(), true);
}

void SelectProfileMenu::createProfile()
{
    const StringW name = cleanProfileName(menuCaption(NEW_PROFILE));
    // The cleaned name goes back into the entry, so the player sees what is really used, even when
    // an empty or existing name ends the method below.
    setMenuCaption(NEW_PROFILE, name);
    ProfileManager* manager = profiles();
    if (name.empty() || manager == nullptr || manager->findProfile(name) != nullptr)
        return;
    Profile* profile = manager->createProfile(name, true);
    if (profile == nullptr)
        return;
    profile->save();
    mHasProfiles = true;
    // The new row is selected but not made current; that happens when the player starts with it.
    if (QM::CListBoxGuiElementNew* rows = list())
        select(rows->addItem(name));
}

// The list tells its listeners of a selection by program as of a click;
// the dialog's own choices are no clicks of the player.
void SelectProfileMenu::select(int row)
{
    QM::CListBoxGuiElementNew* rows = list();
    if (rows == nullptr || row < 0)
        return;
    // The flag is up only around setSelectIndex, so it holds back the notifications that arrive
    // during that call and no real click afterwards.
    mSelecting = true;
    rows->setSelectIndex(row);
    mSelecting = false;
}

// A second left click soon after the first is a double click; the very
// first click has nothing to pair with.
void SelectProfileMenu::rowClicked(int modifiers)
{
    // Any click on a row copies its name to the entry; only left clicks count towards a double
    // click.
    setMenuCaption(NEW_PROFILE, selectedName());
    if ((modifiers & OgreExt::InputEvent::BUTTON0_MASK) == 0)
        return;
    const std::uint32_t now = OgreExt::Clock::getTickCount();
    // Unsigned subtraction stays right when the tick counter wraps: a click 100 ticks before the
    // wrap and one 100 after it are 200 apart. Exactly 300 is no longer a double click.
    const bool doubleClick = mClickSeen && now - mLastClick < DOUBLE_CLICK_MS;
    mClickSeen = true;
    mLastClick = now;
    if (doubleClick)
        startWithSelectedProfile();
}

void SelectProfileMenu::deleteSelectedProfile()
{
    // The text in the entry counts only when no row is selected. The name is read before the row
    // is removed below, as it cannot be read from the list afterwards.
    StringW name = menuCaption(NEW_PROFILE);
    QM::CListBoxGuiElementNew* rows = list();
    if (rows != nullptr && rows->getItemCount() > 0 && rows->getSelectIndex() >= 0)
        name = selectedName();
    if (name.empty())
        return;
    // The current profile is given up before the manager deletes it, so the application is not
    // left with a deleted profile as its current one.
    if (theQMApp != nullptr && theQMApp->getCurrentProfile() != nullptr
        && theQMApp->getCurrentProfile()->getName() == name)
        makeCurrent(nullptr);
    if (ProfileManager* manager = profiles())
        manager->deleteProfile(name);
    if (rows != nullptr && rows->getSelectIndex() >= 0)
        rows->removeItem(rows->getSelectIndex());
    if (rows != nullptr && rows->getItemCount() > 0)
    {
        // The first remaining row is only selected, not made current, so Cancel stays refused if
        // the current profile was the one deleted.
        select(0);
        setMenuCaption(PROFILE_NAME, StringW());
        setMenuCaption(NEW_PROFILE, rows->getItem(0));
    }
    else
        mHasProfiles = false;
}

// Translates the start commands of later menus into "NewGame/Start" for this dialog's listener.
// Other commands leave the dialog as it is.
void SelectProfileMenu::dialogClosed(const std::string& command)
{
    if (command == "NewCamp/Start" || command == "NewIBat/Start")
        close("NewGame/Start");
}
