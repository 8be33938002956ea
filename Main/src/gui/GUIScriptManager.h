#pragma once

#include "ScriptContext.h"
#include "ScriptMouseListener.h"
#include "ScriptTarget.h"
#include "SharedRef.h"

#include <map>
#include <string>

namespace OgreExt
{
class GuiElement;
}
class CheckBoxScriptClass;
class GuiContainerScriptClass;
class GuiElementScriptClass;
class ListBoxScriptClass;
class MouseEventScriptClass;

// Lets scripts create, find, highlight and destroy overlay elements and
// templates ("ge_…" and the other global functions) and routes the mouse
// events of chosen elements to Lua handlers, one ScriptMouseListener per
// element.  Owns the GUI script classes.  Made by the application once the
// script manager exists, with its current context; one instance, reached
// through theGUIScriptManager.  Main thread only.
class GUIScriptManager : public ScriptTarget
{
public:
    explicit GUIScriptManager(const ScriptContextRef& context);   // sets theGUIScriptManager first
    virtual ~GUIScriptManager();   // listeners go before the classes; clears theGUIScriptManager last
    GUIScriptManager(const GUIScriptManager&) = delete;
    GUIScriptManager& operator=(const GUIScriptManager&) = delete;

    // A fresh listener with the default handlers, replacing any the element
    // had; a warning for a name no element has.
    void enableEvents(const std::string& elementName);
    // Unknown names and elements without a listener are left alone, silently.
    void disableEvents(const std::string& elementName);

    // The named global becomes one handler of the element, which gets a
    // listener first when it has none.
    void setClickHandler(OgreExt::GuiElement* element, const std::string& functionName);
    void setEnterHandler(OgreExt::GuiElement* element, const std::string& functionName);
    void setExitHandler(OgreExt::GuiElement* element, const std::string& functionName);
    void setPressHandler(OgreExt::GuiElement* element, const std::string& functionName);
    void setReleaseHandler(OgreExt::GuiElement* element, const std::string& functionName);
    void setMoveHandler(OgreExt::GuiElement* element, const std::string& functionName);
    void setDragHandler(OgreExt::GuiElement* element, const std::string& functionName);
    void setDragMoveHandler(OgreExt::GuiElement* element, const std::string& functionName);

    // The same by element name; a warning for a name no element has.
    void setOnMouseClicked(const std::string& elementName, const std::string& functionName);
    void setOnMouseEntered(const std::string& elementName, const std::string& functionName);
    void setOnMouseExited(const std::string& elementName, const std::string& functionName);
    void setOnMousePressed(const std::string& elementName, const std::string& functionName);
    void setOnMouseReleased(const std::string& elementName, const std::string& functionName);
    void setOnMouseMoved(const std::string& elementName, const std::string& functionName);
    void setOnMouseDragged(const std::string& elementName, const std::string& functionName);
    void setOnMouseDragMoved(const std::string& elementName, const std::string& functionName);

    // Only for an element that already has a listener; empty code clears it.
    void setOnMouseClick(const std::string& elementName, const std::string& code);

    // Null when the element has no listener (or the entry outlived its element).
    ScriptMouseListenerRef findListener(OgreExt::GuiElement* element) const;
    // The script object of an element: with the container methods for
    // containers; nil for null.
    LuaObject makeElementObject(OgreExt::GuiElement* element) const;

private:
    void setHandler(OgreExt::GuiElement* element, ScriptMouseListener::Handler which, const std::string& functionName);
    void setOnMouse(const char* function, const std::string& elementName, ScriptMouseListener::Handler which,
                    const std::string& functionName);
    // Entries of elements destroyed past this manager go before any lookup, so
    // a new element at a dead one's address never meets the old listener.
    void forgetDeadElements();
    void registerFunctions();

    void enableEventsImpl(const char* name);
    void disableEventsImpl(const char* name);
    LuaObject getListBoxImpl(const char* name);
    LuaObject getCheckBoxImpl(const char* name);
    void setLightGuiElementImpl(const char* name, bool on);
    void setOnMouseClickImpl(const char* name, const char* code);
    void setOnMouseClickedImpl(const char* name, const char* function);
    void setOnMouseEnteredImpl(const char* name, const char* function);
    void setOnMouseExitedImpl(const char* name, const char* function);
    void setOnMousePressedImpl(const char* name, const char* function);
    void setOnMouseReleasedImpl(const char* name, const char* function);
    void setOnMouseMovedImpl(const char* name, const char* function);
    void setOnMouseDraggedImpl(const char* name, const char* function);
    void setOnMouseDragMovedImpl(const char* name, const char* function);
    LuaObject createImpl(const char* typeName, const char* name);
    LuaObject createFromTemplateImpl(const char* templateName, const char* typeName, const char* name);
    LuaObject createTemplateImpl(const char* typeName, const char* templateName);
    LuaObject deriveTemplateImpl(const char* templateName, const char* typeName, const char* newTemplateName);
    LuaObject getImpl(const char* name);
    void destroyImpl(const char* name);
    LuaObject getTemplateImpl(const char* name);
    void destroyTemplateImpl(const char* name);

    LuaObject create(const char* function, const char* templateName, const char* typeName, const char* name,
                     bool isTemplate);
    void destroy(const char* function, const char* name, bool isTemplate);

    ScriptContextRef mContext;
    SharedRef<MouseEventScriptClass> mMouseEventClass;
    ListBoxScriptClass* mListBoxClass = nullptr;
    CheckBoxScriptClass* mCheckBoxClass = nullptr;
    GuiElementScriptClass* mElementClass = nullptr;
    GuiContainerScriptClass* mContainerClass = nullptr;
    std::map<OgreExt::GuiElement*, ScriptMouseListenerRef> mListeners;
};

extern GUIScriptManager* theGUIScriptManager;
