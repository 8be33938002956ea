/*
 * Creates, finds and destroys GUI elements through the engine's overlay manager, turning engine
 * exceptions on the creation paths into the layer's numbered error. Elements the manager registers
 * go through adopt, which refuses those that are not GUI elements and marks templates. Elements
 * made straight from a factory are not registered by name, so they need their own destroy call.
 * Both destroy paths first detach the element from its parent or overlay, then uninitialise it,
 * then free it.
 */
#include "OgreExt/GuiManager.h"

#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayElementFactory.h>
#include <OgreOverlayManager.h>

#include <algorithm>

namespace OgreExt
{
namespace
{
// The engine's lookups throw and its creation paths throw its own exception;
// the layer raises its numbered one instead.
constexpr int ENGINE_ERROR = 9;
}

GuiManager& GuiManager::getSingleton()
{
    static GuiManager manager;
    return manager;
}

// Asks hasOverlayElement first because the engine's lookup throws for an unknown name. Null means
// either no such element or one that is not a GUI element; getGuiElement reports both as not
// found.
GuiElement* GuiManager::findGuiElement(const Ogre::String& name, bool isTemplate)
{
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    if (!manager.hasOverlayElement(name, isTemplate))
        return nullptr;
    return GuiElement::from(manager.getOverlayElement(name, isTemplate));
}

GuiElement* GuiManager::getGuiElement(const Ogre::String& name, bool isTemplate)
{
    GuiElement* element = findGuiElement(name, isTemplate);
    if (element == nullptr)
        QM_THROW(ENGINE_ERROR, "GUI element with name '" + name + "' not found", "GuiManager::getGuiElement");
    return element;
}

GuiElement* GuiManager::createGuiElement(const Ogre::String& typeName, const Ogre::String& name, bool isTemplate)
{
    Ogre::OverlayElement* element = nullptr;
    try
    {
        element = Ogre::OverlayManager::getSingleton().createOverlayElement(typeName, name, isTemplate);
    }
    catch (const Ogre::Exception& e)
    {
        QM_THROW(ENGINE_ERROR, e.getDescription(), "GuiManager::createGuiElement");
    }
    return adopt(element, isTemplate);
}

GuiElement* GuiManager::createGuiElementFromTemplate(const Ogre::String& templateName, const Ogre::String& typeName,
                                                     const Ogre::String& name, bool isTemplate)
{
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    // An empty template name is let through: the engine then makes a plain element of the given
    // type.
    if (!templateName.empty() && !manager.hasOverlayElement(templateName, true))
        QM_THROW(ENGINE_ERROR, "GUI template '" + templateName + "' not found",
                 "GuiManager::createGuiElementFromTemplate");
    Ogre::OverlayElement* element = nullptr;
    try
    {
        element = manager.createOverlayElementFromTemplate(templateName, typeName, name, isTemplate);
    }
    catch (const Ogre::Exception& e)
    {
        QM_THROW(ENGINE_ERROR, e.getDescription(), "GuiManager::createGuiElementFromTemplate");
    }
    return adopt(element, isTemplate);
}

// The engine does not register such an element by name, so findGuiElement will not see it; release
// it with destroyGuiElementFromFactory.
GuiElement* GuiManager::createGuiElementFromFactory(const Ogre::String& typeName, const Ogre::String& name)
{
    Ogre::OverlayElement* element = nullptr;
    try
    {
        element = Ogre::OverlayManager::getSingleton().createOverlayElementFromFactory(typeName, name);
    }
    catch (const Ogre::Exception& e)
    {
        QM_THROW(ENGINE_ERROR, e.getDescription(), "GuiManager::createGuiElementFromFactory");
    }
    GuiElement* gui = GuiElement::from(element);
    if (gui == nullptr)
    {
        // Unregistered, the element can only be given back to its factory. The lookup by type
        // finds it, since that factory has just made the element.
        Ogre::OverlayManager::getSingleton().getOverlayElementFactoryMap().at(typeName)->destroyOverlayElement(element);
        QM_THROW(ENGINE_ERROR, "type '" + typeName + "' does not make GUI elements",
                 "GuiManager::createGuiElementFromFactory");
    }
    return gui;
}

// Last step of the registered creation paths. An element of the wrong kind is destroyed again
// before the error is raised, so a failed creation leaves nothing registered under the name.
GuiElement* GuiManager::adopt(Ogre::OverlayElement* element, bool isTemplate)
{
    GuiElement* gui = GuiElement::from(element);
    if (gui == nullptr)
    {
        // Copied because the error text needs the name after the element is gone.
        const Ogre::String name = element->getName();
        Ogre::OverlayManager::getSingleton().destroyOverlayElement(element, isTemplate);
        QM_THROW(ENGINE_ERROR, "element '" + name + "' is not a GUI element", "GuiManager::adopt");
    }
    if (isTemplate)
        gui->setTemplate(true);
    return gui;
}

// Takes the element out of whatever holds it, so that no parent or overlay keeps a pointer to
// something about to be freed. An element with a parent is not at an overlay's top level, so the
// first branch is enough for it.
void GuiManager::detach(Ogre::OverlayElement* element)
{
    if (Ogre::OverlayContainer* parent = element->getParent())
    {
        parent->removeChild(element->getName());
        return;
    }
    GuiElement* gui = GuiElement::from(element);
    Ogre::Overlay* overlay = gui ? gui->getOverlay() : nullptr;
    if (overlay != nullptr && element->isContainer())
    {
        auto* container = static_cast<Ogre::OverlayContainer*>(element);
        const auto& tops = overlay->get2DElements();
        // The element's overlay pointer alone does not show that it sits at the top level; the
        // list does.
        if (std::find(tops.begin(), tops.end(), container) != tops.end())
            overlay->remove2D(container);
    }
}

// The overload below passes the element's own name by reference, so name must not be read once the
// element has been destroyed.
void GuiManager::destroyGuiElement(const Ogre::String& name, bool isTemplate)
{
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    if (!manager.hasOverlayElement(name, isTemplate))
        QM_THROW(ENGINE_ERROR, "GUI element with name '" + name + "' not found", "GuiManager::destroyGuiElement");
    Ogre::OverlayElement* element = manager.getOverlayElement(name, isTemplate);
    detach(element);
    if (GuiElement* gui = GuiElement::from(element))
        gui->uninitialise();
    manager.destroyOverlayElement(element, isTemplate);
}

// Goes by name, so isTemplate must match the list the element is in; otherwise the lookup fails or
// finds a different element of the same name.
void GuiManager::destroyGuiElement(GuiElement* element, bool isTemplate)
{
    if (element == nullptr)
        return;
    destroyGuiElement(element->getOverlayElement()->getName(), isTemplate);
}

void GuiManager::destroyGuiElementFromFactory(GuiElement* element)
{
    if (element == nullptr)
        return;
    Ogre::OverlayElement* engineElement = element->getOverlayElement();
    detach(engineElement);
    element->uninitialise();
    const auto& factories = Ogre::OverlayManager::getSingleton().getOverlayElementFactoryMap();
    // The factory is found by type name, so it must still be registered when the element is
    // destroyed.
    auto it = factories.find(engineElement->getTypeName());
    if (it == factories.end())
        QM_THROW(ENGINE_ERROR, "no factory for type '" + engineElement->getTypeName() + "'",
                 "GuiManager::destroyGuiElementFromFactory");
    it->second->destroyOverlayElement(engineElement);
}

// Takes ownership of the factory; null is ignored.
void GuiManager::addGuiElementFactory(Ogre::OverlayElementFactory* factory)
{
    if (factory == nullptr)
        return;
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    const auto& factories = manager.getOverlayElementFactoryMap();
    auto it = factories.find(factory->getTypeName());
    // Read before registering, which overwrites the map entry. Registering the same factory twice
    // must not delete it, hence the comparison below.
    Ogre::OverlayElementFactory* replaced = it == factories.end() ? nullptr : it->second;
    manager.addOverlayElementFactory(factory);
    // The engine would keep the old one alive and never delete it.
    if (replaced != nullptr && replaced != factory)
        OGRE_DELETE replaced;
}
}
