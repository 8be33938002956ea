#include "ScriptMouseListener.h"

#include "GUIScriptManager.h"
#include "Log.h"
#include "MouseEventScriptClass.h"

#include <OgreExt/GuiElement.h>

#include <exception>

ScriptMouseListener::ScriptMouseListener(OgreExt::GuiElement* element, const ScriptContextRef& context,
                                         GUIScriptManager* owner)
    : mElement(element), mElementLife(element->getLifeToken()), mContext(context), mOwner(owner)
{
    element->addMouseListener(this);
    element->addMouseMotionListener(this);
    const std::string& name = element->getOverlayElement()->getName();
    for (int which = 0; which < SMH_COUNT; ++which)
        mHandlers[which] = mContext->getGlobal(name + getHandlerSuffix(static_cast<Handler>(which)));
}

const char* ScriptMouseListener::getHandlerSuffix(Handler which)
{
    static const char* const suffixes[SMH_COUNT] = {"_on_click",   "_on_enter", "_on_exit", "_on_press",
                                                    "_on_release", "_on_move",  "_on_drag", "_on_dragmove"};
    return which >= 0 && which < SMH_COUNT ? suffixes[which] : "";
}

void ScriptMouseListener::setHandler(Handler which, const std::string& functionName)
{
    if (which >= 0 && which < SMH_COUNT)
        mHandlers[which] = mContext->getGlobal(functionName);
}

void ScriptMouseListener::dispatch(Handler which, OgreExt::MouseEvent* event)
{
    // A handler may disable or re-enable this element's events, which drops the
    // owner's reference: this one keeps the listener until the dispatch ends.
    // Declared first, so it is released last.
    const ScriptMouseListenerRef keepAlive = mOwner ? mOwner->findListener(mElement) : ScriptMouseListenerRef();
    const ScriptContextRef context = mContext;
    try
    {
        const LuaObject handler = mHandlers[which];
        if (!handler.isNil())
        {
            const std::shared_ptr<const void> eventLife = std::make_shared<char>(0);
            const LuaObject eventObject =
                theMouseEventScriptClass ? theMouseEventScriptClass->makeEventObject(event, eventLife) : LuaObject();
            context->callFunction(handler, eventObject);
        }
        if (which == SMH_CLICK && !mClickCode.empty())
            context->doString(mClickCode);
    }
    catch (const std::exception& error)
    {
        // An engine or standard exception of a function the handler called:
        // the event processing must go on.
        logError("ScriptMouseListener::dispatch", std::string("a mouse handler failed: '") + error.what() + "'");
    }
}
