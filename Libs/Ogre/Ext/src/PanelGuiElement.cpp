/*
 * Sizes a panel overlay to its visible children and repeats its texture at that texture's own
 * pixel size, each on request. Every _update settles the size first, then lets the base class
 * update the panel, and last derives the tiling from the resulting size. Script parameters live in
 * a dictionary filled once per dictionary name, with the guards and the auto_size command added on
 * top of the engine's entries.
 */
#include "OgreExt/PanelGuiElement.h"

#include "ParameterGuard.h"

#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreStringConverter.h>
#include <OgreTechnique.h>
#include <OgreTexture.h>
#include <OgreTextureUnitState.h>

namespace OgreExt
{
namespace
{
class CmdAutoSize : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        // Ogre hands over the object as a StringInterface pointer turned into void, so the cast
        // back must name that same type before dynamic_cast can look for the panel.
        auto* panel = dynamic_cast<const PanelGuiElement*>(static_cast<const Ogre::StringInterface*>(target));
        return panel ? Ogre::StringConverter::toString(panel->isAutoSize()) : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (auto* panel = dynamic_cast<PanelGuiElement*>(static_cast<Ogre::StringInterface*>(target)))
            panel->setAutoSize(Ogre::StringConverter::parseBool(value));
    }
};
CmdAutoSize msCmdAutoSize;
}

const Ogre::String PanelGuiElement::TYPE_NAME = "Panel";

PanelGuiElement::PanelGuiElement(const Ogre::String& name) : PanelGuiElement(name, "PanelGuiElement") {}

PanelGuiElement::PanelGuiElement(const Ogre::String& name, const char* dictionaryName)
    : OrderedContainer<Ogre::PanelOverlayElement>(name)
{
    // True only for the first panel with this dictionary name; later ones share the filled
    // dictionary.
    if (createParamDictionary(dictionaryName))
        addPanelParameters();
}

void PanelGuiElement::addPanelParameters()
{
    Ogre::PanelOverlayElement::addBaseParameters();
    addGuiParameters(getParamDictionary());
    // Has to come after addBaseParameters, since a guard can only wrap a command already in the
    // dictionary.
    ParameterGuard::requireValueCount(getParamDictionary(), "tiling", 3);
    ParameterGuard::requireValueCount(getParamDictionary(), "uv_coords", 4);
    getParamDictionary()->addParameter(
        Ogre::ParameterDef("auto_size", "true: the panel encloses its visible children.", Ogre::PT_BOOL),
        &msCmdAutoSize);
}

const Ogre::MaterialPtr& PanelGuiElement::getMaterial() const
{
    return materialToDraw(mMaterial);
}

void PanelGuiElement::setNeedTiling(bool on)
{
    mNeedTiling = on;
    // No real width matches -1, so the next _update works out the tiling afresh.
    mTiledForWidth = -1;
    if (!on)
        setTiling(1, 1);
}

void PanelGuiElement::setAutoSize(bool on)
{
    mAutoSize = on;
    _positionsOutOfDate();
}

void PanelGuiElement::_update()
{
    if (mAutoSize)
        applyAutoSize();
    OrderedContainer<Ogre::PanelOverlayElement>::_update();
    if (mNeedTiling)
        applyTiling();
}

void PanelGuiElement::applyTiling()
{
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    const Ogre::Real width = mWidth * manager.getViewportWidth();
    const Ogre::Real height = mHeight * manager.getViewportHeight();
    if (width == mTiledForWidth && height == mTiledForHeight)
        return;
    if (!mMaterial || mMaterial->getNumTechniques() == 0)
        return;
    Ogre::Pass* pass = mMaterial->getTechnique(0)->getPass(0);
    if (pass == nullptr || pass->getNumTextureUnitStates() == 0)
        return;
    // A texture the resources lack leaves the panel untiled: the engine
    // throws for the size of a texture it could not load.
    const Ogre::TextureUnitState* unit = pass->getTextureUnitState(0);
    if (unit->getNumFrames() == 0 || !unit->_getTexturePtr(0))
        return;
    const std::pair<size_t, size_t> size = unit->getTextureDimensions();
    if (size.first == 0 || size.second == 0)
        return;
    // A width of 0.5 on a 1024 pixel viewport is 512 pixels, so a texture 128 pixels wide repeats
    // 4 times. The size is noted only after success; after an early return above, the next _update
    // tries again.
    setTiling(width / Ogre::Real(size.first), height / Ogre::Real(size.second));
    mTiledForWidth = width;
    mTiledForHeight = height;
}

void PanelGuiElement::applyAutoSize()
{
    Ogre::Real right = 0;
    Ogre::Real bottom = 0;
    bool any = false;
    for (Ogre::OverlayElement* child : getOrderedChildren())
    {
        if (!child->isVisible())
            continue;
        any = true;
        right = std::max(right, child->_getLeft() + child->_getWidth());
        bottom = std::max(bottom, child->_getTop() + child->_getHeight());
    }
    // Children spanning 0.1 to 0.4 and 0.2 to 0.6 give a right edge of 0.6. With no visible child
    // the panel keeps its size instead of collapsing to zero.
    if (any && (right != mWidth || bottom != mHeight))
        _setDimensions(right, bottom);
}
}
