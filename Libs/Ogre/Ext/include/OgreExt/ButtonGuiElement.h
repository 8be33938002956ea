#pragma once

#include "OgreExt/ButtonGuiElementBase.h"
#include "OgreExt/PanelGuiElement.h"

namespace OgreExt
{
// The layer's "Button": a button over a panel (see ButtonElement).
class ButtonGuiElement : public ButtonGuiElementBase<PanelGuiElement>
{
public:
    static const Ogre::String TYPE_NAME;

    explicit ButtonGuiElement(const Ogre::String& name);

    const Ogre::String& getTypeName() const override { return TYPE_NAME; }
};
}
