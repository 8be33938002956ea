#pragma once

// A campaign's two players with a technology tree of the test's own: the
// players' surroundings of SLAITestSupport behind a host whose switches
// (debug mode, profile, home-country AI) the test sets and which counts the
// technology page's calls and answers the texts of the research messages.

#include "SLAITestSupport.h"

#include "QMCC.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLMessageTestSupport.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLTechnology.h"
#include "SLUnitManager.h"

#include <map>
#include <memory>
#include <string>

class TechnologyTestHost : public SLLevelHost
{
public:
    explicit TechnologyTestHost(const SLAITestHost& base) : mBase(base) { install(this); }
    ~TechnologyTestHost() override { install(nullptr); }
    TechnologyTestHost(const TechnologyTestHost&) = delete;
    TechnologyTestHost& operator=(const TechnologyTestHost&) = delete;

    AttributeRef getConfigValue(const std::string& path) const override { return mBase.getConfigValue(path); }
    ObjectAttributeRef getGameParams() const override { return mBase.params; }
    StringW getSpecText(const char* key) const override
    {
        return std::string(key) == "IDS_MSG_OnResearchDone" ? StringW(u"done: %name%") : StringW();
    }
    StringW getTextString(const std::string& key) const override
    {
        const auto found = texts.find(key);
        return found != texts.end() ? found->second : StringW();
    }
    bool isDebugMode() const override { return debug; }
    bool hasProfile() const override { return profile; }
    std::int32_t getProfileDifficulty() const override { return difficulty; }
    bool isHomeCountryAIEnabled() const override { return homeCountryAI; }
    void refreshTechnologyPage() override { ++pageRefreshes; }
    void refillResearchQueue() override { ++queueRefills; }
    void hideTechnologyPage() override { ++pageHides; }

    bool debug = false;
    bool profile = false;
    std::int32_t difficulty = 0;
    bool homeCountryAI = false;
    int pageRefreshes = 0;
    int queueRefills = 0;
    int pageHides = 0;
    std::map<std::string, StringW> texts;

private:
    const SLAITestHost& mBase;
};

// One technology entry of the game parameters.  `extra` holds further
// children as XML.
inline std::string technologyEntry(const std::string& name, std::int32_t country, std::int32_t type,
                                   const std::string& ancestor, std::int32_t cost, std::int32_t days,
                                   const std::string& extra = std::string())
{
    return "<object name=\"" + name + "\"><integer name=\"Country\" value=\"" + std::to_string(country)
           + "\"/><integer name=\"Type\" value=\"" + std::to_string(type) + "\"/><string name=\"Ancestor\" value=\""
           + ancestor + "\"/><integer name=\"Cost\" value=\"" + std::to_string(cost)
           + "\"/><integer name=\"MinTime\" value=\"" + std::to_string(days)
           + "\"/><string name=\"Descript\" value=\"IDS_" + name + "\"/>" + extra + "</object>";
}

// The players "usa" (local) and "japan", made after the game parameters got
// `entries` as their "Technology" and `extraParams` beside it.
struct TechnologyWorld
{
    explicit TechnologyWorld(const std::string& entries, const std::string& extraParams = std::string(),
                             bool withPirates = false)
    {
        const std::string text = "<root><object name=\"GameParams\"><object name=\"Technology\">" + entries
                                 + "</object>" + extraParams + "</object></root>";
        QMCC::mergeTree(world.host.params, ObjectAttributeRef(QMCC::parseText(text)), true);
        units = std::make_unique<SLUnitManager>();
        ai = std::make_unique<SLMainAI>();
        ai->createPlayer("usa");
        ai->createPlayer("japan");
        if (withPirates)
            ai->createPlayer("pirates");
        ai->setMyPlayer("usa");
    }
    // The calendar's day; the tree sees it at its next check.
    void setDate(std::uint8_t day, std::uint8_t month, std::int32_t year)
    {
        calendar.reset();
        calendar = std::make_unique<SLDateTime>(day, month, year, 0, 0, 0);
    }
    SLEconomist& economist(const char* player) { return ai->getPlayerByName(player)->getEconomist(); }
    SLTechnology& tree(const char* player) { return economist(player).getTechnology(); }
    float& money(const char* player) { return economist(player).getResources().getResource("Money"); }
    ObjectAttributeRef record(const char* player, const std::string& name) { return tree(player).findTechnology(name); }

    SLAITestWorld world;
    TechnologyTestHost host{world.host};
    SLRandom random{11};
    std::unique_ptr<SLDateTime> calendar;
    std::unique_ptr<SLUnitManager> units;
    std::unique_ptr<SLMainAI> ai;
};
