/*
 * Gives Lua scripts access to the GUI's overlay elements, with a second class that adds child
 * handling for containers. A call arrives with the script's object as self; elementOf or
 * getContainer turns it into the engine's element or throws a ScriptError, and the method then
 * forwards to the engine. Mistakes in a script's data, such as an unknown material or a child name
 * already taken, are logged instead of ending the script. Elements handed back to Lua are wrapped
 * by the two global class objects, children as elements and parents as containers, with the
 * instance handling the call as fallback.
 */
#include "GuiElementScriptClass.h"

#include "LuaTableReaders.h"
#include "Log.h"
#include "ScriptError.h"
#include "StringUtils.h"

#include <OgreException.h>
#include <OgreOverlayContainer.h>

#include <map>

GuiElementScriptClass* theGuiElementScriptClass = nullptr;
GuiContainerScriptClass* theGuiContainerScriptClass = nullptr;

// The names here are what scripts call after the colon. The methods repeat them as text for the
// messages of elementOf, so renaming one means changing both places.
GuiElementScriptClass::GuiElementScriptClass(const ScriptContextRef& context) : ScriptClass(context)
{
    registerMethod("get_name", &GuiElementScriptClass::getNameImpl);
    registerMethod("get_type_name", &GuiElementScriptClass::getTypeNameImpl);
    registerMethod("show", &GuiElementScriptClass::showImpl);
    registerMethod("hide", &GuiElementScriptClass::hideImpl);
    registerMethod("is_visible", &GuiElementScriptClass::isVisibleImpl);
    registerMethod("is_enabled", &GuiElementScriptClass::isEnabledImpl);
    registerMethod("set_enabled", &GuiElementScriptClass::setEnabledImpl);
    registerMethod("set_dimensions", &GuiElementScriptClass::setDimensionsImpl);
    registerMethod("set_position", &GuiElementScriptClass::setPositionImpl);
    registerMethod("set_width", &GuiElementScriptClass::setWidthImpl);
    registerMethod("get_width", &GuiElementScriptClass::getWidthImpl);
    registerMethod("set_height", &GuiElementScriptClass::setHeightImpl);
    registerMethod("get_height", &GuiElementScriptClass::getHeightImpl);
    registerMethod("set_left", &GuiElementScriptClass::setLeftImpl);
    registerMethod("get_left", &GuiElementScriptClass::getLeftImpl);
    registerMethod("set_top", &GuiElementScriptClass::setTopImpl);
    registerMethod("get_top", &GuiElementScriptClass::getTopImpl);
    registerMethod("set_material", &GuiElementScriptClass::setMaterialImpl);
    registerMethod("get_material", &GuiElementScriptClass::getMaterialImpl);
    registerMethod("set_caption", &GuiElementScriptClass::setCaptionImpl);
    registerMethod("get_caption", &GuiElementScriptClass::getCaptionImpl);
    registerMethod("set", &GuiElementScriptClass::setImpl);
    registerMethod("get", &GuiElementScriptClass::getImpl);
    registerMethod("is_container", &GuiElementScriptClass::isContainerImpl);
    registerMethod("get_parent", &GuiElementScriptClass::getParentImpl);
    registerMethod("get_colour", &GuiElementScriptClass::getColourImpl);
    registerMethod("set_colour", &GuiElementScriptClass::setColourImpl);
}

GuiElementScriptClass::~GuiElementScriptClass()
{
    // Another instance may have taken the global over; its pointer must survive the death of this
    // one.
    if (theGuiElementScriptClass == this)
        theGuiElementScriptClass = nullptr;
}

Ogre::OverlayElement* GuiElementScriptClass::elementOf(const LuaObject& self, const char* method)
{
    // Null when the script passes no element, for instance by writing element.show() with a dot,
    // which leaves self out. Callers use the result without a test, so this has to throw rather
    // than return null.
    OgreExt::GuiElement* element = getPtr(self);
    if (!element)
        throw ScriptError(std::string("element:") + method + " needs an element object before the colon");
    return element->getOverlayElement();
}

LuaObject GuiElementScriptClass::makeChildObject(Ogre::OverlayElement* element) const
{
    // In a container's class, this would wrap the child with the container methods, so the element
    // class is preferred; a child that is itself a container is wrapped as an element too. Since
    // getChildImpl may pass null, the two calls below have to accept it.
    const GuiElementScriptClass* elementClass = theGuiElementScriptClass ? theGuiElementScriptClass : this;
    return elementClass->makeScriptObject(OgreExt::GuiElement::from(element));
}

std::string GuiElementScriptClass::getNameImpl(LuaObject self)
{
    return elementOf(self, "get_name")->getName();
}

std::string GuiElementScriptClass::getTypeNameImpl(LuaObject self)
{
    return elementOf(self, "get_type_name")->getTypeName();
}

void GuiElementScriptClass::showImpl(LuaObject self)
{
    elementOf(self, "show")->show();
}

void GuiElementScriptClass::hideImpl(LuaObject self)
{
    elementOf(self, "hide")->hide();
}

bool GuiElementScriptClass::isVisibleImpl(LuaObject self)
{
    return elementOf(self, "is_visible")->isVisible();
}

bool GuiElementScriptClass::isEnabledImpl(LuaObject self)
{
    return elementOf(self, "is_enabled")->isEnabled();
}

void GuiElementScriptClass::setEnabledImpl(LuaObject self, bool enabled)
{
    elementOf(self, "set_enabled")->setEnabled(enabled);
}

void GuiElementScriptClass::setDimensionsImpl(LuaObject self, float width, float height)
{
    // Sizes and positions are in the element's current metrics mode: 0.5 is half the screen in
    // relative mode but half a pixel in pixel mode. The same holds for the width, height, left and
    // top methods below.
    elementOf(self, "set_dimensions")->setDimensions(width, height);
}

void GuiElementScriptClass::setPositionImpl(LuaObject self, float left, float top)
{
    elementOf(self, "set_position")->setPosition(left, top);
}

void GuiElementScriptClass::setWidthImpl(LuaObject self, float width)
{
    elementOf(self, "set_width")->setWidth(width);
}

float GuiElementScriptClass::getWidthImpl(LuaObject self)
{
    return elementOf(self, "get_width")->getWidth();
}

void GuiElementScriptClass::setHeightImpl(LuaObject self, float height)
{
    elementOf(self, "set_height")->setHeight(height);
}

float GuiElementScriptClass::getHeightImpl(LuaObject self)
{
    return elementOf(self, "get_height")->getHeight();
}

void GuiElementScriptClass::setLeftImpl(LuaObject self, float left)
{
    elementOf(self, "set_left")->setLeft(left);
}

float GuiElementScriptClass::getLeftImpl(LuaObject self)
{
    return elementOf(self, "get_left")->getLeft();
}

void GuiElementScriptClass::setTopImpl(LuaObject self, float top)
{
    elementOf(self, "set_top")->setTop(top);
}

float GuiElementScriptClass::getTopImpl(LuaObject self)
{
    return elementOf(self, "get_top")->getTop();
}

void GuiElementScriptClass::setMaterialImpl(LuaObject self, std::string material)
{
    Ogre::OverlayElement* element = elementOf(self, "set_material");
    // Has to be read, as a copy, before the attempt, because a failing call changes the element's
    // material.
    const Ogre::String previous = element->getMaterialName();
    // The engine raises for a material it does not know, after dropping the
    // element's material: a script's typo must neither end the frame nor
    // leave the element without its look.
    try
    {
        element->setMaterialName(material);
    }
    catch (const Ogre::Exception&)
    {
        logError("GuiElementScriptClass::setMaterialImpl",
                 "unknown material '" + material + "' for element '" + element->getName() + "'");
        if (!previous.empty())
            element->setMaterialName(previous);
    }
}

std::string GuiElementScriptClass::getMaterialImpl(LuaObject self)
{
    return elementOf(self, "get_material")->getMaterialName();
}

void GuiElementScriptClass::setCaptionImpl(LuaObject self, LuaObject caption)
{
    // A number is narrowed to float, so 16777217 becomes 16777216 before it is turned into text. A
    // value that is neither number nor string leaves the caption unchanged, without a message.
    Ogre::OverlayElement* element = elementOf(self, "set_caption");
    // Lua keeps wide strings as UTF-8 strings too, so one branch serves both.
    if (caption.isNumber())
        OgreExt::GuiElement::from(element)->setCaptionW(
            utf8ToUtf16(floatToString(static_cast<float>(caption.getNumber()))));
    else if (caption.isString())
        OgreExt::GuiElement::from(element)->setCaptionW(caption.getWString());
}

std::string GuiElementScriptClass::getCaptionImpl(LuaObject self)
{
    return utf16ToUtf8(OgreExt::GuiElement::from(elementOf(self, "get_caption"))->getCaptionW());
}

void GuiElementScriptClass::setImpl(LuaObject self, std::string name, std::string value)
{
    Ogre::OverlayElement* element = elementOf(self, "set");
    try
    {
        // The engine parses the value from text; an exception it raises is logged and goes no
        // further, so the script runs on.
        element->setParameter(name, value);
    }
    catch (const Ogre::Exception&)
    {
        logError("GuiElementScriptClass::setImpl", "element '" + element->getName() + "' refuses '" + value
                                                       + "' for its parameter '" + name + "'");
    }
}

std::string GuiElementScriptClass::getImpl(LuaObject self, std::string name)
{
    // A name the element does not know gives an empty text, not an error.
    return elementOf(self, "get")->getParameter(name);
}

bool GuiElementScriptClass::isContainerImpl(LuaObject self)
{
    return elementOf(self, "is_container")->isContainer();
}

LuaObject GuiElementScriptClass::getParentImpl(LuaObject self)
{
    // A parent is by type a container, so it is wrapped by the container class and the script can
    // call add_child on it at once. For an element at the top the parent is null, and the wrapping
    // has to cope with that.
    Ogre::OverlayContainer* parent = elementOf(self, "get_parent")->getParent();
    const GuiElementScriptClass* containerClass =
        theGuiContainerScriptClass ? static_cast<const GuiElementScriptClass*>(theGuiContainerScriptClass) : this;
    return containerClass->makeScriptObject(OgreExt::GuiElement::from(parent));
}

LuaObject GuiElementScriptClass::getColourImpl(LuaObject self)
{
    return pushColour(elementOf(self, "get_colour")->getColour(), getContext());
}

void GuiElementScriptClass::setColourImpl(LuaObject self, LuaObject colour)
{
    elementOf(self, "set_colour")->setColour(readColourFromTable(colour, Ogre::ColourValue::White));
}

GuiContainerScriptClass::GuiContainerScriptClass(const ScriptContextRef& context) : GuiElementScriptClass(context)
{
    // The base constructor has already registered the element methods, so a container object
    // offers both sets.
    registerMethod("add_child", &GuiContainerScriptClass::addChildImpl);
    registerMethod("remove_child", &GuiContainerScriptClass::removeChildImpl);
    registerMethod("get_child", &GuiContainerScriptClass::getChildImpl);
    registerMethod("get_children", &GuiContainerScriptClass::getChildrenImpl);
}

GuiContainerScriptClass::~GuiContainerScriptClass()
{
    if (theGuiContainerScriptClass == this)
        theGuiContainerScriptClass = nullptr;
}

Ogre::OverlayContainer* GuiContainerScriptClass::getContainer(const LuaObject& self, const char* method)
{
    Ogre::OverlayElement* element = elementOf(self, method);
    // This test is what makes the cast below valid; calling add_child on a plain text element ends
    // in a script error instead.
    if (!element->isContainer())
        throw ScriptError(std::string("container:") + method + ": element '" + element->getName()
                          + "' is no container");
    return static_cast<Ogre::OverlayContainer*>(element);
}

void GuiContainerScriptClass::addChildImpl(LuaObject self, LuaObject child)
{
    Ogre::OverlayContainer* container = getContainer(self, "add_child");
    Ogre::OverlayElement* element = elementOf(child, "add_child");
    // A container inside itself or inside its own child would make the engine
    // walk the tree forever.
    for (Ogre::OverlayElement* up = container; up; up = up->getParent())
    {
        // The walk starts at the container itself, which also catches adding it to itself. If A
        // holds B, B:add_child(A) goes from B up to A, finds the child there and refuses.
        if (up == element)
        {
            logError("GuiContainerScriptClass::addChildImpl",
                     "'" + element->getName() + "' cannot become a child of '" + container->getName()
                         + "', which lies inside it");
            return;
        }
    }
    if (element->getParent() == container)
        return;
    // The engine would leave the child in its old parent's map as well, which
    // then points to it after it moved or died.
    if (Ogre::OverlayContainer* oldParent = element->getParent())
        oldParent->removeChild(element->getName());
    try
    {
        // Children are keyed by name, so the engine raises for a second child of the same name.
        container->addChild(element);
    }
    catch (const Ogre::Exception&)
    {
        logError("GuiContainerScriptClass::addChildImpl",
                 "'" + container->getName() + "' already has a child named '" + element->getName() + "'");
    }
}

void GuiContainerScriptClass::removeChildImpl(LuaObject self, std::string name)
{
    Ogre::OverlayContainer* container = getContainer(self, "remove_child");
    // Tested first because the engine raises for an unknown name; this way the script runs on.
    if (container->getChildren().count(name) == 0)
    {
        logWarning("GuiContainerScriptClass::removeChildImpl",
                   "'" + container->getName() + "' has no child named '" + name + "'");
        return;
    }
    // The element is detached, not destroyed: it can be added to a container again.
    container->removeChild(name);
}

LuaObject GuiContainerScriptClass::getChildImpl(LuaObject self, std::string name)
{
    const auto& children = getContainer(self, "get_child")->getChildren();
    // Searches the direct children by full name, not grandchildren; a miss is passed on as null to
    // makeChildObject.
    const auto found = children.find(name);
    return makeChildObject(found == children.end() ? nullptr : found->second);
}

LuaObject GuiContainerScriptClass::getChildrenImpl(LuaObject self)
{
    // Sorted by name, so the numbers given out below do not depend on the order in which the
    // engine keeps its children. Children for which GuiElement::from yields null are left out.
    std::map<std::string, Ogre::OverlayElement*> byName;
    for (const auto& entry : getContainer(self, "get_children")->getChildren())
        if (OgreExt::GuiElement::from(entry.second))
            byName.emplace(entry.second->getName(), entry.second);
    const LuaObject result = getContext()->newTable();
    const LuaObject byKey = getContext()->newTable();
    int index = 1;
    for (const auto& entry : byName)
    {
        // Children "b" and "a" give result[1] for "a" and result[2] for "b", and the same elements
        // again as by_key.a and by_key.b. The numbering starts at 1, as Lua's ipairs expects.
        result.setField(index++, makeChildObject(entry.second));
        byKey.setField(entry.first, makeChildObject(entry.second));
    }
    // Set in the same table as the numbers, so a pairs loop meets this key too, while ipairs does
    // not. An empty container still gets it, with an empty table.
    result.setField("by_key", byKey);
    return result;
}
