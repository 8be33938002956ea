#pragma once

#include <OgreExt/GuiElementFactory.h>

// The factory of one control class whose type name is the character constant
// `TypeName`.  The type-name string is built on the first call and kept.
template <class Element, const char* TypeName>
class ElementFactory : public OgreExt::GuiElementFactory
{
public:
    Ogre::OverlayElement* createGuiElement(const Ogre::String& name) override { return OGRE_NEW Element(name); }

    const Ogre::String& getTypeName() const override
    {
        static const Ogre::String typeName(TypeName);
        return typeName;
    }
};
