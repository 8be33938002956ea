#pragma once

#include "LuaObject.h"
#include "SLBaseBuilder.h"
#include "ScriptClass.h"

#include <cstdint>
#include <string>

// Builders for scripts: a base's `get_builder` hands out a table holding the
// builder in "_ptr" with read-only methods over its engineers, queue and
// buildings.  Owned by the base manager, made on the script context current
// then; reached through `theSLBaseBuilderScriptClass` while it lives.  A
// method on the object of a builder whose base is gone is a script error.
class SLBaseBuilderScriptClass : public ScriptClass<SLBaseBuilder>
{
public:
    explicit SLBaseBuilderScriptClass(const ScriptContextRef& context);
    ~SLBaseBuilderScriptClass() override;

private:
    std::int32_t getFreeEngineersImpl(LuaObject self);
    std::int32_t getBusyEngineersImpl(LuaObject self);
    std::int32_t getNeedEngineersImpl(LuaObject self);
    bool isNeedDeviceImpl(LuaObject self, std::string kind);
    std::int32_t getInBuildingCountImpl(LuaObject self, std::string kind);
    std::int32_t getBuildingCountImpl(LuaObject self, std::string kind);
    std::int32_t getAllBuildingCountImpl(LuaObject self);
    std::int32_t getOrdersCountImpl(LuaObject self);
    std::int32_t getMaxBuildingCountImpl(LuaObject self, std::string kind);
};

extern SLBaseBuilderScriptClass* theSLBaseBuilderScriptClass;
