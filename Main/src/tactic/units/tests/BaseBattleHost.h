#pragma once

#include "UnitManagerTestSupport.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The level in a battle for a base as the units see it, over the host
// `Host` of the other tests: a store of rounds by ammunition, the records
// it knows, and every call the units make.
template <class Host>
class BaseBattleHostOf : public Host
{
public:
    bool isBaseBattle() const override { return baseBattle; }
    std::int32_t getBaseAmmoAmount(const std::string& ammo) const override
    {
        const auto found = store.find(ammo);
        return found != store.end() ? found->second : 0;
    }
    std::int32_t takeBaseAmmo(const std::string& ammo, std::int32_t count) override
    {
        taken.emplace_back(ammo, count);
        return store[ammo] -= count;
    }
    void applyExplosionCasualties(float weightKg) override { bursts.push_back(weightKg); }
    void markBaseBattleForRecount() override { ++recounts; }
    void applyBuildingCasualties(const std::string& path) override { casualties.push_back(path); }
    void setBuildingHealth(const std::string& path, float health) override { healths[path] = health; }
    bool removeBuildingRecord(const std::string& path) override { return records.erase(path) > 0; }

    bool baseBattle = true;
    std::map<std::string, std::int32_t> store;
    std::vector<std::pair<std::string, std::int32_t>> taken;
    std::vector<float> bursts;
    int recounts = 0;
    std::vector<std::string> casualties;
    std::map<std::string, float> healths;
    std::set<std::string> records;
};

using BaseBattleHost = BaseBattleHostOf<ManagerTestHost>;
