#pragma once

// The four-zone map with both players for the strategist's tasks: cruisers
// that carry fuel and a full load of ammunition (combat-ready), fighters,
// the hit chances of cruisers on fighters (0.3) and of fighters on cruisers
// (0.5), and a task that does what its test tells it.

#include "SLStrategistQueryWorld.h"

#include "SLAITask.h"
#include "SLFormationAction.h"
#include "SLForcesAccumulationTask.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "TreeValues.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct StrategistTaskWorld : QueryWorld
{
    explicit StrategistTaskWorld(int bands = 4) : QueryWorld(bands)
    {
        writeChildValue<FloatAttribute>(node("Ships.Cruiser"), "StoreCapacity", 100.0f);
        writeChildValue<FloatAttribute>(node("Ships.Cruiser.Prototype"), "AmmoWeight", 10.0f);
        const ObjectAttributeRef training = getChildObject(host.params, "Training", true);
        writeChildValue<IntegerAttribute>(getChildObject(training, "Recruit", true), "Shooting", 1);
        const ObjectAttributeRef table = getChildObject(host.params, "DamageProbability", true);
        writeChildValue<FloatAttribute>(getChildObject(table, "0", true), "1", 0.3f);
        writeChildValue<FloatAttribute>(getChildObject(table, "1", true), "0", 0.5f);
    }
    // A cruiser with full tanks and magazines.
    std::int32_t readyCruiser()
    {
        const std::int32_t id = fuelledUnit("Ships.Cruiser");
        get(id)->getCargoHold()->add("Ammos", "Ammo", 10.0);
        return id;
    }
    // A root formation of the player at the point with `cruisers` ready
    // cruisers and `fighters` fighters.
    SLFormation& force(float x, float y, std::uint8_t player, int cruisers, int fighters = 0)
    {
        SLFormation& made = at(x, y, player);
        for (int i = 0; i < cruisers; ++i)
            made.addUnit(readyCruiser(), false);
        for (int i = 0; i < fighters; ++i)
            made.addUnit(unit("Airplanes.Fighter"), false);
        made.updateParams();
        return made;
    }
    SLPlayer* player(std::uint8_t id) const { return ai->getPlayer(id); }
};

// Zone 1 spans x from 1024 to 2048; zone 0 lies west of it.
constexpr float TASK_ZONE_X = 1500.0f;
constexpr std::int32_t TASK_ZONE = 1;

// A task that writes its name into a shared log at each step, answers what
// its step function says (false without one) and counts its destruction.
class ScriptedTask : public SLAITask
{
public:
    ScriptedTask(std::string name, std::vector<std::string>& log, int& destroyed, std::function<bool()> step = {})
        : mName(std::move(name)), mLog(log), mDestroyed(destroyed), mStep(std::move(step))
    {
    }
    ~ScriptedTask() override { ++mDestroyed; }
    std::string getTypeName() const override { return "ScriptedTask"; }
    bool update() override
    {
        mLog.push_back(mName);
        return mStep ? mStep() : false;
    }

private:
    std::string mName;
    std::vector<std::string>& mLog;
    int& mDestroyed;
    std::function<bool()> mStep;
};

inline std::vector<std::int32_t> recruitIds(const SLForcesAccumulationTask& task)
{
    std::vector<std::int32_t> ids;
    for (const SLFormation* recruit : task.getReinforcements().getTargetsAs<SLFormation>())
        ids.push_back(recruit->getId());
    return ids;
}

inline std::vector<std::string> actionNames(const SLFormation& formation)
{
    std::vector<std::string> names;
    for (const SLFormationAction* action : formation.getActions())
        names.push_back(action->getName());
    return names;
}
