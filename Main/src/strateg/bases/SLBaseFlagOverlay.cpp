/*
 * Draws a base's flag with Ogre overlay elements. create() checks for the overlay system, the
 * overlay and the template, builds a panel from the template and adds it to the overlay; on
 * failure it gives null, which a flag takes as having no element. Texts and widths go to the
 * panel's children, found by the panel's name plus their path. The destructor undoes create().
 */
#include "SLBaseFlagOverlay.h"

#include "GuiElementUtil.h"
#include "Log.h"
#include "SLTextHelpers.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/TextAreaGuiElement.h>

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <exception>

namespace
{
const char* const FLAG_CREATE = "SLBaseFlagOverlay::create";

// One line for the missing data, not one per base.
void logMissingFlagData()
{
    static bool logged = false;
    if (!logged)
        logError(FLAG_CREATE, std::string("the bases' flags have no overlay '") + SLBaseFlagOverlay::OVERLAY
                                  + "' or template '" + SLBaseFlagOverlay::TEMPLATE + "'");
    logged = true;
}

// Only an OverlayContainer can be added to an overlay with add2D(). An element of another kind is
// destroyed at once, since no flag would own it, and the result is null.
Ogre::OverlayContainer* makeFlagContainer(const std::string& name)
{
    Ogre::OverlayElement* made =
        OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(SLBaseFlagOverlay::TEMPLATE, "", name)
            ->getOverlayElement();
    auto* container = dynamic_cast<Ogre::OverlayContainer*>(made);
    if (container == nullptr)
    {
        logError(FLAG_CREATE, std::string("the template '") + SLBaseFlagOverlay::TEMPLATE + "' is no panel");
        destroyGuiElementTree(made);
    }
    return container;
}
}

std::unique_ptr<SLBaseFlagElement> SLBaseFlagOverlay::create(const std::string& name)
{
    // The pointer form can be tested for null, while getSingleton() expects the manager to exist.
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (overlays == nullptr)
        return nullptr;
    Ogre::Overlay* overlay = overlays->getByName(OVERLAY);
    // The `true` asks among the templates instead of the elements made from them.
    if (overlay == nullptr || !overlays->hasOverlayElement(TEMPLATE, true))
    {
        logMissingFlagData();
        return nullptr;
    }
    // Ogre reports its failures as exceptions; caught here, one costs a single flag its element
    // and not the whole map.
    try
    {
        Ogre::OverlayContainer* container = makeFlagContainer(name);
        if (container == nullptr)
            return nullptr;
        overlay->add2D(container);
        // The constructor is private, so std::make_unique could not call it.
        return std::unique_ptr<SLBaseFlagElement>(new SLBaseFlagOverlay(name, container));
    }
    catch (const std::exception& error)
    {
        logError(FLAG_CREATE, "cannot make '" + name + "': " + error.what());
        return nullptr;
    }
}

SLBaseFlagOverlay::SLBaseFlagOverlay(std::string name, Ogre::OverlayContainer* element)
    : mName(std::move(name)), mElement(element)
{
    mElement->hide();
}

SLBaseFlagOverlay::~SLBaseFlagOverlay()
{
    // Taken out before it is destroyed, or the overlay would keep a pointer to a dead element. The
    // overlay is looked up again because it may be gone by now.
    if (Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().getByName(OVERLAY))
        overlay->remove2D(mElement);
    destroyGuiElementTree(mElement);
}

void SLBaseFlagOverlay::show()
{
    mElement->show();
}

void SLBaseFlagOverlay::hide()
{
    mElement->hide();
}

void SLBaseFlagOverlay::setPosition(float x, float y)
{
    mElement->setPosition(x, y);
}

float SLBaseFlagOverlay::getHeight() const
{
    return mElement->getHeight();
}

void SLBaseFlagOverlay::setWidth(float width)
{
    mElement->setWidth(width);
}

Ogre::OverlayElement* SLBaseFlagOverlay::findChild(const std::string& child) const
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    const std::string name = mName + child;
    // For "BaseFlag_7" and "/BaseName" this looks up "BaseFlag_7/BaseName". The name is tested
    // first because getOverlayElement() throws for an unknown one.
    return overlays.hasOverlayElement(name) ? overlays.getOverlayElement(name) : nullptr;
}

void SLBaseFlagOverlay::setCaption(const std::string& child, const StringW& text)
{
    if (Ogre::OverlayElement* element = findChild(child))
        element->setCaption(utf16ToUtf8(text));
}

float SLBaseFlagOverlay::getTextWidth(const std::string& child) const
{
    const auto* area = dynamic_cast<const OgreExt::TextAreaGuiElement*>(findChild(child));
    // The leading :: picks the free function, which this method's own name would hide. A child
    // that is no text area gives 0 as well.
    return area != nullptr ? ::getTextWidth(area) : 0.0f;
}

void SLBaseFlagOverlay::setChildWidth(const std::string& child, float width)
{
    if (Ogre::OverlayElement* element = findChild(child))
        element->setWidth(width);
}
