#pragma once

#include "LuaObject.h"
#include "ScriptClass.h"
#include "SLZone.h"

#include <cstdint>

// Zones for scripts: a zone's script object (made by "sl_get_zone") is a
// table holding the zone in "_ptr", with the methods "create_base",
// "set_player", "get_player_id" and "get_capture_time".  Owned by the zone
// manager; reached through `theSLZoneScriptClass` while it lives.
class SLZoneScriptClass : public ScriptClass<SLZone>
{
public:
    explicit SLZoneScriptClass(const ScriptContextRef& context);
    ~SLZoneScriptClass() override;

    // The zone of a script object; a Lua error for anything else.
    static SLZone& getZone(const LuaObject& scriptObject);

private:
    bool createBaseImpl(LuaObject self, std::int32_t playerId);
    void setPlayerImpl(LuaObject self, std::int32_t playerId);
    std::int32_t getPlayerIdImpl(LuaObject self);
    double getCaptureTimeImpl(LuaObject self);
};

extern SLZoneScriptClass* theSLZoneScriptClass;
