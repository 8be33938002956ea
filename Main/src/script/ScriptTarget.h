#pragma once

#include "LifeToken.h"

// Base of objects whose member functions scripts call (script classes, owners
// of script globals, managers): a bound function keeps a weak reference to the
// object and answers a call after the object's end with a Lua error, never by
// reaching freed memory.  Native objects handed to scripts as script objects
// derive from it for the same reason.
class ScriptTarget
{
public:
    std::weak_ptr<const void> scriptLifeToken() const { return mLife.weak(); }

protected:
    ScriptTarget() = default;
    ~ScriptTarget() = default;

private:
    LifeToken mLife;
};
