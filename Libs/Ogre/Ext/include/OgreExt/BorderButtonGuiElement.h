#pragma once

#include "OgreExt/BorderPanelGuiElement.h"
#include "OgreExt/ButtonGuiElementBase.h"

namespace OgreExt
{
// The layer's "BorderButton": a button over a border panel (see ButtonElement).
class BorderButtonGuiElement : public ButtonGuiElementBase<BorderPanelGuiElement>
{
public:
    static const Ogre::String TYPE_NAME;

    explicit BorderButtonGuiElement(const Ogre::String& name);

    const Ogre::String& getTypeName() const override { return TYPE_NAME; }
};
}
