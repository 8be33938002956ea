/*
 * Gives scripts get_state and set_state on check boxes; both go through checkBoxOf, which turns
 * the script object into the control or throws a ScriptError naming the method called.
 */
#include "CheckBoxScriptClass.h"

#include "ScriptError.h"

#include <QMGuiCtrls/CCheckBoxGuiElement.h>

CheckBoxScriptClass* theCheckBoxScriptClass = nullptr;

CheckBoxScriptClass::CheckBoxScriptClass(const ScriptContextRef& context) : ScriptClass(context)
{
    theCheckBoxScriptClass = this;
    registerMethod("get_state", &CheckBoxScriptClass::getStateImpl);
    registerMethod("set_state", &CheckBoxScriptClass::setStateImpl);
}

CheckBoxScriptClass::~CheckBoxScriptClass()
{
    // The test protects a newer instance: if a second one has taken over the pointer, destroying
    // the first must not clear it.
    if (theCheckBoxScriptClass == this)
        theCheckBoxScriptClass = nullptr;
}

QM::CCheckBoxGuiElement* CheckBoxScriptClass::checkBoxOf(const LuaObject& self, const char* method)
{
    OgreExt::GuiElement* element = getPtr(self);
    if (!element)
        throw ScriptError(std::string("checkbox:") + method + " needs a check-box object before the colon");
    // The type is tested at each call, since get_checkbox wraps elements of other types too.
    auto* box = dynamic_cast<QM::CCheckBoxGuiElement*>(element->getOverlayElement());
    if (!box)
        throw ScriptError(std::string("checkbox:") + method + ": element '" + element->getOverlayElement()->getName()
                          + "' is no check box");
    return box;
}

bool CheckBoxScriptClass::getStateImpl(LuaObject self)
{
    return checkBoxOf(self, "get_state")->getState();
}

void CheckBoxScriptClass::setStateImpl(LuaObject self, bool state)
{
    checkBoxOf(self, "set_state")->setState(state, true);
}
