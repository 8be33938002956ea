#include "OgreExt/BorderButtonGuiElement.h"

#include "OgreExt/TextAreaGuiElement.h"

namespace OgreExt
{
const Ogre::String BorderButtonGuiElement::TYPE_NAME = "BorderButton";

BorderButtonGuiElement::BorderButtonGuiElement(const Ogre::String& name) : BorderPanelGuiElement(name, "BorderButtonGuiElement")
{
    if (!hasParameter(getParamDictionary(), "button_up_material"))
        ButtonElement::addButtonParameters(getParamDictionary());
}

BorderButtonGuiElement::~BorderButtonGuiElement()
{
    releaseCaption();
}

void BorderButtonGuiElement::setEnabled(bool enabled)
{
    BorderPanelGuiElement::setEnabled(enabled);
    buttonEnabledChanged(enabled);
}

void BorderButtonGuiElement::setCaption(const Ogre::DisplayString& caption)
{
    setButtonCaption(WideText::fromDisplay(caption));
}

const Ogre::DisplayString& BorderButtonGuiElement::getCaption() const
{
    mCaptionCopy = WideText::toDisplay(getButtonCaption());
    return mCaptionCopy;
}

void BorderButtonGuiElement::processEvent(InputEvent* event)
{
    // A listener may destroy the button while it hears the event.
    const std::shared_ptr<bool> alive = MouseTarget::aliveToken();
    buttonEventBefore(event);
    BorderPanelGuiElement::processEvent(event);
    if (*alive)
        buttonEventAfter(event);
}

void BorderButtonGuiElement::_update()
{
    layoutCaption();
    BorderPanelGuiElement::_update();
}
}
