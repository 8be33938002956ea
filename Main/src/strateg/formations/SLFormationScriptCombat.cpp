#include "SLFormationScriptClass.h"

#include "ScriptError.h"

namespace
{
[[noreturn]] void refuseUnbuiltOrder(const char* method)
{
    throw ScriptError(std::string(method) + ": this order cannot be given yet");
}
}

void SLFormationScriptClass::goToBattleImpl(LuaObject self, std::int32_t battleId)
{
    (void)self, (void)battleId;
    refuseUnbuiltOrder("go_to_battle");
}

bool SLFormationScriptClass::joinToFormationImpl(LuaObject self, std::int32_t formationId)
{
    (void)self, (void)formationId;
    refuseUnbuiltOrder("join_to_formation");
}

void SLFormationScriptClass::attackFormationImpl(LuaObject self, std::int32_t formationId)
{
    (void)self, (void)formationId;
    refuseUnbuiltOrder("attack_formation");
}

void SLFormationScriptClass::attackBaseImpl(LuaObject self, std::int32_t baseId)
{
    (void)self, (void)baseId;
    refuseUnbuiltOrder("attack_base");
}

bool SLFormationScriptClass::escortImpl(LuaObject self, std::int32_t formationId)
{
    (void)self, (void)formationId;
    refuseUnbuiltOrder("escort");
}

bool SLFormationScriptClass::addEscortImpl(LuaObject self, std::int32_t formationId)
{
    (void)self, (void)formationId;
    refuseUnbuiltOrder("escort");
}

void SLFormationScriptClass::patrolImpl(LuaObject self)
{
    (void)self;
    refuseUnbuiltOrder("patrol");
}
