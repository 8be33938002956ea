// The manager's part of a battle save: its settings, the counters of both
// sides, the links between units and the players' groups.  A save file is
// outside input, so an entry of the wrong type is logged and skipped and the
// load goes on with the rest.

#include "BoundValues.h"
#include "Log.h"
#include "SavedNameLists.h"
#include "TLGroupManager.h"
#include "TLPlayerUnits.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
const char* const SAVE_FUNCTION = "TLUnitManager::save";
const char* const LOAD_FUNCTION = "TLUnitManager::load";
const char* const AI_HELD = TLUnit::SAVED_AI_HELD;

// A fresh object child: entries gone since an earlier save into the same
// section must not come back on load.
ObjectAttributeRef freshObjectChild(const ObjectAttributeRef& section, const std::string& name)
{
    section->removeChild(name);
    return ObjectAttributeRef(section->createChild(ATTR_OBJECT, name));
}

template <class A, class Map>
void saveMap(const ObjectAttributeRef& section, const std::string& name, const Map& entries)
{
    const ObjectAttributeRef node = freshObjectChild(section, name);
    for (const auto& [key, value] : entries)
        writeChildValue<A>(node, key, value);
}

template <class A, class Map>
void loadMap(const ObjectAttributeRef& section, const std::string& name, Map& entries)
{
    const ObjectAttributeRef node = objectChild(section, name, false, LOAD_FUNCTION);
    if (!node)
        return;
    for (auto child = node->childrenBegin(); child != node->childrenEnd(); ++child)
    {
        if (child->second->typeCode() != A::TYPE_CODE)
        {
            logWarning(LOAD_FUNCTION, "'" + name + "' entry '" + child->first + "' is " + child->second->typeName()
                                          + ", not " + attributeTypeName(A::TYPE_CODE) + "; skipped");
            continue;
        }
        entries[child->first] = static_cast<const A&>(*child->second).readValue();
    }
}

template <class Slots>
void saveSlots(const ObjectAttributeRef& section, const std::string& name, const Slots& slots)
{
    const ObjectAttributeRef node = freshObjectChild(section, name);
    for (std::size_t i = 0; i < slots.size(); ++i)
        writeChildValue<IntegerAttribute>(node, std::to_string(i), slots[i]);
}

// A slot the section leaves out counts nothing.
template <class Slots>
void loadSlots(const ObjectAttributeRef& section, const std::string& name, Slots& slots)
{
    const ObjectAttributeRef node = objectChild(section, name, false, LOAD_FUNCTION);
    if (!node)
        return;
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = readChildValue<IntegerAttribute>(node, std::to_string(i), 0, false, LOAD_FUNCTION);
}
}

void TLUnitManager::bindSettings(const ObjectAttributeRef& section, bool loadValues)
{
    const char* function = loadValues ? LOAD_FUNCTION : SAVE_FUNCTION;
    bindChildValue<BooleanAttribute>(section, "HaveVisibleEnemyUnits", HaveVisibleEnemyUnits, loadValues, function);
    bindChildValue<BooleanAttribute>(section, "EnemyHaveVisibleMyUnits", EnemyHaveVisibleMyUnits, loadValues,
                                     function);
    bindChildValue<BooleanAttribute>(section, "SelfDamaging", SelfDamaging, loadValues, function);
    bindChildValue<FloatAttribute>(section, "PlayerDamageMultiplier", PlayerDamageMultiplier, loadValues, function);
    bindChildValue<StringAttribute>(section, "ScriptOnSelectByHotKey", ScriptOnSelectByHotKey, loadValues, function);
    bindChildValue<StringAttribute>(section, "ScriptOnUnitDeath", ScriptOnUnitDeath, loadValues, function);
}

bool TLUnitManager::save(const ObjectAttributeRef& section)
{
    if (!section)
        return false;
    bindSettings(section, false);
    saveMap<StringAttribute>(section, "GroundUnitsStrateg", GroundUnitsStrateg);
    ObjectAttributeRef units;
    if (!saveUnitNodes(units))
        return false;
    saveCounters(section);
    saveLinks(section);
    saveOrders(section);
    if (!saveGroups(section))
        return false;
    section->removeChild("Units");
    section->addChild(units);
    return true;
}

bool TLUnitManager::load(const ObjectAttributeRef& section)
{
    if (!section)
        return false;
    bindSettings(section, true);
    loadMap<StringAttribute>(section, "GroundUnitsStrateg", GroundUnitsStrateg);
    if (!loadUnits(section))
        return false;
    loadOrders(section);
    loadCounters(section);
    loadLinks(section);
    return loadGroups(section);
}

void TLUnitManager::saveCounters(const ObjectAttributeRef& section) const
{
    saveMap<IntegerAttribute>(section, "PlayerLosses", PlayerLosses);
    saveMap<IntegerAttribute>(section, "EnemyLosses", EnemyLosses);
    saveSlots(section, "Frags", Frags);
    // Deaths of units removed before the save cannot be counted again from
    // the units a load makes.
    saveSlots(section, "Deaths", Deaths);
}

void TLUnitManager::loadCounters(const ObjectAttributeRef& section)
{
    loadMap<IntegerAttribute>(section, "PlayerLosses", PlayerLosses);
    loadMap<IntegerAttribute>(section, "EnemyLosses", EnemyLosses);
    loadSlots(section, "Frags", Frags);
    loadSlots(section, "Deaths", Deaths);
}

void TLUnitManager::saveLinks(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef node = freshObjectChild(section, "LinkBetweenUnits");
    for (const auto& [from, links] : LinkBetweenUnits)
    {
        writeNameList(ObjectAttributeRef(node->createChild(ATTR_OBJECT, from)), links);
    }
}

void TLUnitManager::loadLinks(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef node = objectChild(section, "LinkBetweenUnits", false, LOAD_FUNCTION);
    if (!node)
        return;
    for (auto child = node->childrenBegin(); child != node->childrenEnd(); ++child)
    {
        const ObjectAttributeRef list = objectChild(node, child->first, false, LOAD_FUNCTION);
        if (list)
            LinkBetweenUnits[child->first] = readNameList(list, LOAD_FUNCTION);
    }
}

bool TLUnitManager::saveGroups(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef node = boundObjectChild(section, "GroupManager", SAVE_FUNCTION);
    for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
    {
        const ObjectAttributeRef slot = boundObjectChild(node, std::to_string(i), SAVE_FUNCTION);
        if (mGroupManagers[i] && !mGroupManagers[i]->save(slot))
        {
            logError(SAVE_FUNCTION, "the groups of player " + std::to_string(i) + " cannot be saved");
            return false;
        }
    }
    return true;
}

// A player without a saved child loads from null: his groups keep what the
// level gave them.
bool TLUnitManager::loadGroups(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef node = objectChild(section, "GroupManager", false, LOAD_FUNCTION);
    for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
    {
        const ObjectAttributeRef slot =
            node ? objectChild(node, std::to_string(i), false, LOAD_FUNCTION) : ObjectAttributeRef();
        if (mGroupManagers[i] && !mGroupManagers[i]->load(slot))
        {
            logError(LOAD_FUNCTION, "the groups of player " + std::to_string(i) + " cannot be loaded");
            return false;
        }
    }
    return true;
}

// Sub-units are saved by their parents.
bool TLUnitManager::saveUnitNodes(ObjectAttributeRef& units) const
{
    units = makeObjectAttribute("Units");
    for (TLUnit* unit : mUnitsInNameOrder)
    {
        if (unit->Parent != nullptr)
            continue;
        const ObjectAttributeRef node(units->createChild(ATTR_OBJECT, unit->getNameRef()));
        writeChildValue<StringAttribute>(node, "Template", unit->TemplateName);
        writeChildValue<IntegerAttribute>(node, "PlayerID", unit->PlayerID);
        writeChildValue<BooleanAttribute>(node, AI_HELD, !unit->getAINodes().empty());
        if (!unit->save(node))
        {
            logError(SAVE_FUNCTION, "unit '" + unit->getNameRef() + "' cannot be saved");
            return false;
        }
    }
    return true;
}

bool TLUnitManager::loadUnits(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef units = objectChild(section, "Units", false, LOAD_FUNCTION);
    if (!units)
        return true;
    mSavedUnitNames.clear();
    for (auto child = units->childrenBegin(); child != units->childrenEnd(); ++child)
        if (child->second && child->second->typeCode() == ATTR_OBJECT)
            mSavedUnitNames.insert(child->first);
    mLoadingUnits = true;
    bool loaded = true;
    for (auto child = units->childrenBegin(); loaded && child != units->childrenEnd(); ++child)
    {
        const ObjectAttributeRef node = objectChild(units, child->first, false, LOAD_FUNCTION);
        loaded = !node || loadUnit(child->first, node);
    }
    mLoadingUnits = false;
    mSavedUnitNames.clear();
    dropUnitsLeftOut();
    return loaded;
}

// They never were units of the saved battle: the first step must not
// visit them, nor the grid answer with them.  One that goes takes its
// mounted units out of the battle, which leave in the next round rather
// than wait, models and all, for the first step (a turret a wreck had
// lost, with its guns).
void TLUnitManager::dropUnitsLeftOut()
{
    const auto leftOut = [this](const TLUnitRef& unit) {
        return unit && (unit->Flags & TLUnit::UF_REMOVE) != 0 && getUnit(unit->getNameRef()).get() != unit.get();
    };
    for (;;)
    {
        std::vector<TLUnitRef> leaving;
        for (const TLUnitRef& unit : mUpdateList)
            if (leftOut(unit))
            {
                mUnitGrid.remove(unit.get());
                leaving.push_back(unit);
            }
        if (leaving.empty())
            return;
        mUpdateList.erase(std::remove_if(mUpdateList.begin(), mUpdateList.end(), leftOut), mUpdateList.end());
    }
}

// A unit the level cannot make again is left out, so that one template gone
// from the data does not cost the rest of the battle.
bool TLUnitManager::loadUnit(const std::string& name, const ObjectAttributeRef& node)
{
    const std::string templateName = readChildValue<StringAttribute>(node, "Template", "", false, LOAD_FUNCTION);
    const std::int32_t player = readChildValue<IntegerAttribute>(node, "PlayerID", -1, false, LOAD_FUNCTION);
    // A unit of another modification than its type's prototype is made
    // again with that modification's devices (a refit's launcher, a
    // catapult): made as a prototype, it would lack them and the sub-units
    // of its save would have nothing to load into.
    const ObjectAttributeRef own = getChildObject(node, "TLUnit", false);
    const std::string modification =
        own ? readChildValue<StringAttribute>(own, "ModifyName", "", false, LOAD_FUNCTION) : std::string();
    const bool refitted = !modification.empty() && modification != "Prototype" &&
                          templateName.find('.') == std::string::npos;
    // The dotted form of the mission files: kind, type, modification (the
    // kind is found again from the type).
    const std::string madeAs = refitted ? "Saved." + templateName + "." + modification : templateName;
    // A save without the key comes from before it: every unit under a node.
    const bool held = readChildValue<BooleanAttribute>(node, AI_HELD, true, false, LOAD_FUNCTION);
    TLUnitHost* host = TLUnitHost::get();
    TLUnit* unit =
        templateName.empty() || host == nullptr ? nullptr : host->createSavedUnit(name, madeAs, player, held);
    if (unit == nullptr)
    {
        logError(LOAD_FUNCTION, "unit '" + name + "' of template '" + templateName + "' cannot be made; left out");
        return true;
    }
    if (!unit->load(node))
    {
        logError(LOAD_FUNCTION, "unit '" + name + "' cannot be loaded");
        return false;
    }
    return true;
}

// The step visits units, the grid files them and the hit tests meet them in
// these orders, and a load makes the units in name order: without them a
// loaded battle parts from the saved one at its first step.
void TLUnitManager::saveOrders(const ObjectAttributeRef& section) const
{
    std::vector<std::string> names;
    for (const TLUnitRef& unit : mUpdateList)
        if (unit)
            names.push_back(unit->getNameRef());
    writeNameList(freshObjectChild(section, "UpdateOrder"), names);
    names.clear();
    for (const TLUnit* unit : mActiveUnits)
        names.push_back(unit->getNameRef());
    writeNameList(freshObjectChild(section, "ActiveUnits"), names);
    const ObjectAttributeRef players = freshObjectChild(section, "PlayerUnits");
    const ObjectAttributeRef selections = freshObjectChild(section, "Selections");
    for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
    {
        const std::string slot = std::to_string(i);
        if (mPlayerUnits[i])
            mPlayerUnits[i]->save(ObjectAttributeRef(players->createChild(ATTR_OBJECT, slot)));
        names.clear();
        for (const auto& [name, unit] : mSelection[i].getMembers())
            names.push_back(name);
        writeNameList(ObjectAttributeRef(selections->createChild(ATTR_OBJECT, slot)), names);
    }
}

void TLUnitManager::loadOrders(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef update = objectChild(section, "UpdateOrder", false, LOAD_FUNCTION);
    if (update)
    {
        // A unit removed since the last step keeps its entry until the step
        // ends; the saved name is the live unit's that took its name since.
        putInSavedOrder(mUpdateList, readNameList(update, LOAD_FUNCTION), "UpdateOrder",
                        [this](const TLUnitRef& unit) {
                            return unit && getUnit(unit->getNameRef()).get() == unit.get() ? unit->getNameRef()
                                                                                             : std::string();
                        },
                        LOAD_FUNCTION);
        // The grid answers in enrolment order, which must follow the list.
        for (const TLUnitRef& unit : mUpdateList)
            if (unit)
                mUnitGrid.remove(unit.get());
        for (const TLUnitRef& unit : mUpdateList)
            if (unit)
                mUnitGrid.enrol(unit.get(), unit->getPosition());
    }
    const ObjectAttributeRef active = objectChild(section, "ActiveUnits", false, LOAD_FUNCTION);
    if (active)
    {
        putInSavedOrder(mActiveUnits, readNameList(active, LOAD_FUNCTION), "ActiveUnits",
                        [](const TLUnit* unit) { return unit->getNameRef(); }, LOAD_FUNCTION);
        mImpactScan.ready = false;
        mImpactScan.placesCurrent = false;
        mActiveAircraftReady = false;
    }
    loadPlayerOrders(section);
}

// Selections come back as they were, without the commands a player's
// choice sends: every machine loads the same save.
void TLUnitManager::loadPlayerOrders(const ObjectAttributeRef& section)
{
    const ObjectAttributeRef players = objectChild(section, "PlayerUnits", false, LOAD_FUNCTION);
    const ObjectAttributeRef selections = objectChild(section, "Selections", false, LOAD_FUNCTION);
    for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
    {
        const std::string slot = std::to_string(i);
        if (players && mPlayerUnits[i])
            mPlayerUnits[i]->load(objectChild(players, slot, false, LOAD_FUNCTION));
        const ObjectAttributeRef selection = selections ? objectChild(selections, slot, false, LOAD_FUNCTION)
                                                        : ObjectAttributeRef();
        if (!selection)
            continue;
        for (const std::string& name : readNameList(selection, LOAD_FUNCTION))
        {
            const TLUnitRef unit = getUnit(name);
            if (unit)
                mSelection[i].add(unit);
            else
                logWarning(LOAD_FUNCTION, "the selection of player " + slot + " names '" + name
                                              + "', which is no unit; skipped");
        }
    }
}

// A unit that fails keeps its names unresolved; the rest of the battle
// still gets its links, so the load's failure is told and nothing dangles.
bool TLUnitManager::resolveAllLinks()
{
    bool resolved = true;
    const std::vector<TLUnit*> units = mUnitsInNameOrder;
    for (TLUnit* unit : units)
    {
        if (unit->resolveUnitLinks())
            continue;
        logError("TLUnitManager::resolveAllLinks", "unit '" + unit->getNameRef() + "' cannot resolve its links");
        resolved = false;
    }
    return resolved;
}
