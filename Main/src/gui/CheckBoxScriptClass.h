#pragma once

#include "ScriptClass.h"

#include <OgreExt/GuiElement.h>

namespace QM
{
class CCheckBoxGuiElement;
}

// Hands the controls plug-in's check boxes to scripts ("get_checkbox").
// Objects wrap any element; the methods check that it is a check box and
// raise a Lua error otherwise.  Made and owned by the GUI script manager; sets
// theCheckBoxScriptClass.  Main thread only.
class CheckBoxScriptClass : public ScriptClass<OgreExt::GuiElement>
{
public:
    explicit CheckBoxScriptClass(const ScriptContextRef& context);
    ~CheckBoxScriptClass() override;   // clears theCheckBoxScriptClass

protected:
    std::weak_ptr<const void> getLifeToken(OgreExt::GuiElement* element) const override
    {
        return element->getLifeToken();
    }

private:
    static QM::CCheckBoxGuiElement* checkBoxOf(const LuaObject& self, const char* method);
    bool getStateImpl(LuaObject self);
    // Tells the check box's action listeners ("check") as a click does, even
    // when the state does not change.
    void setStateImpl(LuaObject self, bool state);
};

extern CheckBoxScriptClass* theCheckBoxScriptClass;
