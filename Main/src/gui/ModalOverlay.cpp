/*
 * Shows, centres and closes the overlay a derived dialog supplies through getOverlay, which is
 * asked again on each use. Buttons registered with addCloseButton send their action commands to
 * actionPerformed; a registered command goes on to close, which hides the overlay and reports to
 * the listener that show stored. Without a GUI system the overlay is shown and hidden directly.
 */
#include "ModalOverlay.h"

#include "DlgListener.h"
#include "Log.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <OgreExt/GuiElement.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

ModalOverlay::ModalOverlay(bool centreOnShow) : mCentreOnShow(centreOnShow)
{
}

ModalOverlay::~ModalOverlay()
{
    mCloseButtons.clear();
}

void ModalOverlay::actionPerformed(OgreExt::ActionEvent* event)
{
    // The map is keyed by element name, so a button closes the dialog only when its action command
    // equals the name it was registered under.
    if (event && mCloseButtons.count(event->getActionCommand()) != 0)
        close(event->getActionCommand());
}

void ModalOverlay::show(DlgListener* listener, bool modal)
{
    // Stored before the visibility test: showing a dialog that is already up still changes who
    // hears of its closing.
    mListener = listener;
    Ogre::Overlay* overlay = getOverlay();
    if (!overlay || overlay->isVisible())
        return;
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (modal && gui)
        gui->showModal(overlay);
    else
        overlay->show();
    if (mCentreOnShow)
        centreChildren(-1, -1);
}

void ModalOverlay::close(const std::string& command)
{
    if (Ogre::Overlay* overlay = getOverlay())
    {
        if (OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr())
            gui->hide(overlay);
        else
            overlay->hide();
    }
    // Comes last, so the listener finds the overlay hidden already.
    if (mListener)
        mListener->dialogClosed(command);
}

void ModalOverlay::addCloseButton(const std::string& name)
{
    if (hasCloseButton(name))
        return;
    OgreExt::GuiElement* button = OgreExt::GuiManager::getSingleton().findGuiElement(name);
    if (!button)
    {
        logError("ModalOverlay::addCloseButton", "GUI element with name " + name + " is not found!");
        return;
    }
    // Removed first so that a dialog already listening to this button is not registered twice.
    button->removeActionListener(this);
    button->addActionListener(this);
    mCloseButtons[name] = button;
}

void ModalOverlay::centreChildren(int width, int height)
{
    Ogre::Overlay* overlay = getOverlay();
    if (!overlay)
        return;
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    if (width < 0)
        width = manager.getViewportWidth();
    if (height < 0)
        height = manager.getViewportHeight();
    // Zero, passed in or reported by the viewport, falls back to 1024 by 768.
    if (width == 0)
        width = 1024;
    if (height == 0)
        height = 768;
    for (Ogre::OverlayContainer* element : overlay->get2DElements())
    {
        // Pixel elements centre on half the screen, others on 0.5: at width 1024 a 400 pixel
        // element gets left 512 - 200 = 312, a relative one of width 0.4 gets 0.5 - 0.2 = 0.3.
        const bool pixels = element->getMetricsMode() == Ogre::GMM_PIXELS;
        const Ogre::Real centreX = pixels ? Ogre::Real(width) / 2 : 0.5f;
        const Ogre::Real centreY = pixels ? Ogre::Real(height) / 2 : 0.5f;
        element->setPosition(centreX - element->getWidth() / 2, centreY - element->getHeight() / 2);
    }
}
