#include "OgreExt/ButtonGuiElement.h"

#include "OgreExt/TextAreaGuiElement.h"

namespace OgreExt
{
const Ogre::String ButtonGuiElement::TYPE_NAME = "Button";

ButtonGuiElement::ButtonGuiElement(const Ogre::String& name) : PanelGuiElement(name, "ButtonGuiElement")
{
    if (!hasParameter(getParamDictionary(), "button_up_material"))
        ButtonElement::addButtonParameters(getParamDictionary());
}

ButtonGuiElement::~ButtonGuiElement()
{
    releaseCaption();
}

void ButtonGuiElement::setEnabled(bool enabled)
{
    PanelGuiElement::setEnabled(enabled);
    buttonEnabledChanged(enabled);
}

void ButtonGuiElement::setCaption(const Ogre::DisplayString& caption)
{
    setButtonCaption(WideText::fromDisplay(caption));
}

const Ogre::DisplayString& ButtonGuiElement::getCaption() const
{
    mCaptionCopy = WideText::toDisplay(getButtonCaption());
    return mCaptionCopy;
}

void ButtonGuiElement::processEvent(InputEvent* event)
{
    // A listener may destroy the button while it hears the event.
    const std::shared_ptr<bool> alive = MouseTarget::aliveToken();
    buttonEventBefore(event);
    PanelGuiElement::processEvent(event);
    if (*alive)
        buttonEventAfter(event);
}

void ButtonGuiElement::_update()
{
    layoutCaption();
    PanelGuiElement::_update();
}
}
