#pragma once

#include "ScriptTarget.h"

#include <cstdint>

class ScriptContext;

// A window that wants to hear of the next mouse click.  The answer is the
// handler that hears the click after that one, or null.
class SLDisposableTarget
{
public:
    virtual ~SLDisposableTarget() = default;
    virtual SLDisposableTarget* onDisposableClick() = 0;
};

// The holder of the one-shot click handler.  The module fires it with the bit
// of each mouse event; a handler fires when its mask has the bit, or for
// every event when the mask is 0.  The script function
// "sl_call_disposable_handler" runs the handler at once, whatever its mask,
// and clears it.  Owned by the module, reached through
// theSLDisposableHandler.  Main thread only.
class SLDisposableHandler : public ScriptTarget
{
public:
    static constexpr std::int32_t LEFT_RELEASE = 1;
    static constexpr std::int32_t LEFT_PRESS = 2;
    static constexpr std::int32_t RIGHT_RELEASE = 4;
    static constexpr std::int32_t RIGHT_PRESS = 8;
    // No mouse event has this bit: such a handler waits for the script.
    static constexpr std::int32_t SCRIPT_ONLY = 16;

    // Registers "sl_call_disposable_handler" in the context; sets the pointer.
    explicit SLDisposableHandler(ScriptContext& context);
    // Clears the pointer; the script function answers later calls with a Lua
    // error.
    ~SLDisposableHandler();
    SLDisposableHandler(const SLDisposableHandler&) = delete;
    SLDisposableHandler& operator=(const SLDisposableHandler&) = delete;

    // Not owned; null clears.  Replaces the handler held before.
    void setHandler(SLDisposableTarget* handler, std::int32_t mask);
    SLDisposableTarget* getHandler() const { return mHandler; }
    std::int32_t getMask() const { return mMask; }

    void fire(std::int32_t eventBit);
    void callNow();

private:
    SLDisposableTarget* mHandler = nullptr;
    std::int32_t mMask = SCRIPT_ONLY;
};

extern SLDisposableHandler* theSLDisposableHandler;
