#pragma once

// The four-zone map for the players' script functions: Zone1 is the USA's
// home with its main base "Site0" at x 500, Zone4 Japan's home with
// "Site3"; Zone2 and Zone3 are free, with base sites only when the test
// asks.  Every zone is drawn, centred at x 512, 1536, 2560 and 3584 (y 100).
// Lua's errors are collected in the global "alerts".

#include "SLAITaskTestWorld.h"

#include "SLBase.h"
#include "SLEconomist.h"
#include "SLPlayer.h"
#include "SLPlayerScriptClass.h"
#include "SLZone.h"
#include "ScriptTestSupport.h"
#include "TreeValues.h"

#include <string>

struct PlayerScriptWorld : StrategistTaskWorld
{
    PlayerScriptWorld()
    {
        home(0, 500.0f, "USA", 0);
        home(3, 3500.0f, "Japan", 1);
        drawCentres({512.0f, 1536.0f, 2560.0f, 3584.0f});
        captureAlerts(lua());
    }

    ScriptContext& lua() { return *scripts.getCurrentContext(); }
    SLZone& zone(std::int32_t id) const { return *zones->getZone(id); }
    SLBase& baseOf(std::int32_t zoneId) const { return *bases->getBase(zone(zoneId).getBaseId()); }
    // Runs the chunk; its Lua status.
    int run(const std::string& code) { return lua().doString(code); }
    LuaObject global(const std::string& name) { return lua().getGlobal(name); }
    std::string alerts() { return globalText(lua(), "alerts"); }
    // The players' script objects as the globals "usa" and "japan".
    void bindPlayers()
    {
        lua().setGlobal("usa", theSLPlayerScriptClass->getLuaObject(ai->getPlayer(0)));
        lua().setGlobal("japan", theSLPlayerScriptClass->getLuaObject(ai->getPlayer(1)));
    }

private:
    // The zone becomes the country's home zone with a base at (x, 1000),
    // owned by the player.
    void home(std::int32_t zoneId, float x, const std::string& country, std::uint8_t owner)
    {
        writeChildValue<StringAttribute>(zone(zoneId).getConfig(), "Metropoly", country);
        siteAt(zoneId, x, 1000.0f);
        zone(zoneId).createBaseFromConfig();
        zone(zoneId).setPlayer(owner);
        baseOf(zoneId).setOwner(owner);
    }
};
