#pragma once

#include "OgreExt/ButtonElement.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/MouseTarget.h"
#include "OgreExt/WideText.h"

#include <memory>

namespace OgreExt
{
// The part of "Button" and "BorderButton" that depends on the panel they draw
// with: the engine's virtuals routed to ButtonElement.  `PanelBase` is one of
// the layer's panel classes and must offer the protected (name, dictionary
// name) constructor.
template <class PanelBase>
class ButtonGuiElementBase : public PanelBase, public ButtonElement
{
public:
    ~ButtonGuiElementBase() override { releaseCaption(); }

    void setEnabled(bool enabled) override
    {
        PanelBase::setEnabled(enabled);
        buttonEnabledChanged(enabled);
    }

    void setCaption(const Ogre::DisplayString& caption) override { setButtonCaption(WideText::fromDisplay(caption)); }

    const Ogre::DisplayString& getCaption() const override
    {
        mCaptionCopy = WideText::toDisplay(getButtonCaption());
        return mCaptionCopy;
    }

    void processEvent(InputEvent* event) override
    {
        // A listener may destroy the button while it hears the event.
        const std::shared_ptr<bool> alive = MouseTarget::aliveToken();
        buttonEventBefore(event);
        PanelBase::processEvent(event);
        if (*alive)
            buttonEventAfter(event);
    }

    void _update() override
    {
        layoutCaption();
        PanelBase::_update();
    }

protected:
    ButtonGuiElementBase(const Ogre::String& name, const char* dictionaryName) : PanelBase(name, dictionaryName)
    {
        if (!GuiElement::hasParameter(this->getParamDictionary(), "button_up_material"))
            ButtonElement::addButtonParameters(this->getParamDictionary());
    }

    Ogre::OverlayContainer* buttonContainer() override { return this; }
    GuiElement* buttonGui() override { return this; }

private:
    mutable Ogre::DisplayString mCaptionCopy;
};
}
