/*
 * Exposes a base builder to Lua as a set of read-only queries. The constructor publishes the
 * instance through the global pointer and binds script names to the member functions. A script
 * call enters one of those functions with the Lua object as self, which is resolved to a builder
 * and asked for one number or flag. Engineer figures come from a single builder call that yields
 * three values at once, and each script method hands back one of them. No builder state is kept
 * here, so answers reflect the builder at the moment of the call.
 */
#include "SLBaseBuilderScriptClass.h"

#include "ScriptError.h"

SLBaseBuilderScriptClass* theSLBaseBuilderScriptClass = nullptr;

namespace
{
// A method called with a dot instead of a colon has no object: a Lua error,
// not a crash.
const SLBaseBuilder& scriptBuilderOf(const LuaObject& self)
{
    const SLBaseBuilder* builder = SLBaseBuilderScriptClass::getPtr(self);
    // Each method below goes through this check, so none of them has to test for a missing builder
    // itself.
    if (builder == nullptr)
        throw ScriptError("a builder method needs its builder object (call it with ':')");
    return *builder;
}

struct BuilderEngineers
{
    // The builder returns this one as its result and fills the other two through reference
    // parameters, so all three belong to the same count.
    std::int32_t free = 0;
    std::int32_t busy = 0;
    std::int32_t need = 0;
};

BuilderEngineers countBuilderEngineers(const LuaObject& self)
{
    BuilderEngineers engineers;
    engineers.free = scriptBuilderOf(self).getEngineers(engineers.busy, engineers.need);
    return engineers;
}
}

SLBaseBuilderScriptClass::SLBaseBuilderScriptClass(const ScriptContextRef& context)
    : ScriptClass<SLBaseBuilder>(context)
{
    theSLBaseBuilderScriptClass = this;
    // Scripts look methods up by these strings, whose style differs from the C++ names. Changing a
    // string breaks the scripts that call it, while renaming the C++ function does not.
    registerMethod("get_free_engineers", &SLBaseBuilderScriptClass::getFreeEngineersImpl);
    registerMethod("get_busy_engineers", &SLBaseBuilderScriptClass::getBusyEngineersImpl);
    registerMethod("get_need_engineers", &SLBaseBuilderScriptClass::getNeedEngineersImpl);
    registerMethod("is_need_device", &SLBaseBuilderScriptClass::isNeedDeviceImpl);
    registerMethod("getInBuildingCount", &SLBaseBuilderScriptClass::getInBuildingCountImpl);
    registerMethod("getBuildingCount", &SLBaseBuilderScriptClass::getBuildingCountImpl);
    registerMethod("getAllBuildingCount", &SLBaseBuilderScriptClass::getAllBuildingCountImpl);
    registerMethod("getOrdersCount", &SLBaseBuilderScriptClass::getOrdersCountImpl);
    registerMethod("getMaxBuildingCount", &SLBaseBuilderScriptClass::getMaxBuildingCountImpl);
}

SLBaseBuilderScriptClass::~SLBaseBuilderScriptClass()
{
    // A newer instance may already have taken over the pointer. If B is constructed before A is
    // destroyed, A's destructor finds B here and leaves it in place.
    if (theSLBaseBuilderScriptClass == this)
        theSLBaseBuilderScriptClass = nullptr;
}

std::int32_t SLBaseBuilderScriptClass::getFreeEngineersImpl(LuaObject self)
{
    return countBuilderEngineers(self).free;
}

std::int32_t SLBaseBuilderScriptClass::getBusyEngineersImpl(LuaObject self)
{
    return countBuilderEngineers(self).busy;
}

std::int32_t SLBaseBuilderScriptClass::getNeedEngineersImpl(LuaObject self)
{
    return countBuilderEngineers(self).need;
}

bool SLBaseBuilderScriptClass::isNeedDeviceImpl(LuaObject self, std::string kind)
{
    return scriptBuilderOf(self).needsDevice(kind);
}

std::int32_t SLBaseBuilderScriptClass::getInBuildingCountImpl(LuaObject self, std::string kind)
{
    // Counts orders of this kind still in the queue, whereas getBuildingCount asks for buildings
    // that stand.
    return scriptBuilderOf(self).countInQueue(kind);
}

std::int32_t SLBaseBuilderScriptClass::getBuildingCountImpl(LuaObject self, std::string kind)
{
    return scriptBuilderOf(self).getBuildingCount(kind);
}

std::int32_t SLBaseBuilderScriptClass::getAllBuildingCountImpl(LuaObject self)
{
    return scriptBuilderOf(self).getAllBuildingCount();
}

std::int32_t SLBaseBuilderScriptClass::getOrdersCountImpl(LuaObject self)
{
    return scriptBuilderOf(self).getQueueLength();
}

std::int32_t SLBaseBuilderScriptClass::getMaxBuildingCountImpl(LuaObject self, std::string kind)
{
    return scriptBuilderOf(self).getMaxBuildingCount(kind);
}
