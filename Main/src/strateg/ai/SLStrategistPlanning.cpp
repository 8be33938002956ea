/*
 * Decides minute by minute which of four planning steps the strategist takes, and ranks zones for
 * capture from the game parameters. stepPlanning goes through the steps in a fixed order and calls
 * them through one static set of functions that all strategists share, so replacing the set
 * changes the planning of every player. readCapturePriorities fills mCapturePriorities separately,
 * asking readCapturePriority zone by zone and leaving out those without a usable number.
 */
#include "SLStrategist.h"

#include "Log.h"
#include "SLLevelHost.h"
#include "SLPlayer.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"

#include <utility>

namespace
{
// The minutes between the planning steps.
constexpr std::uint32_t BONUS_PERIOD = 10800;
constexpr std::uint32_t WEAPONS_PLAN_PERIOD = 43000;
constexpr std::uint32_t CAPTURE_PLAN_PERIOD = 1440;
constexpr std::uint32_t TASK_PERIOD = 30;

// The random bonus, the weapons plan, the captures and the tasks, in the
// order of the strategist's planning step.
SLStrategist::PlanningSteps& planningSteps()
{
    // The functions are matched to the fields of PlanningSteps by position, so a change in the
    // order of those fields needs the same change here.
    static SLStrategist::PlanningSteps steps = {[](SLStrategist& forces) { forces.grantRandomBonus(); },
                                                [](SLStrategist& forces) { forces.updateWMD(); },
                                                [](SLStrategist& forces) { forces.planCaptures(); },
                                                [](SLStrategist& forces) { forces.updateTasks(); }};
    return steps;
}

// Calling an empty std::function throws, so a set may leave a step out and the step is skipped.
void runStep(const std::function<void(SLStrategist&)>& step, SLStrategist& forces)
{
    if (step)
        step(forces);
}
}

// Hands back the set that was in force, so a caller can put it back later with a second call.
SLStrategist::PlanningSteps SLStrategist::setPlanningSteps(PlanningSteps steps)
{
    PlanningSteps previous = std::move(planningSteps());
    planningSteps() = std::move(steps);
    return previous;
}

void SLStrategist::stepPlanning(std::uint32_t minute)
{
    const PlanningSteps& steps = planningSteps();
    // Drawn every minute whatever comes of it: every peer's stream must move
    // alike, and on average the bonus comes once in its period.
    const auto draw = static_cast<std::uint32_t>(OgreExt::Math::RangeRandom(0.0f, float(BONUS_PERIOD)));
    // The remainder runs from 0 to 10799, so a draw of 10800 would match nothing. At minute 10805,
    // for example, the bonus comes if the draw is 5.
    if (draw == minute % BONUS_PERIOD)
        runStep(steps.randomBonus, *this);
    // Minute 0 is a multiple of every period, so it can run the weapons plan, the captures and the
    // tasks in one call. A local strategist never gets the weapons plan from here.
    if (minute % WEAPONS_PLAN_PERIOD == 0 && !isLocal())
        runStep(steps.weaponsPlan, *this);
    if (minute % CAPTURE_PLAN_PERIOD == 0)
        runStep(steps.capturePlan, *this);
    if (minute % TASK_PERIOD == 0)
        runStep(steps.taskStep, *this);
}

// Adds to mCapturePriorities without clearing it, so a second call would enter the same zones
// again.
void SLStrategist::readCapturePriorities()
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    // A missing "Bases" section does not end the work: zones that name a base are still visited
    // and get their warning.
    const ObjectAttributeRef bases = params ? getChildObject(params, "Bases", false) : ObjectAttributeRef();
    if (theSLZoneManager == nullptr)
        return;
    for (const std::shared_ptr<SLZone>& zone : theSLZoneManager->getZones())
    {
        std::int32_t priority = 0;
        // A multimap keeps equal keys in the order they went in: the zone
        // manager's.
        if (zone && readCapturePriority(*zone, bases, priority))
            mCapturePriorities.emplace(priority, zone->getId());
    }
}

// Writes `priority` only when it returns true; on false the caller's value is untouched.
bool SLStrategist::readCapturePriority(const SLZone& zone, const ObjectAttributeRef& bases,
                                       std::int32_t& priority) const
{
    const char* const function = "SLStrategist::SLStrategist";
    const ObjectAttributeRef config = zone.getConfig();
    // A zone without a base is an ordinary case and is passed over without a warning, unlike the
    // two failures below.
    if (!config || !config->getChild("Base"))
        return false;
    const std::string baseName = readChildValue<StringAttribute>(config, "Base", "", false, function);
    const ObjectAttributeRef base = bases && !baseName.empty() ? objectChild(bases, baseName, false, function)
                                                               : ObjectAttributeRef();
    // The priority is kept per player: for "usa" the key is "CapturePriority_usa".
    const std::string key = "CapturePriority_" + mPlayer.getName();
    if (!base)
    {
        logWarning(function, "zone '" + zone.getConfigName() + "' names the base '" + baseName
                                 + "', which 'Bases' lacks; the zone gets no capture priority");
        return false;
    }
    const SharedRef<IntegerAttribute> value = getChildAttribute<IntegerAttribute>(base, key, false);
    if (!value)
    {
        logWarning(function, "the base '" + baseName + "' of zone '" + zone.getConfigName() + "' has no whole number '"
                                 + key + "'; the zone gets no capture priority");
        return false;
    }
    priority = value->readValue();
    return true;
}
