/*
 * Keeps each player's table of modifications and answers which of them may be built.
 * buildModifications fills the table from the editor's tree and the game parameters, then has
 * every entry's IsAvailable flag set; the refresh methods set it again when called later.
 * isModificationAvailable is the test behind those flags and behind the choices made here, and it
 * asks mTechnology about the prototype and its slot devices. For purchases, getTypedModifications
 * lists the prototypes of a unit type and chooseModification picks one of their variants. Paths
 * have the form kind.prototype.variant throughout.
 */
#include "SLEconomist.h"

#include "Log.h"
#include "QMCC.h"
#include "SLDateTime.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLRandom.h"
#include "SLTechnology.h"
#include "SLUnitManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreStringConverter.h>

namespace
{
ObjectAttributeRef modificationParam(const ObjectAttributeRef& root, const std::string& path)
{
    return getAttributeByPath<ObjectAttribute>(root, AttributePath(path), false);
}

ObjectAttributeRef copyModificationTree(const AttributeRef& source)
{
    // The table needs nodes of its own, because refreshAvailability writes flags into them that
    // must not reach the editor's tree.
    const AttributeRef copy = shareAttribute(source, nullptr, true);
    detachTree(copy);
    return ObjectAttributeRef(copy);
}

bool isAiVariant(const std::string& name)
{
    const std::vector<std::string> parts = Ogre::StringUtil::split(name, "_");
    // The name must have "ai" as its whole first part: "ai_42" counts, "aim_42" does not.
    return !parts.empty() && parts[0] == "ai";
}

// The devices of the modification's slots, in slot name order: the game
// parameters' table the slot names and the device in it.  A slot whose table
// or device is missing is passed over.
template <class F>
void forEachSlotDevice(const ObjectAttributeRef& params, const ObjectAttributeRef& modification, F&& visit)
{
    // A modification without slots visits nothing, so callers see it as asking for no device at
    // all.
    const AttributeRef slots = modification->getChild("Slots");
    if (!slots || slots->typeCode() != ATTR_OBJECT || !params)
        return;
    const ObjectAttributeRef slotsObject(slots);
    for (auto slot = slotsObject->childrenBegin(); slot != slotsObject->childrenEnd(); ++slot)
    {
        if (slot->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef entry(slot->second);
        const AttributeRef table = params->getChild(getStringAttribute(entry, "Table", ""));
        if (!table || table->typeCode() != ATTR_OBJECT)
            continue;
        const AttributeRef device = ObjectAttributeRef(table)->getChild(getStringAttribute(entry, "Device", ""));
        if (device && device->typeCode() == ATTR_OBJECT)
            visit(ObjectAttributeRef(device));
    }
}

// The two-digit year of the campaign's calendar (41 for 1941).
std::int32_t modificationYear()
{
    // Without a calendar the year is 0, and a year check then passes just the models whose Year is
    // 0 or missing.
    return theSLDateTime != nullptr ? theSLDateTime->getYear() - 1900 : 0;
}
}

ObjectAttributeRef SLEconomist::getModifications() const
{
    // With a unit manager this is the player's own table, and what is written through the
    // reference is seen by later lookups. The empty fallback is static and shared by all players.
    if (theSLUnitManager != nullptr)
        return theSLUnitManager->getAvailableModifications(mPlayer.getId());
    static const ObjectAttributeRef none = makeObjectAttribute("AvailableModifications");
    return none;
}

ObjectAttributeRef SLEconomist::getModificationKind(const std::string& kind) const
{
    return objectChild(getModifications(), kind, false, "SLEconomist::getModificationKind");
}

void SLEconomist::collectDevices(const ObjectAttributeRef& modification, std::map<std::string, std::int32_t>& counts)
{
    const ObjectAttributeRef slots =
        modification ? objectChild(modification, "Slots", false, "SLEconomist::collectDevices") : ObjectAttributeRef();
    // A null `slots` has no iterators to compare, so the loop starts from a default one and the
    // condition tests `slots` first.
    for (auto slot = slots ? slots->childrenBegin() : AttributeMap::const_iterator();
         slots && slot != slots->childrenEnd(); ++slot)
    {
        if (slot->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef entry(slot->second);
        // The key is the device's path in the game parameters, which is how getRefitCost looks up
        // its price. A device fitted in three slots is counted 3.
        ++counts[getStringAttribute(entry, "Table", "") + "." + getStringAttribute(entry, "Device", "")];
    }
}

bool SLEconomist::isComputerPlayer() const
{
    // Without the main AI there is no local player, so everyone counts as run by the computer.
    return theSLMainAI == nullptr || theSLMainAI->getMyPlayerId() != mPlayer.getId();
}

void SLEconomist::buildModifications(const ObjectAttributeRef& editorTree)
{
    const ObjectAttributeRef table = getModifications();
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const std::uint8_t country = theSLMainAI != nullptr ? theSLMainAI->getCountryId(mPlayer.getName()) : 0;
    for (auto kind = editorTree ? editorTree->childrenBegin() : AttributeMap::const_iterator();
         editorTree && kind != editorTree->childrenEnd(); ++kind)
    {
        if (kind->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef source(kind->second);
        const ObjectAttributeRef target = getChildObject(table, kind->first, true);
        for (auto prototype = source->childrenBegin(); prototype != source->childrenEnd(); ++prototype)
        {
            // These two prototypes are kept out of the table for every country, so no path to them
            // can be found or ordered.
            if (prototype->first == "LCT5" || prototype->first == "Daihatsu")
                continue;
            const ObjectAttributeRef model = modificationParam(params, kind->first + "." + prototype->first);
            // The country must match exactly. A model without one reads as -1, which no 8-bit
            // country number equals, so it is left out, unlike an item in buildItemModifications.
            if (model && getIntAttribute(model, "Country", -1) == std::int32_t(country))
                target->addChild(copyModificationTree(prototype->second));
        }
    }
    for (const char* kind : {"Turrets", "Probes", "Ammos"})
        buildItemModifications(country, kind);
    // Comes last because the flags are worked out from the entries just added; the item tables
    // must be filled too.
    refreshAllAvailability();
}

bool SLEconomist::isModificationAvailable(const std::string& path) const
{
    // Debug mode answers before the path is looked up, so even a path that is not in the table
    // counts as available.
    if (SLLevelHost::get()->isDebugMode())
        return true;
    const std::vector<std::string> parts = Ogre::StringUtil::split(path, ".");
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef prototype =
        parts.size() < 2 ? ObjectAttributeRef() : modificationParam(params, parts[0] + "." + parts[1]);
    // The prototype's own technology is tested first; a path with fewer than two parts has no
    // prototype and is refused.
    if (!prototype || !mTechnology->isResearched(getStringAttribute(prototype, "Technology", "")))
        return false;
    const ObjectAttributeRef modification = modificationParam(getModifications(), path);
    if (!modification)
        return false;
    bool researched = true;
    forEachSlotDevice(params, modification, [this, &researched](const ObjectAttributeRef& device) {
        // Once one device fails, the result stays false and the remaining devices are no longer
        // asked about.
        researched = researched && mTechnology->isResearched(getStringAttribute(device, "Technology", ""));
    });
    return researched;
}

void SLEconomist::collectRequiredTechnologies(const std::string& path, std::set<std::string>& out, bool coded) const
{
    const std::vector<std::string> parts = Ogre::StringUtil::split(path, ".");
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef prototype =
        parts.size() < 2 ? ObjectAttributeRef() : modificationParam(params, parts[0] + "." + parts[1]);
    if (!prototype)
        return;
    // Prototype and devices often share technologies; the set makes sure each name is followed up
    // once.
    std::set<std::string> names;
    const auto addNames = [&names](const ObjectAttributeRef& node) {
        for (const std::string& name : SLTechnology::splitNames(getStringAttribute(node, "Technology", "")))
            names.insert(name);
    };
    addNames(prototype);
    // A modification missing from the table adds no devices, but the prototype's technologies are
    // still collected.
    if (const ObjectAttributeRef modification = modificationParam(getModifications(), path))
        forEachSlotDevice(params, modification, addNames);
    for (const std::string& name : names)
        mTechnology->collectNeededTechnologies(name, out, true, coded);
}

void SLEconomist::refreshAvailability(const std::string& kind)
{
    const ObjectAttributeRef prototypes = getChildObject(getModifications(), kind, false);
    if (!prototypes)
        return;
    const bool local = !isComputerPlayer();
    for (auto prototype = prototypes->childrenBegin(); prototype != prototypes->childrenEnd(); ++prototype)
    {
        if (prototype->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef variants(prototype->second);
        for (auto variant = variants->childrenBegin(); variant != variants->childrenEnd(); ++variant)
        {
            if (variant->second->typeCode() != ATTR_OBJECT)
                continue;
            // The local player is not offered "ai" variants, not even in debug mode, since the
            // name is tested before availability.
            const bool available = !(local && isAiVariant(variant->first))
                                   && isModificationAvailable(kind + "." + prototype->first + "." + variant->first);
            writeChildValue<BooleanAttribute>(ObjectAttributeRef(variant->second), "IsAvailable", available);
        }
    }
}

void SLEconomist::refreshAllAvailability()
{
    for (const char* kind : {"Ships", "Airplanes", "Turrets", "Probes", "Ammos"})
        refreshAvailability(kind);
}

void SLEconomist::buildItemModifications(std::uint8_t country, const std::string& kind)
{
    const ObjectAttributeRef target = getChildObject(getModifications(), kind, true);
    const ObjectAttributeRef items = getChildObject(SLLevelHost::get()->getGameParams(), kind, false);
    if (!target || !items)
        return;
    for (auto item = items->childrenBegin(); item != items->childrenEnd(); ++item)
    {
        if (item->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef prototype(item->second);
        const std::int32_t owner = getIntAttribute(prototype, "Country", std::int32_t(country));
        // An item without a country belongs to everyone, and owner 3 is accepted for every
        // country. Items marked as not produced get no entry and so cannot be ordered.
        if ((owner != std::int32_t(country) && owner != 3) || !getBoolAttribute(prototype, "Production", true))
            continue;
        // Items have no variants, so the item's name is used for both levels, giving paths such as
        // Ammos.X.X. areAmmunitionsAvailable builds the same form.
        const ObjectAttributeRef single = getChildObject(getChildObject(target, item->first, true), item->first, true);
        writeChildValue<WideStringAttribute>(single, "Name", SLLevelHost::get()->getString(item->first));
    }
}

void SLEconomist::addNewestVariant(const std::string& prototype, std::int32_t year, bool checkAiYear,
                                   std::multimap<std::int32_t, std::string>& candidates) const
{
    const ObjectAttributeRef variants = modificationParam(getModifications(), prototype);
    if (!variants)
        return;
    std::multimap<std::int32_t, std::string> local;
    for (auto variant = variants->childrenBegin(); variant != variants->childrenEnd(); ++variant)
    {
        const std::string path = prototype + "." + variant->first;
        if (variant->first == "Prototype")
        {
            // The plain prototype is ranked by the current year, so it beats every older "ai"
            // variant.
            if (isModificationAvailable(path))
                local.emplace(year, path);
            continue;
        }
        const std::vector<std::string> parts = Ogre::StringUtil::split(variant->first, "_");
        if (parts.size() < 2 || parts[0] != "ai")
            continue;
        // The year is the second part of the name: "ai_42" gives 42, on the same two-digit scale
        // as modificationYear.
        const std::int32_t variantYear = parseInt(parts[1]);
        if ((!checkAiYear || variantYear <= year) && isModificationAvailable(path))
            local.emplace(variantYear, path);
    }
    // The last entry has the greatest year, and of equal years the one visited later. In year 43
    // with the check on, Prototype beats ai_41 and ai_42 while ai_44 is passed over; with the
    // check off, ai_44 wins.
    if (!local.empty())
        candidates.insert(*std::prev(local.end()));
}

std::string SLEconomist::chooseModification(const std::vector<std::string>& prototypes, bool checkYear,
                                            bool checkAiYear) const
{
    const std::int32_t year = modificationYear();
    const bool computer = isComputerPlayer();
    std::multimap<std::int32_t, std::string> candidates;
    for (const std::string& prototype : prototypes)
    {
        const ObjectAttributeRef model = modificationParam(SLLevelHost::get()->getGameParams(), prototype);
        if (checkYear && getIntAttribute(model, "Year", 0) > year)
            continue;
        // A computer player may get an "ai" variant, while the human's choice is limited to the
        // plain prototype.
        if (computer)
            addNewestVariant(prototype, year, checkAiYear, candidates);
        else if (isModificationAvailable(prototype + ".Prototype"))
            candidates.emplace(year, prototype + ".Prototype");
    }
    if (candidates.empty())
        return std::string();
    // Each prototype has put forward at most one candidate. Those sharing the greatest year are
    // equally good, so with years 41, 43 and 43 the draw is between the last two.
    const auto newest = candidates.equal_range(std::prev(candidates.end())->first);
    std::vector<std::string> tied;
    for (auto it = newest.first; it != newest.second; ++it)
        tied.push_back(it->second);
    // `tied` holds at least one path, as `candidates` was not empty, so the remainder is well
    // defined.
    return tied[std::size_t(slRandom()) % tied.size()];
}

void SLEconomist::getTypedModifications(std::vector<std::string>& out, const std::string& kind,
                                        const std::string& typeName) const
{
    const char* const function = "SLEconomist::getTypedModifications";
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    const ObjectAttributeRef type = modificationParam(params, "UnitsType." + typeName);
    if (!type)
    {
        logError(function, "Invalid tyep " + typeName);
        return;
    }
    const ObjectAttributeRef prototypes = getChildObject(getModifications(), kind, false);
    if (!prototypes)
    {
        logError(function, "Invalid kind " + kind);
        return;
    }
    const std::int32_t number = getIntAttribute(type, "Num", -1);
    // Collected apart: a table the parameters do not cover adds nothing at all.
    std::vector<std::string> found;
    for (auto prototype = prototypes->childrenBegin(); prototype != prototypes->childrenEnd(); ++prototype)
    {
        const std::string path = kind + "." + prototype->first;
        const ObjectAttributeRef model = modificationParam(params, path);
        if (!model)
        {
            logError(function, "Can't find " + path + " in params.");
            return;
        }
        // The type's Num is matched with the model's Type. The paths found are kind.prototype
        // without a variant, the form chooseModification expects.
        if (getIntAttribute(model, "Type", -1) == number)
            found.push_back(path);
    }
    out.insert(out.end(), found.begin(), found.end());
}

bool SLEconomist::areAmmunitionsAvailable(const std::map<std::string, float>& loadout) const
{
    const ObjectAttributeRef ammunitions = getChildObject(SLLevelHost::get()->getGameParams(), "Ammos", false);
    for (const auto& [name, amount] : loadout)
    {
        // "Ammo" weighs the guns' shells together; it is no ammunition made.
        if (name == "Ammo")
            continue;
        const ObjectAttributeRef ammunition = ammunitions ? getChildObject(ammunitions, name, false)
                                                          : ObjectAttributeRef();
        // Ammunition that is not produced cannot be ordered, so it does not block the loadout. The
        // amounts play no part.
        if (getBoolAttribute(ammunition, "Production", false)
            && !isModificationAvailable("Ammos." + name + "." + name))
            return false;
    }
    return true;
}
