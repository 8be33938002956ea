#pragma once

#include "PanelTestSupport.h"
#include "TLUIHost.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The level as the statistics and the scoreboard read it: texts the test
// names, the campaign's building names from its text table, the pauses sent
// and the players' pings.
class StatisticsUnitHost : public PanelTestHost
{
public:
    bool hasTacticalText(const std::string& key) const override { return knownTexts.count(key) != 0; }
    StringW getStrategicTextString(const std::string& key) const override
    {
        const auto it = strategicTexts.find(key);
        return it != strategicTexts.end() ? utf8ToUtf16(it->second) : StringW();
    }
    StringW getPlayerName(int player, bool) const override { return utf8ToUtf16("P" + std::to_string(player)); }

    std::set<std::string> knownTexts;
    std::map<std::string, std::string> strategicTexts;
};

class StatisticsUIHost : public TLUIHost
{
public:
    void sendSetPause(bool pause) override { pauses.push_back(pause); }
    int getPlayerCount() const override { return players; }
    std::uint32_t getPlayerPing(int player) const override
    {
        const auto it = pings.find(player);
        return it != pings.end() ? it->second : 0;
    }

    std::vector<bool> pauses;
    int players = 0;
    std::map<int, std::uint32_t> pings;
};

// Units of the panel fixture with both hosts of the statistics installed.
class StatisticsFixture : public PanelUnitsFixture
{
protected:
    StatisticsFixture()
    {
        TLUnitHost::install(&unitHost);
        TLUIHost::install(&uiHost);
    }
    ~StatisticsFixture() override
    {
        TLUIHost::install(nullptr);
        TLUnitHost::install(&panelHost);
    }

    // A plane of the template lost for `player`; the template's name is
    // the one shown.
    TLUnit& lostPlane(const std::string& name, std::int32_t player, const std::string& templateName)
    {
        return lost(aircraft(name, player), templateName);
    }
    TLUnit& lostShip(const std::string& name, std::int32_t player, const std::string& templateName)
    {
        return lost(ship(name, player), templateName);
    }
    // A living unit at `health` of 100.
    TLUnit& damaged(TLUnit& unit, float health)
    {
        unit.setMaxHealth(100.0f);
        unit.setHealth(health);
        return unit;
    }

    StatisticsUnitHost unitHost;
    StatisticsUIHost uiHost;

private:
    static TLUnit& lost(TLUnit& unit, const std::string& templateName)
    {
        unit.TemplateName = templateName;
        unit.setVisibleName(std::wstring(templateName.begin(), templateName.end()));
        unit.setDead(true);
        return unit;
    }
};
