#pragma once

#include "SLPlayer.h"
#include "ScriptClass.h"

// The players' script objects: `sl_create_player` hands one out, and the
// campaign's scripts call its methods with the colon syntax
// (`player:set_game_script ("usa_daily")`).  One instance per SLMainAI,
// owned by it; its method globals go with it.  Main thread only.
class SLPlayerScriptClass : public ScriptClass<SLPlayer>
{
public:
    explicit SLPlayerScriptClass(const ScriptContextRef& context);
    ~SLPlayerScriptClass() override;

    // The player of a script object; a method called with "." instead of
    // ":" has none and is a Lua error.
    static SLPlayer& scriptPlayerOf(const LuaObject& self);

private:
    bool appointGeneralCommanderImpl(LuaObject self, std::string person);
    std::int32_t getMetropolyZonesCountImpl(LuaObject self);
    std::int32_t getFormationsCountImpl(LuaObject self);
    void destroyAllFormationsImpl(LuaObject self);
    void setPlayerForMetropolyZonesImpl(LuaObject self, std::string playerName);
    bool addToProductionImpl(LuaObject self, std::string modification, std::int32_t quantity, double progress);
    LuaObject createFormationOnBaseImpl(LuaObject self, std::string prototype, std::string baseName);
    bool createFormationOnMainBaseImpl(LuaObject self, std::string prototype);
    void destroyFormationImpl(LuaObject self, std::int32_t formationId);
    void attackZoneImpl(LuaObject self, std::string zoneName);
    void addOilOnMainBaseImpl(LuaObject self, double amount);
    double getResourcesImpl(LuaObject self, std::string resource);
    void setDefeatConditionImpl(LuaObject self, std::string function);
    void setGameScriptImpl(LuaObject self, std::string function);
    std::int32_t getIdImpl(LuaObject self);
    std::int32_t getZonesCountImpl(LuaObject self);
    bool addBuildingImpl(LuaObject self, std::string kind, std::string device, std::int32_t count,
                         std::string baseName);
    bool setBuildingUpgradeImpl(LuaObject self, std::string kind, std::int32_t level, std::string baseName);
    bool isWarImpl(LuaObject self);
    void beginWarImpl(LuaObject self);
    void aiDisableImpl(LuaObject self);
    void aiEnableImpl(LuaObject self);
};

// Set by the constructor, cleared by the destructor.
extern SLPlayerScriptClass* theSLPlayerScriptClass;
