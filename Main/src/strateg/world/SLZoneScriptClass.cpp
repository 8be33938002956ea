/*
 * Gives Lua scripts four methods on zones. The constructor publishes the object globally and
 * registers the methods; each one first turns its script object into a zone through getZone, which
 * throws when there is none. Player ids from scripts pass through one range check before they
 * reach the zone.
 */
#include "SLZoneScriptClass.h"

#include "ScriptError.h"

SLZoneScriptClass* theSLZoneScriptClass = nullptr;

namespace
{
// Player ids are one byte; anything else from a script means no player.
std::uint8_t scriptZoneOwner(std::int32_t playerId)
{
    // The range check comes before the cast: 256 would otherwise narrow to 0.
    return playerId >= 0 && playerId < SLZone::NO_PLAYER ? static_cast<std::uint8_t>(playerId) : SLZone::NO_PLAYER;
}
}

SLZoneScriptClass::SLZoneScriptClass(const ScriptContextRef& context) : ScriptClass<SLZone>(context)
{
    theSLZoneScriptClass = this;
    registerMethod("create_base", &SLZoneScriptClass::createBaseImpl);
    registerMethod("set_player", &SLZoneScriptClass::setPlayerImpl);
    registerMethod("get_player_id", &SLZoneScriptClass::getPlayerIdImpl);
    registerMethod("get_capture_time", &SLZoneScriptClass::getCaptureTimeImpl);
}

SLZoneScriptClass::~SLZoneScriptClass()
{
    if (theSLZoneScriptClass == this)
        theSLZoneScriptClass = nullptr;
}

SLZone& SLZoneScriptClass::getZone(const LuaObject& scriptObject)
{
    SLZone* zone = getPtr(scriptObject);
    if (zone == nullptr)
        throw ScriptError("a zone method needs its zone object (call it with ':')");
    return *zone;
}

bool SLZoneScriptClass::createBaseImpl(LuaObject self, std::int32_t playerId)
{
    SLZone& zone = getZone(self);
    // An existing base is kept and only the owner changes. When creation fails, the old owner
    // stays.
    if (zone.getBaseId() == -1 && !zone.createBaseFromConfig())
        return false;
    zone.setPlayer(scriptZoneOwner(playerId));
    return true;
}

void SLZoneScriptClass::setPlayerImpl(LuaObject self, std::int32_t playerId)
{
    getZone(self).setPlayer(scriptZoneOwner(playerId));
}

std::int32_t SLZoneScriptClass::getPlayerIdImpl(LuaObject self)
{
    return getZone(self).getPlayerId();
}

double SLZoneScriptClass::getCaptureTimeImpl(LuaObject self)
{
    return getZone(self).getCaptureTime();
}
