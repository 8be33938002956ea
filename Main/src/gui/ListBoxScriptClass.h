#pragma once

#include "ScriptClass.h"

#include <OgreExt/GuiElement.h>

#include <string>

namespace QM
{
class CListBoxGuiElementNew;
}

// Hands the controls plug-in's list boxes to scripts ("get_listbox"): items,
// captions and the selection.  Objects wrap any element, as "get_listbox"
// hands them out by name; every method first checks that the element is a
// list box and raises a Lua error otherwise.  Indexes count from 0.  Made and
// owned by the GUI script manager; sets theListBoxScriptClass.  Main thread only.
class ListBoxScriptClass : public ScriptClass<OgreExt::GuiElement>
{
public:
    explicit ListBoxScriptClass(const ScriptContextRef& context);
    ~ListBoxScriptClass() override;   // clears theListBoxScriptClass

protected:
    std::weak_ptr<const void> getLifeToken(OgreExt::GuiElement* element) const override
    {
        return element->getLifeToken();
    }

private:
    static QM::CListBoxGuiElementNew* listOf(const LuaObject& self, const char* method);
    int getSelectedIndexImpl(LuaObject self);
    LuaObject getSelectedIndexesImpl(LuaObject self);
    std::string getItemCaptionImpl(LuaObject self, int index);
    void setItemCaptionImpl(LuaObject self, int index, LuaObject caption);
    std::string getSelectedCaptionImpl(LuaObject self);
    void clearImpl(LuaObject self);
    void setItemsImpl(LuaObject self, std::string text);
    void addItemImpl(LuaObject self, std::string text);
    void selectImpl(LuaObject self, LuaObject item);
    void unselectImpl(LuaObject self);
};

extern ListBoxScriptClass* theListBoxScriptClass;
