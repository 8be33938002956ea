/*
 * A bordered panel with the shared button behaviour, under its own parameter dictionary name.
 */
#include "OgreExt/BorderButtonGuiElement.h"

namespace OgreExt
{
const Ogre::String BorderButtonGuiElement::TYPE_NAME = "BorderButton";

BorderButtonGuiElement::BorderButtonGuiElement(const Ogre::String& name)
    : ButtonGuiElementBase<BorderPanelGuiElement>(name, "BorderButtonGuiElement")
{
}
}
