/*
 * Connects Lua scripts to the overlay elements of the GUI. The constructor builds the script
 * classes and then registers the global functions; each of those lands in an Impl method, which
 * deals with nil arguments and passes the work on. Event functions look the element up by name and
 * end in setHandler, which stores a global's name in the element's listener, while creation and
 * destruction run through create and destroy. The shared state is mListeners, keyed by element
 * address, so entries of dead elements have to be cleared out before the map is changed or a
 * handler is set.
 */
#include "GUIScriptManager.h"

#include "CheckBoxScriptClass.h"
#include "GuiElementScriptClass.h"
#include "ListBoxScriptClass.h"
#include "Log.h"
#include "MouseEventScriptClass.h"
#include "ScriptManager.h"

#include <OgreExt/Exception.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>

GUIScriptManager* theGUIScriptManager = nullptr;

namespace
{
// For log messages: a null pointer gives a bare nil, while the text nil gives 'nil' in quotes, so
// the two can be told apart in the log.
std::string quoted(const char* text)
{
    return text ? "'" + std::string(text) + "'" : std::string("nil");
}

// Null for a missing name, silently.
OgreExt::GuiElement* findElement(const char* name, bool isTemplate = false)
{
    return name ? OgreExt::GuiManager::getSingleton().findGuiElement(name, isTemplate) : nullptr;
}

// Listeners take the context current when they are made, which need not be
// the manager's own.
ScriptContextRef currentContext(const ScriptContextRef& fallback)
{
    // The fallback is used only while there is no script manager; otherwise the listener runs in
    // whichever context is current at this moment.
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts ? scripts->getCurrentContext() : fallback;
}
}

GUIScriptManager::GUIScriptManager(const ScriptContextRef& context) : mContext(context)
{
    theGUIScriptManager = this;
    mMouseEventClass = SharedRef<MouseEventScriptClass>(new MouseEventScriptClass(context));
    mListBoxClass = new ListBoxScriptClass(context);
    mCheckBoxClass = new CheckBoxScriptClass(context);
    mElementClass = new GuiElementScriptClass(context);
    // The global is set here by hand, as is the container one below; the check-box class sets its
    // own pointer in its constructor.
    theGuiElementScriptClass = mElementClass;
    mContainerClass = new GuiContainerScriptClass(context);
    theGuiContainerScriptClass = mContainerClass;
    // Registration comes last, so that the classes the registered functions rely on exist before a
    // script can call one.
    registerFunctions();
}

GUIScriptManager::~GUIScriptManager()
{
    delete mListBoxClass;
    mListBoxClass = nullptr;
    delete mCheckBoxClass;
    mCheckBoxClass = nullptr;
    delete mElementClass;
    mElementClass = nullptr;
    delete mContainerClass;
    mContainerClass = nullptr;
    // The listeners are released while the references to the mouse event class and the context are
    // still held.
    mListeners.clear();
    mMouseEventClass.setNull();
    mContext.setNull();
    theGUIScriptManager = nullptr;
}

void GUIScriptManager::registerFunctions()
{
    ScriptContext& c = *mContext;
    c.registerFunction("enable_events", this, &GUIScriptManager::enableEventsImpl);
    c.registerFunction("disable_events", this, &GUIScriptManager::disableEventsImpl);
    c.registerFunction("get_listbox", this, &GUIScriptManager::getListBoxImpl);
    c.registerFunction("get_checkbox", this, &GUIScriptManager::getCheckBoxImpl);
    c.registerFunction("set_light_gui_element", this, &GUIScriptManager::setLightGuiElementImpl);
    // Easily confused with the next name: set_on_mouse_click takes Lua code as text and needs an
    // existing listener, while set_on_mouse_clicked takes the name of a global function and makes
    // a listener if there is none.
    c.registerFunction("set_on_mouse_click", this, &GUIScriptManager::setOnMouseClickImpl);
    c.registerFunction("set_on_mouse_clicked", this, &GUIScriptManager::setOnMouseClickedImpl);
    c.registerFunction("set_on_mouse_entered", this, &GUIScriptManager::setOnMouseEnteredImpl);
    c.registerFunction("set_on_mouse_exited", this, &GUIScriptManager::setOnMouseExitedImpl);
    c.registerFunction("set_on_mouse_pressed", this, &GUIScriptManager::setOnMousePressedImpl);
    c.registerFunction("set_on_mouse_released", this, &GUIScriptManager::setOnMouseReleasedImpl);
    c.registerFunction("set_on_mouse_moved", this, &GUIScriptManager::setOnMouseMovedImpl);
    c.registerFunction("set_on_mouse_dragged", this, &GUIScriptManager::setOnMouseDraggedImpl);
    c.registerFunction("set_on_mouse_dragmoved", this, &GUIScriptManager::setOnMouseDragMovedImpl);
    c.registerFunction("ge_create", this, &GUIScriptManager::createImpl);
    c.registerFunction("ge_create_from_template", this, &GUIScriptManager::createFromTemplateImpl);
    c.registerFunction("ge_create_template", this, &GUIScriptManager::createTemplateImpl);
    c.registerFunction("ge_derive_template", this, &GUIScriptManager::deriveTemplateImpl);
    c.registerFunction("ge_get", this, &GUIScriptManager::getImpl);
    c.registerFunction("ge_destroy", this, &GUIScriptManager::destroyImpl);
    c.registerFunction("ge_get_template", this, &GUIScriptManager::getTemplateImpl);
    c.registerFunction("ge_destroy_template", this, &GUIScriptManager::destroyTemplateImpl);
}

// The keys may point to elements that are already gone, so the test asks the listener and never
// touches the key. The loop has no increment of its own: erase returns the entry after the removed
// one.
void GUIScriptManager::forgetDeadElements()
{
    for (auto it = mListeners.begin(); it != mListeners.end();)
        it = it->second->isElementAlive() ? std::next(it) : mListeners.erase(it);
}

// A null element is allowed and finds nothing, because enableEvents and setHandler both turn null
// away before they add an entry. Being const, this cannot remove a dead entry, so it tests for
// life and reports such an entry as no listener.
ScriptMouseListenerRef GUIScriptManager::findListener(OgreExt::GuiElement* element) const
{
    const auto found = mListeners.find(element);
    if (found == mListeners.end() || !found->second->isElementAlive())
        return ScriptMouseListenerRef();
    return found->second;
}

LuaObject GUIScriptManager::makeElementObject(OgreExt::GuiElement* element) const
{
    if (!element)
        return LuaObject();
    // The choice is made from the element itself, not from the type name a script gave, so
    // ge_create, ge_get and the template functions give the same kind of object for the same
    // element.
    if (element->getOverlayElement()->isContainer())
        return mContainerClass->makeScriptObject(element);
    return mElementClass->makeScriptObject(element);
}

void GUIScriptManager::enableEvents(const std::string& elementName)
{
    OgreExt::GuiElement* element = findElement(elementName.c_str());
    if (!element)
    {
        logWarning("GUIScriptManager::enableEvents",
                   "Application has tried to enable script events for nonexistant GUI element " + elementName);
        return;
    }
    forgetDeadElements();
    // The new listener registers before the old one goes, as the element's
    // listener list then keeps its place for script events.
    ScriptMouseListenerRef fresh(new ScriptMouseListener(element, currentContext(mContext), this));
    // Handlers and click code set earlier go with the replaced entry, so a script has to call
    // enable_events before the set_on_mouse functions whose settings it wants to keep.
    mListeners[element] = fresh;
}

void GUIScriptManager::disableEvents(const std::string& elementName)
{
    OgreExt::GuiElement* element = findElement(elementName.c_str());
    if (!element)
        return;
    forgetDeadElements();
    mListeners.erase(element);
}

// All the handler setters end here, both those taking an element and those taking a name. An
// existing listener is kept and only the one handler is changed, so setting a click handler and
// then an enter handler leaves both in force, unlike enableEvents, which starts afresh.
void GUIScriptManager::setHandler(OgreExt::GuiElement* element, ScriptMouseListener::Handler which,
                                  const std::string& functionName)
{
    if (!element)
        return;
    forgetDeadElements();
    // Indexing adds an empty reference for a new element. It has to be filled at once, because
    // forgetDeadElements and findListener use the stored references without a null test.
    ScriptMouseListenerRef& listener = mListeners[element];
    if (!listener)
        listener = ScriptMouseListenerRef(new ScriptMouseListener(element, currentContext(mContext), this));
    listener->setHandler(which, functionName);
}

void GUIScriptManager::setClickHandler(OgreExt::GuiElement* element, const std::string& functionName)
{
    setHandler(element, ScriptMouseListener::SMH_CLICK, functionName);
}

void GUIScriptManager::setEnterHandler(OgreExt::GuiElement* element, const std::string& functionName)
{
    setHandler(element, ScriptMouseListener::SMH_ENTER, functionName);
}

void GUIScriptManager::setExitHandler(OgreExt::GuiElement* element, const std::string& functionName)
{
    setHandler(element, ScriptMouseListener::SMH_EXIT, functionName);
}

void GUIScriptManager::setPressHandler(OgreExt::GuiElement* element, const std::string& functionName)
{
    setHandler(element, ScriptMouseListener::SMH_PRESS, functionName);
}

void GUIScriptManager::setReleaseHandler(OgreExt::GuiElement* element, const std::string& functionName)
{
    setHandler(element, ScriptMouseListener::SMH_RELEASE, functionName);
}

void GUIScriptManager::setMoveHandler(OgreExt::GuiElement* element, const std::string& functionName)
{
    setHandler(element, ScriptMouseListener::SMH_MOVE, functionName);
}

void GUIScriptManager::setDragHandler(OgreExt::GuiElement* element, const std::string& functionName)
{
    setHandler(element, ScriptMouseListener::SMH_DRAG, functionName);
}

void GUIScriptManager::setDragMoveHandler(OgreExt::GuiElement* element, const std::string& functionName)
{
    setHandler(element, ScriptMouseListener::SMH_DRAG_MOVE, functionName);
}

// Common path of the setters that take a name. The first argument serves only as the origin in the
// log, so each caller passes its own name. For example, setOnMouseClicked("ok", "onOk") looks up
// the element ok and stores onOk under SMH_CLICK in its listener.
void GUIScriptManager::setOnMouse(const char* function, const std::string& elementName,
                                  ScriptMouseListener::Handler which, const std::string& functionName)
{
    OgreExt::GuiElement* element = findElement(elementName.c_str());
    if (!element)
    {
        logWarning(function, "Application has tried to enable script event for nonexistant GUI element " + elementName);
        return;
    }
    setHandler(element, which, functionName);
}

void GUIScriptManager::setOnMouseClicked(const std::string& elementName, const std::string& functionName)
{
    setOnMouse("GUIScriptManager::setOnMouseClicked", elementName, ScriptMouseListener::SMH_CLICK, functionName);
}

void GUIScriptManager::setOnMouseEntered(const std::string& elementName, const std::string& functionName)
{
    setOnMouse("GUIScriptManager::setOnMouseEntered", elementName, ScriptMouseListener::SMH_ENTER, functionName);
}

void GUIScriptManager::setOnMouseExited(const std::string& elementName, const std::string& functionName)
{
    setOnMouse("GUIScriptManager::setOnMouseExited", elementName, ScriptMouseListener::SMH_EXIT, functionName);
}

void GUIScriptManager::setOnMousePressed(const std::string& elementName, const std::string& functionName)
{
    setOnMouse("GUIScriptManager::setOnMousePressed", elementName, ScriptMouseListener::SMH_PRESS, functionName);
}

void GUIScriptManager::setOnMouseReleased(const std::string& elementName, const std::string& functionName)
{
    setOnMouse("GUIScriptManager::setOnMouseReleased", elementName, ScriptMouseListener::SMH_RELEASE, functionName);
}

void GUIScriptManager::setOnMouseMoved(const std::string& elementName, const std::string& functionName)
{
    setOnMouse("GUIScriptManager::setOnMouseMoved", elementName, ScriptMouseListener::SMH_MOVE, functionName);
}

void GUIScriptManager::setOnMouseDragged(const std::string& elementName, const std::string& functionName)
{
    setOnMouse("GUIScriptManager::setOnMouseDragged", elementName, ScriptMouseListener::SMH_DRAG, functionName);
}

void GUIScriptManager::setOnMouseDragMoved(const std::string& elementName, const std::string& functionName)
{
    setOnMouse("GUIScriptManager::setOnMouseDragMoved", elementName, ScriptMouseListener::SMH_DRAG_MOVE,
               functionName);
}

// An unknown element and an element without a listener are treated alike: the code is dropped and
// nothing is logged. A listener must therefore exist first, made by enable_events or by one of the
// setters that take a function name.
void GUIScriptManager::setOnMouseClick(const std::string& elementName, const std::string& code)
{
    const ScriptMouseListenerRef listener = findListener(findElement(elementName.c_str()));
    if (listener)
        listener->setClickCode(code);
}

void GUIScriptManager::enableEventsImpl(const char* name)
{
    // A nil name goes on as an empty one, so it ends in the warning of enableEvents if no element
    // is found for it; disableEventsImpl ignores nil without a word.
    enableEvents(name ? name : "");
}

void GUIScriptManager::disableEventsImpl(const char* name)
{
    if (name)
        disableEvents(name);
}

// Any element is wrapped: the classes' methods check the element's type.
LuaObject GUIScriptManager::getListBoxImpl(const char* name)
{
    return mListBoxClass->makeScriptObject(findElement(name));
}

LuaObject GUIScriptManager::getCheckBoxImpl(const char* name)
{
    // Asking for the name of a label, say, raises no error here; it comes at the first get_state
    // or set_state call, when checkBoxOf tests the type.
    return mCheckBoxClass->makeScriptObject(findElement(name));
}

void GUIScriptManager::setLightGuiElementImpl(const char* name, bool on)
{
    // An unknown or nil name is passed over without a log line, unlike in the handler setters.
    if (OgreExt::GuiElement* element = findElement(name))
        element->setLighting(on, 500);
}

void GUIScriptManager::setOnMouseClickImpl(const char* name, const char* code)
{
    // Nil code is passed on as empty code, which removes the click code set before; a nil name
    // does nothing.
    if (name)
        setOnMouseClick(name, code ? code : "");
}

// A missing function name silences the event, as a name that names no global does.
void GUIScriptManager::setOnMouseClickedImpl(const char* name, const char* function)
{
    setOnMouseClicked(name ? name : "", function ? function : "");
}

void GUIScriptManager::setOnMouseEnteredImpl(const char* name, const char* function)
{
    setOnMouseEntered(name ? name : "", function ? function : "");
}

void GUIScriptManager::setOnMouseExitedImpl(const char* name, const char* function)
{
    setOnMouseExited(name ? name : "", function ? function : "");
}

void GUIScriptManager::setOnMousePressedImpl(const char* name, const char* function)
{
    setOnMousePressed(name ? name : "", function ? function : "");
}

void GUIScriptManager::setOnMouseReleasedImpl(const char* name, const char* function)
{
    setOnMouseReleased(name ? name : "", function ? function : "");
}

void GUIScriptManager::setOnMouseMovedImpl(const char* name, const char* function)
{
    setOnMouseMoved(name ? name : "", function ? function : "");
}

void GUIScriptManager::setOnMouseDraggedImpl(const char* name, const char* function)
{
    setOnMouseDragged(name ? name : "", function ? function : "");
}

void GUIScriptManager::setOnMouseDragMovedImpl(const char* name, const char* function)
{
    setOnMouseDragMoved(name ? name : "", function ? function : "");
}

// Shared by the four functions that make elements or templates. A null templateName means plain
// creation, and isTemplate says whether the result is itself a template. Bad arguments and engine
// exceptions are logged under the caller's name and give the script nil; exceptions of other types
// pass through.
LuaObject GUIScriptManager::create(const char* function, const char* templateName, const char* typeName,
                                   const char* name, bool isTemplate)
{
    if (!name || !typeName)
    {
        logError(function, "needs a type name and an element name, got " + quoted(typeName) + " and " + quoted(name));
        return LuaObject();
    }
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    try
    {
        // The engine's own critical log line would blame the engine; ours names the script's request.
        OgreExt::ScopedSilentMode quiet;
        OgreExt::GuiElement* element = templateName
                                           ? gui.createGuiElementFromTemplate(templateName, typeName, name, isTemplate)
                                           : gui.createGuiElement(typeName, name, isTemplate);
        return makeElementObject(element);
    }
    catch (const Ogre::Exception& error)
    {
        // The silent mode ended when the exception left the try block, as its guard was destroyed
        // before this handler was entered, so the message is not muted by it.
        logError(function, "cannot create " + quoted(name) + " of type " + quoted(typeName)
                               + (templateName ? " from template " + quoted(templateName) : std::string()) + ": "
                               + error.getDescription());
        return LuaObject();
    }
}

LuaObject GUIScriptManager::createImpl(const char* typeName, const char* name)
{
    return create("GUIScriptManager::createImpl", nullptr, typeName, name, false);
}

LuaObject GUIScriptManager::createFromTemplateImpl(const char* templateName, const char* typeName, const char* name)
{
    // The test has to be made here: create takes a null template name as a request for plain
    // creation, so a nil would otherwise yield an element without the template and no error.
    if (!templateName)
    {
        logError("GUIScriptManager::createFromTemplateImpl", "needs a template name");
        return LuaObject();
    }
    return create("GUIScriptManager::createFromTemplateImpl", templateName, typeName, name, false);
}

LuaObject GUIScriptManager::createTemplateImpl(const char* typeName, const char* templateName)
{
    // The script's template name is the name of the new template, not a source to copy from, so it
    // goes into the name argument and the source stays null.
    return create("GUIScriptManager::createTemplateImpl", nullptr, typeName, templateName, true);
}

LuaObject GUIScriptManager::deriveTemplateImpl(const char* templateName, const char* typeName,
                                               const char* newTemplateName)
{
    // As in createFromTemplateImpl, a nil source must not reach create, which would make a plain
    // template instead of a derived one.
    if (!templateName)
    {
        logError("GUIScriptManager::deriveTemplateImpl", "needs a template name");
        return LuaObject();
    }
    return create("GUIScriptManager::deriveTemplateImpl", templateName, typeName, newTemplateName, true);
}

LuaObject GUIScriptManager::getImpl(const char* name)
{
    return makeElementObject(findElement(name));
}

LuaObject GUIScriptManager::getTemplateImpl(const char* name)
{
    // The flag makes the lookup search for a template; getImpl leaves it at false and so asks for
    // an ordinary element.
    return makeElementObject(findElement(name, true));
}

// The lookup and the final call must get the same isTemplate value, since it tells the GUI manager
// which kind is meant. A nil name is ignored, while a name that finds nothing is logged as a
// warning.
void GUIScriptManager::destroy(const char* function, const char* name, bool isTemplate)
{
    if (!name)
        return;
    OgreExt::GuiElement* element = findElement(name, isTemplate);
    if (!element)
    {
        logWarning(function, "there is no " + std::string(isTemplate ? "template " : "element ") + quoted(name)
                                 + " to destroy");
        return;
    }
    // The listener refers to the element without owning it.  A handler of this
    // very element may be running: its dispatch holds its own reference.
    forgetDeadElements();
    // Erasing does nothing when the element has no entry, so elements without a listener need no
    // separate path. The entry goes while the element still exists, so the map is not left with
    // the address of a destroyed one.
    mListeners.erase(element);
    OgreExt::GuiManager::getSingleton().destroyGuiElement(element, isTemplate);
}

void GUIScriptManager::destroyImpl(const char* name)
{
    destroy("GUIScriptManager::destroyImpl", name, false);
}

void GUIScriptManager::destroyTemplateImpl(const char* name)
{
    destroy("GUIScriptManager::destroyTemplateImpl", name, true);
}
