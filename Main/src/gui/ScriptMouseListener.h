#pragma once

#include "LuaObject.h"
#include "ScriptContext.h"
#include "SharedRef.h"

#include <OgreExt/MouseListener.h>
#include <OgreExt/MouseMotionListener.h>

#include <array>
#include <memory>
#include <string>

namespace OgreExt
{
class GuiElement;
}
class GUIScriptManager;

// Forwards the mouse events of one element to Lua handlers: by default the
// globals named after the element ("<name>_on_click" and so on), looked up
// once when the listener is made.  A click can also run a stored line of Lua.
// Errors of handlers go to the context's _ALERT and never further.  Owned by
// the GUI script manager's listener map; while one of its events is being
// handled it also keeps itself alive, so a handler may replace or remove it.
// Main thread only.
class ScriptMouseListener : public OgreExt::MouseListener, public OgreExt::MouseMotionListener
{
public:
    enum Handler
    {
        SMH_CLICK,
        SMH_ENTER,
        SMH_EXIT,
        SMH_PRESS,
        SMH_RELEASE,
        SMH_MOVE,
        SMH_DRAG,
        SMH_DRAG_MOVE,
        SMH_COUNT
    };

    // Registers with the element at once.  `owner` (may be null) is asked for
    // the reference that keeps the listener alive during its own events.
    ScriptMouseListener(OgreExt::GuiElement* element, const ScriptContextRef& context, GUIScriptManager* owner);
    // The engine's listener base unregisters it from whatever still holds it.
    ~ScriptMouseListener() override = default;

    // "_on_click", "_on_enter", …: what the default handler's name adds to the element's name.
    static const char* getHandlerSuffix(Handler which);

    // The global of that name becomes the handler; nil (no global) silences the event.
    void setHandler(Handler which, const std::string& functionName);
    const LuaObject& getHandler(Handler which) const { return mHandlers[which]; }
    // Run after every click, after the handler; empty runs nothing.
    void setClickCode(const std::string& code) { mClickCode = code; }
    const std::string& getClickCode() const { return mClickCode; }

    OgreExt::GuiElement* getElement() const { return mElement; }
    // False once the element is destroyed, by whatever path.
    bool isElementAlive() const { return !mElementLife.expired(); }

    void mouseClicked(OgreExt::MouseEvent* event) override { dispatch(SMH_CLICK, event); }
    void mouseEntered(OgreExt::MouseEvent* event) override { dispatch(SMH_ENTER, event); }
    void mouseExited(OgreExt::MouseEvent* event) override { dispatch(SMH_EXIT, event); }
    void mousePressed(OgreExt::MouseEvent* event) override { dispatch(SMH_PRESS, event); }
    void mouseReleased(OgreExt::MouseEvent* event) override { dispatch(SMH_RELEASE, event); }
    void mouseMoved(OgreExt::MouseEvent* event) override { dispatch(SMH_MOVE, event); }
    void mouseDragged(OgreExt::MouseEvent* event) override { dispatch(SMH_DRAG, event); }
    void mouseDragMoved(OgreExt::MouseEvent* event) override { dispatch(SMH_DRAG_MOVE, event); }

private:
    void dispatch(Handler which, OgreExt::MouseEvent* event);

    OgreExt::GuiElement* mElement;
    std::weak_ptr<const void> mElementLife;
    ScriptContextRef mContext;
    std::array<LuaObject, SMH_COUNT> mHandlers;
    std::string mClickCode;
    GUIScriptManager* mOwner;
};

using ScriptMouseListenerRef = SharedRef<ScriptMouseListener>;
