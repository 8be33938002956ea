/*
 * A two-state button drawn through its picture part: a click flips the state, the "check" action
 * event goes out to the listeners, and after that the picture gets the material for the new state.
 * The two material names come in as script parameters or through setters. A change of state, of
 * the name in use or of the lighting ends in checkStateMaterial().
 */
#include "QMGuiCtrls/CCheckBoxGuiElement.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/MouseEvent.h>

#include <OgreMaterial.h>

namespace QM
{
CCmdString<CCheckBoxGuiElement> CCheckBoxGuiElement::msCmdOnMaterialName(
    &CCheckBoxGuiElement::getOnStateMaterialName, &CCheckBoxGuiElement::setOnStateMaterialName);
CCmdString<CCheckBoxGuiElement> CCheckBoxGuiElement::msCmdOffMaterialName(
    &CCheckBoxGuiElement::getOffStateMaterialName, &CCheckBoxGuiElement::setOffStateMaterialName);

CCheckBoxGuiElement::CCheckBoxGuiElement(const Ogre::String& name) : CPictTextGuiElement(name)
{
    // Only the parts draw.
    setTransparent(true);
    if (createParamDictionary("CCheckBoxGuiElement"))
        CCheckBoxGuiElement::addBaseParameters();
    // The box listens to itself, so clicks have to land on it and not on its parts.
    setChildrenProcessEvents(false);
    addMouseListener(this);
}

// The listener links to itself and its parts go with the listener side.
CCheckBoxGuiElement::~CCheckBoxGuiElement() = default;

const Ogre::String& CCheckBoxGuiElement::getTypeName() const
{
    static const Ogre::String typeName(CheckboxTypeName);
    return typeName;
}

void CCheckBoxGuiElement::addBaseParameters()
{
    CPictTextGuiElement::addBaseParameters();
    Ogre::ParamDictionary* dictionary = getParamDictionary();
    dictionary->addParameter(Ogre::ParameterDef("on_state_material",
                                                "Material name to show then the element is on.", Ogre::PT_STRING),
                             &msCmdOnMaterialName);
    dictionary->addParameter(
        Ogre::ParameterDef("off_state_material", "Material name to show then the element's state is off.",
                           Ogre::PT_STRING),
        &msCmdOffMaterialName);
}

void CCheckBoxGuiElement::setState(bool state, bool notify)
{
    // Set before the event goes out, so that a listener asking for the state already sees the new
    // one.
    mState = state;
    if (notify)
    {
        OgreExt::ActionEvent event(static_cast<OgreExt::GuiElement*>(this), ACTION_PERFORMED, "check", 0, 0);
        // The token has to be taken before the listeners run: it is shared, so it can still be
        // read when the box is gone.
        const std::shared_ptr<bool> alive = OgreExt::ActionTarget::aliveToken();
        OgreExt::ActionTarget::processActionEvent(&event);
        // A listener may destroy the check box (a dialog closing on the click).
        if (!*alive)
            return;
    }
    // Reads mState again rather than `state`, so the picture stays right if a listener called
    // setState() meanwhile.
    checkStateMaterial();
}

void CCheckBoxGuiElement::setOnStateMaterialName(const Ogre::String& name)
{
    mOnMaterial = name;
    // The name not in use is only stored; it shows at the next change of state.
    if (mState)
        checkStateMaterial();
}

void CCheckBoxGuiElement::setOffStateMaterialName(const Ogre::String& name)
{
    mOffMaterial = name;
    if (!mState)
        checkStateMaterial();
}

void CCheckBoxGuiElement::setLighting(bool on, int period)
{
    // A negative period becomes 0, since the cast would otherwise turn -1 into a huge unsigned
    // value.
    OgreExt::GuiElement::setLighting(on, static_cast<unsigned long>(period < 0 ? 0 : period));
    checkStateMaterial();
}

void CCheckBoxGuiElement::checkStateMaterial()
{
    Ogre::OverlayElement* picture = getPictureElement();
    if (picture == nullptr)
        return;
    Ogre::String name = mState ? mOnMaterial : mOffMaterial;
    // With no name for the current state the picture keeps the material it had.
    if (name.empty())
        return;
    setMaterialName(name);
    // While lit, the picture follows the material the box really holds after the call above, whose
    // name may differ from the one asked for.
    if (isLighting() && getMaterial())
        name = getMaterial()->getName();
    picture->setMaterialName(name);
}

void CCheckBoxGuiElement::mouseClicked(OgreExt::MouseEvent* event)
{
    const std::shared_ptr<bool> alive = OgreExt::ActionTarget::aliveToken();
    setState(!mState, true);
    if (*alive && event != nullptr)
        event->consume();
}
}
