/*
 * Holds one click handler and offers it each fired event. The handler's answer takes its place, so
 * it can go on listening, pass the turn on or stop, while the mask stays the same.
 */
#include "SLDisposableHandler.h"

#include "ScriptContext.h"

SLDisposableHandler* theSLDisposableHandler = nullptr;

SLDisposableHandler::SLDisposableHandler(ScriptContext& context)
{
    theSLDisposableHandler = this;
    context.registerFunction("sl_call_disposable_handler", this, &SLDisposableHandler::callNow);
}

SLDisposableHandler::~SLDisposableHandler()
{
    if (theSLDisposableHandler == this)
        theSLDisposableHandler = nullptr;
}

void SLDisposableHandler::setHandler(SLDisposableTarget* handler, std::int32_t mask)
{
    mHandler = handler;
    mMask = mask;
}

void SLDisposableHandler::fire(std::int32_t eventBit)
{
    // With mask 5, bits 1 and 4 fire and 2 does not.
    if (mHandler != nullptr && (mMask == 0 || (mMask & eventBit) != 0))
        mHandler = mHandler->onDisposableClick();
}

void SLDisposableHandler::callNow()
{
    if (mHandler == nullptr)
        return;
    mHandler->onDisposableClick();
    mHandler = nullptr;
}
