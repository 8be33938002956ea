#pragma once

#include "OgreExt/ButtonElement.h"
#include "OgreExt/PanelGuiElement.h"

namespace OgreExt
{
// The layer's "Button": a button over a panel (see ButtonElement).
class ButtonGuiElement : public PanelGuiElement, public ButtonElement
{
public:
    static const Ogre::String TYPE_NAME;

    explicit ButtonGuiElement(const Ogre::String& name);
    ~ButtonGuiElement() override;

    const Ogre::String& getTypeName() const override { return TYPE_NAME; }

    void setEnabled(bool enabled) override;
    void setCaption(const Ogre::DisplayString& caption) override;
    const Ogre::DisplayString& getCaption() const override;
    void processEvent(InputEvent* event) override;
    void _update() override;

protected:
    Ogre::OverlayContainer* buttonContainer() override { return this; }
    GuiElement* buttonGui() override { return this; }

private:
    mutable Ogre::DisplayString mCaptionCopy;
};
}
