#pragma once

#include <OgreOverlayElement.h>

namespace Ogre
{
class OverlayElementFactory;
}

namespace OgreExt
{
class GuiElement;

// Creation, lookup and destruction of the layer's elements over the engine's
// overlay manager.  Holds no state of its own; main thread only.
class GuiManager
{
public:
    static GuiManager& getSingleton();

    // Raises the engine exception (number 9, quiet in silent mode) when no
    // element has the name or it is not a layer element.
    GuiElement* getGuiElement(const Ogre::String& name, bool isTemplate = false);
    // Null when missing, without logging.
    GuiElement* findGuiElement(const Ogre::String& name, bool isTemplate = false);

    // These raise when the name is taken, the type is unknown or the template is
    // missing.  A template instance's children are named
    // "<instance name>/<template child name>".  An empty type takes the
    // template's type.
    GuiElement* createGuiElement(const Ogre::String& typeName, const Ogre::String& name, bool isTemplate = false);
    GuiElement* createGuiElementFromTemplate(const Ogre::String& templateName, const Ogre::String& typeName,
                                             const Ogre::String& name, bool isTemplate = false);
    // An element no manager knows by name; destroy it with
    // `destroyGuiElementFromFactory`.
    GuiElement* createGuiElementFromFactory(const Ogre::String& typeName, const Ogre::String& name);

    // Detaches the element from its parent or overlay, lets it release its parts
    // (`uninitialise`), then destroys it.  Its children stay, detached.  A
    // missing name raises.
    void destroyGuiElement(const Ogre::String& name, bool isTemplate = false);
    void destroyGuiElement(GuiElement* element, bool isTemplate = false);
    void destroyGuiElementFromFactory(GuiElement* element);

    // The manager takes the factory for good (see GuiElementFactory).  A second
    // factory for a type name replaces the first, which is deleted.
    void addGuiElementFactory(Ogre::OverlayElementFactory* factory);

private:
    GuiElement* adopt(Ogre::OverlayElement* element, bool isTemplate);
    static void detach(Ogre::OverlayElement* element);
};
}
