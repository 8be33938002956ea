#pragma once

#include "ScriptClass.h"

// The base of the tactical level's eight script classes: each is a singleton,
// reached by the functions that hand its objects to scripts.  The pointer is
// set when the class is made and cleared before its method globals go.  The
// facade owns them; main thread only.
template <class Derived, class T>
class TLScriptClass : public ScriptClass<T>
{
public:
    // Null outside the class's life.
    static Derived* getSingletonPtr() { return static_cast<Derived*>(msSingleton); }

protected:
    // Kept as the base: the derived part does not exist yet while this runs.
    explicit TLScriptClass(const ScriptContextRef& context) : ScriptClass<T>(context) { msSingleton = this; }
    ~TLScriptClass() override
    {
        if (msSingleton == this)
            msSingleton = nullptr;
    }

private:
    static inline TLScriptClass* msSingleton = nullptr;
};

// For a script class whose object type belongs to a subsystem that is not
// built yet: no object of it can exist, so every script object of that type
// counts as gone.  The subsystem's type replaces this when it arrives.
#define TL_SCRIPT_OBJECT_NOT_BUILT_YET(Type)                                  \
    class Type;                                                               \
    template <>                                                               \
    struct ScriptObjectLife<Type>                                             \
    {                                                                         \
        static std::weak_ptr<const void> of(Type*) { return {}; }            \
    }
