/*
 * Offers the choice between single player, hosting and joining, and swaps a picture as the mouse
 * moves over the buttons. Single closes this menu and shows the new-game menu with this object as
 * its listener. When that menu closes, its command comes back through dialogClosed and is passed
 * on by close. Host and Join close the menu and write a log line.
 */
#include "SelectGameTypeMenu.h"

#include "Log.h"
#include "MenuElements.h"
#include "NewGameMenu.h"
#include "OverlayAccess.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/MouseEvent.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>

namespace
{
const char* const GAME_TYPE_BUTTONS[] = {SelectGameTypeMenu::SINGLE, SelectGameTypeMenu::HOST, SelectGameTypeMenu::JOIN};

// The buttons and their pictures, in the order they are tried: the last one
// under the mouse wins.
struct Picture
{
    const char* button;
    const char* material;
};
const Picture PICTURES[] = {{SelectGameTypeMenu::SINGLE, "QM/SelectGameType/CoolPictureSingle"},
                            {SelectGameTypeMenu::HOST, "QM/SelectGameType/CoolPictureCreateServer"},
                            {SelectGameTypeMenu::JOIN, "QM/SelectGameType/CoolPictureJoin"},
                            {SelectGameTypeMenu::CANCEL, "QM/SelectGameType/CoolPictureCancel"}};

// A substring test, so a command that holds more than the element's name still matches.
bool commandNames(const std::string& command, const char* name)
{
    return command.find(name) != std::string::npos;
}
}

SelectGameTypeMenu::SelectGameTypeMenu() : ModalOverlay(true)
{
    addCloseButton(CANCEL);
    for (const char* name : GAME_TYPE_BUTTONS)
        listenTo(name, this);
    if (OgreExt::EventProcessor* events = OgreExt::EventProcessor::getSingletonPtr())
        events->addMouseMotionListener(this);
}

SelectGameTypeMenu::~SelectGameTypeMenu()
{
    for (const char* name : GAME_TYPE_BUTTONS)
        stopListening(name, this);
    // The event processor was given a plain pointer to this object, so it must be removed before
    // the object goes away.
    if (OgreExt::EventProcessor* events = OgreExt::EventProcessor::getSingletonPtr())
        events->removeMouseMotionListener(this);
}

Ogre::Overlay* SelectGameTypeMenu::getOverlay()
{
    return findOverlay(OVERLAY);
}

void SelectGameTypeMenu::mouseMoved(OgreExt::MouseEvent* event)
{
    if (event == nullptr || event->getID() != OgreExt::MouseEvent::MOUSE_MOVED)
        return;
    Ogre::OverlayElement* picture = findOverlayElement(PICTURE);
    if (picture == nullptr || !isOverlayShown(OVERLAY))
        return;
    // Stays null when the mouse is over none of the buttons; the picture then keeps the last
    // material instead of going blank.
    const char* material = nullptr;
    for (const Picture& candidate : PICTURES)
    {
        Ogre::OverlayElement* button = findOverlayElement(candidate.button);
        if (button != nullptr && button->isVisible() && button->contains(event->getX(), event->getY()))
            material = candidate.material;
    }
    if (material != nullptr)
        picture->setMaterialName(material);
}

void SelectGameTypeMenu::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr)
        return;
    ModalOverlay::actionPerformed(event);
    if (event->isConsumed())
        return;
    const std::string command = event->getActionCommand();
    if (commandNames(command, SINGLE))
        openSingle();
    else if (commandNames(command, HOST) || commandNames(command, JOIN))
    {
        close(CANCEL);
        notYetAvailable(command);
    }
    else
        return;
    // Reached only for the three game types; other commands return above and leave the event
    // unconsumed.
    event->consume();
}

void SelectGameTypeMenu::openSingle()
{
    // This menu closes before the next one is shown. The new-game menu is created once and reused,
    // so it is refreshed on each opening to pick up a changed profile.
    close(CANCEL);
    if (!mNewGameMenu)
        mNewGameMenu = std::make_unique<NewGameMenu>();
    mNewGameMenu->refreshFromProfile();
    mNewGameMenu->show(this, true);
}

void SelectGameTypeMenu::notYetAvailable(const std::string& command)
{
    // The set is keyed by the command, so Host and Join each get their own single log line.
    if (mReported.insert(command).second)
        logInfo("SelectGameTypeMenu::actionPerformed", "'" + command + "' opens no dialog in this version");
}

// Does not filter: whatever command the new-game menu closed with is used for this menu too.
void SelectGameTypeMenu::dialogClosed(const std::string& command)
{
    close(command);
}
