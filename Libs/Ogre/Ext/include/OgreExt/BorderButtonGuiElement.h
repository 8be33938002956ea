#pragma once

#include "OgreExt/ButtonElement.h"
#include "OgreExt/BorderPanelGuiElement.h"

namespace OgreExt
{
// The layer's "BorderButton": a button over a border panel (see ButtonElement).
class BorderButtonGuiElement : public BorderPanelGuiElement, public ButtonElement
{
public:
    static const Ogre::String TYPE_NAME;

    explicit BorderButtonGuiElement(const Ogre::String& name);
    ~BorderButtonGuiElement() override;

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
