#include "SLPlayerScriptClass.h"

#include "ScriptError.h"

SLPlayerScriptClass* theSLPlayerScriptClass = nullptr;

namespace
{
// A method called with a dot instead of a colon has no object: a Lua error,
// not a crash.
SLPlayer& scriptPlayerOf(const LuaObject& self)
{
    SLPlayer* player = SLPlayerScriptClass::getPtr(self);
    if (player == nullptr)
        throw ScriptError("a player method needs its player object (call it with ':')");
    return *player;
}
}

SLPlayerScriptClass::SLPlayerScriptClass(const ScriptContextRef& context) : ScriptClass<SLPlayer>(context)
{
    theSLPlayerScriptClass = this;
    registerMethod("set_defeat_condition", &SLPlayerScriptClass::setDefeatConditionImpl);
    registerMethod("set_game_script", &SLPlayerScriptClass::setGameScriptImpl);
    registerMethod("get_id", &SLPlayerScriptClass::getIdImpl);
    registerMethod("is_war", &SLPlayerScriptClass::isWarImpl);
    registerMethod("begin_war", &SLPlayerScriptClass::beginWarImpl);
    registerMethod("ai_disable", &SLPlayerScriptClass::aiDisableImpl);
    registerMethod("ai_enable", &SLPlayerScriptClass::aiEnableImpl);
}

SLPlayerScriptClass::~SLPlayerScriptClass()
{
    if (theSLPlayerScriptClass == this)
        theSLPlayerScriptClass = nullptr;
}

void SLPlayerScriptClass::setDefeatConditionImpl(LuaObject self, std::string function)
{
    scriptPlayerOf(self).setDefeatCondition(function);
}

void SLPlayerScriptClass::setGameScriptImpl(LuaObject self, std::string function)
{
    scriptPlayerOf(self).setGameScript(function);
}

std::int32_t SLPlayerScriptClass::getIdImpl(LuaObject self)
{
    return scriptPlayerOf(self).getId();
}

bool SLPlayerScriptClass::isWarImpl(LuaObject self)
{
    return scriptPlayerOf(self).isWar();
}

void SLPlayerScriptClass::beginWarImpl(LuaObject self)
{
    scriptPlayerOf(self).beginWar();
}

void SLPlayerScriptClass::aiDisableImpl(LuaObject self)
{
    scriptPlayerOf(self).setAIEnabled(false);
}

void SLPlayerScriptClass::aiEnableImpl(LuaObject self)
{
    scriptPlayerOf(self).setAIEnabled(true);
}
