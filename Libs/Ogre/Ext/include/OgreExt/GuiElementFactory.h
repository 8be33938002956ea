#pragma once

#include <OgreOverlayElementFactory.h>

namespace OgreExt
{
// A factory of layer elements.  Factories are heap objects handed to the
// engine's overlay manager for good: it deletes them when the overlay system
// goes, and there is no way to take one back.
class GuiElementFactory : public Ogre::OverlayElementFactory
{
public:
    Ogre::OverlayElement* createOverlayElement(const Ogre::String& name) override { return createGuiElement(name); }
    void destroyOverlayElement(Ogre::OverlayElement* element) override { destroyGuiElement(element); }

    virtual Ogre::OverlayElement* createGuiElement(const Ogre::String& name) = 0;
    virtual void destroyGuiElement(Ogre::OverlayElement* element) { OGRE_DELETE element; }
};

// The factory of one element class; `Element::TYPE_NAME` is the type name.
template <class Element>
class GuiElementFactoryOf : public GuiElementFactory
{
public:
    Ogre::OverlayElement* createGuiElement(const Ogre::String& name) override { return OGRE_NEW Element(name); }
    const Ogre::String& getTypeName() const override { return Element::TYPE_NAME; }
};
}
