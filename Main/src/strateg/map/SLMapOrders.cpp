/*
 * Checks an order given on the map and passes it on to be carried out. Every order first builds
 * the text that names it in the log, then asks whether the actor can take orders, then checks its
 * target, and only then acts: it queues an action on the formation, calls a method of its script
 * object or asks the owner's strategist. Refusals found by these checks go through refuseMapOrder,
 * which logs the reason.
 */
#include "SLMapOrders.h"

#include "AttackBaseAction.h"
#include "AttackFormationAction.h"
#include "GoToBattleAction.h"
#include "JoinToFormationAction.h"
#include "Log.h"
#include "SLBaseManager.h"
#include "SLBattleFish.h"
#include "SLFishManager.h"
#include "SLFormation.h"
#include "SLFormationScriptClass.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLZoneManager.h"

#include <exception>
#include <memory>

namespace
{
const char* const MAP_ORDERS_LOG = "SLMapOrders";

// Always false, so a caller can log and leave with a single return statement.
bool refuseMapOrder(const std::string& order, const SLFormation& actor, const std::string& reason)
{
    logWarning(MAP_ORDERS_LOG, order + " for formation " + std::to_string(actor.getId()) + " refused: " + reason);
    return false;
}

// A formation held on its base by a problem keeps what it does.
bool refusesOrders(const std::string& order, const SLFormation& actor)
{
    if (actor.canTakeOrders())
        return false;
    refuseMapOrder(order, actor, "it cannot take orders");
    return true;
}

bool queueMapOrder(SLFormation& actor, std::unique_ptr<SLFormationAction> action)
{
    // Ownership of the action moves into the call. The true below means only that it was queued,
    // not that it will succeed.
    actor.addAction(std::move(action), false);
    return true;
}

bool isBattleShown(std::int32_t battleId)
{
    // A negative id is turned away before the search, so it cannot match a marker that carries
    // one.
    if (theSLFishManager == nullptr || battleId < 0)
        return false;
    // The markers are searched one by one, and those of other kinds fall out at the cast.
    for (const auto& entry : theSLFishManager->getFishes())
        if (const auto* battle = dynamic_cast<const SLBattleFish*>(entry.second.get()))
            if (battle->getBattleId() == battleId)
                return true;
    return false;
}

// The method's first answer; nil when it answered nothing.  False when the
// call failed.
bool callFormationMethod(const LuaObject& self, const LuaObject& method, std::int32_t argument, LuaObject& answer)
{
    try
    {
        // The script object goes in as the first argument, the way a Lua colon call passes self.
        // Zero means that the call worked.
        return theSLFormationScriptClass->getContext()->callFunctionForResult(answer, method, self, argument) == 0;
    }
    catch (const std::exception& error)
    {
        logError(MAP_ORDERS_LOG, error.what());
        return false;
    }
}
}

bool SLMapOrders::attackFormation(SLFormation& actor, SLFormation& target)
{
    const std::string order = "attacking formation " + std::to_string(target.getId());
    if (refusesOrders(order, actor))
        return false;
    if (&target == &actor)
        return refuseMapOrder(order, actor, "a formation does not attack itself");
    return queueMapOrder(actor, std::make_unique<AttackFormationAction>(&actor, &target));
}

bool SLMapOrders::joinFormation(SLFormation& actor, SLFormation& target)
{
    const std::string order = "joining formation " + std::to_string(target.getId());
    if (refusesOrders(order, actor))
        return false;
    if (&target == &actor)
        return refuseMapOrder(order, actor, "a formation does not join itself");
    return queueMapOrder(actor, std::make_unique<JoinToFormationAction>(&actor, &target));
}

bool SLMapOrders::attackBase(SLFormation& actor, std::int32_t baseId)
{
    const std::string order = "attacking base " + std::to_string(baseId);
    if (refusesOrders(order, actor))
        return false;
    // The action gets only the id, so the base is looked up here just to prove that it exists now.
    if (theSLBaseManager == nullptr || theSLBaseManager->getBase(baseId) == nullptr)
        return refuseMapOrder(order, actor, "there is no such base");
    return queueMapOrder(actor, std::make_unique<AttackBaseAction>(&actor, baseId));
}

bool SLMapOrders::goToBattle(SLFormation& actor, std::int32_t battleId)
{
    const std::string order = "going to battle " + std::to_string(battleId);
    if (refusesOrders(order, actor))
        return false;
    if (!isBattleShown(battleId))
        return refuseMapOrder(order, actor, "there is no such battle");
    return queueMapOrder(actor, std::make_unique<GoToBattleAction>(&actor, battleId));
}

bool SLMapOrders::runScriptOrder(SLFormation& actor, const std::string& method, std::int32_t argument)
{
    const std::string order = "the script order \"" + method + "\" (" + std::to_string(argument) + ")";
    if (refusesOrders(order, actor))
        return false;
    if (theSLFormationScriptClass == nullptr)
        return refuseMapOrder(order, actor, "formations have no script objects");
    const LuaObject self = theSLFormationScriptClass->makeScriptObject(&actor);
    const LuaObject function = self.getField(method);
    // Caught before the call, so the log tells a missing method from one that ran and failed.
    if (!function.isFunction())
        return refuseMapOrder(order, actor, "formations have no such method");
    LuaObject answer;
    if (!callFormationMethod(self, function, argument, answer))
        return refuseMapOrder(order, actor, "the method failed");
    // A method that returns nothing counts as having accepted the order. A false answer is handed
    // on without a warning here, unlike the refusals above.
    return answer.isNil() || answer.getBoolean();
}

bool SLMapOrders::captureZone(SLFormation& actor, std::int32_t zoneId)
{
    const std::string order = "capturing zone " + std::to_string(zoneId);
    if (refusesOrders(order, actor))
        return false;
    if (theSLZoneManager == nullptr || !theSLZoneManager->getZone(zoneId))
        return refuseMapOrder(order, actor, "there is no such zone");
    SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(actor.getPlayerId()) : nullptr;
    if (owner == nullptr)
        return refuseMapOrder(order, actor, "its owner is no player");
    SLStrategist& forces = owner->getArmedForces();
    // The answer is kept because updateTasks runs in both cases, after a refusal too.
    const bool started = forces.captureZone(zoneId, "capture", &actor);
    // The new task sends the formation on its way at once, not at the next
    // step of the tasks.
    forces.updateTasks();
    return started;
}

SLMapOrders* SLMapOrders::get()
{
    // Made on the first call and kept until the program ends. An installed object is not owned, so
    // it must be replaced through install before it is destroyed, or get would hand out a dangling
    // pointer.
    static SLMapOrders given;
    return msOrders != nullptr ? msOrders : &given;
}
