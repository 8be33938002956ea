/*
 * Keeps a base's queue of building work, and the tree that records the base's buildings by kind.
 * The constructor fills that tree, which the base shares, with a node for each kind in the game
 * parameters. While orders wait, the kind's "Status" and "InProccess" follow the queue, so orders
 * are added through addOrder and dropped through removeOrder rather than by touching the queue
 * alone. A device leaves the dry store when its order is made, then stays with the order or its
 * building node until it is given back or exchanged. A battle turns queued new buildings into
 * unfinished nodes, and its end turns them into orders again.
 */
#include "SLBaseBuilder.h"

#include "CargoHold.h"
#include "Log.h"
#include "MessageBox.h"
#include "SLBase.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLNumberedChildren.h"
#include "SLPlayer.h"
#include "SLTextHelpers.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <algorithm>
#include <utility>

namespace
{
const char* const KIND_TEMPLATE = "StrategLevel.ObjectAttributeTemplates.TypedBuildings";
const char* const BUILDING_TEMPLATE = "StrategLevel.ObjectAttributeTemplates.Building";
const char* const WORK_BUILDING = "building";
const char* const STATUS_NORMAL = "normal";
const char* const NO_DEVICE = "NoDevice";
const char* const BUILDER = "SLBaseBuilder";
// Index of the engineers among the people kinds that SLMen counts; getEngineers reads the base's
// total with it.
const int ENGINEERS_KIND = 3;
// In mission mode an order's labour is multiplied by this, so a kind with "Labor" 200 is queued
// with 20.
const float MISSION_LABOR_FACTOR = 0.1f;

// "Kind.Item" into its two parts; false when either is missing.
bool splitDeviceText(const std::string& device, std::string& kind, std::string& item)
{
    // The first dot divides, so "A.B.C" gives the kind "A" and the item "B.C". Texts such as ".B"
    // or "A." are refused, and the output strings then keep their former contents.
    const std::size_t dot = device.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == device.size())
        return false;
    kind = device.substr(0, dot);
    item = device.substr(dot + 1);
    return true;
}

// Null both for a missing value and for one that is no object, so callers need a single check.
ObjectAttributeRef configObject(const char* path)
{
    const AttributeRef value = SLLevelHost::get()->getConfigValue(path);
    return value && value->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(value) : ObjectAttributeRef();
}

// The game parameters' entry of a device, or null.
ObjectAttributeRef deviceParams(const std::string& device)
{
    std::string kind;
    std::string item;
    if (!splitDeviceText(device, kind, item))
        return ObjectAttributeRef();
    const ObjectAttributeRef root = SLLevelHost::get()->getGameParams();
    return root ? getChildObject(getChildObject(root, kind, false), item, false) : ObjectAttributeRef();
}

// A kind without a "Status" child counts as "normal", which means no order of it is marked as
// under way.
std::string kindStatus(const ObjectAttributeRef& kind)
{
    return readChildValue<StringAttribute>(kind, "Status", STATUS_NORMAL, false, BUILDER);
}

// The number of queued orders of the kind. The key's spelling belongs to the stored data: another
// spelling would read 0 from existing records.
std::int32_t kindInProcess(const ObjectAttributeRef& kind)
{
    return readChildValue<IntegerAttribute>(kind, "InProccess", 0, false, BUILDER);
}

// Gives only the starting value of an order's importance; setOrderImportant can change it
// afterwards.
bool isImportantKind(const std::string& buildingName)
{
    return buildingName == "Port" || buildingName == "Mine" || buildingName == "Airport";
}

// Guns are compared by what they fire, every other device by its rating.
float deviceQuality(const std::string& buildingName, const ObjectAttributeRef& entry)
{
    // The two scales never meet in one comparison, because the caller rates the old and the new
    // device under the same building name.
    if (buildingName == "Artillery" || buildingName == "AAGun")
        return getDeviceFirePower(entry);
    return static_cast<float>(getIntAttribute(entry, "QualityRate", 0));
}

// One line per item: its translated name, dots up to the fixed width, then the count. The width is
// measured with the named font, so both must suit the message box that shows the text.
StringW deviceLines(const std::map<std::string, std::int32_t>& devices)
{
    const SLLevelHost* host = SLLevelHost::get();
    StringW text;
    for (const auto& [item, count] : devices)
        text += u"  " + fillLineToWidth(host->getString(item), utf8ToUtf16(formatInt(count)), u".", 300,
                                        "SL/Templates/Arial12")
                + u"\n";
    return text;
}
}

// "Content" is a path from the root of the game parameters to what the gun fires. The result is
// the calibre there times the device's "Amount": calibre 20 with amount 4 gives 80, which beats a
// single 76. A device without "Content" gives 0 and so loses to one with a positive power.
float getDeviceFirePower(const ObjectAttributeRef& deviceEntry)
{
    const ObjectAttributeRef root = SLLevelHost::get()->getGameParams();
    const std::string content = getStringAttribute(deviceEntry, "Content", std::string());
    if (!root || content.empty())
        return 0.0f;
    const ObjectAttributeRef contentNode = getAttributeByPath<ObjectAttribute>(root, AttributePath(content), false);
    return getFloatAttribute(contentNode, "Caliber", 0.0f) * static_cast<float>(getIntAttribute(deviceEntry, "Amount", 0));
}

SLBaseBuilder::SLBaseBuilder(SLBase* base, const ObjectAttributeRef& buildings) : mBase(base), mBuildings(buildings)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    mBuildingTemplates = params ? getChildObject(params, "Buildings", false) : ObjectAttributeRef();
    // Without either tree the builder stays without kinds: kind lookups give null, counts give 0
    // and addOrder refuses.
    if (!mBuildingTemplates || !mBuildings)
        return;
    const ObjectAttributeRef buildingTemplate = configObject(KIND_TEMPLATE);
    if (!buildingTemplate)
    {
        logError("SLBaseBuilder::SLBaseBuilder", std::string("the configuration has no object '") + KIND_TEMPLATE
                                                     + "'; base '" + mBase->getName() + "' gets no building kinds");
        return;
    }
    for (auto it = mBuildingTemplates->childrenBegin(); it != mBuildingTemplates->childrenEnd(); ++it)
    {
        const ObjectAttributeRef kindParameters = getChildObject(mBuildingTemplates, it->first, false);
        if (kindParameters)
            addKindNode(buildingTemplate, it->first, kindParameters);
    }
}

// Joins two sources: health comes from the kind's game parameters, the allowed number from the
// base's own configuration. Two bases can therefore have the same kinds with different limits.
void SLBaseBuilder::addKindNode(const ObjectAttributeRef& buildingTemplate, const std::string& kindName,
                                const ObjectAttributeRef& params)
{
    const ObjectAttributeRef node(shareAttribute(AttributeRef(buildingTemplate), &kindName, true));
    writeChildValue<FloatAttribute>(node, "MaxHealth", getFloatAttribute(params, "Health", 0.0f));
    // Stays 0 when the base's configuration has no integer for the kind; the kind is still added,
    // so its node can be found and read.
    std::int32_t maxCount = 0;
    const AttributeRef allowance = mBase->getConfigNode() ? mBase->getConfigNode()->getChild(kindName) : AttributeRef();
    if (allowance && allowance->typeCode() == ATTR_INTEGER)
        maxCount = static_cast<const IntegerAttribute*>(allowance.get())->readValue();
    else
        logWarning("SLBaseBuilder::SLBaseBuilder", "base '" + mBase->getName() + "' has no integer '" + kindName
                                                       + "' in its configuration; it may build none of them");
    writeChildValue<IntegerAttribute>(node, "MaxCount", maxCount);
    // Only a warning, because needsDevice treats a missing "DeviceType" like a kind that needs no
    // device.
    if (!params->getChild("DeviceType"))
        logWarning("SLBaseBuilder::SLBaseBuilder",
                   "building kind '" + kindName + "' has no 'DeviceType'; it is built without a device");
    mBuildings->addChild(AttributeRef(node));
}

// Null for an unknown name. The node is the one in the shared tree, not a copy, so what is written
// to it shows up in the base at once.
ObjectAttributeRef SLBaseBuilder::getBuildingKind(const std::string& buildingName) const
{
    return mBuildings ? ObjectAttributeRef(objectChild(mBuildings, buildingName, false, BUILDER))
                      : ObjectAttributeRef();
}

ObjectAttributeRef SLBaseBuilder::kindBuildings(const std::string& buildingName) const
{
    const ObjectAttributeRef kind = getBuildingKind(buildingName);
    return kind ? objectChild(kind, "Buildings", false, BUILDER) : ObjectAttributeRef();
}

ObjectAttributeRef SLBaseBuilder::kindParams(const std::string& buildingName) const
{
    return mBuildingTemplates ? objectChild(mBuildingTemplates, buildingName, false, BUILDER) : ObjectAttributeRef();
}

// Must be asked before an index is cast to size_t, where -1 would turn into a huge position.
bool SLBaseBuilder::isQueueIndex(std::int32_t index) const
{
    return index >= 0 && index < getQueueLength();
}

// The pointer leads into the queue's vector. It must not be kept across anything that adds,
// removes or moves orders, since each of these may shift or reallocate the entries.
const BuildOrder* SLBaseBuilder::getOrder(std::int32_t index) const
{
    return isQueueIndex(index) ? &mQueue[static_cast<std::size_t>(index)] : nullptr;
}

CargoHold* SLBaseBuilder::dryStore() const
{
    return mBase->getCargoStore(CargoHold::DRY);
}

// Gives 0 for a text that is no "Kind.Item" and for a base without a dry store, so callers need no
// check of their own.
std::int32_t SLBaseBuilder::storedCount(const std::string& device) const
{
    std::string kind;
    std::string item;
    const CargoHold* store = dryStore();
    return store && splitDeviceText(device, kind, item) ? store->getCount(kind, item) : 0;
}

// The checks come first and the device is taken last, so a refused order leaves the store, the
// queue and the kind's node as they were. A caller that passes a device has already taken it out
// of the store and still has it when the order is refused.
bool SLBaseBuilder::addOrder(const std::string& buildingName, const std::string& workType, float startProgress,
                             const std::string& device)
{
    const ObjectAttributeRef kind = getBuildingKind(buildingName);
    const ObjectAttributeRef params = kindParams(buildingName);
    if (!kind || !params)
    {
        logWarning("SLBaseBuilder::addOrder",
                   "base '" + mBase->getName() + "' has no building kind '" + buildingName + "'; order refused");
        return false;
    }
    // In debug mode the order enters the queue with its progress already at 100 percent, whatever
    // the caller passed.
    if (SLLevelHost::get()->isDebugMode())
        startProgress = 100.0f;
    // Upgrades and repairs concern the kind as a whole, so one is refused while the status already
    // names that work. New buildings are exempt and may be queued several times.
    if (workType != WORK_BUILDING && kindStatus(kind) == workType)
        return false;
    // A device handed in is used as it is; only a new building without one draws from the store.
    // Otherwise a building resumed after a battle would cost a second device.
    std::string orderDevice = device;
    if (workType == WORK_BUILDING && orderDevice.empty() && !takeDeviceFor(buildingName, orderDevice))
        return false;
    BuildOrder order = makeOrder(params, buildingName, workType, startProgress);
    order.mDevice = orderDevice;
    mQueue.push_back(order);
    writeChildValue<StringAttribute>(kind, "Status", workType);
    // Counts this order in; countOrderDone and turnOrderIntoBuilding count it out again, so each
    // path that adds to the queue must keep the pair.
    writeChildValue<IntegerAttribute>(kind, "InProccess", kindInProcess(kind) + 1);
    return true;
}

BuildOrder SLBaseBuilder::makeOrder(const ObjectAttributeRef& params, const std::string& buildingName,
                                    const std::string& workType, float startProgress) const
{
    BuildOrder order;
    order.mBuildingName = buildingName;
    order.mWorkType = workType;
    order.mProgress = startProgress;
    const float labor = getFloatAttribute(params, "Labor", order.mLabor);
    // The work step divides by the labour: a free kind would finish at once
    // or never, so it takes the default labour instead.
    if (labor > 0.0f)
        order.mLabor = labor;
    else
        logWarning("SLBaseBuilder::addOrder", "building kind '" + buildingName + "' has 'Labor' "
                                                  + formatFloat(labor) + "; it is built with labour "
                                                  + formatFloat(order.mLabor));
    // Applied after the check for positive labour, so the default labour is shortened in a mission
    // as well.
    if (SLLevelHost::get()->isMissionMode())
        order.mLabor *= MISSION_LABOR_FACTOR;
    order.mMaxEngineers = getIntAttribute(params, "MaxEngineers", order.mMaxEngineers);
    // "Money" is the price of the whole work, and a hundredth of it falls on each percent of
    // progress: 5000 gives 50 per percent.
    order.mMoneyPerPercent = getFloatAttribute(params, "Money", 0.0f) * 0.01f;
    order.mImportand = isImportantKind(buildingName);
    return order;
}

// Empty device and true for a kind without devices; false when the kind needs
// one and the store has none.
bool SLBaseBuilder::takeDeviceFor(const std::string& buildingName, std::string& device)
{
    device.clear();
    std::vector<std::string> devices;
    // False here means that the kind uses no devices, which is a success with an empty text. An
    // empty list after true means that a device is needed but none is in stock.
    if (!getAvailableDevices(buildingName, devices))
        return true;
    if (devices.empty())
        return false;
    std::string kind;
    std::string item;
    CargoHold* store = dryStore();
    // The first device of the list is taken, one piece. Only a count of exactly 1 is a success, so
    // an order never names a device that did not leave the store.
    if (!store || !splitDeviceText(devices.front(), kind, item) || store->takeCount(kind, item, 1) != 1)
        return false;
    device = devices.front();
    return true;
}

// Returns nothing: a text that names no item and a store that takes no more are logged, and the
// caller carries on.
void SLBaseBuilder::giveDeviceBack(const std::string& device) const
{
    std::string kind;
    std::string item;
    CargoHold* store = dryStore();
    if (!splitDeviceText(device, kind, item))
    {
        logWarning("SLBaseBuilder::giveDeviceBack",
                   "base '" + mBase->getName() + "': device '" + device + "' names no store item");
        return;
    }
    if (!store || store->addCount(kind, item, 1) != 1)
        logError("SLBaseBuilder::giveDeviceBack",
                 "the dry store of base '" + mBase->getName() + "' has no room for device '" + device + "'");
}

void SLBaseBuilder::countOrderDone(const std::string& buildingName) const
{
    const ObjectAttributeRef kind = getBuildingKind(buildingName);
    if (!kind)
        return;
    // With two orders of a kind the first call leaves 1 and the status stands; the second leaves 0
    // and sets it back to "normal". The floor of 0 covers records whose count is lower than the
    // queue.
    const std::int32_t left = std::max(0, kindInProcess(kind) - 1);
    writeChildValue<IntegerAttribute>(kind, "InProccess", left);
    if (left == 0)
        writeChildValue<StringAttribute>(kind, "Status", STATUS_NORMAL);
}

// Takes the order out of the kind's count, returns its device to the dry store and closes the gap
// in the queue. Nothing else is given back for progress already made. A wrong index changes
// nothing.
bool SLBaseBuilder::removeOrder(std::int32_t index)
{
    if (!isQueueIndex(index))
        return false;
    const BuildOrder order = mQueue[static_cast<std::size_t>(index)];
    countOrderDone(order.mBuildingName);
    if (!order.mDevice.empty())
        giveDeviceBack(order.mDevice);
    mQueue.erase(mQueue.begin() + index);
    return true;
}

void SLBaseBuilder::removeOrders(const std::string& buildingName, const std::string& workType, std::int32_t count)
{
    // After a removal the next order slides into the same index, so it moves on only past an order
    // that stays.
    std::int32_t i = 0;
    while (i < getQueueLength() && count > 0)
    {
        --count;
        const BuildOrder& order = mQueue[static_cast<std::size_t>(i)];
        if (order.mBuildingName == buildingName && order.mWorkType == workType)
            removeOrder(i);
        else
            ++i;
    }
    // Cancelled work is no finished work: the effect alone is reapplied.
    mBase->onBuildingChanged(buildingName, std::string(), false);
}

// `to` is the entry's final index, counted after it was taken out: moving 0 to 2 in A, B, C gives
// B, C, A. Inserting at the last index is valid because the erased queue is one shorter and the
// position is then its end.
bool SLBaseBuilder::moveQueueEntry(std::int32_t from, std::int32_t to)
{
    if (!isQueueIndex(from) || !isQueueIndex(to))
        return false;
    const BuildOrder moved = mQueue[static_cast<std::size_t>(from)];
    mQueue.erase(mQueue.begin() + from);
    mQueue.insert(mQueue.begin() + to, moved);
    return true;
}

// A paused order keeps its place and its device, but getEngineers no longer counts its demand.
bool SLBaseBuilder::setOrderPaused(std::int32_t index, bool paused)
{
    if (!isQueueIndex(index))
        return false;
    mQueue[static_cast<std::size_t>(index)].mPaused = paused;
    return true;
}

bool SLBaseBuilder::setOrderImportant(std::int32_t index, bool important)
{
    if (!isQueueIndex(index))
        return false;
    mQueue[static_cast<std::size_t>(index)].mImportand = important;
    return true;
}

// Counts orders of every work type, paused ones too, so repairs and upgrades of the kind are
// included.
std::int32_t SLBaseBuilder::countInQueue(const std::string& buildingName) const
{
    return static_cast<std::int32_t>(std::count_if(mQueue.begin(), mQueue.end(), [&](const BuildOrder& order) {
        return order.mBuildingName == buildingName;
    }));
}

// Returns the engineers left idle and splits the demand of the running orders. With 20 engineers
// and a demand of 30, busy is 20, missing 10 and the result 0; with a demand of 12, busy is 12,
// missing 0 and the result 8.
std::int32_t SLBaseBuilder::getEngineers(std::int32_t& busy, std::int32_t& missing) const
{
    std::int32_t need = 0;
    for (const BuildOrder& order : mQueue)
        if (!order.mPaused)
            need += order.mMaxEngineers;
    const std::int32_t total = mBase->getMen().getKindCount(ENGINEERS_KIND);
    busy = need < total ? need : total;
    missing = need - busy;
    return total - busy;
}

// Counts nodes whatever their status, so during a battle the unfinished buildings taken from the
// queue are included.
std::int32_t SLBaseBuilder::getBuildingCount(const std::string& buildingName) const
{
    const ObjectAttributeRef buildings = kindBuildings(buildingName);
    return buildings ? static_cast<std::int32_t>(buildings->childCount()) : 0;
}

std::int32_t SLBaseBuilder::getAllBuildingCount() const
{
    std::int32_t count = 0;
    if (mBuildings)
        for (auto it = mBuildings->childrenBegin(); it != mBuildings->childrenEnd(); ++it)
            count += getBuildingCount(it->first);
    return count;
}

std::int32_t SLBaseBuilder::getUpgradeLevel(const std::string& buildingName) const
{
    const ObjectAttributeRef kind = getBuildingKind(buildingName);
    return kind ? readChildValue<IntegerAttribute>(kind, "UpgradeLevel", 0, false, BUILDER) : 0;
}

// The limit comes from the game parameters and is the same for every base, while getUpgradeLevel
// reads the level from this base's own node.
std::int32_t SLBaseBuilder::getMaxUpgrade(const std::string& buildingName) const
{
    return getIntAttribute(kindParams(buildingName), "MaxUpgrade", 0);
}

// Reads the limit kept in the kind's node, which addKindNode set from the base's configuration.
std::int32_t SLBaseBuilder::getMaxBuildingCount(const std::string& buildingName) const
{
    const ObjectAttributeRef kind = getBuildingKind(buildingName);
    return kind ? readChildValue<IntegerAttribute>(kind, "MaxCount", 0, false, BUILDER) : 0;
}

// Called with true, it makes building nodes of the queued new buildings; called with false, it
// queues the unfinished nodes again. Both directions carry progress and device along.
void SLBaseBuilder::setBattle(bool inBattle)
{
    mIsBattle = inBattle;
    if (!inBattle)
    {
        queueUnfinishedBuildings();
        return;
    }
    // Looked up once for the whole queue. Without it the battle flag still stands, but each order
    // keeps waiting with its device.
    const ObjectAttributeRef buildingTemplate = configObject(BUILDING_TEMPLATE);
    if (!buildingTemplate)
    {
        logError("SLBaseBuilder::setBattle", std::string("the configuration has no object '") + BUILDING_TEMPLATE
                                                 + "'; the new buildings of base '" + mBase->getName()
                                                 + "' stay queued");
        return;
    }
    for (auto it = mQueue.begin(); it != mQueue.end();)
    {
        // Repairs and upgrades stay queued, as they have no building node of their own. An order
        // leaves the queue only when its node was made, otherwise its device would vanish with it.
        if (it->mWorkType == WORK_BUILDING && turnOrderIntoBuilding(*it, buildingTemplate))
            it = mQueue.erase(it);
        else
            ++it;
    }
}

// The building node keeps the order's device, so the order gets it back when
// the battle ends instead of taking another from the store.
bool SLBaseBuilder::turnOrderIntoBuilding(const BuildOrder& order, const ObjectAttributeRef& buildingTemplate)
{
    const ObjectAttributeRef kind = getBuildingKind(order.mBuildingName);
    const ObjectAttributeRef buildings = kind ? objectChild(kind, "Buildings", true, BUILDER) : ObjectAttributeRef();
    if (!buildings)
    {
        logError("SLBaseBuilder::setBattle", "base '" + mBase->getName() + "' has no buildings of kind '"
                                                 + order.mBuildingName + "'; its order stays queued");
        return false;
    }
    // Ids are never reused; a save whose LastId lags its buildings must not
    // make one building replace another.
    do
        ++mLastId;
    while (buildings->getChild(formatInt(mLastId)));
    const std::string name = formatInt(mLastId);
    const ObjectAttributeRef building(shareAttribute(AttributeRef(buildingTemplate), &name, true));
    writeChildValue<StringAttribute>(building, "Status", WORK_BUILDING);
    // Progress in percent becomes health as a share: 40 is stored as 0.4. queueUnfinishedBuildings
    // multiplies by 100 again, so the health left at the end of the battle decides where the work
    // resumes.
    writeChildValue<FloatAttribute>(building, "Health", order.mProgress * 0.01);
    writeChildValue<StringAttribute>(building, "Device", order.mDevice);
    buildings->addChild(AttributeRef(building));
    // The order is about to leave the queue, so it is counted out here; addOrder counts it in
    // again after the battle.
    writeChildValue<IntegerAttribute>(kind, "InProccess", std::max(0, kindInProcess(kind) - 1));
    return true;
}

void SLBaseBuilder::queueUnfinishedBuildings()
{
    struct Unfinished
    {
        std::string kind, name, device;
        double health;
    };
    // Everything needed is copied out first, because the second loop removes nodes from the very
    // trees walked here.
    std::vector<Unfinished> unfinished;
    if (mBuildings)
        for (auto kind = mBuildings->childrenBegin(); kind != mBuildings->childrenEnd(); ++kind)
        {
            const ObjectAttributeRef buildings = kindBuildings(kind->first);
            if (!buildings)
                continue;
            for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd(); ++it)
            {
                const ObjectAttributeRef building = objectChild(buildings, it->first, false, BUILDER);
                if (building && getStringAttribute(building, "Status", std::string()) == WORK_BUILDING)
                    unfinished.push_back({kind->first, it->first, getStringAttribute(building, "Device", ""),
                                          readChildValue<FloatAttribute>(building, "Health", 0.0, false, BUILDER)});
            }
        }
    for (const Unfinished& building : unfinished)
    {
        // The node goes before the order is made, so the building is not both standing and queued.
        // The new order joins the end of the queue, behind work that stayed there during the
        // battle.
        kindBuildings(building.kind)->removeChild(building.name);
        const bool queued =
            addOrder(building.kind, WORK_BUILDING, static_cast<float>(building.health * 100.0), building.device);
        // A refused order never took over the device, so it returns to the store instead of
        // disappearing with the node.
        if (!queued && !building.device.empty())
            giveDeviceBack(building.device);
    }
}

bool SLBaseBuilder::clearQueue()
{
    // Goes through removeOrder instead of clearing the vector, so that each device returns to the
    // store and each kind is counted down.
    while (!mQueue.empty())
        removeOrder(0);
    // Also resets kinds whose status did not come from an order in the queue.
    if (mBuildings)
        for (auto it = mBuildings->childrenBegin(); it != mBuildings->childrenEnd(); ++it)
            if (const ObjectAttributeRef kind = getBuildingKind(it->first))
                writeChildValue<StringAttribute>(kind, "Status", STATUS_NORMAL);
    return true;
}

bool SLBaseBuilder::save(const ObjectAttributeRef& node) const
{
    if (!node)
    {
        logError("SLBaseBuilder::save", "base '" + mBase->getName() + "': no node to save the builder into");
        return false;
    }
    // Drops the section of an earlier save, so saving twice into one node leaves no old orders
    // behind.
    node->removeChild("Builder");
    const ObjectAttributeRef builder(node->createChild(ATTR_OBJECT, "Builder"));
    writeChildValue<IntegerAttribute>(builder, "LastId", mLastId);
    writeChildValue<BooleanAttribute>(builder, "IsBattle", mIsBattle);
    writeChildValue<FloatAttribute>(builder, "DayLabour", mDayLabour);
    // An empty queue writes no "Queue" child, and load takes its absence as an empty queue.
    if (mQueue.empty())
        return true;
    const ObjectAttributeRef queue(builder->createChild(ATTR_OBJECT, "Queue"));
    for (std::size_t i = 0; i < mQueue.size(); ++i)
    {
        // Saving only reads the order; the one exchange serves both ways.
        BuildOrder order = mQueue[i];
        // The position is the key, "0" for the order at the front, so the sequence can be
        // restored. False makes the exchange write into the node, true in load makes it read.
        order.exchange(ObjectAttributeRef(queue->createChild(ATTR_OBJECT, formatInt(static_cast<int>(i)))), false);
    }
    return true;
}

bool SLBaseBuilder::load(const ObjectAttributeRef& node)
{
    // The base may hold another tree than the one given to the constructor, so it is fetched anew.
    // The base's buildings must therefore be loaded before the builder, or the orders are checked
    // against the old kinds.
    mBuildings = mBase->getBuildings();
    const ObjectAttributeRef builder = node ? objectChild(node, "Builder", false, BUILDER) : ObjectAttributeRef();
    if (!builder)
        return false;
    // The present values serve as defaults, so a record lacking one of them leaves that member
    // unchanged.
    mLastId = readChildValue<IntegerAttribute>(builder, "LastId", mLastId, false, BUILDER);
    mIsBattle = readChildValue<BooleanAttribute>(builder, "IsBattle", mIsBattle, false, BUILDER);
    mDayLabour = static_cast<float>(readChildValue<FloatAttribute>(builder, "DayLabour", mDayLabour, false, BUILDER));
    // Reached only when the section exists; without it the old queue stays and the result is
    // false.
    mQueue.clear();
    const ObjectAttributeRef queue = objectChild(builder, "Queue", false, BUILDER);
    if (!queue)
        return true;
    for (const ObjectAttributeRef& entry : numberedObjects(queue, "SLBaseBuilder::load"))
    {
        BuildOrder order;
        order.exchange(entry, true);
        // The order is queued all the same. Removing it later still works, as countOrderDone
        // passes over a kind it cannot find.
        if (!getBuildingKind(order.mBuildingName))
            logError("SLBaseBuilder::load", "base '" + mBase->getName() + "' has no building kind '"
                                                + order.mBuildingName + "' of a queued order");
        mQueue.push_back(order);
    }
    return true;
}

bool SLBaseBuilder::needsDevice(const std::string& buildingName) const
{
    const ObjectAttributeRef params = kindParams(buildingName);
    return params && params->getChild("DeviceType")
           && getStringAttribute(params, "DeviceType", NO_DEVICE) != NO_DEVICE;
}

// The result tells whether the kind needs a device, not whether one was found: true with an empty
// list means that none is in stock. Found devices are appended as "Kind.Item", so the caller
// passes in an empty list.
bool SLBaseBuilder::getAvailableDevices(const std::string& buildingName, std::vector<std::string>& devices) const
{
    if (!needsDevice(buildingName))
        return false;
    const CargoHold* store = dryStore();
    const ObjectAttributeRef root = SLLevelHost::get()->getGameParams();
    if (!store || !root)
        return true;
    for (const std::string& kind : store->getKinds())
    {
        const AttributeRef kindNode = root->getChild(kind);
        if (!kindNode || kindNode->typeCode() != ATTR_OBJECT)
            continue;
        // The dereference has no check of its own: it relies on the name having just come from the
        // same store's getKinds.
        for (const auto& [item, record] : *store->findKind(kind))
        {
            const std::string device = kind + "." + item;
            // Only goods counted in whole pieces qualify, and both the record's amount and the
            // store's own count must be above 0.
            if (!record.mIsInt || record.mAmount <= 0 || storedCount(device) <= 0)
                continue;
            const AttributeRef entry = ObjectAttributeRef(kindNode)->getChild(item);
            // The device's entry names the building it belongs to, so the match is made on the
            // device's side and not by the kind's "DeviceType".
            if (entry && entry->typeCode() == ATTR_OBJECT
                && getStringAttribute(ObjectAttributeRef(entry), "Building", std::string()) == buildingName)
                devices.push_back(device);
        }
    }
    return true;
}

// Only looks and takes nothing, so the device may be gone by the time addOrder is called, which
// then checks again.
bool SLBaseBuilder::canOrderBuilding(const std::string& buildingName) const
{
    std::vector<std::string> devices;
    return !getAvailableDevices(buildingName, devices) || !devices.empty();
}

// Gives the name of the first building whose device has the same store kind and "Type" and a lower
// quality, or an empty text. It is the first in the tree's order, not the one with the poorest
// device.
std::string SLBaseBuilder::findReplaceableBuilding(const std::string& buildingName, const std::string& device) const
{
    std::string storeKind;
    std::string item;
    const ObjectAttributeRef newEntry = deviceParams(device);
    const ObjectAttributeRef buildings = kindBuildings(buildingName);
    if (!newEntry || !buildings || !splitDeviceText(device, storeKind, item))
        return std::string();
    const std::string type = getStringAttribute(newEntry, "Type", std::string());
    const float newQuality = deviceQuality(buildingName, newEntry);
    for (auto it = buildings->childrenBegin(); it != buildings->childrenEnd(); ++it)
    {
        const ObjectAttributeRef building = objectChild(buildings, it->first, false, BUILDER);
        const std::string installed = getStringAttribute(building, "Device", std::string());
        std::string oldKind;
        std::string oldItem;
        // A building without a device has no "Kind.Item" text and is passed over, so devices are
        // only exchanged, never newly fitted.
        if (!splitDeviceText(installed, oldKind, oldItem) || oldKind != storeKind)
            continue;
        const ObjectAttributeRef oldEntry = deviceParams(installed);
        if (oldEntry && getStringAttribute(oldEntry, "Type", std::string()) == type
            && deviceQuality(buildingName, oldEntry) < newQuality)
            return it->first;
    }
    return std::string();
}

// With `testOnly` it answers at the first possible exchange and changes nothing. Otherwise it
// exchanges what it can and returns true when at least one new device was fitted.
bool SLBaseBuilder::updateDevices(const std::string& buildingName, bool testOnly, bool report)
{
    std::vector<std::string> devices;
    getAvailableDevices(buildingName, devices);
    std::vector<std::string> candidates;
    // Each piece in stock becomes its own candidate, so three pieces of one device can serve three
    // buildings. The list is fixed here: old devices that return to the store during the run are
    // not tried again.
    for (const std::string& device : devices)
        candidates.insert(candidates.end(), static_cast<std::size_t>(std::max(0, storedCount(device))), device);
    std::map<std::string, std::int32_t> oldDevices;
    std::map<std::string, std::int32_t> newDevices;
    for (const std::string& candidate : candidates)
    {
        // Searched afresh for each candidate, because an exchange just made has raised the quality
        // of one building.
        const std::string replaced = findReplaceableBuilding(buildingName, candidate);
        if (replaced.empty())
            continue;
        if (testOnly)
            return true;
        exchangeDevice(objectChild(kindBuildings(buildingName), replaced, false, BUILDER), candidate, oldDevices,
                       newDevices);
    }
    // An exchange can still fail when the store does not hand out the piece, so the fitted devices
    // are counted rather than the buildings found.
    if (testOnly || newDevices.empty())
        return false;
    if (report)
        reportExchange(oldDevices, newDevices);
    return true;
}

void SLBaseBuilder::exchangeDevice(const ObjectAttributeRef& building, const std::string& device,
                                   std::map<std::string, std::int32_t>& oldDevices,
                                   std::map<std::string, std::int32_t>& newDevices) const
{
    std::string kind;
    std::string item;
    CargoHold* store = dryStore();
    if (!building || !store || !splitDeviceText(device, kind, item) || store->takeCount(kind, item, 1) != 1)
        return;
    // Read before the new name overwrites it; it is the only record of which device has to go
    // back.
    const std::string old = getStringAttribute(building, "Device", std::string());
    writeChildValue<StringAttribute>(building, "Device", device);
    ++newDevices[item];
    // Taking the new piece first leaves room in a full store for the old one.
    giveDeviceBack(old);
    // Reuses `kind` and `item`, which now describe the old device; the new item was already
    // counted above.
    if (splitDeviceText(old, kind, item))
        ++oldDevices[item];
}

void SLBaseBuilder::reportExchange(const std::map<std::string, std::int32_t>& oldDevices,
                                   const std::map<std::string, std::int32_t>& newDevices) const
{
    const SLLevelHost* host = SLLevelHost::get();
    const StringW text = host->getText("IDS_BuildingDeviceUpdate") + u"\n\n" + host->getText("IDS_OldBuildingDevice")
                         + u"\n" + deviceLines(oldDevices) + u"\n" + host->getText("IDS_NewBuildingDevice") + u"\n"
                         + deviceLines(newDevices) + u" ";
    showMessageBox(text, 0, "", "", "", false, "MakeBuilding", Ogre::ColourValue(1.0f, 1.0f, 1.0f, 1.0f));
}

// Picks the first turret whose "Icon" names the building and whose modification the base's owner
// has available. The result has the "Kind.Item" form used for devices. Empty without an owner,
// without turrets or without a match.
std::string SLBaseBuilder::findTurretForBuilding(const std::string& buildingName) const
{
    const ObjectAttributeRef root = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef turrets = root ? getChildObject(root, "Turrets", false) : ObjectAttributeRef();
    const SLPlayer* owner = theSLMainAI != nullptr ? theSLMainAI->getPlayer(mBase->getPlayerId()) : nullptr;
    if (!turrets || owner == nullptr)
        return std::string();
    for (auto it = turrets->childrenBegin(); it != turrets->childrenEnd(); ++it)
    {
        const ObjectAttributeRef turret = objectChild(turrets, it->first, false, BUILDER);
        if (getStringAttribute(turret, "Icon", std::string()) == buildingName
            && owner->getEconomist().isModificationAvailable("Turrets." + it->first + "." + it->first))
            return "Turrets." + it->first;
    }
    return std::string();
}
