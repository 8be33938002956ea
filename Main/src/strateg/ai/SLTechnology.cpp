/*
 * Keeps one player's technologies as attribute records in five categories, the last being the
 * shop, and the queue of those in research. A record is locked until its ancestors are researched,
 * then available, queued and researched; its "Status" carries this, and the queue holds handles to
 * the records rather than copies. The constructor builds the tree from the configuration, and load
 * replaces its records by saved ones, then rebuilds the queue and refills the shop by date.
 * Purchases and mended saves go through updateStatuses, which unlocks descendants and informs the
 * economist.
 */
#include "SLTechnology.h"

#include "Log.h"
#include "SLDateTime.h"
#include "SLEconomist.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLProductionOrder.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreString.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <tuple>

namespace
{
const char* const TECHNOLOGY_LOG = "SLTechnology";
const char* const TECHNOLOGY_SECTION = "Technology";

// The index is one less than a record's "Type": type 1 lives in "TechType_0", type 5 in
// "TechType_4".
std::string technologyCategoryName(std::size_t index)
{
    return "TechType_" + std::to_string(index);
}

// A record without a status reads as -1, the value getStatus also gives for an unknown name.
std::int32_t technologyStatus(const ObjectAttributeRef& record)
{
    return getIntAttribute(record, "Status", -1);
}

void setTechnologyStatus(const ObjectAttributeRef& record, std::int32_t status)
{
    writeChildValue<IntegerAttribute>(record, "Status", status);
}

using TechnologyDate = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// "day.month.year" as (year, month, day), so dates order as the calendar
// does; false for anything else.
bool parseTechnologyDate(const std::string& text, TechnologyDate& date)
{
    const std::vector<std::string> parts = Ogre::StringUtil::split(text, ".", 0, false);
    if (parts.size() != 3)
        return false;
    std::int32_t values[3] = {};
    for (std::size_t k = 0; k < 3; ++k)
    {
        const std::string& part = parts[k];
        // At most six digits, and nothing but digits, so std::stoi below can neither overflow nor
        // throw. The unsigned char matters because std::isdigit is undefined for negative values.
        if (part.empty() || part.size() > 6 || !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
            return false;
        values[k] = std::stoi(part);
    }
    // Turned round for the comparison of tuples, which looks at the first element first: "2.3.40"
    // becomes (40, 3, 2).
    date = TechnologyDate(values[2], values[1], values[0]);
    return true;
}

ObjectAttributeRef copyTechnologyTree(const ObjectAttributeRef& source)
{
    return ObjectAttributeRef(SLProductionOrder::copyTree(AttributeRef(source)));
}
}

SLTechnology::SLTechnology(SLEconomist& owner, const ObjectAttributeRef& config) : mOwner(owner)
{
    const std::string player = mOwner.getPlayer().getName();
    // Without a main AI the player is treated as if it were no country.
    const std::uint8_t country = theSLMainAI != nullptr ? theSLMainAI->getCountryId(player) : std::uint8_t(255);
    if (country == 255)
    {
        logWarning(TECHNOLOGY_LOG, "player '" + player + "' is no country: it has no technologies");
        // The categories stay null on this path, and load recognises such a player by that.
        mConstructing = false;
        return;
    }
    for (std::size_t k = 0; k < CATEGORY_COUNT; ++k)
        mCategories[k] = makeObjectAttribute(technologyCategoryName(k));
    // The test of `config` is repeated in the condition because there is no end to compare with
    // when it is null.
    for (auto entry = config ? config->childrenBegin() : AttributeMap::const_iterator();
         config && entry != config->childrenEnd(); ++entry)
    {
        if (entry->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef configEntry(entry->second);
        // The configuration holds the technologies of several countries. An entry without a
        // "Country" reads as -1 and matches none.
        if (getIntAttribute(configEntry, "Country", -1) == std::int32_t(country))
            addRecord(entry->first, configEntry);
    }
    checkPurchaseDates();
    updateStatuses();
    // Cleared after updateStatuses has run, since that method would otherwise call back into an
    // economist that is still being made.
    mConstructing = false;
}

SLTechnology::~SLTechnology() = default;

// Lists are written "U_A, U_B"; a stray blank around a name is a typing slip
// of the data, not part of the name.
std::vector<std::string> SLTechnology::splitNames(const std::string& list)
{
    std::vector<std::string> names;
    // The name is taken by value because trim changes it in place. An empty list gives no names,
    // which isResearched counts as fulfilled.
    for (std::string name : Ogre::StringUtil::split(list, ","))
    {
        Ogre::StringUtil::trim(name);
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

void SLTechnology::addRecord(const std::string& name, const ObjectAttributeRef& entry)
{
    const std::int32_t type = getIntAttribute(entry, "Type", 0);
    // A missing "Type" reads as 0 and is refused here, which also keeps the index type - 1 within
    // the array.
    if (type < 1 || type > std::int32_t(CATEGORY_COUNT))
    {
        logError(TECHNOLOGY_LOG, "technology '" + name + "' has the type " + std::to_string(type) + ", not 1 to 5: skipped");
        return;
    }
    // A missing ancestor would read as an empty list, which isResearched accepts, so the
    // technology would open at once.
    if (!entry->getChild("Ancestor"))
    {
        logError(TECHNOLOGY_LOG, "technology '" + name + "' has no \"Ancestor\": skipped");
        return;
    }
    TechnologyDate date;
    // The record is kept in spite of the bad date: it can still be researched, and
    // checkPurchaseDates fails to read the same date and leaves it out of the shop.
    if (entry->getChild("DateBuy") && !parseTechnologyDate(getStringAttribute(entry, "DateBuy", ""), date))
        logError(TECHNOLOGY_LOG, "technology '" + name + "' has a \"DateBuy\" that is no day.month.year: never sold");
    const ObjectAttributeRef record(shareAttribute(entry, &name, false));
    // The record's own state must never write through to the configuration
    // the next campaign starts from.
    for (const char* own : {"Status", "Paused", "Importand", "LastDisableTime", "_cost", "_dCost"})
        record->removeChild(own);
    // These values must be written after the loop above, which would remove them again. "None"
    // marks a technology without ancestors, available from the start.
    setTechnologyStatus(record, getStringAttribute(entry, "Ancestor", "") == "None" ? STATUS_AVAILABLE : STATUS_LOCKED);
    if (std::size_t(type - 1) == PURCHASE_CATEGORY)
        writeChildValue<IntegerAttribute>(record, "LastDisableTime", 0);
    writeChildValue<BooleanAttribute>(record, "Paused", false);
    writeChildValue<BooleanAttribute>(record, "Importand", true);
    mCategories[std::size_t(type - 1)]->addChild(record);
}

// Null for an index out of range and also for a player without a country, so callers test the
// result.
ObjectAttributeRef SLTechnology::getCategory(std::size_t index) const
{
    return index < CATEGORY_COUNT ? mCategories[index] : ObjectAttributeRef();
}

// Visits the records of categories 0 to `last`, in name order within each;
// `visit` must not add or remove records of the category it walks.
template <class F>
void SLTechnology::forEachRecord(std::size_t last, F&& visit) const
{
    // `last` is included. PURCHASE_CATEGORY therefore walks the shop too, and PURCHASE_CATEGORY -
    // 1 stops before it.
    for (std::size_t k = 0; k <= last && k < CATEGORY_COUNT; ++k)
    {
        const ObjectAttributeRef& category = mCategories[k];
        for (auto it = category ? category->childrenBegin() : AttributeMap::const_iterator();
             category && it != category->childrenEnd(); ++it)
            if (it->second->typeCode() == ATTR_OBJECT)
                visit(k, ObjectAttributeRef(it->second));
    }
}

// Looks for the exact name first and then, for a name without a prefix, for the name with the
// player's own. The shop is searched last, so a record in its home category is found ahead of the
// shop's entry.
ObjectAttributeRef SLTechnology::findTechnology(const std::string& name) const
{
    for (const ObjectAttributeRef& category : mCategories)
    {
        const AttributeRef& found = category ? category->getChild(name) : nullAttributeRef();
        if (found && found->typeCode() == ATTR_OBJECT)
            return ObjectAttributeRef(found);
    }
    // A first letter U or J is taken as a sign that the name already has its prefix, so no second
    // search is made.
    if (name.empty() || name[0] == 'U' || name[0] == 'J')
        return ObjectAttributeRef();
    // For "usa" the name "X" is looked up as "U_X", for any other player as "J_X".
    const std::string prefixed = (mOwner.getPlayer().getName() == "usa" ? "U_" : "J_") + name;
    for (const ObjectAttributeRef& category : mCategories)
    {
        const AttributeRef& found = category ? category->getChild(prefixed) : nullAttributeRef();
        if (found && found->typeCode() == ATTR_OBJECT)
            return ObjectAttributeRef(found);
    }
    return ObjectAttributeRef();
}

std::int32_t SLTechnology::getStatus(const std::string& name) const
{
    const ObjectAttributeRef record = findTechnology(name);
    return record ? technologyStatus(record) : -1;
}

// True for an empty list. A name that is not in the tree has the status -1 and makes the answer
// false, so a technology with an unknown ancestor stays locked.
bool SLTechnology::isResearched(const std::string& list) const
{
    for (const std::string& name : splitNames(list))
        if (getStatus(name) != STATUS_RESEARCHED)
            return false;
    return true;
}

std::int32_t SLTechnology::getMinTime(const std::string& name) const
{
    return getIntAttribute(findTechnology(name), "MinTime", 0);
}

void SLTechnology::collectAvailable(std::vector<ObjectAttributeRef>& out) const
{
    forEachRecord(PURCHASE_CATEGORY, [&out](std::size_t, const ObjectAttributeRef& record) {
        if (technologyStatus(record) == STATUS_AVAILABLE)
            out.push_back(record);
    });
}

// Walked with a stack of its own and a set of visited names, so a cycle of
// ancestors in the data ends, and a long chain cannot exhaust the call stack.
void SLTechnology::collectNeededTechnologies(const std::string& name, std::set<std::string>& out, bool include,
                                             bool withCode) const
{
    // The flag says whether a name is to be put into `out`. `include` decides this for the
    // starting name; ancestors are always entered unless they are researched.
    std::vector<std::pair<std::string, bool>> pending{{name, include}};
    std::set<std::string> visited;
    while (!pending.empty())
    {
        const auto [current, add] = pending.back();
        pending.pop_back();
        const ObjectAttributeRef record = findTechnology(current);
        // Unknown names are dropped silently, and a name seen before is not walked again.
        if (!record || !visited.insert(current).second)
            continue;
        const std::int32_t status = technologyStatus(record);
        if (add && status == STATUS_RESEARCHED)
            continue;
        if (add)
        {
            // The code makes the set sort by readiness: available, queued, then locked. If C is
            // locked and needs A, which is researched, and B, which is available, the result is
            // "0.B", "2.C".
            const char* code = status == STATUS_AVAILABLE ? "0." : status == STATUS_QUEUED ? "1." : "2.";
            out.insert(withCode ? code + current : current);
        }
        // Available and queued technologies have nothing left to wait for, so the climb goes on
        // only from locked ones.
        if (status != STATUS_LOCKED)
            continue;
        // Spares the walk for plain names already collected. Coded entries do not match a plain
        // name, and then `visited` alone stops repeats.
        for (const std::string& ancestor : splitNames(getStringAttribute(record, "Ancestor", "")))
            if (out.count(ancestor) == 0)
                pending.emplace_back(ancestor, true);
    }
}

void SLTechnology::addToResearch(const ObjectAttributeRef& record)
{
    if (!record || technologyStatus(record) != STATUS_AVAILABLE)
        return;
    const float cost = getFloatAttribute(record, "Cost", 0.0f);
    const float days = getFloatAttribute(record, "MinTime", 0.0f);
    // The negated comparisons also refuse values that are not numbers, and the last test catches
    // an infinite rate. A cost of 0 is allowed.
    if (!(days > 0.0f) || !(cost >= 0.0f) || !std::isfinite(cost / days))
    {
        logError(TECHNOLOGY_LOG, "technology '" + record->getName() + "' has no cost and research time to pay: not queued");
        return;
    }
    writeChildValue<BooleanAttribute>(record, "Paused", false);
    setTechnologyStatus(record, STATUS_QUEUED);
    // A record queued again after a finished research starts anew; one taken
    // out of the queue before it was done keeps what is left to pay.
    if (!(getFloatAttribute(record, "_cost", 0.0f) > 0.0f))
        writeChildValue<FloatAttribute>(record, "_cost", SLLevelHost::get()->isDebugMode() ? 1.0 : double(cost));
    // The daily rate comes from the full cost even when part of it is already paid: a cost of 300
    // over 60 days gives 5. In debug mode 1 is left to pay on a fresh start, while the rate stays
    // the same.
    writeChildValue<FloatAttribute>(record, "_dCost", double(cost / days));
    // The queue and the status must agree: whatever enters the queue here has just been set to
    // STATUS_QUEUED.
    mQueue.push_back(record);
}

// Puts the technology back to available and leaves "_cost" on the record, from which addToResearch
// goes on later.
bool SLTechnology::removeFromQueue(std::int32_t index)
{
    if (index < 0 || std::size_t(index) >= mQueue.size())
        return false;
    const ObjectAttributeRef record = mQueue[std::size_t(index)];
    setTechnologyStatus(record, STATUS_AVAILABLE);
    writeChildValue<BooleanAttribute>(record, "Paused", false);
    mQueue.erase(mQueue.begin() + index);
    return true;
}

// Does not touch the status, unlike removeFromQueue, so the caller must set it; buyTechnology does
// so before calling.
bool SLTechnology::dropFromQueue(const std::string& name)
{
    const auto found = std::find_if(mQueue.begin(), mQueue.end(),
                                    [&name](const ObjectAttributeRef& record) { return record->getName() == name; });
    if (found == mQueue.end())
        return false;
    writeChildValue<BooleanAttribute>(*found, "Paused", false);
    mQueue.erase(found);
    return true;
}

// `to` is the place in the finished queue: moving 0 to 2 in A, B, C, D gives B, C, A, D. The
// handle is copied first because the erase shifts the elements, and after it `to` is at most the
// end, where inserting is allowed.
bool SLTechnology::moveInQueue(std::int32_t from, std::int32_t to)
{
    const auto inside = [this](std::int32_t index) { return index >= 0 && std::size_t(index) < mQueue.size(); };
    if (!inside(from) || !inside(to))
        return false;
    const ObjectAttributeRef record = mQueue[std::size_t(from)];
    mQueue.erase(mQueue.begin() + from);
    mQueue.insert(mQueue.begin() + to, record);
    return true;
}

bool SLTechnology::buyTechnology(const std::string& name)
{
    const ObjectAttributeRef shop = getCategory(PURCHASE_CATEGORY);
    // A handle of its own, not a reference into the shop, so the record is still there after the
    // shop drops it.
    const AttributeRef found = shop ? shop->getChild(name) : AttributeRef();
    if (!found || found->typeCode() != ATTR_OBJECT)
    {
        logError(TECHNOLOGY_LOG, "technology '" + name + "' is not for sale");
        return false;
    }
    const ObjectAttributeRef record(found);
    const float price = float(getIntAttribute(record, "CostBuy", 0));
    // A reference to the player's account, so the subtraction below is the payment itself.
    float& money = mOwner.getResources().getResource("Money");
    // A price equal to the money is accepted. In debug mode the purchase goes through regardless,
    // and the account can fall below zero.
    if (price > money && !SLLevelHost::get()->isDebugMode())
    {
        logWarning(TECHNOLOGY_LOG, "technology '" + name + "' costs " + std::to_string(price) + ", more than the "
                                   + std::to_string(money) + " of player '" + mOwner.getPlayer().getName() + "'");
        return false;
    }
    // Set before updateStatuses, which can then unlock the technologies waiting for this one.
    setTechnologyStatus(record, STATUS_RESEARCHED);
    shop->removeChild(name);
    dropFromQueue(name);
    // Paid before updateStatuses, which hands control to the economist; it then finds the money
    // already reduced.
    money -= price;
    updateStatuses();
    return true;
}

void SLTechnology::updateStatuses()
{
    // One pass is enough: a record that becomes available here fulfils no other's condition, since
    // isResearched demands STATUS_RESEARCHED.
    forEachRecord(PURCHASE_CATEGORY, [this](std::size_t, const ObjectAttributeRef& record) {
        if (technologyStatus(record) == STATUS_LOCKED
            && isResearched(getStringAttribute(record, "Ancestor", "")))
            setTechnologyStatus(record, STATUS_AVAILABLE);
    });
    // While the economist makes its tree it is not whole yet; it refreshes
    // its table when it builds it.
    if (mConstructing)
        return;
    mOwner.refreshAllAvailability();
    mOwner.aiMakeModificationsAfterResearchDone();
}

// Puts technologies on sale once their date has come, including the day itself. Without a clock
// nothing is put on sale.
void SLTechnology::checkPurchaseDates()
{
    const ObjectAttributeRef shop = getCategory(PURCHASE_CATEGORY);
    if (theSLDateTime == nullptr || !shop)
        return;
    // Year, month, day, the same order as parseTechnologyDate makes, or the comparison would be
    // meaningless.
    const TechnologyDate today(theSLDateTime->getYear(), theSLDateTime->getMonth(), theSLDateTime->getDay());
    // Stops one category short of the shop, because the visitor adds to the shop and must not
    // change the category being walked.
    forEachRecord(PURCHASE_CATEGORY - 1, [&](std::size_t, const ObjectAttributeRef& record) {
        TechnologyDate date;
        // The order of the tests matters: `date` has a value only after parseTechnologyDate has
        // succeeded.
        if (technologyStatus(record) != STATUS_RESEARCHED && record->getChild("DateBuy")
            && parseTechnologyDate(getStringAttribute(record, "DateBuy", ""), date) && date <= today)
            shop->addChild(record);
    });
}

// False when there is no section to write to. A player without a country still gets its node, with
// an empty queue.
bool SLTechnology::save(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef node = section ? objectChild(section, TECHNOLOGY_SECTION, true, "SLTechnology::save") : ObjectAttributeRef();
    if (!node)
        return false;
    for (std::size_t k = 0; k < PURCHASE_CATEGORY; ++k)
        if (mCategories[k])
            node->addChild(copyTechnologyTree(mCategories[k]));
    // The shop's dated records come back from their dates; its own Type-5
    // records exist nowhere else.
    if (const ObjectAttributeRef shop = mCategories[PURCHASE_CATEGORY])
    {
        // Filled record by record, since the shop also holds dated records of other types, which
        // are left out.
        const ObjectAttributeRef saved = makeObjectAttribute(shop->getName());
        for (auto it = shop->childrenBegin(); it != shop->childrenEnd(); ++it)
            if (it->second->typeCode() == ATTR_OBJECT
                && getIntAttribute(ObjectAttributeRef(it->second), "Type", 0) == std::int32_t(CATEGORY_COUNT))
                saved->addChild(copyTechnologyTree(ObjectAttributeRef(it->second)));
        node->addChild(saved);
    }
    std::string order;
    // The status tells which records are queued but not in which order, so the names are written
    // in sequence, such as "U_B;U_A;".
    for (const ObjectAttributeRef& record : mQueue)
        order += record->getName() + ";";
    writeChildValue<StringAttribute>(node, "Queue", order);
    return true;
}

// The order of the steps counts: categories first, then the queue that takes its records from
// them, then the statuses, and the shop's dated records last.
bool SLTechnology::load(const ObjectAttributeRef& section)
{
    SLLevelHost::get()->hideTechnologyPage();
    const AttributeRef found = section ? section->getChild(TECHNOLOGY_SECTION) : AttributeRef();
    if (!found || found->typeCode() != ATTR_OBJECT)
        return false;
    const ObjectAttributeRef node(found);
    // A player without a country has nothing to restore; this counts as success, not as a failed
    // load.
    if (!mCategories[0])
    {
        logWarning(TECHNOLOGY_LOG, "player '" + mOwner.getPlayer().getName() + "' has no technologies to load");
        return true;
    }
    // Emptied beforehand because loadCategory leaves the present category in place when the save
    // has none, and the old offers would stay on sale.
    mCategories[PURCHASE_CATEGORY] = makeObjectAttribute(technologyCategoryName(PURCHASE_CATEGORY));
    bool mended = false;
    // The call stands before `|| mended` on purpose: the other way round, the first mended
    // category would keep the later ones from being loaded.
    for (std::size_t k = 0; k < CATEGORY_COUNT; ++k)
        mended = loadCategory(k, objectChild(node, technologyCategoryName(k), false, "SLTechnology::load")) || mended;
    // The old queue holds handles to records that have just been replaced, so it must be made anew
    // from the loaded ones.
    rebuildQueue(getStringAttribute(node, "Queue", ""));
    // A mended record may have been set to locked although its ancestors are researched, and this
    // pass opens it.
    if (mended)
        updateStatuses();
    checkPurchaseDates();
    return true;
}

// A category the save lacks keeps the records it has (the shop excepted);
// a saved record of an unknown status or a cost that is no number is told
// and mended rather than left to stall or finish the research at once.
bool SLTechnology::loadCategory(std::size_t index, const ObjectAttributeRef& saved)
{
    if (!saved)
    {
        if (index != PURCHASE_CATEGORY)
            logError(TECHNOLOGY_LOG, "the saved technologies lack '" + technologyCategoryName(index) + "': kept as they were");
        return false;
    }
    bool mended = false;
    // Built apart and put in place at the end, so the old category can still be consulted below.
    const ObjectAttributeRef category = makeObjectAttribute(technologyCategoryName(index));
    for (auto it = saved->childrenBegin(); it != saved->childrenEnd(); ++it)
    {
        if (it->second->typeCode() != ATTR_OBJECT)
        {
            logError(TECHNOLOGY_LOG, "saved technology '" + it->first + "' is no object: skipped");
            continue;
        }
        const ObjectAttributeRef record = copyTechnologyTree(ObjectAttributeRef(it->second));
        // The shop's dated records come back from their dates alone.
        if (index == PURCHASE_CATEGORY && getIntAttribute(record, "Type", 0) != std::int32_t(CATEGORY_COUNT))
            continue;
        const std::int32_t status = technologyStatus(record);
        // Relies on STATUS_AVAILABLE being the lowest status and STATUS_QUEUED the highest; a new
        // status outside them would be rejected here.
        if (status < STATUS_AVAILABLE || status > STATUS_QUEUED)
        {
            logError(TECHNOLOGY_LOG, "saved technology '" + it->first + "' has the status " + std::to_string(status)
                                     + ": it waits for its ancestors again");
            setTechnologyStatus(record, getStringAttribute(record, "Ancestor", "") == "None" ? STATUS_AVAILABLE
                                                                                              : STATUS_LOCKED);
            mended = true;
        }
        // The default NAN makes a missing cost fail the same test as a damaged one.
        if (technologyStatus(record) == STATUS_QUEUED
            && (!std::isfinite(getFloatAttribute(record, "_cost", NAN))
                || !std::isfinite(getFloatAttribute(record, "_dCost", NAN))))
        {
            logError(TECHNOLOGY_LOG, "saved technology '" + it->first + "' has no cost left to pay: available again");
            // `mended` is left alone, as updateStatuses changes only locked records. With "_cost"
            // gone, addToResearch charges the full cost when the technology is queued again.
            setTechnologyStatus(record, STATUS_AVAILABLE);
            record->removeChild("_cost");
        }
        category->addChild(record);
    }
    // Technologies the save does not know (a damaged save, or a newer
    // configuration) stay as the tree had them.
    const ObjectAttributeRef& previous = mCategories[index];
    // The shop is excepted: its dated offers are renewed from their dates, so carrying over the
    // old ones would be wrong.
    for (auto it = previous && index != PURCHASE_CATEGORY ? previous->childrenBegin() : AttributeMap::const_iterator();
         previous && index != PURCHASE_CATEGORY && it != previous->childrenEnd(); ++it)
        if (!category->getChild(it->first))
            category->addChild(it->second);
    // `previous` refers to this very element, so the assignment has to wait until the loop above
    // is done.
    mCategories[index] = category;
    return mended;
}

// The saved order first; queued records it does not name follow in
// category and name order, so none is lost from a save without an order.
void SLTechnology::rebuildQueue(const std::string& order)
{
    mQueue.clear();
    std::set<std::string> queued;
    for (const std::string& name : splitList(order, ';'))
    {
        const ObjectAttributeRef record = findTechnology(name);
        // findTechnology also finds a record by its name without the prefix; the comparison of
        // names accepts exact ones alone, so the queue and `queued` use the same spelling.
        if (!record || technologyStatus(record) != STATUS_QUEUED || record->getName() != name)
        {
            logError(TECHNOLOGY_LOG, "the saved research queue names '" + name + "', which is not in research: skipped");
            continue;
        }
        // A name that the saved order repeats enters the queue once.
        if (queued.insert(name).second)
            mQueue.push_back(record);
    }
    // With the order "U_B;U_A;" and U_A, U_B and U_C queued, the result is U_B, U_A, U_C. The set
    // also keeps a record from being entered twice if the walk meets its name again.
    forEachRecord(PURCHASE_CATEGORY, [&](std::size_t, const ObjectAttributeRef& record) {
        if (technologyStatus(record) == STATUS_QUEUED && queued.insert(record->getName()).second)
            mQueue.push_back(record);
    });
}
