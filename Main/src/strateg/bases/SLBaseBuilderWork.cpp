// The builder's work: the half-hourly step over the queue, the completion of
// orders and the direct changes of buildings.

#include "SLBaseBuilder.h"

#include "Log.h"
#include "SLBase.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "ScriptManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <algorithm>
#include <exception>
#include <map>

namespace
{
const char* const WORK_BUILDING_TEMPLATE = "StrategLevel.ObjectAttributeTemplates.Building";
const char* const WORK_KIND_BUILDING = "building";
const char* const WORK_KIND_UPGRADE = "upgrade";
const char* const WORK_KIND_REPAIR = "repair";
const char* const WORKER = "SLBaseBuilder";
// One step is half an hour: a 48th of an engineer-day.
const float WORK_DAY_SHARE = 0.020833334f;
// Counted in updates of the main AI. It belongs with WORK_DAY_SHARE: changing one without the
// other alters how much labour a game day yields.
const std::uint32_t WORK_PERIOD = 30;
const int WORK_MAX_LEVEL = 3;
const float WORK_REPAIR_THRESHOLD = 0.95f;
// Half-hourly sums of float increments fall a hair short of the whole: that
// must not cost an extra step.
const float COMPLETE_PROGRESS = 100.0f - 1e-3f;
// The month's statistics row of building costs.
const std::size_t WORK_STATISTICS_ROW = 7;

ObjectAttributeRef workTemplate()
{
    // A missing value and a value of another type both give a null reference. addBuildingNode then
    // logs an error and starts the building from an empty node.
    const AttributeRef value = SLLevelHost::get()->getConfigValue(WORK_BUILDING_TEMPLATE);
    return value && value->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(value) : ObjectAttributeRef();
}

SLPlayer* workOwner(const SLBase& base)
{
    return theSLMainAI != nullptr ? theSLMainAI->getPlayer(base.getPlayerId()) : nullptr;
}

double buildingHealth(const ObjectAttributeRef& building)
{
    return readChildValue<FloatAttribute>(building, "Health", 0.0, false, WORKER);
}

template <class F>
void forEachBuilding(const ObjectAttributeRef& kind, F visit)
{
    // A null kind or one without a Buildings node counts as having no buildings, so callers need
    // no check of their own.
    const ObjectAttributeRef buildings = kind ? objectChild(kind, "Buildings", false, WORKER) : ObjectAttributeRef();
    if (!buildings)
        return;
    // The loop holds an iterator over the children, so visit may write into a building but must
    // not add or remove buildings. Children that are not objects are passed over.
    for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd(); ++it)
        if (const ObjectAttributeRef building = objectChild(buildings, it->first, false, WORKER))
            visit(building);
}
}

// Average health as a share of the kind's MaxHealth. Two buildings at 50 and 100 with MaxHealth
// 100 give 150 / (2 * 100) = 0.75.
float getBuildingsHealth(const ObjectAttributeRef& kindNode)
{
    if (!kindNode)
        return 0.0f;
    double sum = 0.0;
    int count = 0;
    forEachBuilding(kindNode, [&](const ObjectAttributeRef& building) {
        sum += buildingHealth(building);
        ++count;
    });
    const double maxHealth = readChildValue<FloatAttribute>(kindNode, "MaxHealth", 0.0, false, WORKER);
    // Avoids a division by zero. An empty kind therefore looks the same as a wholly ruined one,
    // and a caller that cares has to ask for the building count first, as repairDamaged does.
    if (count == 0 || maxHealth <= 0.0)
        return 0.0f;
    return static_cast<float>(sum / (count * maxHealth));
}

void SLBaseBuilder::processWork(std::int32_t engineers, float skill)
{
    // Work advances on every thirtieth update and stands still during a battle. A step missed this
    // way is not made up later.
    if (theSLMainAI == nullptr || theSLMainAI->getUpdateCount() % WORK_PERIOD != 0 || mIsBattle)
        return;
    const SLPlayer* owner = workOwner(*mBase);
    if (owner == nullptr)
        return;
    // A working copy of the owner's money. Costs come off it order by order, and the real account
    // is settled once, after the loop.
    float available = owner->getEconomist().getResources().getResource("Money");
    const std::int32_t staff = std::max(0, engineers);
    std::int32_t left = staff;
    const ObjectAttributeRef buildingTemplate = workTemplate();
    std::size_t index = 0;
    while (index < mQueue.size())
    {
        BuildOrder& order = mQueue[index];
        // Orders are staffed in queue order: an early order takes up to its maximum and later ones
        // share what is left.
        const std::int32_t n = std::min(left, order.mMaxEngineers);
        // Labour is a divisor in the next line, so a zero or negative value is replaced by 1.
        const float labor = order.mLabor > 0.0f ? order.mLabor : 1.0f;
        // Percent of the order done in this step. 48 engineers give 48 / 48 = 1 engineer-day; with
        // labour 10 and skill 1 that is 1 / (10 * 0.01) = 10 percent. The lower bound of zero
        // keeps progress from running backwards.
        const float increment = std::max(0.0f, n * WORK_DAY_SHARE / (labor * 0.01f) * skill);
        const float cost = increment * order.mMoneyPerPercent;
        // A skipped order uses neither money nor engineers, so a cheaper one behind it can still
        // go on. With 50 in hand, an order costing 80 waits while the next one, costing 30, is
        // worked on and leaves 20.
        if (cost > available || order.mPaused)
        {
            ++index;
            continue;
        }
        available -= cost;
        left -= n;
        order.mProgress += increment;
        // Copied before the script handler runs: it may change the queue, after which the
        // reference to the order can no longer be relied on. For the same reason the completion
        // test below checks the index again and reads the progress afresh.
        const std::string name = order.mBuildingName;
        const std::string workType = order.mWorkType;
        const float progress = order.mProgress;
        if (workType == WORK_KIND_REPAIR)
            spreadRepair(name, increment);
        else if (workType == WORK_KIND_BUILDING)
            callProcessHandler(name, progress);
        // The mission's handler may have changed the queue.
        if (index < mQueue.size() && mQueue[index].mProgress >= COMPLETE_PROGRESS)
            completeOrder(index, buildingTemplate);
        else
            ++index;
        // Completing an order erases it and moves the next one into the same index, which is why
        // the index advances only when nothing was completed. Once no engineers are left, the
        // remaining orders wait for the next step.
        if (left == 0)
            break;
    }
    // Engineer-days worked, counting only engineers placed on an order: 96 of them at work for one
    // step add 2.
    mDayLabour += static_cast<float>(staff - left) * WORK_DAY_SHARE;
    // The money is read again here, so the first argument is the difference between the account
    // now and the working copy.
    chargeOwner(owner->getEconomist().getResources().getResource("Money") - available, available);
}

// A debt the owner had before stays; only what the work spent comes off.
void SLBaseBuilder::chargeOwner(float spent, float available) const
{
    SLPlayer* owner = workOwner(*mBase);
    // In debt, even a free order fails the cost test in processWork, so nothing is spent.
    // Returning here keeps the lower bound of zero further down from wiping out that debt.
    if (owner == nullptr || spent == 0.0f)
        return;
    // The statistics row is optional. Without it the cost goes unrecorded, but the money is still
    // taken.
    if (SLEconomicResources* row = owner->getEconomist().getMonthStatistics(1, WORK_STATISTICS_ROW))
        row->getResource("Money") += spent;
    owner->getEconomist().getResources().getResource("Money") = std::max(0.0f, available);
}

// What one building does not need passes on to the next; the rest is lost.
void SLBaseBuilder::spreadRepair(const std::string& buildingName, float increment) const
{
    const ObjectAttributeRef kind = getBuildingKind(buildingName);
    const double maxHealth = readChildValue<FloatAttribute>(kind, "MaxHealth", 0.0, false, WORKER);
    // Health earned per building: with MaxHealth 200 an increment of 10 percent is worth 20 points
    // for each building of the kind.
    const double amount = maxHealth * increment * 0.01;
    double pool = 0.0;
    forEachBuilding(kind, [&](const ObjectAttributeRef& building) {
        // The pool carries the surplus along. With 20 points per building, a first one lacking 5
        // takes 5 and leaves 15, so the second can receive up to 35. A building already at or
        // above the maximum takes nothing and loses nothing.
        pool += amount;
        const double health = buildingHealth(building);
        const double give = std::max(0.0, std::min(maxHealth - health, pool));
        pool -= give;
        writeChildValue<FloatAttribute>(building, "Health", health + give);
    });
}

// A mistake in the mission's script must not end the campaign: it is logged
// and the work goes on.
void SLBaseBuilder::callProcessHandler(const std::string& buildingName, float progress) const
{
    const SLLevelHost* host = SLLevelHost::get();
    if (!host->isMissionMode())
        return;
    const LuaObject handler = host->getTutorialHandler("building_process_handler");
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    // A mission need not define a handler, so its absence is passed over silently.
    if (!handler.isFunction() || scripts == nullptr || !scripts->getCurrentContext())
        return;
    ScriptContext& context = *scripts->getCurrentContext();
    try
    {
        // A failure can arrive in two ways, as a nonzero result or as an exception, and both end
        // in the log. The progress is passed as a percentage, not as a share of one.
        if (context.callFunction(handler, mBase->getName(), buildingName, static_cast<double>(progress)) != 0)
            logError("SLBaseBuilder::processWork",
                     "building_process_handler of base '" + mBase->getName() + "' failed: " + context.getLastError());
    }
    catch (const std::exception& error)
    {
        logError("SLBaseBuilder::processWork",
                 "building_process_handler of base '" + mBase->getName() + "' failed: " + error.what());
    }
}

// Ids are never reused; a save whose LastId lags its buildings must not make
// one building replace another.
ObjectAttributeRef SLBaseBuilder::addBuildingNode(const ObjectAttributeRef& kind,
                                                  const ObjectAttributeRef& buildingTemplate)
{
    const ObjectAttributeRef buildings = objectChild(kind, "Buildings", true, WORKER);
    // The number is raised at least once and then until it is free. With LastId 3 and buildings 4
    // and 5 present, the new one becomes 6, and LastId is up to date again.
    do
        ++mLastId;
    while (buildings->getChild(formatInt(mLastId)));
    const std::string name = formatInt(mLastId);
    ObjectAttributeRef building;
    // The new node comes from the shared template under its own name. Values written to it
    // afterwards, such as Device and Health, belong to this building.
    if (buildingTemplate)
        building = ObjectAttributeRef(shareAttribute(AttributeRef(buildingTemplate), &name, true));
    else
    {
        logError(WORKER, std::string("the configuration has no object '") + WORK_BUILDING_TEMPLATE
                             + "'; building " + name + " of base '" + mBase->getName() + "' starts bare");
        building = makeObjectAttribute(name);
    }
    buildings->addChild(AttributeRef(building));
    return building;
}

void SLBaseBuilder::completeOrder(std::size_t index, const ObjectAttributeRef& buildingTemplate)
{
    // A copy, because the entry is erased below while its name, work type and importance are still
    // needed for the report to the base.
    const BuildOrder order = mQueue[index];
    const ObjectAttributeRef kind = getBuildingKind(order.mBuildingName);
    // An unknown kind changes no building, yet the order still goes through the steps at the end.
    // Otherwise it would stay complete in the queue and come up again at every step.
    if (!kind)
        logError("SLBaseBuilder::processWork", "base '" + mBase->getName() + "' has no building kind '"
                                                   + order.mBuildingName + "'; its finished order is dropped");
    else if (order.mWorkType == WORK_KIND_BUILDING)
    {
        const ObjectAttributeRef building = addBuildingNode(kind, buildingTemplate);
        if (order.mDevice == WORK_KIND_BUILDING)
            logWarning("SLBaseBuilder::processWork", "i->mDevice==building");
        writeChildValue<StringAttribute>(building, "Device", order.mDevice);
        writeChildValue<FloatAttribute>(building, "Health",
                                        readChildValue<FloatAttribute>(kind, "MaxHealth", 0.0, false, WORKER));
    }
    else if (order.mWorkType == WORK_KIND_UPGRADE)
    {
        // The level belongs to the kind, so one upgrade order raises all its buildings together.
        const std::int32_t level = getUpgradeLevel(order.mBuildingName) + 1;
        const ObjectAttributeRef params = kindParams(order.mBuildingName);
        const double step = getFloatAttribute(params, "HealthUpgrade", 0.0f);
        writeChildValue<IntegerAttribute>(kind, "UpgradeLevel", level);
        // Computed from the base health instead of added to the old maximum. Health 100 with
        // HealthUpgrade 20 gives 140 at level 2.
        writeChildValue<FloatAttribute>(kind, "MaxHealth", getFloatAttribute(params, "Health", 0.0f) + level * step);
        forEachBuilding(kind, [&](const ObjectAttributeRef& building) {
            // Adding the step keeps existing damage: a building at 90 of 120 becomes 110 of 140,
            // still 30 short.
            writeChildValue<FloatAttribute>(building, "Health", buildingHealth(building) + step);
        });
    }
    else
    {
        // Any remaining work type is treated as a repair. spreadRepair has handed out health along
        // the way, and this brings every building to the exact maximum, whatever was lost to
        // rounding or to new damage.
        const double maxHealth = readChildValue<FloatAttribute>(kind, "MaxHealth", 0.0, false, WORKER);
        forEachBuilding(kind, [&](const ObjectAttributeRef& building) {
            writeChildValue<FloatAttribute>(building, "Health", maxHealth);
        });
    }
    countOrderDone(order.mBuildingName);
    // Erased before the base is told, so the mission's handler and the building effects see a
    // queue without the finished order.
    mQueue.erase(mQueue.begin() + static_cast<std::ptrdiff_t>(index));
    mBase->onBuildingChanged(order.mBuildingName, order.mWorkType, order.mImportand);
}

bool SLBaseBuilder::addBuilding(const std::string& buildingName, const std::string& device)
{
    const ObjectAttributeRef params = kindParams(buildingName);
    const ObjectAttributeRef kind = getBuildingKind(buildingName);
    if (!params || !kind)
    {
        logWarning("SLBaseBuilder::addBuilding",
                   "base '" + mBase->getName() + "' has no building kind '" + buildingName + "'; nothing built");
        return false;
    }
    const ObjectAttributeRef building = addBuildingNode(kind, workTemplate());
    writeChildValue<FloatAttribute>(building, "Health", getFloatAttribute(params, "Health", 0.0f));
    writeChildValue<StringAttribute>(building, "Device", device);
    // The empty work type marks a direct change: the base applies the effect and calls the
    // mission's handler, but shows no message to the user.
    mBase->onBuildingChanged(buildingName, std::string(), false);
    return true;
}

bool SLBaseBuilder::setUpgradeLevel(const std::string& buildingName, std::int32_t level)
{
    const ObjectAttributeRef params = kindParams(buildingName);
    const ObjectAttributeRef kind = getBuildingKind(buildingName);
    // All checks come before the first write, so a refused call leaves the kind as it was. Levels
    // 0 to 3 are accepted.
    if (level < 0 || level > WORK_MAX_LEVEL || !params || !kind)
        return false;
    const double maxHealth =
        getFloatAttribute(params, "Health", 0.0f) + level * getFloatAttribute(params, "HealthUpgrade", 0.0f);
    writeChildValue<IntegerAttribute>(kind, "UpgradeLevel", level);
    writeChildValue<FloatAttribute>(kind, "MaxHealth", maxHealth);
    forEachBuilding(kind, [&](const ObjectAttributeRef& building) {
        // Sets full health at the new maximum, unlike a finished upgrade order, which preserves
        // the damage.
        writeChildValue<FloatAttribute>(building, "Health", maxHealth);
    });
    mBase->onBuildingChanged(buildingName, std::string(), false);
    return true;
}

void SLBaseBuilder::removeBuildings(const std::string& buildingName, std::int32_t count)
{
    const ObjectAttributeRef buildings = kindBuildings(buildingName);
    if (!buildings)
        return;
    // Names are gathered first and removed afterwards, since removing a child while iterating
    // would upset the iterator. A count of zero or less removes nothing, and one above the number
    // of buildings removes them all. The base is not notified from here.
    std::vector<std::string> names;
    for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd() && std::int32_t(names.size()) < count;
         ++it)
        names.push_back(it->first);
    for (const std::string& name : names)
        buildings->removeChild(name);
}

// Kinds damaged alike are all queued, in name order among themselves.
void SLBaseBuilder::repairDamaged()
{
    if (!mBuildings)
        return;
    std::multimap<float, std::string> damaged;
    for (auto it = mBuildings->childrenBegin(); it != mBuildings->childrenEnd(); ++it)
    {
        // An empty kind reports health 0 and would otherwise be queued as the most damaged of all.
        if (getBuildingCount(it->first) == 0)
            continue;
        const float health = getBuildingsHealth(getBuildingKind(it->first));
        if (health <= WORK_REPAIR_THRESHOLD)
            damaged.emplace(health, it->first);
    }
    // The map is sorted by health, so the worst kinds are ordered first. The present health
    // becomes the starting progress: at 0.4 the order begins at 40 percent, and the remaining 60
    // percent is just the average health that is missing.
    for (const auto& [health, name] : damaged)
        addOrder(name, WORK_KIND_REPAIR, health * 100.0f);
}
