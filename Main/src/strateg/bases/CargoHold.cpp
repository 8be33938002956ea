/*
 * Keeps goods by kind and name, each as a bulk weight or as counted pieces, and tracks the free
 * weight under a limit. A record's mIsInt decides which methods may change it: add and take work
 * on bulk, addCount and takeCount on pieces. These return what was really moved, and the transfers
 * rely on that to put back what the destination did not accept. The free weight mCapacity is a
 * running figure that adding and taking adjust, while recomputeFree derives it anew from the
 * records. Loading puts records straight into the map, so the free weight is settled only after
 * the last one.
 */
#include "CargoHold.h"

#include "Log.h"
#include "SLLevelHost.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreExt/Math.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Free weights gather float rounding (capacities and unit weights are single
// precision), so three pieces of 0.1 must still fit into a free 0.3.
constexpr double CARGO_PIECE_FIT_SLACK = 1e-5;
// getUnitWeight takes a weight no larger than this, of either sign, as not given and answers 1
// instead.
constexpr float CARGO_ZERO_WEIGHT = 1.1920929e-7f;

// Exchanges one key and reports whether it could be had with type A; on false the member keeps its
// value, which lets the loader reject a record with a missing or mistyped key.
template <class A, class M>
bool exchangeCargoKey(const ObjectAttributeRef& node, const char* key, M& member, bool copyIn)
{
    // A key of another type is logged by the lookup and left as it is.
    if (!getChildAttribute<A>(node, key, true))
        return false;
    exchangeChildValue<A>(node, key, member, copyIn);
    return true;
}

// Negative or non-numeric requests come from scripts and hostile saves; they
// must never grow a record from the wrong side.
bool isCargoRequest(double amount, const char* function, const std::string& kind, const std::string& name)
{
    // NaN fails the first comparison and infinity the second. Zero passes, so callers must cope
    // with a request that moves nothing.
    if (amount >= 0.0 && std::isfinite(amount))
        return true;
    logWarning(function, "refused " + formatFloat(amount) + " of '" + kind + "/" + name + "'");
    return false;
}

std::int32_t countThatFits(double free, float oneWeight)
{
    const double fit = std::floor(free / oneWeight + CARGO_PIECE_FIT_SLACK);
    return fit >= double(std::numeric_limits<std::int32_t>::max()) ? std::numeric_limits<std::int32_t>::max()
                                                                    : static_cast<std::int32_t>(fit);
}

// The unit weight needs only to be finite here: bulk records are not weighed by it, and
// restoreRecord replaces it for pieces.
bool isSaneRecord(const CargoRecord& record)
{
    return !record.mType.empty() && !record.mId.empty() && std::isfinite(record.mWeight)
        && std::isfinite(record.mOneWeight) && record.mWeight >= 0.0f && record.mAmount >= 0;
}
}

// A bulk record is measured by mWeight alone; mIsInt and mAmount stay at their defaults.
CargoRecord CargoRecord::makeBulk(const std::string& type, const std::string& id, float weight)
{
    CargoRecord record;
    record.mType = type;
    record.mId = id;
    record.mWeight = weight;
    record.mOneWeight = 0.001f;
    return record;
}

// The total follows from the count: 12 pieces of 2.5 weigh 30. Code that changes mAmount later
// must set mWeight again in the same way.
CargoRecord CargoRecord::makePieces(const std::string& type, const std::string& id, std::int32_t count,
                                    float oneWeight)
{
    CargoRecord record;
    record.mType = type;
    record.mId = id;
    record.mAmount = count;
    record.mOneWeight = oneWeight;
    record.mWeight = float(count) * oneWeight;
    record.mIsInt = true;
    return record;
}

bool CargoRecord::bindAttributes(const ObjectAttributeRef& node, bool copyIn)
{
    if (!node)
        return false;
    bool ok = exchangeCargoKey<StringAttribute>(node, "Type", mType, copyIn);
    // The call stands before "&& ok" so that short-circuiting cannot skip it: after one bad key
    // the remaining ones are still exchanged.
    ok = exchangeCargoKey<StringAttribute>(node, "Id", mId, copyIn) && ok;
    ok = exchangeCargoKey<FloatAttribute>(node, "Weight", mWeight, copyIn) && ok;
    ok = exchangeCargoKey<FloatAttribute>(node, "OneWeight", mOneWeight, copyIn) && ok;
    ok = exchangeCargoKey<IntegerAttribute>(node, "Amount", mAmount, copyIn) && ok;
    ok = exchangeCargoKey<BooleanAttribute>(node, "IsInt", mIsInt, copyIn) && ok;
    return ok;
}

// An empty hold has its whole limit free. A negative capacity makes both figures negative, which
// stands for no limit.
CargoHold::CargoHold(std::int32_t type, float capacity)
    : mType(type), mCapacityLimit(capacity), mCapacity(capacity)
{
}

// Searches without inserting; the index operator would leave an empty record behind for each good
// merely asked about.
const CargoRecord* CargoHold::find(const std::string& kind, const std::string& name) const
{
    const auto kindIt = mCargos.find(kind);
    if (kindIt == mCargos.end())
        return nullptr;
    const auto it = kindIt->second.find(name);
    return it == kindIt->second.end() ? nullptr : &it->second;
}

// Shares the const search. Casting the const away is legitimate because the method is not const,
// so the record belongs to a hold the caller may change.
CargoRecord* CargoHold::findRecord(const std::string& kind, const std::string& name)
{
    return const_cast<CargoRecord*>(static_cast<const CargoHold*>(this)->find(kind, name));
}

const CargoHold::KindRecords* CargoHold::findKind(const std::string& kind) const
{
    const auto it = mCargos.find(kind);
    return it == mCargos.end() ? nullptr : &it->second;
}

// Gives the total weight for pieces too: 12 pieces of 2.5 answer 30, not 12.
float CargoHold::getAmount(const std::string& kind, const std::string& name) const
{
    const CargoRecord* record = find(kind, name);
    return record ? record->mWeight : 0.0f;
}

std::int32_t CargoHold::getCount(const std::string& kind, const std::string& name) const
{
    const CargoRecord* record = find(kind, name);
    return record ? record->mAmount : 0;
}

// Lists names with a record, not names in stock: taking the last of a good leaves its record at 0,
// and the name still appears.
std::vector<std::string> CargoHold::getCargoIds(const std::string& kind) const
{
    std::vector<std::string> ids;
    if (const KindRecords* records = findKind(kind))
        for (const auto& entry : *records)
            ids.push_back(entry.first);
    return ids;
}

std::vector<std::string> CargoHold::getKinds() const
{
    std::vector<std::string> kinds;
    for (const auto& entry : mCargos)
        kinds.push_back(entry.first);
    return kinds;
}

// Remnants of up to half a weight unit count as nothing, so three pieces of 0.1 still leave the
// hold empty.
bool CargoHold::isEmpty() const
{
    // Measured on the goods, not on capacity less free: an overfilled limited
    // hold keeps a free weight of 0 and would look empty.
    return getUsedWeight() <= 0.5;
}

double CargoHold::getUsedWeight() const
{
    double used = 0.0;
    for (const auto& kind : mCargos)
        for (const auto& entry : kind.second)
        {
            const CargoRecord& record = entry.second;
            // Pieces are multiplied out in double from the count, which avoids the rounding
            // already in their single-precision mWeight.
            used += record.mIsInt ? double(record.mAmount) * record.mOneWeight : double(record.mWeight);
        }
    return used;
}

// Answers -1 when the game parameters or the good in them are missing, and 1 when the good is
// listed without a usable weight. A negative listed weight comes back as it is, so callers must
// check for a result above 0.
float CargoHold::getUnitWeight(const std::string& kind, const std::string& name)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    if (!params)
        return -1.0f;
    const ObjectAttributeRef kindNode = getChildObject(params, kind, false);
    const ObjectAttributeRef good = kindNode ? getChildObject(kindNode, name, false) : ObjectAttributeRef();
    if (!good)
        return -1.0f;
    const float weight =
        static_cast<float>(readChildValue<FloatAttribute>(good, "Weight", 0.0, false, "CargoHold::getUnitWeight"));
    return std::fabs(weight) <= CARGO_ZERO_WEIGHT ? 1.0f : weight;
}

void CargoHold::setCapacity(float capacity)
{
    if (!std::isfinite(capacity))
    {
        logWarning("CargoHold::setCapacity", "refused capacity " + formatFloat(capacity));
        return;
    }
    // The free weight shifts by the change of the limit, keeping the goods in place. With a limit
    // of 100 and 30 free, a new limit of 120 leaves 50 free; a limit of 60 gives -10, which is
    // raised to 0 because a negative figure would lift the limit.
    mCapacity += double(capacity) - mCapacityLimit;
    mCapacityLimit = capacity;
    if (mCapacity < 0.0)
        mCapacity = 0.0;
}

// Needed wherever records change without mCapacity following, as after a loss or a load. With a
// limit of 100 and goods of 70 it gives 30; with goods of 130 it gives 0.
void CargoHold::recomputeFree()
{
    mCapacity = mCapacityLimit - getUsedWeight();
    // A negative free weight means "no limit": a limited hold holding more than
    // its capacity is full, not unlimited.
    if (mCapacityLimit >= 0.0f && mCapacity < 0.0)
        mCapacity = 0.0;
}

void CargoHold::clear()
{
    mCapacity = mCapacityLimit;
    mCargos.clear();
}

// Stores as much as fits and returns that amount: with 30 free, a request for 50 stores and
// returns 30. A full hold returns 0 but still gets a record for a new good.
double CargoHold::add(const std::string& kind, const std::string& name, double amount)
{
    if (!isCargoRequest(amount, "CargoHold::add", kind, name))
        return 0.0;
    CargoRecord* record = findRecord(kind, name);
    // Weight added to a piece record would be no piece and would vanish from
    // the used weight at the next recount.
    if (record && record->mIsInt)
        return 0.0;
    double stored = amount;
    if (mCapacity >= 0.0)
    {
        stored = std::min(stored, mCapacity);
        mCapacity -= stored;
    }
    if (record)
        record->mWeight += static_cast<float>(stored);
    else
        mCargos[kind][name] = CargoRecord::makeBulk(kind, name, static_cast<float>(stored));
    // The record holds the weight in single precision, so the free weight is taken again from what
    // was really stored. For a hold without a limit this is also where the added weight enters the
    // figure, since the branch above is skipped.
    recomputeFree();
    return stored;
}

std::int32_t CargoHold::addCount(const std::string& kind, const std::string& name, std::int32_t count)
{
    if (!isCargoRequest(count, "CargoHold::addCount", kind, name))
        return 0;
    CargoRecord* record = findRecord(kind, name);
    if (record && !record->mIsInt)
        return 0;
    // Pieces already held keep the weight they were stored with; the game parameters are asked
    // only for a good that is new to this hold.
    const float oneWeight = record ? record->mOneWeight : getUnitWeight(kind, name);
    // Written as a negation so that NaN is refused too. A zero must not pass either, since
    // countThatFits divides by it.
    if (!(oneWeight > 0.0f) || !std::isfinite(oneWeight))
        return 0;
    std::int32_t stored = count;
    // Keeps the count from overflowing: a record of 2147483000 pieces accepts at most 647 more.
    if (record)
        stored = std::min(stored, std::numeric_limits<std::int32_t>::max() - record->mAmount);
    if (mCapacity >= 0.0)
    {
        // Whole pieces only: rounding up past the free weight would turn the
        // hold unlimited.
        stored = std::min(stored, countThatFits(mCapacity, oneWeight));
        // The slack in countThatFits can admit pieces that weigh a trace more than the free
        // weight, so the remainder is held at 0.
        mCapacity = std::max(0.0, mCapacity - double(stored) * oneWeight);
    }
    if (record)
    {
        record->mAmount += stored;
        // Taken from the new count rather than added to the old weight, so rounding does not pile
        // up over many small changes.
        record->mWeight = float(record->mAmount) * record->mOneWeight;
    }
    else
        mCargos[kind][name] = CargoRecord::makePieces(kind, name, stored, oneWeight);
    return stored;
}

// Gives at most what is there: of 12 held, a request for 20 takes 12. The record stays in the map
// at 0, which giveBack depends on.
double CargoHold::take(const std::string& kind, const std::string& name, double amount)
{
    if (!isCargoRequest(amount, "CargoHold::take", kind, name))
        return 0.0;
    CargoRecord* record = findRecord(kind, name);
    if (!record || record->mIsInt)
        return 0.0;
    const double taken = std::min(double(record->mWeight), amount);
    record->mWeight -= static_cast<float>(taken);
    mCapacity += taken;
    return taken;
}

std::int32_t CargoHold::takeCount(const std::string& kind, const std::string& name, std::int32_t count)
{
    if (!isCargoRequest(count, "CargoHold::takeCount", kind, name))
        return 0;
    CargoRecord* record = findRecord(kind, name);
    // Bulk goods have no pieces to count, so a bulk record is refused here just as take refuses a
    // piece record.
    if (!record || !record->mIsInt)
        return 0;
    const std::int32_t taken = std::min(record->mAmount, count);
    record->mAmount -= taken;
    record->mWeight = float(record->mAmount) * record->mOneWeight;
    mCapacity += double(taken) * record->mOneWeight;
    return taken;
}

double CargoHold::transfer(CargoHold& destination, const std::string& kind, const std::string& name, double amount)
{
    if (!isCargoRequest(amount, "CargoHold::transfer", kind, name))
        return 0.0;
    // Trimming to the destination's free weight first means that goods it has no room for never
    // leave this hold. A negative free weight sets no bound.
    if (destination.mCapacity >= 0.0)
        amount = std::min(amount, destination.mCapacity);
    const double taken = take(kind, name, amount);
    const double arrived = destination.add(kind, name, taken);
    // The destination can still refuse, for instance when it holds the same good as pieces; what
    // did not arrive returns to this hold, so no goods are lost.
    if (arrived < taken)
        giveBack(kind, name, taken - arrived, 0);
    return arrived;
}

// Takes first and lets the destination decide how many fit. With 10 free there and pieces of 4,
// five taken pieces lead to two arriving and three coming back.
std::int32_t CargoHold::transferCount(CargoHold& destination, const std::string& kind, const std::string& name,
                                      std::int32_t count)
{
    if (!isCargoRequest(count, "CargoHold::transferCount", kind, name))
        return 0;
    const std::int32_t taken = takeCount(kind, name, count);
    const std::int32_t arrived = destination.addCount(kind, name, taken);
    if (arrived < taken)
        giveBack(kind, name, 0.0, taken - arrived);
    return arrived;
}

// Undoes part of a take that has just happened, so it checks neither limit nor request. Only the
// argument that matches the record's form is used; the other is ignored.
void CargoHold::giveBack(const std::string& kind, const std::string& name, double weight, std::int32_t count)
{
    CargoRecord* record = findRecord(kind, name);
    if (!record)
        return;
    if (record->mIsInt)
    {
        record->mAmount += count;
        record->mWeight = float(record->mAmount) * record->mOneWeight;
        mCapacity -= double(count) * record->mOneWeight;
    }
    else
    {
        record->mWeight += static_cast<float>(weight);
        mCapacity -= weight;
    }
}

// Each good is capped by the room left at its turn, so in a nearly full hold those walked first
// win. What does not fit is not reported, and the other hold keeps its goods.
void CargoHold::addAll(const CargoHold& other)
{
    // A copy, so that adding a hold to itself walks what it held before.
    const auto cargos = other.mCargos;
    for (const auto& kind : cargos)
        for (const auto& entry : kind.second)
        {
            const CargoRecord& record = entry.second;
            if (record.mIsInt)
                addCount(record.mType, record.mId, record.mAmount);
            else
                add(record.mType, record.mId, record.mWeight);
        }
}

// Removes what the other hold lists, as far as it is present: 20 listed against 12 held leaves 0.
// Goods kept here in the other form, bulk against pieces, stay untouched.
void CargoHold::takeAll(const CargoHold& other)
{
    const auto cargos = other.mCargos;
    for (const auto& kind : cargos)
        for (const auto& entry : kind.second)
        {
            const CargoRecord& record = entry.second;
            if (record.mIsInt)
                takeCount(record.mType, record.mId, record.mAmount);
            else
                take(record.mType, record.mId, record.mWeight);
        }
}

// Bulk goods lose the fraction in either mode. By chance, a piece record loses at most one piece
// per call; otherwise the remainder is cut to whole pieces, so 10 pieces at 0.25 become 7.5 and
// then 7.
void CargoHold::applyLoss(float fraction, bool byChance)
{
    // The negated range test also turns away NaN, which would otherwise spread into the weights.
    if (!(fraction >= 0.0f && fraction <= 1.0f))
    {
        logWarning("CargoHold::applyLoss", "refused fraction " + formatFloat(fraction));
        return;
    }
    for (auto& kind : mCargos)
        for (auto& entry : kind.second)
        {
            CargoRecord& record = entry.second;
            if (!record.mIsInt)
            {
                record.mWeight = (1.0f - fraction) * record.mWeight;
                continue;
            }
            if (byChance)
            {
                // One draw per piece record, even an empty one: every peer
                // must take the same number of draws.
                const float draw = OgreExt::Math::UnitRandom();
                if (fraction > draw && record.mAmount > 0)
                    --record.mAmount;
            }
            else
                record.mAmount = static_cast<std::int32_t>((1.0f - fraction) * float(record.mAmount));
            record.mWeight = float(record.mAmount) * record.mOneWeight;
        }
    // The loop changed the records only, so the free weight has to catch up with the lighter
    // goods.
    recomputeFree();
}

bool CargoHold::save(const ObjectAttributeRef& parent, const std::string& name) const
{
    if (!parent)
    {
        logError("CargoHold::save", "no section to save '" + name + "' in");
        return false;
    }
    // Written afresh, so that goods cleared since an earlier save leave no trace.
    parent->removeChild(name);
    const ObjectAttributeRef node = objectChild(parent, name, true, "CargoHold::save");
    writeChildValue<IntegerAttribute>(node, "Type", mType);
    writeChildValue<FloatAttribute>(node, "CapacityLimit", mCapacityLimit);
    writeChildValue<FloatAttribute>(node, "Capacity", mCapacity);
    writeChildValue<FloatAttribute>(node, "DockerDalay", mDockerDalay);
    // A hold without records gets no "Cargos" section; load accepts its absence.
    if (mCargos.empty())
        return true;
    const ObjectAttributeRef cargos = objectChild(node, "Cargos", true, "CargoHold::save");
    for (const auto& kind : mCargos)
    {
        const ObjectAttributeRef kindNode = objectChild(cargos, kind.first, true, "CargoHold::save");
        for (const auto& entry : kind.second)
        {
            // bindAttributes serves both directions and is therefore not const, so this const
            // method writes from a copy.
            CargoRecord record = entry.second;
            record.bindAttributes(objectChild(kindNode, entry.first, true, "CargoHold::save"), false);
        }
    }
    return true;
}

bool CargoHold::load(const ObjectAttributeRef& parent, const std::string& name)
{
    // Cleared before the node is looked up, so a failed load leaves an empty hold rather than the
    // earlier goods.
    clear();
    const ObjectAttributeRef node = parent ? objectChild(parent, name, false, "CargoHold::load") : ObjectAttributeRef();
    if (!node)
        return false;
    // The order matters: the limit and the records must both be in place before the free weight is
    // computed, and keepSavedFree needs that result to fall back on.
    loadHeader(node);
    if (node->getChild("Cargos"))
        if (const ObjectAttributeRef cargos = objectChild(node, "Cargos", false, "CargoHold::load"))
            loadRecords(cargos);
    // The saved free weight is not trusted; an overfilled limited hold is full.
    recomputeFree();
    keepSavedFree(node);
    return true;
}

// Relative drift of the running free weight that float rounding explains.
constexpr double SAVED_FREE_TOLERANCE = 1e-4;

// The free weight is kept as a running figure that drifts from the sum of
// the rounded record weights; a game that goes on from a save must go on
// from that figure, not from the sum.  A figure that no rounding explains
// is a damaged save: the sum stands.
void CargoHold::keepSavedFree(const ObjectAttributeRef& node)
{
    const AttributeRef saved = node->getChild("Capacity");
    // Without a float figure in the save, the sum from recomputeFree stands.
    if (!saved || saved->typeCode() != ATTR_FLOAT)
        return;
    const double free = readChildValue<FloatAttribute>(node, "Capacity", mCapacity, false, "CargoHold::load");
    // Against the unclipped figure: rounding pieces up may leave a limited
    // hold's free weight below 0.
    const double held = double(mCapacityLimit) - getUsedWeight();
    // The tolerance grows with the figure: for a limit of 1000 and goods of 400 it is about 0.06
    // around 600, so a saved 600.05 is kept and 601 is refused.
    if (std::isfinite(free) && std::abs(free - held) <= SAVED_FREE_TOLERANCE * (1.0 + std::abs(held)))
        mCapacity = free;
    else
        logWarning("CargoHold::load", "saved free weight " + formatFloat(float(free)) + " does not match the goods held; "
                                          + formatFloat(float(mCapacity)) + " taken");
}

// A missing type or limit leaves the hold's present value, so a hold built with the right limit
// keeps it.
void CargoHold::loadHeader(const ObjectAttributeRef& node)
{
    const char* function = "CargoHold::load";
    mType = readChildValue<IntegerAttribute>(node, "Type", mType, false, function);
    const float limit =
        static_cast<float>(readChildValue<FloatAttribute>(node, "CapacityLimit", mCapacityLimit, false, function));
    if (std::isfinite(limit))
        mCapacityLimit = limit;
    else
        logWarning(function, "'CapacityLimit' " + formatFloat(limit) + " ignored");
    // The fallback is fixed at -100 instead of the present value, so a reused hold does not carry
    // its old figure into the loaded game.
    const float dalay =
        static_cast<float>(readChildValue<FloatAttribute>(node, "DockerDalay", -100.0, false, function));
    mDockerDalay = std::isfinite(dalay) ? dalay : -100.0f;
}

void CargoHold::loadRecords(const ObjectAttributeRef& cargos)
{
    for (auto kindIt = cargos->childrenBegin(); kindIt != cargos->childrenEnd(); ++kindIt)
    {
        const ObjectAttributeRef kindNode = objectChild(cargos, kindIt->first, false, "CargoHold::load");
        if (!kindNode)
            continue;
        // The kind's node name is passed on for log texts only; a record is filed under its own
        // Type and Id.
        for (auto it = kindNode->childrenBegin(); it != kindNode->childrenEnd(); ++it)
            loadRecord(kindIt->first, it->second);
    }
}

void CargoHold::loadRecord(const std::string& kind, const AttributeRef& attribute)
{
    const std::string where = "'" + kind + "/" + attribute->getName() + "'";
    // The type is checked before the attribute is wrapped as an object below.
    if (attribute->typeCode() != ATTR_OBJECT)
    {
        logWarning("CargoHold::load", "skipped record " + where + ": " + attribute->typeName() + ", not object");
        return;
    }
    CargoRecord record;
    // One key that cannot be read costs the whole record, but the others still load.
    if (!record.bindAttributes(ObjectAttributeRef(attribute), true) || !isSaneRecord(record))
    {
        logWarning("CargoHold::load", "skipped bad record " + where);
        return;
    }
    restoreRecord(record, where);
}

void CargoHold::restoreRecord(CargoRecord record, const std::string& where)
{
    // Two differently named nodes can carry the same Type and Id; the first one read wins, and its
    // amount is not added to.
    if (find(record.mType, record.mId))
    {
        logWarning("CargoHold::load", "skipped record " + where + ": '" + record.mType + "/" + record.mId
                                      + "' is already loaded");
        return;
    }
    if (record.mIsInt)
    {
        // Pieces weigh what the game parameters say now; a good they no longer
        // list cannot be weighed and is dropped.
        const float oneWeight = getUnitWeight(record.mType, record.mId);
        if (!(oneWeight > 0.0f) || !std::isfinite(oneWeight))
        {
            logWarning("CargoHold::load", "dropped record " + where + ": the game parameters give no weight of '"
                                          + record.mType + "/" + record.mId + "'");
            return;
        }
        // Only the saved count survives. If 10 pieces saved at 2 each now weigh 3, a hold limited
        // to 100 has 70 free instead of the saved 80; keepSavedFree then rejects the saved figure
        // and the 70 stands.
        record = CargoRecord::makePieces(record.mType, record.mId, record.mAmount, oneWeight);
    }
    // Stored directly instead of through add, so the limit does not cut goods from a save that is
    // over its capacity.
    mCargos[record.mType][record.mId] = record;
}
