/*
 * Turns the list of zone priorities into running capture tasks. The planning step, which leaves
 * the local player alone, tops the tasks up to a limit set by difficulty and now and then builds a
 * new formation to send as well. Both ways draw a zone from the priorities and pass it to
 * captureZone, which checks the money, makes one of three kinds of task, marks that task's zone as
 * under capture and may run a script tied to the zone. The mark keeps the same zone from being
 * drawn again while it is being taken.
 */
#include "SLStrategist.h"

#include "ConfigValues.h"
#include "FoundBaseAction.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLZone.h"
#include "SLZoneCaptureTask.h"
#include "SLZoneManager.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"

#include <array>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

// How zones are taken: the start of a capture and the computer player's
// daily plan of captures.

namespace
{
constexpr std::uint8_t PLAN_NO_OWNER = 255;
const char* const CAPTURE_ZONE_FUNCTION = "SLStrategist::captureZone";

constexpr std::size_t PLAN_FLEET_COUNT = 8;
// Each entry is a prefix that launchFleetCapture completes with "usa" or "japan". The count must
// match the list: too large a count would leave null pointers at the end for the draw to pick.
const std::array<const char*, PLAN_FLEET_COUNT> PLAN_FLEET_KINDS = {
    "Battleship_Fleet_",        "Expeditionary_Fleet_",       "HeavyBomber_Fleet_",
    "MediumBomber_Fleet_",      "Assault_Aircraft_Fleet_",    "AircraftCarrier_Fleet_",
    "Shock_AircraftCarrier_Fleet_", "HeavyCruiser_Fleet_"};

// The captures a computer player keeps going, by difficulty.
std::size_t planCaptureLimit(std::int32_t difficulty)
{
    // Difficulty 0 takes the default of 3.
    switch (difficulty)
    {
    case 1:
        return 5;
    case 2:
        return 9;
    default:
        return 3;
    }
}

// An index below `count` truncated from a draw up to `count` itself, which
// counts as the last.
std::size_t drawPlanIndex(std::size_t count)
{
    // The count must be at least 1, since 0 would wrap round in `count - 1`. With a count of 8, a
    // draw of 7.9 gives 7, and a draw of exactly 8.0 gives 8, which is brought back to 7.
    const auto index = std::size_t(OgreExt::Math::RangeRandom(0.0f, float(count)));
    return index < count ? index : count - 1;
}

// Follows the zone's "Base" name to the entry of that name under "Bases" in the game parameters,
// and reads the function kept there for this player, such as "ScriptFunc_usa". A gap anywhere
// along the way gives an empty string, which runZoneScript takes as nothing to run.
std::string captureScriptName(const SLZone& zone, const std::string& playerName)
{
    const ObjectAttributeRef config = zone.getConfig();
    if (!config || !config->getChild("Base"))
        return std::string();
    const std::string baseName = readChildValue<StringAttribute>(config, "Base", "", false, CAPTURE_ZONE_FUNCTION);
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef bases = params ? getChildObject(params, "Bases", false) : ObjectAttributeRef();
    const ObjectAttributeRef base = bases && !baseName.empty() ? getChildObject(bases, baseName, false)
                                                               : ObjectAttributeRef();
    const std::string key = "ScriptFunc_" + playerName;
    if (!base || !base->getChild(key))
        return std::string();
    return readChildValue<StringAttribute>(base, key, "", false, CAPTURE_ZONE_FUNCTION);
}

bool runCaptureScript(const std::string& text)
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    ScriptContext* context = scripts != nullptr ? scripts->getCurrentContext().get() : nullptr;
    if (context == nullptr)
        return false;
    try
    {
        return context->doString(text) == 0;
    }
    catch (const std::exception& error)
    {
        logError(CAPTURE_ZONE_FUNCTION, error.what());
        return false;
    }
}
}

// Returns the first zone that passes every test, or -1. With three zones open to capture, the
// first is returned with a chance of 0.8, the second 0.16 and the third 0.032, so -1 can come back
// even when there are zones to take.
std::int32_t SLStrategist::chooseZoneToCapture()
{
    for (const auto& [priority, zoneId] : mCapturePriorities)
    {
        (void)priority;
        const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : nullptr;
        if (!zone || isZoneUnderCapture(zoneId) || zone->getPlayerId() == mPlayer.getId())
            continue;
        // Each zone is passed over by chance, so the order of priority is
        // kept only on the whole.
        if (OgreExt::Math::UnitRandom() < 0.2f)
            continue;
        // At peace only ownerless zones are returned, so the planner does not pick a zone whose
        // capture would begin a war.
        if (mPlayer.isWar() || zone->getPlayerId() == PLAN_NO_OWNER)
            return zoneId;
    }
    return -1;
}

bool SLStrategist::captureZone(std::int32_t zoneId, const std::string& kind, SLFormation* formation)
{
    const std::shared_ptr<SLZone> zone =
        zoneId != -1 && theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : nullptr;
    // A zone id of -1 ends here, which lets callers pass the result of chooseZoneToCapture without
    // testing it.
    if (!zone)
        return false;
    if (zone->getPlayerId() != PLAN_NO_OWNER && zone->getPlayerId() != mPlayer.getId())
        mPlayer.beginWar();
    if (!canPayForBase(*zone))
        return false;
    std::unique_ptr<SLAITask> task = makeCaptureTask(*zone, kind, formation);
    // The task has the last word on its zone, so its answer is what gets marked, and -1 drops the
    // task. The id must be read before the task is moved into addTask.
    const std::int32_t target = task->getZoneId();
    if (target == -1)
        return false;
    addZoneUnderCapture(target);
    addTask(std::move(task));
    if (SLLevelHost::get()->getGameType() == "real" && !isLocal())
        runZoneScript(*zone);
    return true;
}

// A given formation or an ownerless zone always gets the plain task. Otherwise the draw splits
// about evenly: 0.2 gives the random zone task, 0.5 the plain one and 0.7 the weak zone one.
std::unique_ptr<SLAITask> SLStrategist::makeCaptureTask(const SLZone& zone, const std::string& kind,
                                                        SLFormation* formation)
{
    SLPlayer* player = &mPlayer;
    if (formation != nullptr || zone.getPlayerId() == PLAN_NO_OWNER)
        return std::make_unique<SLZoneCaptureTask>(player, zone.getId(), kind, formation);
    const float draw = OgreExt::Math::UnitRandom();
    if (draw < 0.33f)
        return std::make_unique<SLZoneCaptureTask_ForRandomZone>(player, zone.getId(), kind, nullptr);
    if (draw >= 0.66f)
        return std::make_unique<SLZoneCaptureTask_ForWeakZone>(player, zone.getId(), kind, nullptr);
    return std::make_unique<SLZoneCaptureTask>(player, zone.getId(), kind, nullptr);
}

// Only compares the price with the money in hand; nothing is spent here. A zone that already has a
// base needs no price, and a price missing from the configuration counts as 0.
bool SLStrategist::canPayForBase(const SLZone& zone) const
{
    const bool hasBase = theSLBaseManager != nullptr && theSLBaseManager->getBase(zone.getBaseId()) != nullptr;
    if (SLLevelHost::get()->isMissionMode() || hasBase)
        return true;
    const char* key = mPlayer.getName() == "usa" ? "StrategLevel.SLUsaBaseCreateMoney"
                                                 : "StrategLevel.SLJapanBaseCreateMoney";
    const AttributeRef price = SLLevelHost::get()->getConfigValue(key);
    const float cost = price ? float(getFloatValue(price, 0.0)) : 0.0f;
    if (cost <= mPlayer.getEconomist().getResources().getResource("Money"))
        return true;
    if (isLocal())
        FoundBaseAction::announceNoMoney(zone);
    return false;
}

void SLStrategist::runZoneScript(const SLZone& zone)
{
    const std::string function = captureScriptName(zone, mPlayer.getName());
    if (function.empty() || mExecutedScripts.count(function) != 0)
        return;
    // Noted before it runs, so a script that fails is not tried again. The set is saved and loaded
    // with the strategist, which keeps the script from repeating in a continued campaign.
    addExecutedScript(function);
    const std::string text = function + "()";
    // The capture does not hang on the zone's story.
    if (!runCaptureScript(text))
        logError(CAPTURE_ZONE_FUNCTION, "SL_AI_ERROR: Can't execute " + text);
}

void SLStrategist::planCaptures()
{
    if (isLocal())
        return;
    const std::int32_t difficulty = getProfileDifficulty();
    const std::size_t limit = planCaptureLimit(difficulty);
    // With difficulty 2 and seven tasks running, at most two captures are started. The first
    // refusal, for want of a zone or of money, ends the round.
    for (std::size_t count = getTaskCount(); count < limit; ++count)
        if (!captureZone(chooseZoneToCapture(), "capture", nullptr))
            break;
    // The launches below do not look at the task limit. At difficulty 0 both chances are 0, so
    // neither happens; at 2 they are 0.6 in peace and about 0.028 in war.
    if (!mPlayer.isWar() && OgreExt::Math::UnitRandom() < 0.3f * float(difficulty))
    {
        launchDestroyerCapture();
        launchDestroyerCapture();
    }
    if (mPlayer.isWar() && OgreExt::Math::UnitRandom() < 0.01389f * float(difficulty))
        launchFleetCapture();
}

// Asks for an ownerless zone, or else for one held by another player. Zones already under capture
// count too, so a true answer does not promise that chooseZoneToCapture will find one.
bool SLStrategist::hasPriorityZone(bool ownerless) const
{
    for (const auto& [priority, zoneId] : mCapturePriorities)
    {
        (void)priority;
        const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : nullptr;
        if (!zone)
            continue;
        const std::uint8_t owner = zone->getPlayerId();
        if (ownerless ? owner == PLAN_NO_OWNER : owner != PLAN_NO_OWNER && owner != mPlayer.getId())
            return true;
    }
    return false;
}

// Builds the formation on a random base of the player's before any zone is chosen. The prototype
// is asked for only once there is a base to build on.
void SLStrategist::launchCapture(const std::function<std::string()>& prototype)
{
    std::vector<SLBase*> bases;
    if (theSLBaseManager != nullptr)
        for (const auto& [id, base] : theSLBaseManager->getBases())
            if (base->getPlayerId() == mPlayer.getId())
                bases.push_back(base.get());
    if (bases.empty())
        return;
    SLBase* base = bases[drawPlanIndex(bases.size())];
    const std::int32_t made = mPlayer.createFormationOnBase(prototype(), base);
    if (made == -1 || theSLFormationManager == nullptr)
        return;
    // Without a zone to take the new formation waits on its base.
    captureZone(chooseZoneToCapture(), "capture", theSLFormationManager->getFormation(made));
}

void SLStrategist::launchDestroyerCapture()
{
    if (hasPriorityZone(true))
        launchCapture([this] { return "Destroyer_Division_" + mPlayer.getName(); });
}

void SLStrategist::launchFleetCapture()
{
    if (!hasPriorityZone(false))
        return;
    // Any country but the first draws from the second's list.
    const std::string country = mPlayer.getName() == "usa" ? "usa" : "japan";
    // The fleet is drawn once its base is.
    launchCapture([&country] { return PLAN_FLEET_KINDS[drawPlanIndex(PLAN_FLEET_COUNT)] + country; });
}
