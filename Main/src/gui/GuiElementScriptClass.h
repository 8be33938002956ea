#pragma once

#include "ScriptClass.h"

#include <OgreExt/GuiElement.h>

#include <string>

namespace Ogre
{
class OverlayContainer;
}

// Hands any overlay element of the layer to scripts: show, hide, move, size,
// captions, materials, colours, named parameters and the way up the element
// tree.  The element stays the GUI manager's; a script object that outlives
// its element gives a Lua error instead of reaching freed memory.  Made by the
// GUI script manager, which sets theGuiElementScriptClass; main thread only.
class GuiElementScriptClass : public ScriptClass<OgreExt::GuiElement>
{
public:
    explicit GuiElementScriptClass(const ScriptContextRef& context);
    ~GuiElementScriptClass() override;   // clears theGuiElementScriptClass when it is this one

protected:
    std::weak_ptr<const void> getLifeToken(OgreExt::GuiElement* element) const override
    {
        return element->getLifeToken();
    }

    // The element of a script object; a Lua error when `self` is no element
    // object (a method called with "." instead of ":") or its element is gone.
    static Ogre::OverlayElement* elementOf(const LuaObject& self, const char* method);
    // Script objects of children: plain element objects, also for containers.
    LuaObject makeChildObject(Ogre::OverlayElement* element) const;

private:
    std::string getNameImpl(LuaObject self);
    std::string getTypeNameImpl(LuaObject self);
    void showImpl(LuaObject self);
    void hideImpl(LuaObject self);
    bool isVisibleImpl(LuaObject self);
    bool isEnabledImpl(LuaObject self);
    void setEnabledImpl(LuaObject self, bool enabled);
    void setDimensionsImpl(LuaObject self, float width, float height);
    void setPositionImpl(LuaObject self, float left, float top);
    void setWidthImpl(LuaObject self, float width);
    float getWidthImpl(LuaObject self);
    void setHeightImpl(LuaObject self, float height);
    float getHeightImpl(LuaObject self);
    void setLeftImpl(LuaObject self, float left);
    float getLeftImpl(LuaObject self);
    void setTopImpl(LuaObject self, float top);
    float getTopImpl(LuaObject self);
    void setMaterialImpl(LuaObject self, std::string material);
    std::string getMaterialImpl(LuaObject self);
    void setCaptionImpl(LuaObject self, LuaObject caption);
    std::string getCaptionImpl(LuaObject self);
    void setImpl(LuaObject self, std::string name, std::string value);
    std::string getImpl(LuaObject self, std::string name);
    bool isContainerImpl(LuaObject self);
    LuaObject getParentImpl(LuaObject self);
    LuaObject getColourImpl(LuaObject self);
    void setColourImpl(LuaObject self, LuaObject colour);
};

// The same methods and four more for containers: adding, removing and finding
// children.  Made by the GUI script manager right after the element class,
// which sets theGuiContainerScriptClass.
class GuiContainerScriptClass : public GuiElementScriptClass
{
public:
    explicit GuiContainerScriptClass(const ScriptContextRef& context);
    ~GuiContainerScriptClass() override;   // clears theGuiContainerScriptClass when it is this one

    // The container of a script object; a Lua error when its element is no
    // container.
    static Ogre::OverlayContainer* getContainer(const LuaObject& self, const char* method);

private:
    void addChildImpl(LuaObject self, LuaObject child);
    void removeChildImpl(LuaObject self, std::string name);
    LuaObject getChildImpl(LuaObject self, std::string name);
    LuaObject getChildrenImpl(LuaObject self);
};

extern GuiElementScriptClass* theGuiElementScriptClass;
extern GuiContainerScriptClass* theGuiContainerScriptClass;
