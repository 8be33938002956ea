/*
 * Keeps the live bases in a map keyed by id and answers queries and orders by looking the id up
 * there. The constructor takes over the global pointers, then reads the building kinds once into
 * order tables, one per strategy for building and for upgrading. After createBase the map owns the
 * base. The setters and update go through getBase, so an id that no base has is ignored instead of
 * failing. Destruction empties the registry first and gives up the global pointers last.
 */
#include "SLBaseManager.h"

#include "Log.h"
#include "SLBase.h"
#include "SLBaseInfoManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "ValueText.h"

SLBaseManager* theSLBaseManager = nullptr;

namespace
{
const char* const BASE_MANAGER = "SLBaseManager";

ObjectAttributeRef buildingKinds()
{
    return getChildObject(SLLevelHost::get()->getGameParams(), "Buildings", false);
}
}

SLBaseManager::SLBaseManager(const ObjectAttributeRef& config)
    : mInfoManager(std::make_unique<SLBaseInfoManager>()), mConfig(config), mHousePeople(readHousePeople())
{
    theSLBaseManager = this;
    install(this);
    buildOrderTables();
}

SLBaseManager::~SLBaseManager()
{
    // The bases go while the global pointers are still in place, so code that runs during their
    // destruction can still look the manager up.
    clear();
    if (get() == this)
        install(nullptr);
    // Another manager may have taken the pointer over in its own constructor; the comparison keeps
    // this destructor from wiping that one out.
    if (theSLBaseManager == this)
        theSLBaseManager = nullptr;
}

void SLBaseManager::buildOrderTables()
{
    const ObjectAttributeRef kinds = buildingKinds();
    const std::size_t count = kinds ? kinds->childCount() : 0;
    // The tables are sized for both strategies even without any kinds, so the getters return an
    // empty order rather than null for a known strategy.
    for (auto* table : {&mBuildOrders, &mUpgradeOrders})
        for (const char* strategy : {OFFENSIVE, DEFENCE})
            (*table)[strategy] = BuildOrder(count);
    if (!kinds)
        return;
    for (auto it = kinds->childrenBegin(); it != kinds->childrenEnd(); ++it)
    {
        // A child that yields no object is passed over, but it was counted above, so it still
        // widens the range of valid places.
        const ObjectAttributeRef kind = getChildObject(kinds, it->first, false);
        if (!kind)
            continue;
        placeKind(kind, "Order_A", mBuildOrders[OFFENSIVE]);
        placeKind(kind, "Order_D", mBuildOrders[DEFENCE]);
        placeKind(kind, "UpgOrder_A", mUpgradeOrders[OFFENSIVE]);
        placeKind(kind, "UpgOrder_D", mUpgradeOrders[DEFENCE]);
    }
}

// Writes the kind's name at the place its attribute gives. With 12 kinds the places 0 to 11 are
// valid; a missing attribute reads as -1 and is skipped with a warning. If two kinds name the same
// place, the one visited later stays.
void SLBaseManager::placeKind(const ObjectAttributeRef& kind, const char* attribute, BuildOrder& order)
{
    const int index = getIntAttribute(kind, attribute, -1);
    // The sign is tested first, because a negative index cast to size_t would become a huge
    // number.
    if (index < 0 || static_cast<std::size_t>(index) >= order.size())
    {
        logWarning(BASE_MANAGER, "building kind '" + kind->getName() + "' has " + attribute + " "
                                     + formatInt(index) + " outside 0.." + formatInt(static_cast<int>(order.size()) - 1)
                                     + "; skipped");
        return;
    }
    order[static_cast<std::size_t>(index)] = kind->getName();
}

std::int32_t SLBaseManager::readHousePeople()
{
    const ObjectAttributeRef house = getChildObject(buildingKinds(), "House", false);
    // The value is read as a float and cut to a whole number, so 4.9 gives 4; the default is 0.
    return static_cast<std::int32_t>(getFloatAttribute(house, "Tag", 0.0f));
}

std::int32_t SLBaseManager::getHousePeople()
{
    // Without a manager there is no stored value, so the parameters are read anew on each call.
    return theSLBaseManager != nullptr ? theSLBaseManager->mHousePeople : readHousePeople();
}

std::int32_t SLBaseManager::createBase(const std::string& name)
{
    // The name is checked before the counter moves, so a failed call returns -1 and uses up no id.
    // With mLastId at -1 the first base gets 0.
    const ObjectAttributeRef config = getBaseConfig(name);
    if (!config)
        return -1;
    ++mLastId;
    mBases[mLastId] = std::make_unique<SLBase>(mLastId, config);
    return mLastId;
}

SLBase* SLBaseManager::getBase(std::int32_t id) const
{
    const auto found = mBases.find(id);
    return found != mBases.end() ? found->second.get() : nullptr;
}

SLBase* SLBaseManager::getBaseByName(const std::string& name) const
{
    // The map is walked in ascending id order, so among bases of the same name the one with the
    // lowest id is found.
    for (const auto& entry : mBases)
        if (entry.second->getName() == name)
            return entry.second.get();
    return nullptr;
}

ObjectAttributeRef SLBaseManager::getBaseConfig(const std::string& name) const
{
    return mConfig ? getChildObject(mConfig, name, false) : ObjectAttributeRef();
}

const SLBaseManager::BuildOrder* SLBaseManager::getBuildOrder(const std::string& strategy) const
{
    const auto found = mBuildOrders.find(strategy);
    return found != mBuildOrders.end() ? &found->second : nullptr;
}

const SLBaseManager::BuildOrder* SLBaseManager::getUpgradeOrder(const std::string& strategy) const
{
    const auto found = mUpgradeOrders.find(strategy);
    return found != mUpgradeOrders.end() ? &found->second : nullptr;
}

// Destroys the bases, so pointers obtained earlier from getBase or getBaseByName must not be used
// afterwards.
void SLBaseManager::clear()
{
    mInfoManager->clear();
    mBases.clear();
    mLastId = -1;
}

void SLBaseManager::setZoneId(std::int32_t baseId, std::int32_t zoneId)
{
    if (SLBase* base = getBase(baseId))
        base->setZoneId(zoneId);
}

void SLBaseManager::setMetropoly(std::int32_t baseId, bool metropoly)
{
    if (SLBase* base = getBase(baseId))
        base->setMetropoly(metropoly);
}

void SLBaseManager::setMainBase(std::int32_t baseId, bool mainBase)
{
    if (SLBase* base = getBase(baseId))
        base->setMainBase(mainBase);
}

void SLBaseManager::setPlayerId(std::int32_t baseId, std::uint8_t playerId)
{
    if (SLBase* base = getBase(baseId))
        base->setPlayerId(playerId);
}

CargoHold* SLBaseManager::getCargoStore(std::int32_t baseId, std::int32_t kind)
{
    const SLBase* base = getBase(baseId);
    return base != nullptr ? base->getCargoStore(kind) : nullptr;
}

void SLBaseManager::update(std::int32_t baseId, SLEconomist& economist)
{
    if (SLBase* base = getBase(baseId))
        base->update(economist);
}

std::string SLBaseManager::getConfigName(std::int32_t baseId) const
{
    const SLBase* base = getBase(baseId);
    return base != nullptr ? base->getName() : std::string();
}

bool SLBaseManager::getPosition(std::int32_t baseId, Ogre::Vector2& point) const
{
    const SLBase* base = getBase(baseId);
    // The caller's point is left untouched when there is no such base.
    if (base == nullptr)
        return false;
    point = base->getPosition();
    return true;
}
