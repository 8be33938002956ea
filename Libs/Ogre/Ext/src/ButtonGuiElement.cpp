/*
 * Defines the "Button" type name and a constructor that forwards to the base.
 */
#include "OgreExt/ButtonGuiElement.h"

namespace OgreExt
{
const Ogre::String ButtonGuiElement::TYPE_NAME = "Button";

ButtonGuiElement::ButtonGuiElement(const Ogre::String& name)
    : ButtonGuiElementBase<PanelGuiElement>(name, "ButtonGuiElement")
{
}
}
