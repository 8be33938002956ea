// The ammunition of a battle a running campaign handed over: releases come
// out of the cargo holds the campaign's records gave the units, and an
// aircraft is re-armed from its hold and a store.  Battles of any other kind
// keep their pieces on board (TLUnitAmmo.cpp).

#include "TLUnitAmmo.h"

#include "CargoHold.h"
#include "ConfigValues.h"
#include "SLHelpers.h"
#include "TLPlaneUnitData.h"
#include "TLRepeatedLog.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace
{
// The same word names the section of the game parameters that holds the type entries and the kind
// under which a cargo hold files its ammunition, so one constant serves both lookups.
const char* const AMMOS = "Ammos";
// The generic ammunition kept by weight.
const char* const BULK_AMMO = "Ammo";
// An amount this close to 0 was no amount at all.
constexpr double NOTHING_TAKEN = 1.1920929e-7;

bool isProduction(const ObjectAttributeRef& node) { return getBoolAttribute(node, "Production", false); }

// The weight of one piece of a type kept by weight; 0 when the entry gives
// none.  Such a type has nothing to draw on, so it fires from the unit's own
// counts, as outside a campaign.
double bulkWeight(const ObjectAttributeRef& node, const std::string& type)
{
    // A missing entry reads as 0.0 and so ends in the same warning as an explicit zero. The finite
    // test matters because an infinite weight would pass the comparison with zero.
    const double weight = readChildValue<FloatAttribute>(node, "Weight", 0.0, false, "TLUnitAmmo");
    if (weight > 0.0 && std::isfinite(weight))
        return weight;
    TLRepeatedLog::warning("TLUnitAmmo", "no weight\n" + type,
                           "ammunition '" + type + "' is kept by weight but has no 'Weight'; it fires without stock");
    return 0.0;
}
}

// Null at the first missing link: no host, no parameters, no "Ammos" section or no such type.
// Callers take null to mean that the type is unknown.
ObjectAttributeRef findAmmoTypeNode(const std::string& type)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef ammos = params ? getChildObject(params, AMMOS, false) : ObjectAttributeRef();
    // Looked up child by child: a type name may hold a dot.
    return ammos ? getChildObject(ammos, type, false) : ObjectAttributeRef();
}

// Truncates toward zero on both sides: 2.7 gives 2 and -2.7 gives -2, by way of the mirrored
// positive call.
std::int32_t wholePieces(double amount)
{
    // Written as a negated comparison so that a NaN lands here too; it is not below 0 either, so
    // it gives 0.
    if (!(amount > 0.0))
        return amount < 0.0 ? -wholePieces(-amount) : 0;
    // The bound is tested before the cast, since converting a double outside the range of the
    // integer is undefined behaviour.
    constexpr double most = std::numeric_limits<std::int32_t>::max();
    return amount >= most ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(amount);
}

bool TLUnitAmmo::isCampaignBattle()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->isCampaignBattle();
}

// A mounted unit draws on what its root carries, so the root decides where the stock is. An owner
// without a root counts as its own root, and in that case this object's hold is used directly.
CargoHold* TLUnitAmmo::stockHold() const
{
    TLUnit* root = mOwner->getRootUnit(false);
    if (root == nullptr)
        root = mOwner;
    if (root->isGround())
    {
        TLUnitHost* host = TLUnitHost::get();
        return host != nullptr ? host->getBaseDryStore() : nullptr;
    }
    const TLUnitAmmo* rootAmmo = root == mOwner ? this : root->findAmmo();
    return rootAmmo != nullptr ? rootAmmo->getCargoStore() : nullptr;
}

// Both checks and takes: a true result for a stocked type means that the stock has already been
// reduced. It must therefore be called once for each piece released, not as a mere query.
bool TLUnitAmmo::takeReleaseStock(const std::string& name) const
{
    const TLUnitHost* host = TLUnitHost::get();
    // The host can be used without a null test here, because isCampaignBattle is false without a
    // host and the condition then stops early.
    if (!isCampaignBattle() || host->getDebugControlUnits())
        return true;
    const ObjectAttributeRef node = findAmmoTypeNode(name);
    CargoHold* stock = stockHold();
    if (!node || stock == nullptr)
        return true;
    if (isProduction(node))
        return stock->takeCount(AMMOS, name, 1) > 0;
    // With a piece of weight 100 and 60 of bulk left, the release is refused and the 60 stay in
    // the hold. The small tolerance keeps a rounding error from refusing the last full piece.
    const double weight = bulkWeight(node, name);
    if (weight <= 0.0)
        return true;
    // A part of a piece's weight would fire a whole piece.
    if (stock->getAmount(AMMOS, BULK_AMMO) + NOTHING_TAKEN < weight)
        return false;
    return std::fabs(stock->take(AMMOS, BULK_AMMO, weight)) > NOTHING_TAKEN;
}

// Takes nothing from the stock. Bulk of 1050 at a piece weight of 100 gives 10; a type without a
// usable weight falls back on the unit's own count, matching the way takeReleaseStock lets it
// fire.
std::int32_t TLUnitAmmo::campaignAvailableCount(const std::string& name) const
{
    const ObjectAttributeRef node = findAmmoTypeNode(name);
    const CargoHold* stock = stockHold();
    if (!node || stock == nullptr)
        return 0;
    if (isProduction(node))
        return std::max(0, stock->getCount(AMMOS, name));
    const double weight = bulkWeight(node, name);
    if (weight <= 0.0)
        return getAmmoCount(name);
    const double held = stock->getAmount(AMMOS, BULK_AMMO);
    return held > 0.0 ? wholePieces(held / weight) : 0;
}

// The gun's parameters list its types separated by semicolons, and the order of the list is the
// order of preference: for "A;B;C" with only B and C in the hold, B is chosen. The hold read is
// the root's own, even for a ground unit. Empty when there is no hold or no listed type in it.
std::string TLUnitAmmo::campaignGunAmmoName() const
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef rifles = params ? getChildObject(params, "Rifles", false) : ObjectAttributeRef();
    const ObjectAttributeRef gun = rifles ? getChildObject(rifles, mOwner->TemplateName, false) : ObjectAttributeRef();
    const std::string list = gun ? readChildValue<StringAttribute>(gun, "Ammo", std::string(), false,
                                                                   "TLUnitAmmo::getGunAmmoName")
                                 : std::string();
    TLUnit* root = mOwner->getRootUnit(false);
    const TLUnitAmmo* rootAmmo = root != nullptr && root != mOwner ? root->findAmmo() : this;
    const CargoHold* hold = rootAmmo != nullptr ? rootAmmo->getCargoStore() : nullptr;
    if (hold == nullptr)
        return std::string();
    for (const std::string& type : splitList(list, ';'))
        if (!type.empty() && hold->getCount(AMMOS, type) != 0)
            return type;
    return std::string();
}

// Compares the stock with the "AmmoTemplate" of the unit's strategic record. Amounts of different
// types are simply summed: a template of 200 and 50 against a stock of 100 and 25 gives 125 / 250
// = 0.5.
float TLUnitAmmo::campaignAmmoFraction() const
{
    TLUnit* root = mOwner->getRootUnit(false);
    const bool ground = (root != nullptr ? root : mOwner)->isGround();
    if (!mOwner->StrategicRecord || !mCargoStore)
        return ground ? 1.0f : 0.0f;
    const ObjectAttributeRef full = getChildObject(mOwner->StrategicRecord, "AmmoTemplate", false);
    if (!full)
        return 0.0f;
    const CargoHold* stock = stockHold();
    if (stock == nullptr)
        return 1.0f;
    double wanted = 0.0;
    double held = 0.0;
    for (const auto& [type, value] : full->children())
    {
        wanted += getFloatValue(value, 0.0);
        // A type missing from the stock still adds to the wanted sum and so lowers the fraction.
        // Counted records add pieces, the others weight.
        if (const CargoRecord* record = stock->find(AMMOS, type))
            held += record->mIsInt ? record->mAmount : record->mWeight;
    }
    return wanted > 0.001 ? static_cast<float>(held / wanted) : 0.0f;
}

void TLUnitAmmo::rearmFromCargo(CargoHold* source)
{
    TLPlaneUnitData* plane = mOwner->getPlaneData();
    if (!isCampaignBattle() || plane == nullptr)
        return;
    // Read before the rack is rebuilt, as both builds and the record need the same variant. The
    // first build, with a null record, supplies the full load that plane->pieces and getAmmoCount
    // give below.
    const std::int32_t variant = plane->rackVariant;
    plane->createWeaponRack(variant, ObjectAttributeRef());
    const ObjectAttributeRef record = makeObjectAttribute("Rack");
    writeChildValue<StringAttribute>(record, "Ammo", std::string());
    writeChildValue<BooleanAttribute>(record, "IsNeedReload", true);
    writeChildValue<IntegerAttribute>(record, "Variant", variant);
    std::map<std::string, std::int32_t> heldPieces;
    double heldWeight = 0.0;
    if (mCargoStore)
        if (const CargoHold::KindRecords* held = mCargoStore->findKind(AMMOS))
            for (const auto& [id, cargo] : *held)
            {
                if (id == BULK_AMMO)
                    heldWeight += cargo.mWeight;
                else if (cargo.mIsInt)
                    heldPieces[id] = cargo.mAmount;
            }
    // The hold itself is no source: what it holds is counted already.
    CargoHold* topUp = source != mCargoStore.get() && mCargoStore ? source : nullptr;
    // Several rack pieces can share a type, while getAmmoCount already covers them together; a
    // second pass would draw the same load twice.
    std::set<std::string> done;
    std::string text;
    for (const auto& entry : plane->pieces)
    {
        const std::string& type = entry.second.type;
        if (!done.insert(type).second || !findAmmoTypeNode(type))
            continue;
        const std::int32_t loaded = rearmType(type, topUp, heldWeight, heldPieces);
        // Builds pairs of type and count, each closed by a dot, such as "A.2.B.4.".
        text += type + "." + formatInt(loaded) + ".";
    }
    writeChildValue<StringAttribute>(record, "Ammo", text);
    plane->createWeaponRack(variant, record);
}

// The two held amounts are running budgets shared by the calls of one re-arming, so earlier types
// are served first. The load itself is not taken out of the hold, because later releases draw on
// it there. A source is passed only when the unit has a hold, which is why mCargoStore is used
// untested.
std::int32_t TLUnitAmmo::rearmType(const std::string& type, CargoHold* source, double& heldWeight,
                                   std::map<std::string, std::int32_t>& heldPieces)
{
    const ObjectAttributeRef node = findAmmoTypeNode(type);
    const std::int32_t full = getAmmoCount(type);
    if (isProduction(node))
    {
        std::int32_t& held = heldPieces[type];
        // A full load of 4 with 6 held leaves 2 in the budget. With 1 held, 3 are asked of the
        // source; if it gives 2, then 3 are loaded.
        if (full <= held)
        {
            held -= full;
            return full;
        }
        const std::int32_t taken = source != nullptr ? source->takeCount(AMMOS, type, full - held) : 0;
        if (taken > 0)
            mCargoStore->addCount(AMMOS, type, taken);
        const std::int32_t loaded = held + taken;
        held = 0;
        return loaded;
    }
    const double weight = bulkWeight(node, type);
    if (weight <= 0.0)
        return full;
    // Ten pieces of weight 50 need 500. With 120 held, 380 are asked for; if 200 come, 320 / 50 =
    // 6.4 loads 6 pieces.
    const double need = full * weight;
    if (need <= heldWeight)
    {
        heldWeight -= need;
        return full;
    }
    const double taken = source != nullptr ? source->take(AMMOS, BULK_AMMO, need - heldWeight) : 0.0;
    if (taken > NOTHING_TAKEN)
        mCargoStore->add(AMMOS, BULK_AMMO, taken);
    // The small addend keeps a quotient just under a whole number from losing a piece: 0.3 / 0.1
    // is slightly below 3 in floating point.
    const std::int32_t loaded = wholePieces((taken + heldWeight) / weight + 0.0001);
    heldWeight = 0.0;
    return loaded;
}

// Must not be given the hold it already owns, since reset would delete it and keep the pointer.
void TLUnitAmmo::setCargoStore(CargoHold* hold) { mCargoStore.reset(hold); }

bool TLUnitAmmo::saveCargoStore(const ObjectAttributeRef& node) const
{
    // The old record goes first, so a unit without a hold leaves none behind; loadCargoStore reads
    // its absence as "no hold".
    node->removeChild("CargoStore");
    return !mCargoStore || mCargoStore->save(node, "CargoStore");
}

bool TLUnitAmmo::loadCargoStore(const ObjectAttributeRef& node)
{
    if (!node->getChild("CargoStore"))
    {
        mCargoStore.reset();
        return true;
    }
    // An existing hold is loaded in place; a new one is made only for a unit that has none.
    if (!mCargoStore)
        mCargoStore = std::make_unique<CargoHold>(CargoHold::DRY, -1.0f);
    return mCargoStore->load(node, "CargoStore");
}
