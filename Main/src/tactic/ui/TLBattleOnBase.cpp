/*
 * Sets up a battle for a base and applies what the fighting does to its people, building records
 * and ammunition. A campaign battle works on the men, zone and records looked up at construction;
 * a planner battle has neither zone nor records and fills its own defenders. Casualties reach the
 * men through getDefenders or the base's own pool and set mDirty, which makes the next graphUpdate
 * refresh the landing window. Building records and ammunition are changed in place in the
 * attribute trees passed in.
 */
#include "TLBattleOnBase.h"

#include "ConfigValues.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLMen.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TLMapBuildings.h"
#include "TLUnitHost.h"
#include "TreeValues.h"

#include <OgreMath.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
const char* const RECORDS = "TLBattleOnBase";
constexpr int NO_VICTIMS = -1;

TLBattleOnBase::Campaign lookUpCampaign(std::int32_t baseId, const ObjectAttributeRef& buildings,
                                        const ObjectAttributeRef& ammoStore, std::int32_t basePlayer)
{
    TLBattleOnBase::Campaign campaign;
    campaign.buildings = buildings;
    campaign.ammoStore = ammoStore;
    campaign.base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
    if (campaign.base == nullptr)
    {
        // Without the base, men and zone stay null, so explosions kill nobody and getDefenders
        // returns null, while the building records and the ammunition store remain usable.
        logError(RECORDS, "The campaign has no base " + std::to_string(baseId) +
                              "; the battle's base player owns it and no zone's people count");
        campaign.owner = basePlayer;
        return campaign;
    }
    campaign.owner = campaign.base->getPlayerId();
    campaign.men = &campaign.base->getMen();
    if (theSLZoneManager != nullptr)
        campaign.zone = theSLZoneManager->getZone(campaign.base->getZoneId());
    return campaign;
}

// "kind.record" in two; anything else is no record's path.
bool splitRecordPath(const std::string& path, std::string& kind, std::string& name)
{
    // Exactly one dot is accepted: "House.12" gives "House" and "12", while "House" and
    // "House.12.a" are refused.
    const std::size_t dot = path.find('.');
    if (dot == std::string::npos || path.find('.', dot + 1) != std::string::npos)
        return false;
    kind = path.substr(0, dot);
    name = path.substr(dot + 1);
    return true;
}

// The men a destroyed building of the kind takes with it, of its own kind
// first, and how many map parts share the building.
int victimsOf(const std::string& kind, std::int32_t& divisor)
{
    // Each destroyed part costs only its portion of the men: a port of 100 men drawn in 4 parts
    // loses its men in shares of 25.
    divisor = 1;
    const TLMapBuildings* map = theTLMapBuildings;
    if (kind == "Port")
    {
        divisor = map != nullptr ? map->getPortParts() : 1;
        return TLBattleOnBase::SEAMEN;
    }
    if (kind == "Airport")
    {
        divisor = map != nullptr ? map->getAirportParts() : 1;
        return TLBattleOnBase::PILOTS;
    }
    static const std::vector<std::string> housingSoldiers = {"AAGun", "AAMissile", "Artillery", "House", "Bunker"};
    return std::find(housingSoldiers.begin(), housingSoldiers.end(), kind) != housingSoldiers.end() ? TLBattleOnBase::SOLDIERS
                                                                                                      : NO_VICTIMS;
}

ObjectAttributeRef ammoEntry(const ObjectAttributeRef& store, const std::string& ammo)
{
    return store ? objectChild(store, ammo, false, RECORDS) : ObjectAttributeRef();
}

float oneWeight(const ObjectAttributeRef& entry)
{
    // An entry without OneWeight counts one unit of weight as one round.
    return static_cast<float>(readChildValue<FloatAttribute>(entry, "OneWeight", 1.0, false, RECORDS));
}
}

TLBattleOnBase::TLBattleOnBase(std::int32_t baseId, const ObjectAttributeRef& buildings,
                               const ObjectAttributeRef& ammoStore, std::int32_t basePlayer)
    : TLBattleOnBase(lookUpCampaign(baseId, buildings, ammoStore, basePlayer))
{
}

TLBattleOnBase::TLBattleOnBase(const Campaign& campaign)
    : mBase(campaign.base),
      mZone(campaign.zone),
      mBaseMen(campaign.men),
      mLandingParty(std::make_unique<SLMen>()),
      mBuildings(campaign.buildings),
      mAmmoStore(campaign.ammoStore)
{
    setOwner(campaign.owner);
    listenToButtons(true);
}

TLBattleOnBase::TLBattleOnBase(std::int32_t basePlayer, std::int32_t baseSize)
    : mLandingParty(std::make_unique<SLMen>()),
      mPlannerDefenders(std::make_unique<SLMen>()),
      mPlannerMode(true),
      mBaseLevel(baseSize + 1)
{
    // The owner must be set before the defenders are filled, since their experience depends on
    // whose side the base is. The level, baseSize + 1, sets their number: size 4 gives level 5,
    // which houses half of each building's men.
    setOwner(basePlayer);
    listenToButtons(true);
    fillPlannerDefenders();
}

TLBattleOnBase::~TLBattleOnBase() { closeWindow(); }

void TLBattleOnBase::setOwner(std::int32_t owner)
{
    mBaseOwner = owner;
    // Only players 0 and 1 attack: an owner of 1 is attacked by 0, any other owner by 1.
    mAttacker = owner == 1 ? 0 : 1;
}

SLMen* TLBattleOnBase::getDefenders() const
{
    return mPlannerMode ? mPlannerDefenders.get() : mBaseMen;
}

std::int32_t TLBattleOnBase::getPersonal(const std::string& kind)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef kinds = params ? objectChild(params, "Buildings", false, RECORDS) : ObjectAttributeRef();
    const ObjectAttributeRef node = kinds ? objectChild(kinds, kind, false, RECORDS) : ObjectAttributeRef();
    // -1 (kind not described) differs from 0 (described, but houses nobody):
    // applyBuildingCasualties stops only at the first, countHoused skips both.
    return node ? readChildValue<IntegerAttribute>(node, "Personal", -1, false, RECORDS) : -1;
}

std::int32_t TLBattleOnBase::countHoused() const
{
    std::int32_t housed = 0;
    if (!mBuildings)
        return housed;
    for (auto it = mBuildings->childrenBegin(); it != mBuildings->childrenEnd(); ++it)
    {
        const std::int32_t personal = getPersonal(it->first);
        // The type is checked before the child is treated as an object, so plain values among the
        // kinds are passed over.
        if (personal <= 0 || !it->second || it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef records = objectChild(ObjectAttributeRef(it->second), "Buildings", false, RECORDS);
        // Counts records, not map parts: three records of a kind that houses 20 shelter 60 men.
        if (records)
            housed += personal * static_cast<std::int32_t>(records->childCount());
    }
    return housed;
}

void TLBattleOnBase::applyExplosionCasualties(float weightKg)
{
    // What no weight describes bursts nowhere.
    if (!mZone || !std::isfinite(weightKg) || weightKg < 0.0f)
        return;
    // A weight of 100 gives a radius of 92 and a reach of about 26,590.
    const float radius = 9.2f * std::sqrt(weightKg);
    const float reach = Ogre::Math::PI * radius * radius;
    const std::int32_t people = mZone->getPopulation();
    const float area = mZone->getArea();
    if (people > 0 && area > 0.0f)
    {
        // Half the people within reach die, taking them as spread evenly over the area. With that
        // reach, 100,000 people and an area of 10, about 133 die and 99,867 are left. A reach over
        // twice the area would go negative, hence the floor at 0.
        const double left = people - people * static_cast<double>(reach) * 0.5 / (area * 1000000.0);
        mZone->setPopulation(std::max(0, static_cast<std::int32_t>(left)));
    }
    // The check for men also keeps the division by their total from meeting 0.
    if (mBaseMen != nullptr && mBaseMen->getTotal() != 0)
    {
        const std::int32_t total = mBaseMen->getTotal();
        // Only men beyond the housed number are exposed: with 200 men and room for 150, 50 count,
        // so a quarter of the burst's effect is spread over the whole pool. With room for all,
        // nobody is hit.
        const std::int32_t outside = std::max(0, total - countHoused());
        mBaseMen->scale(static_cast<float>(outside * static_cast<double>(reach) / (12000000.0 * total)));
    }
    mDirty = true;
}

void TLBattleOnBase::killOfKind(SLMen& defenders, int kind, float share)
{
    // Drawn before the count is looked at, so a call uses one number of the synchronised stream
    // even when no such men are left. Drawing only when needed would tie the stream to the count.
    const float draw = OgreExt::Math::RangeRandom(0.8f, 0.9f);
    const std::int32_t count = defenders.getKindCount(kind);
    // With 40 men, a share of 10 and a draw of 0.85, the fraction is 0.2125, or 8.5 men. Capping
    // the share at the count keeps the fraction below 1.
    if (count > 0)
        defenders.scaleKind(kind, draw * std::min(static_cast<float>(count), share) / static_cast<float>(count));
}

void TLBattleOnBase::killEveryone(SLMen& defenders, float low, float high, float share)
{
    // Drawn ahead of the check for the same reason as in killOfKind.
    const float draw = OgreExt::Math::RangeRandom(low, high);
    const std::int32_t total = defenders.getTotal();
    if (total > 0)
        defenders.scale(draw * std::min(static_cast<float>(total), share) / static_cast<float>(total));
}

void TLBattleOnBase::applyBuildingCasualties(const std::string& path)
{
    // A path without a dot is taken whole as the kind.
    const std::string kind = path.substr(0, path.find('.'));
    const std::int32_t personal = getPersonal(kind);
    SLMen* defenders = getDefenders();
    if (personal < 0 || defenders == nullptr)
        return;
    std::int32_t divisor = 1;
    const int victims = victimsOf(kind, divisor);
    // A port or airport the map shows no part of houses its men in one.
    const float share = static_cast<float>(personal) / static_cast<float>(std::max(1, divisor));
    // Kinds without men of their own take 70 to 100% of the share from everyone.
    if (victims == NO_VICTIMS)
        killEveryone(*defenders, 0.7f, 1.0f, share);
    else
    {
        // The building's own kind loses 80 to 90% of the share first; then up to 10% more comes
        // from all the men still left, so the order matters.
        killOfKind(*defenders, victims, share);
        killEveryone(*defenders, 0.0f, 0.1f, share);
    }
    mDirty = true;
}

ObjectAttributeRef TLBattleOnBase::findRecord(const std::string& path) const
{
    std::string kind;
    std::string name;
    // Planner battles have no records, so each lookup there ends here with null.
    if (!mBuildings || !splitRecordPath(path, kind, name))
        return ObjectAttributeRef();
    const ObjectAttributeRef node = objectChild(mBuildings, kind, false, RECORDS);
    const ObjectAttributeRef records = node ? objectChild(node, "Buildings", false, RECORDS) : ObjectAttributeRef();
    return records ? objectChild(records, name, false, RECORDS) : ObjectAttributeRef();
}

void TLBattleOnBase::setBuildingHealth(const std::string& path, float health)
{
    const ObjectAttributeRef record = findRecord(path);
    const AttributeRef value = record ? record->getChild("Health") : AttributeRef();
    // Health is changed only where the record already holds it as a float; it is never added.
    if (value && value->typeCode() == ATTR_FLOAT)
        writeChildValue<FloatAttribute>(record, "Health", health);
}

bool TLBattleOnBase::removeBuildingRecord(const std::string& path)
{
    const ObjectAttributeRef record = findRecord(path);
    if (!record)
        return false;
    const std::string kind = path.substr(0, path.find('.'));
    // findRecord has just walked both levels, so neither lookup needs a null check here.
    objectChild(objectChild(mBuildings, kind, false, RECORDS), "Buildings", false, RECORDS)
        ->removeChild(record->getName());
    return true;
}

std::int32_t TLBattleOnBase::getBaseAmmoAmount(const std::string& ammo) const
{
    const ObjectAttributeRef entry = ammoEntry(mAmmoStore, ammo);
    if (!entry)
        return 0;
    // Entries marked IsInt are counted by Amount; the others by weight, cut to whole rounds: 1000
    // at 300 each gives 3.
    if (readChildValue<BooleanAttribute>(entry, "IsInt", false, false, RECORDS))
        return readChildValue<IntegerAttribute>(entry, "Amount", 0, false, RECORDS);
    const double weight = readChildValue<FloatAttribute>(entry, "Weight", 0.0, false, RECORDS);
    const float one = oneWeight(entry);
    // A round of no weight would make a store of any weight endless.
    if (one <= 0.0f || !(weight > 0.0))
        return 0;
    // The store is the campaign's file: a count past the integer range is
    // the largest one.
    const double rounds = weight / one;
    // Converting a double beyond the integer range is undefined in C++, so the limit is tested
    // before the cast.
    return rounds >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                               : static_cast<std::int32_t>(rounds);
}

std::int32_t TLBattleOnBase::takeBaseAmmo(const std::string& ammo, std::int32_t count)
{
    const ObjectAttributeRef entry = ammoEntry(mAmmoStore, ammo);
    if (!entry)
        return 0;
    const double weight = readChildValue<FloatAttribute>(entry, "Weight", 0.0, false, RECORDS);
    std::int32_t amount = readChildValue<IntegerAttribute>(entry, "Amount", 0, false, RECORDS);
    if (weight > 0.0)
    {
        // Weight changes for both sorts of entry, Amount only for IsInt ones: taking 4 rounds of
        // 50 from a weight of 1000 and an amount of 20 leaves 800 and 16. A negative count adds
        // through the same subtraction.
        writeChildValue<FloatAttribute>(entry, "Weight", weight - count * static_cast<double>(oneWeight(entry)));
        if (readChildValue<BooleanAttribute>(entry, "IsInt", false, false, RECORDS))
        {
            amount -= count;
            writeChildValue<IntegerAttribute>(entry, "Amount", amount);
        }
    }
    return amount;
}
