/*
 * Fills the credits overlay, puts its panel at the start position and moves it by elapsed time.
 * Showing resets the position, so reopened credits begin anew.
 */
#include "CreditsMenu.h"

#include "OverlayAccess.h"
#include "TacticLevelModule.h"
#include "TextConvert.h"

#include <OgreOverlay.h>
#include <OgreOverlayElement.h>

CreditsMenu::CreditsMenu() : ModalOverlay(true)
{
}

Ogre::Overlay* CreditsMenu::getOverlay()
{
    return findOverlay(OVERLAY);
}

void CreditsMenu::showCredits(DlgListener* listener)
{
    Ogre::OverlayElement* text = findOverlayElement(TEXT);
    if (text != nullptr && theTacticLevelModule != nullptr)
        text->setCaption(utf16ToUtf8(theTacticLevelModule->getMissionsText().getText("IDS_Credits_Text")));
    showMenu(listener);
}

void CreditsMenu::showMenu(DlgListener* listener)
{
    mScrollTop = START_TOP;
    if (Ogre::OverlayElement* panel = findOverlayElement(MOVE_PANEL))
        panel->setTop(mScrollTop);
    show(listener, false);
}

bool CreditsMenu::scroll(float seconds)
{
    Ogre::OverlayElement* panel = findOverlayElement(MOVE_PANEL);
    // Nothing moves here, so the position stays at its start and the answer remains true.
    if (panel == nullptr)
        return mScrollTop >= -MISSING_HEIGHT;
    mScrollTop -= SPEED * seconds;
    panel->setTop(mScrollTop);
    // With a panel height of 400, the way from 100 to -400 at 20 per second takes 25 seconds.
    return mScrollTop >= -panel->getHeight();
}

bool CreditsMenu::isShown()
{
    return isOverlayShown(OVERLAY);
}
