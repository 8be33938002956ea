#pragma once

#include "LuaObject.h"
#include "SLBase.h"
#include "ScriptClass.h"

#include <cstdint>
#include <string>

// Bases for scripts: a base's script object is a table holding the base in
// "_ptr" with the methods campaigns and missions use to fill a base with
// cargo, units, men and starting forces, to tidy it and to hand it to the
// computer player.  Owned by the base manager, made on the script context
// current then; reached through `theSLBaseScriptClass` while it lives.  A
// method on the object of a base that is gone is a script error; only
// `get_player_id`, `get_building_count` and `set_cannot_autobuild` answer
// such an object (255, 0, nothing).
class SLBaseScriptClass : public ScriptClass<SLBase>
{
public:
    explicit SLBaseScriptClass(const ScriptContextRef& context);
    ~SLBaseScriptClass() override;

    // The base of a script object; a Lua error for anything else.
    static SLBase& getBase(const LuaObject& scriptObject);

    // Every option but the money level.
    static constexpr std::int32_t AI_CONTROL_OPTIONS = 2047;
    static constexpr std::int32_t AI_BASE_AIR_ATTACK_PERIOD = 1440;
    static constexpr std::int32_t AI_SCOUT_PERIOD = 720;

private:
    std::int32_t getIdImpl(LuaObject self);
    std::int32_t getPlayerIdImpl(LuaObject self);
    LuaObject getPlayerImpl(LuaObject self);
    void setPlayerIdImpl(LuaObject self, std::int32_t playerId);
    std::int32_t getBuildingCountImpl(LuaObject self, std::string kind);
    void addFormationImpl(LuaObject self, std::int32_t formationId);
    void sendFormationImpl(LuaObject self, std::int32_t formationId);
    LuaObject getPositionImpl(LuaObject self);
    bool addCargoImpl(LuaObject self, std::string kind, std::string name, float amount, std::int32_t count);
    void addUnitsImpl(LuaObject self, std::string modification, std::int32_t count);
    void createForcesImpl(LuaObject self);
    void addMenImpl(LuaObject self, std::string kind, std::int32_t level, std::int32_t count);
    std::int32_t removeMenImpl(LuaObject self, std::string kind, std::int32_t level, std::int32_t count);
    std::int32_t getMenCountImpl(LuaObject self, std::string kind);
    void setCaptureEnableImpl(LuaObject self, bool flag);
    void removeBuildingsImpl(LuaObject self, std::string kind);
    void removeBuildingsFromQueueImpl(LuaObject self, std::string kind, std::string workType, std::int32_t count);
    void destroyAllFormationsImpl(LuaObject self);
    void fullAIControlImpl(LuaObject self, bool on);
    void setCannotAutobuildImpl(LuaObject self, bool flag);
    LuaObject getBuilderImpl(LuaObject self);
    std::int32_t takeAllEngineersFromUnitsToBaseImpl(LuaObject self);

    void createForcesOfPrototype(SLBase& base, const std::string& prototype, std::int32_t count);
};

extern SLBaseScriptClass* theSLBaseScriptClass;
