/*
 * Builds an overlay element from a template and keeps it placed over a formation marker. show()
 * runs the whole path: it checks that the panel may appear, fills it through refresh(), passes the
 * marker's map point to setWorldPosition(), which projects it and moves the element, and makes the
 * element visible last. Later calls to updateScreenPosition() project the stored point again. The
 * flag mShown and the element are separate: a panel can count as shown while its element is hidden
 * or was never made.
 */
#include "SLFishPanel.h"

#include "GuiElementUtil.h"
#include "Log.h"
#include "SLFishManager.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>

#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <exception>
#include <set>

namespace
{
// One line per missing piece of data, not one per marker.
void logMissingPanelData(const std::string& what)
{
    // Shared by all panels and kept until the program ends, so a text that was logged once stays
    // silent for later markers too.
    static std::set<std::string> logged;
    if (logged.insert(what).second)
        logError("SLFishPanel", "the markers' panels have no " + what);
}
}

// The name is also the root of the children's names, which findChild() relies on. With prefix
// "Panel" and marker 7 the element is "Panel7" and its health child "Panel7/Health".
SLFishPanel::SLFishPanel(std::int32_t markerId, const std::string& prefix, const std::string& templateName)
    : mName(prefix + std::to_string(markerId)), mMarkerId(markerId)
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    // Without a screen (the headless worlds) there is nothing to draw on.
    if (overlays == nullptr)
        return;
    Ogre::Overlay* overlay = overlays->getByName(OVERLAY);
    if (overlay == nullptr || !overlays->hasOverlayElement(templateName, true))
    {
        logMissingPanelData(std::string("overlay '") + OVERLAY + "' or template '" + templateName + "'");
        return;
    }
    try
    {
        Ogre::OverlayElement* made =
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(templateName, "", mName)
                ->getOverlayElement();
        // add2D() takes a container. An element of another type is destroyed right here, because
        // mElement stays null and the destructor would then skip it.
        mElement = dynamic_cast<Ogre::OverlayContainer*>(made);
        if (mElement == nullptr)
        {
            logMissingPanelData("container in the template '" + templateName + "'");
            destroyGuiElementTree(made);
            return;
        }
        overlay->add2D(mElement);
    }
    catch (const std::exception& error)
    {
        logError("SLFishPanel::SLFishPanel", "cannot make '" + mName + "': " + error.what());
        // A failure after the cast would otherwise leave a pointer that the destructor and show()
        // take for a usable element.
        mElement = nullptr;
    }
}

SLFishPanel::~SLFishPanel()
{
    if (mElement == nullptr)
        return;
    // The element leaves the overlay before it is destroyed, so that the overlay does not keep a
    // pointer to a dead element.
    if (Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(OVERLAY))
        overlay->remove2D(mElement);
    destroyGuiElementTree(mElement);
}

void SLFishPanel::hide()
{
    hideElement();
    mShown = false;
}

void SLFishPanel::setWorldPosition(const Ogre::Vector3& position)
{
    mWorldPosition = position;
    updateScreenPosition();
}

SLFormationFish* SLFishPanel::getMarker() const
{
    return theSLFishManager != nullptr ? dynamic_cast<SLFormationFish*>(theSLFishManager->getFish(mMarkerId))
                                       : nullptr;
}

SLFormation* SLFishPanel::getFormation() const
{
    const SLFormationFish* marker = getMarker();
    if (marker == nullptr || theSLFormationManager == nullptr || marker->getFormationId() < 0)
        return nullptr;
    return theSLFormationManager->getFormation(marker->getFormationId());
}

void SLFishPanel::show()
{
    const SLFormation* formation = getFormation();
    const SLFormationFish* marker = getMarker();
    if (!isKindSwitchedOn() || formation == nullptr || marker == nullptr || standsAside(*formation))
        return;
    // Set before the test for units: a formation without units counts as shown, though its element
    // is not made visible here.
    setShownFlag(true);
    if (formation->getAllUnits().empty())
        return;
    refresh();
    // The map's y becomes the world's z, and the height goes into y: a marker at (120, 45) gives
    // the point (120, 70, 45).
    setWorldPosition(Ogre::Vector3(marker->getMapPosition().x, HEIGHT_ABOVE_MAP, marker->getMapPosition().y));
    showElement();
}

void SLFishPanel::updateScreenPosition()
{
    const SLFormation* formation = getFormation();
    if (formation == nullptr)
    {
        hide();
        return;
    }
    Ogre::Vector2 pixel;
    // The projection also guards the next step: it returns false without an element, so mElement
    // is not null below.
    if (!isShown() || standsAside(*formation) || !projectWorldPosition(pixel))
        return;
    // Screen y grows downwards, so the lifts are subtracted: a point at y 400 with no extra lift
    // puts the panel at 370.
    mElement->setPosition(pixel.x, pixel.y - MARKER_LIFT - extraLift());
}

void SLFishPanel::showElement()
{
    if (mElement != nullptr)
        mElement->show();
}

void SLFishPanel::hideElement()
{
    if (mElement != nullptr)
        mElement->hide();
}

bool SLFishPanel::projectWorldPosition(Ogre::Vector2& pixel) const
{
    if (mElement == nullptr)
        return false;
    const Ogre::Vector3 projected = SLLevelHost::get()->projectToScreen(mWorldPosition);
    pixel = Ogre::Vector2(projected.x, projected.y);
    return true;
}

void SLFishPanel::setElementMaterial(Ogre::OverlayElement& element, const std::string& material)
{
    if (!Ogre::MaterialManager::getSingleton().resourceExists(material, Ogre::RGN_DEFAULT))
    {
        logMissingPanelData("material '" + material + "'");
        return;
    }
    element.setMaterialName(material);
}

Ogre::OverlayElement* SLFishPanel::findChild(const std::string& path) const
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    const std::string name = mName + path;
    // The manager pointer is used only when mElement is set, and an element can exist only if the
    // constructor found the manager.
    return mElement != nullptr && overlays->hasOverlayElement(name) ? overlays->getOverlayElement(name) : nullptr;
}
