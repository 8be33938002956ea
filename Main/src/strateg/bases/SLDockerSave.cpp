/*
 * Writes the docks' state into one section of a save tree and rebuilds it from there. Saving
 * replaces the whole section: the plain values, the unit queue, the dock orders, the formation
 * counts packed into one string, and the cargo orders of each formation. Loading clears the
 * containers, fills them in the same sequence and finally drops queue entries with an unexpected
 * kind of work, which needs the counts to be loaded already. Damaged parts are logged and skipped,
 * so one bad entry does not cost the rest of the section. Cargo order lists are joined to the
 * cargo manager's own lists where it has them.
 */
#include "SLDocker.h"

#include "CargoManager.h"
#include "Log.h"
#include "SLBase.h"
#include "SLFormation.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <cmath>
#include <string>

namespace
{
const char* const DOCKS_SAVE = "SLDocker::save";
const char* const DOCKS_LOAD = "SLDocker::load";
const char* const PAUSE_KEY = "IsPause";
const char* const RATE_KEY = "Rate";

// The destination the formation carries its orders to: that of its saved
// orders, else that of the cargo manager's group holding it; -1 for none.
std::int32_t transporterDestination(const CargoManager& cargo, std::int32_t formationId, const CargoOrderList& saved)
{
    // The first order speaks for the whole list, so the search through the manager's groups is
    // needed just for a formation saved with no orders.
    if (!saved.empty())
        return saved.front().DestBaseId;
    SLFormation* formation = SLFormation::find(formationId);
    for (const auto& [destination, list] : cargo.getAllOrders())
    {
        const TrackedObject* group = cargo.getTransporters(destination);
        if (formation != nullptr && group != nullptr && group->contains(formation))
            return destination;
    }
    return -1;
}
}

void SLDocker::bindAttributes(const ObjectAttributeRef& section, bool copyIn)
{
    exchangeChildValue<BooleanAttribute>(section, PAUSE_KEY, mIsPause, copyIn);
    exchangeChildValue<FloatAttribute>(section, RATE_KEY, mRate, copyIn);
}

bool SLDocker::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    // The old section goes first. Numbered children left from an earlier, longer list could
    // otherwise survive and be read back as if they belonged to this save.
    parent->removeChild(SECTION);
    const ObjectAttributeRef section = objectChild(parent, SECTION, true, DOCKS_SAVE);
    writeChildValue<BooleanAttribute>(section, PAUSE_KEY, mIsPause);
    writeChildValue<FloatAttribute>(section, RATE_KEY, mRate);
    saveQueue(section);
    const ObjectAttributeRef orders = objectChild(section, "DOrders", true, DOCKS_SAVE);
    for (std::size_t index = 0; index < mDOrders.size(); ++index)
    {
        // `bindAttributes` works in both directions and may write to its object, so this const
        // method hands it a copy.
        DockOrder order = mDOrders[index];
        order.bindAttributes(objectChild(orders, std::to_string(index), true, DOCKS_SAVE), false);
    }
    // Each pair is written as formation, count, each followed by an underscore: formation 7 with 1
    // and formation 12 with 3 give "7_1_12_3_". `loadFormationCounts` depends on this layout.
    std::string counts;
    for (const auto& [formation, count] : mFormationCounts)
        counts += std::to_string(formation) + "_" + std::to_string(count) + "_";
    writeChildValue<StringAttribute>(section, "Formations", counts);
    saveFormationOrders(section);
    return true;
}

void SLDocker::saveQueue(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef queue = objectChild(section, "PQueue", true, DOCKS_SAVE);
    writeChildValue<IntegerAttribute>(queue, "Count", static_cast<std::int32_t>(mPQueue.size()));
    for (std::size_t index = 0; index < mPQueue.size(); ++index)
    {
        // A copy for the same reason as with the dock orders: the binding call could also load
        // into the entry.
        UnitOrder entry = mPQueue[index];
        entry.bindAttributes(objectChild(queue, std::to_string(index), true, DOCKS_SAVE), false);
    }
}

void SLDocker::saveFormationOrders(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef transporters = objectChild(section, "Transporters", true, DOCKS_SAVE);
    for (const auto& [formation, list] : mFormationOrders)
    {
        // The node is made before the list is looked at, so a formation with a null list still
        // leaves an empty node and comes back on loading with a list instead of a null one.
        const ObjectAttributeRef listNode = objectChild(transporters, std::to_string(formation), true, DOCKS_SAVE);
        std::int32_t index = 0;
        if (list)
            for (const CargoOrder& order : *list)
                order.save(objectChild(listNode, std::to_string(index++), true, DOCKS_SAVE));
    }
}

bool SLDocker::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = parent ? objectChild(parent, SECTION, false, DOCKS_LOAD) : ObjectAttributeRef();
    // Without a section the method leaves before anything is touched, so the docker keeps the
    // state it had.
    if (!section)
        return false;
    bindAttributes(section, true);
    // NaN, infinity and negative rates are refused, while a rate of 0 is accepted. The check has
    // to follow the binding, which copies the saved value in unchecked.
    if (!std::isfinite(mRate) || mRate < 0.0f)
    {
        logWarning(DOCKS_LOAD, "'Rate' " + formatFloat(mRate) + " refused; the docks move "
                                   + formatFloat(DEFAULT_RATE) + " a day");
        mRate = DEFAULT_RATE;
    }
    // The loaders below append to these containers or leave them alone when their node is missing,
    // so old content must be gone before they run.
    mPQueue.clear();
    mDOrders.clear();
    mFormationCounts.clear();
    mFormationOrders.clear();
    const bool queueWhole = loadQueue(section);
    loadDockOrders(section);
    loadFormationCounts(section);
    loadFormationOrders(section);
    dropDamagedEntries();
    // False here reports a gap in the unit queue; the other parts have still been loaded and stay
    // in use.
    return queueWhole;
}

bool SLDocker::loadQueue(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef queue = objectChild(section, "PQueue", false, DOCKS_LOAD);
    // An absent queue counts as an empty one, not as damage.
    if (!queue)
        return true;
    const std::int32_t count = readChildValue<IntegerAttribute>(queue, "Count", 0, false, DOCKS_LOAD);
    for (std::int32_t index = 0; index < count; ++index)
    {
        const ObjectAttributeRef node = objectChild(queue, std::to_string(index), false, DOCKS_LOAD);
        if (!node)
        {
            logWarning(DOCKS_LOAD, "loading entry " + std::to_string(index) + " of " + std::to_string(count)
                                       + " is missing");
            // Reading stops at the first gap. The entries before it are kept, and the caller
            // learns of the loss through the result.
            return false;
        }
        UnitOrder entry;
        entry.bindAttributes(node, true);
        mPQueue.push_back(entry);
    }
    return true;
}

// The children are named by their place, which a name-ordered section does
// not keep in order ("10" before "2").
void SLDocker::loadDockOrders(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef orders = objectChild(section, "DOrders", false, DOCKS_LOAD);
    if (!orders)
        return;
    // Places must lie below the number of children. With three children named "0", "1" and "5",
    // the last is refused, and the vector sizes stay bound to what the tree really holds.
    const std::size_t count = orders->childCount();
    std::vector<DockOrder> placed(count);
    std::vector<bool> filled(count, false);
    for (auto child = orders->childrenBegin(); child != orders->childrenEnd(); ++child)
    {
        std::int32_t index = -1;
        const bool named = parseIntExact(child->first, index) && index >= 0 && std::size_t(index) < count;
        const ObjectAttributeRef node = child->second && child->second->typeCode() == ATTR_OBJECT
                                            ? ObjectAttributeRef(child->second)
                                            : ObjectAttributeRef();
        // The order of these tests matters: `index` may be -1 or too large until `named` is known
        // to be true, so both vectors may be indexed only after it. The `filled` test keeps a
        // second child for the same place from overwriting the first.
        if (!named || !node || filled[std::size_t(index)] || !placed[std::size_t(index)].bindAttributes(node, true))
        {
            logWarning(DOCKS_LOAD, "dock order '" + child->first + "' refused");
            continue;
        }
        filled[std::size_t(index)] = true;
    }
    // Orders are appended by place, not in the tree's order, so the job queue keeps its sequence;
    // refused places simply close up.
    for (std::size_t index = 0; index < count; ++index)
        if (filled[index])
            mDOrders.push_back(placed[index]);
}

void SLDocker::loadFormationCounts(const ObjectAttributeRef& section)
{
    const std::string text = readChildValue<StringAttribute>(section, "Formations", std::string(), false, DOCKS_LOAD);
    const std::vector<std::string> pieces = splitList(text, '_');
    // The pairs go into a local map first, so a text that turns out bad halfway leaves
    // `mFormationCounts` empty instead of half filled.
    std::map<std::int32_t, std::int32_t> counts;
    // An odd number of pieces means a formation without its count, and then no pair is read at
    // all.
    bool whole = pieces.size() % 2 == 0;
    for (std::size_t index = 0; whole && index + 1 < pieces.size(); index += 2)
    {
        std::int32_t formation = 0;
        std::int32_t count = 0;
        whole = parseIntExact(pieces[index], formation) && parseIntExact(pieces[index + 1], count);
        counts[formation] = count;
    }
    if (!whole)
    {
        logWarning(DOCKS_LOAD, "formation counts '" + text + "' refused");
        return;
    }
    mFormationCounts = counts;
}

void SLDocker::loadFormationOrders(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef transporters = objectChild(section, "Transporters", false, DOCKS_LOAD);
    if (!transporters)
        return;
    for (auto child = transporters->childrenBegin(); child != transporters->childrenEnd(); ++child)
    {
        std::int32_t formation = 0;
        if (!parseIntExact(child->first, formation) || !child->second || child->second->typeCode() != ATTR_OBJECT)
        {
            logWarning(DOCKS_LOAD, "orders of transporter '" + child->first + "' refused");
            continue;
        }
        const ObjectAttributeRef listNode(child->second);
        OrderListRef saved(new CargoOrderList());
        // There is no stored length: the list runs from "0" up to the first missing number, and
        // orders after a gap are not read.
        for (std::int32_t index = 0;; ++index)
        {
            const ObjectAttributeRef node = objectChild(listNode, std::to_string(index), false, DOCKS_LOAD);
            if (!node)
                break;
            saved->push_back(CargoOrder::read(node, DOCKS_LOAD));
        }
        // A copy of the cargo manager's list would be shipped a second time
        // once the manager sends its own orders again.
        const CargoManager& cargo = mBase.getCargoManager();
        // The lookup uses the cargo manager and the formations as they are now, so they need to be
        // in place before the docks load. Where the manager has no list, the saved one is used.
        const OrderListRef managed = cargo.getOrders(transporterDestination(cargo, formation, *saved));
        mFormationOrders[formation] = managed ? managed : saved;
    }
}

// Only a loading entry still at work is ever saved; any other is damage.
void SLDocker::dropDamagedEntries()
{
    for (auto entry = mPQueue.begin(); entry != mPQueue.end();)
    {
        if (entry->Work == UnitOrder::LOADING)
        {
            ++entry;
            continue;
        }
        logWarning(DOCKS_LOAD, "loading entry of unit " + std::to_string(entry->Unit) + " with work "
                                   + std::to_string(entry->Work) + " dropped");
        // The formation's count goes down with the dropped entry and disappears at 0, so that it
        // does not go on counting a unit that has left the queue.
        const auto count = mFormationCounts.find(entry->Formation);
        if (count != mFormationCounts.end() && --count->second <= 0)
            mFormationCounts.erase(count);
        // `erase` gives the entry after the removed one, so the loop must not advance as well; it
        // would skip an entry.
        entry = mPQueue.erase(entry);
    }
}
