#pragma once

// A base whose buildings are worked on: the builder's world with more kinds
// and a host that plays a mission's handlers and message templates.
//
// Kinds added to the builder's: House gains "HealthUpgrade" 20 and houses
// 100 people; Store and Tank hold 5000 each; Radar has "Tag" 100; Port
// costs 500 a percent; Hospital, Church (serves 1500) and Free ("Labor" 0).
// Base1 may build 2 of each of those, 3 stores and 5 houses.  Iron and oil
// weigh 1 a unit.

#include "LuaObject.h"
#include "SLBaseBuilderTestSupport.h"
#include "SLEconomist.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "ScriptContext.h"
#include "TreeValues.h"

#include <map>
#include <string>
#include <vector>

class WorkTestHost : public ZoneTestHost
{
public:
    explicit WorkTestHost(const ZoneTestHost& world)
    {
        params = world.params;
        config = world.config;
    }
    LuaObject getTutorialHandler(const std::string& name) const override
    {
        const auto found = handlers.find(name);
        return mission && found != handlers.end() ? found->second : LuaObject();
    }
    void setTutorialString(const std::string& name, const std::string& text) override
    {
        if (mission)
            tutorialStrings[name] = text;
    }
    StringW getSpecText(const char* key) const override
    {
        const std::string name(key);
        if (name == "IDS_MSG_OnBuildingDone")
            return u"built %name% at %player%";
        if (name == "IDS_MSG_OnUpgradeDone")
            return u"upgraded %name% at %player%";
        if (name == "IDS_MSG_OnRepairDone")
            return u"repaired %name% at %player%";
        return ZoneTestHost::getSpecText(key);
    }

    std::map<std::string, LuaObject> handlers;
    std::map<std::string, std::string> tutorialStrings;
};

struct WorkWorld : BuilderWorld
{
    WorkWorld()
    {
        const char* const values[][3] = {
            {"Buildings.House.HealthUpgrade", "20", "f"}, {"Buildings.House.Tag", "100", "f"},
            {"Buildings.Store.Tag", "5000", "f"},         {"Buildings.Radar.Tag", "100", "f"},
            {"Buildings.Port.Labor", "2", "f"},           {"Buildings.Port.MaxEngineers", "8", "i"},
            {"Buildings.Port.Money", "50000", "f"},       {"Buildings.Tank.Health", "150", "f"},
            {"Buildings.Tank.Tag", "5000", "f"},          {"Buildings.Hospital.Health", "100", "f"},
            {"Buildings.Church.Health", "100", "f"},      {"Buildings.Church.Tag", "1500", "f"},
            {"Buildings.Free.Health", "10", "f"},         {"Buildings.Free.Labor", "0", "f"},
            {"Bases.Base1.Tank", "2", "i"},               {"Bases.Base1.Hospital", "2", "i"},
            {"Bases.Base1.Church", "2", "i"},             {"Bases.Base1.Free", "2", "i"},
            {"Bases.Base1.Radar", "2", "i"},             {"Resources.Iron.Weight", "1", "f"},
            {"Resources.Oil.Weight", "1", "f"},
        };
        for (const auto& value : values)
            host.params->getOrCreateByPath(AttributePath(value[0]), value[2][0] == 'f' ? ATTR_FLOAT : ATTR_INTEGER)
                ->fromString(value[1]);
        for (const char* kind : {"Tank", "Hospital", "Church", "Free"})
            host.params->getOrCreateByPath(AttributePath(std::string("Buildings.") + kind + ".DeviceType"), ATTR_STRING)
                ->fromString("NoDevice");
    }
    float& money(std::uint8_t player = 0)
    {
        return ai->getPlayer(player)->getEconomist().getResources().getResource("Money");
    }
    // A game parameter at the dotted path, an integer unless told.
    void setParam(const std::string& path, const std::string& value, int type = ATTR_INTEGER)
    {
        host.params->getOrCreateByPath(AttributePath(path), type)->fromString(value);
    }
    float monthSpending(std::uint8_t player = 0)
    {
        return ai->getPlayer(player)->getEconomist().getMonthStatistics(1, 7)->getResource("Money");
    }
    void setMinute(std::uint32_t minute) { ai->setUpdateCount(minute); }
    // A Lua function defined by `code` as global `name`.
    LuaObject luaFunction(const std::string& name, const std::string& code)
    {
        EXPECT_EQ(0, context().doString(code));
        return context().getGlobal(name);
    }
    static void engineers(SLBase& base, std::int32_t count) { base.getMen().addMen(3, 0, count, 0.5f); }
    static float progress(SLBase& base, std::int32_t index)
    {
        const BuildOrder* order = base.getBuilder().getOrder(index);
        return order != nullptr ? order->mProgress : -1.0f;
    }
    static float health(SLBase& base, const std::string& kind, const std::string& id)
    {
        return getFloatAttribute(building(base, kind, id), "Health", -1.0f);
    }
    static void setHealth(SLBase& base, const std::string& kind, const std::string& id, float value)
    {
        addBuilding(base, kind, id);
        writeChildValue<FloatAttribute>(building(base, kind, id), "Health", value);
    }

    WorkTestHost missionHost{host};
};
