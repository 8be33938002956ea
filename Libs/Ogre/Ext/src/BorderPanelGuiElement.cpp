#include "OgreExt/BorderPanelGuiElement.h"

#include <OgreStringConverter.h>

namespace OgreExt
{
const Ogre::String BorderPanelGuiElement::TYPE_NAME = "BorderPanel";
BorderPanelGuiElement::CmdEnableBorder BorderPanelGuiElement::msCmdEnableBorder;

Ogre::String BorderPanelGuiElement::CmdEnableBorder::doGet(const void* target) const
{
    auto* panel = dynamic_cast<const BorderPanelGuiElement*>(static_cast<const Ogre::StringInterface*>(target));
    return panel ? Ogre::StringConverter::toString(panel->isBorderEnabled()) : Ogre::String();
}

void BorderPanelGuiElement::CmdEnableBorder::doSet(void* target, const Ogre::String& value)
{
    if (auto* panel = dynamic_cast<BorderPanelGuiElement*>(static_cast<Ogre::StringInterface*>(target)))
        panel->setEnableBorder(Ogre::StringConverter::parseBool(value));
}

BorderPanelGuiElement::BorderPanelGuiElement(const Ogre::String& name)
    : BorderPanelGuiElement(name, "BorderPanelGuiElement")
{
}

BorderPanelGuiElement::BorderPanelGuiElement(const Ogre::String& name, const char* dictionaryName)
    : OrderedContainer<Ogre::BorderPanelOverlayElement>(name)
{
    if (createParamDictionary(dictionaryName))
        addBorderPanelParameters();
}

void BorderPanelGuiElement::addBorderPanelParameters()
{
    Ogre::BorderPanelOverlayElement::addBaseParameters();
    addGuiParameters(getParamDictionary());
}

const Ogre::MaterialPtr& BorderPanelGuiElement::getMaterial() const
{
    return materialToDraw(mMaterial);
}

void BorderPanelGuiElement::setEnableBorder(bool on)
{
    if (on == mBorderEnabled)
        return;
    mBorderEnabled = on;
    _positionsOutOfDate();
    mGeomUVsOutOfDate = true;
}

Ogre::Real BorderPanelGuiElement::getLeftBorderSize() const
{
    return mBorderEnabled ? Ogre::BorderPanelOverlayElement::getLeftBorderSize() : 0;
}

Ogre::Real BorderPanelGuiElement::getRightBorderSize() const
{
    return mBorderEnabled ? Ogre::BorderPanelOverlayElement::getRightBorderSize() : 0;
}

Ogre::Real BorderPanelGuiElement::getTopBorderSize() const
{
    return mBorderEnabled ? Ogre::BorderPanelOverlayElement::getTopBorderSize() : 0;
}

Ogre::Real BorderPanelGuiElement::getBottomBorderSize() const
{
    return mBorderEnabled ? Ogre::BorderPanelOverlayElement::getBottomBorderSize() : 0;
}

void BorderPanelGuiElement::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    if (mBorderEnabled)
        Ogre::BorderPanelOverlayElement::_updateRenderQueue(queue);
    else
        Ogre::PanelOverlayElement::_updateRenderQueue(queue);
}

void BorderPanelGuiElement::updatePositionGeometry()
{
    if (mBorderEnabled)
    {
        Ogre::BorderPanelOverlayElement::updatePositionGeometry();
        return;
    }
    // Lay the centre out over the whole panel, keeping the sizes for later.
    const Ogre::Real left = mLeftBorderSize;
    const Ogre::Real right = mRightBorderSize;
    const Ogre::Real top = mTopBorderSize;
    const Ogre::Real bottom = mBottomBorderSize;
    mLeftBorderSize = mRightBorderSize = mTopBorderSize = mBottomBorderSize = 0;
    Ogre::BorderPanelOverlayElement::updatePositionGeometry();
    mLeftBorderSize = left;
    mRightBorderSize = right;
    mTopBorderSize = top;
    mBottomBorderSize = bottom;
}
}
