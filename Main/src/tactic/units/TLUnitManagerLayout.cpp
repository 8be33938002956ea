// A map's layout file: the map's units with what it takes to make them
// again, written for the editor and the scripts and read back into a battle.
// Layout files are shared and edited by hand: an object that cannot become a
// unit is left out and the rest of the map still comes.

#include "TLUnitManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "MemoryStats.h"
#include "QMCC.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLRiverManager.h"
#include "TLStaticObjectManager.h"
#include "TLTreeManager.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Writes the map's units into one attribute tree and turns such a tree back into live units.
// Saving collects a record from each unit that belongs in a layout, hangs the rivers, static
// objects and forests beside them as named sections, writes the file and detaches the sections
// again. Restoring hands the three sections to their managers and removes them, so that what
// remains can be read as units. Units are then made one by one, and their targets are linked in a
// second pass.
const char* const SAVE_LAYOUT = "TLUnitManager::saveUnits";
const char* const RESTORE_LAYOUT = "TLUnitManager::restore";
// Names the editor gives objects it made itself, and its own list of
// groups: neither is a unit of the map.
const char* const AUTO_NAME = "autoname";
const char* const GROUPS_NAME = "Groups";
// Held squared, so a range of 3000 is stored as 9,000,000.
constexpr float MAP_UNIT_VISIBILITY_SQ = 3000.0f * 3000.0f;
// Sections are found and removed by these names, so they must equal the names the managers give
// the trees they save.
const char* const RIVERS = "Rivers";
const char* const STATICS = "StaticObjects";
const char* const FORESTS = TLTreeManager::SECTION;

// Missiles are flying rounds, and mounted units come with their carrier,
// except ground units, which a map places on their own.
bool belongsInLayout(const TLUnit& unit)
{
    return (unit.Flags & TLUnit::UF_MISSILE) == 0 && (unit.isGround() || unit.Parent == nullptr);
}

// A prototype counts as deprecated only when the table holds a boolean entry of its name that
// reads true. With no table, no entry or an entry of another type the unit is still made.
bool isDeprecated(const ObjectAttributeRef& deprecated, const std::string& prototype)
{
    if (!deprecated)
        return false;
    const AttributeRef mark = deprecated->getChild(prototype);
    // The type code is tested first because the static_cast checks nothing itself.
    return mark && mark->typeCode() == ATTR_BOOLEAN && static_cast<const BooleanAttribute&>(*mark).readValue();
}

void createParentFolder(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The error code keeps create_directories from throwing on a file system error. A folder that
    // could not be made shows up later, when the file itself cannot be written.
    std::error_code ignored;
    if (!parent.empty())
        std::filesystem::create_directories(parent, ignored);
}
}

// Returns false only when the tree cannot be written. A section whose name is already taken costs
// a warning, and the save goes on without it.
bool TLUnitManager::saveUnits(const std::string& path)
{
    const auto started = std::chrono::steady_clock::now();
    const ObjectAttributeRef units = makeObjectAttribute("Units");
    for (TLUnit* unit : mUnitsInNameOrder)
        if (belongsInLayout(*unit))
            unit->writeRecreationRecord(units);
    // The rivers' section belongs to their manager: it goes in only for the writing.
    const ObjectAttributeRef rivers = theTLRiverManager != nullptr ? theTLRiverManager->save() : ObjectAttributeRef();
    // Remembers whether the section really went in. The removal below goes by name, so without
    // this it would take out the unit's record that holds the name.
    const bool riversAdded = rivers && units->addChild(rivers);
    if (rivers && !riversAdded)
        logWarning(SAVE_LAYOUT, "a unit named 'Rivers' takes the rivers' place; the rivers are not saved");
    // Counted without its "UID".
    const ObjectAttributeRef statics =
        theTLStaticObjectManager != nullptr ? theTLStaticObjectManager->save() : ObjectAttributeRef();
    const bool staticsAdded = statics && units->addChild(statics);
    if (statics && !staticsAdded)
        logWarning(SAVE_LAYOUT, "a unit named 'StaticObjects' takes the static objects' place; they are not saved");
    const ObjectAttributeRef forests = theTLTreeManager != nullptr ? theTLTreeManager->save() : ObjectAttributeRef();
    const bool forestsAdded = forests && units->addChild(forests);
    if (forests && !forestsAdded)
        logWarning(SAVE_LAYOUT, "a unit named 'Forests' takes the forests' place; they are not saved");
    const bool compress = getBoolValue(TLUnitHost::configValue("TLevel.UnitManager.CompressSVG"), false);
    createParentFolder(path);
    const bool written = QMCC::saveTree(path, units, compress);
    // The sections are detached before the result is looked at, so a failed write leaves them
    // detached as well.
    if (riversAdded)
        units->removeChild(RIVERS);
    if (staticsAdded)
        units->removeChild(STATICS);
    if (forestsAdded)
        units->removeChild(FORESTS);
    if (!written)
    {
        logError(SAVE_LAYOUT, "the layout cannot be written to '" + path + "'");
        return false;
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // A section that was not added counts as 0. For the static objects one child is taken off: 13
    // children are logged as 12 objects.
    const std::string line = std::to_string(riversAdded ? rivers->childCount() : 0) + " river (s) and " +
                             std::to_string(staticsAdded ? statics->childCount() - 1 : 0) +
                             " static object (s) saved in " + std::to_string(elapsed) + "ms";
    if (LogSink* sink = getLogSink())
        sink->write(line, 3);
    return true;
}

// If the file gives no tree, nothing in the battle is touched. The sections come before the units,
// and the shared entities are cleared last because making units may still need them.
void TLUnitManager::restore(const std::string& path)
{
    logInfo(RESTORE_LAYOUT, "TLUnitManager::restore " + path);
    const ObjectAttributeRef layout(loadTree(path));
    if (!layout)
        return;
    MemoryStats stages;
    stages.restart();
    if (const ObjectAttributeRef rivers = objectChild(layout, RIVERS, false, RESTORE_LAYOUT))
    {
        // Without a manager the section is passed over, yet it is still removed below.
        if (theTLRiverManager != nullptr)
            theTLRiverManager->restore(rivers);
        stages.report("Loading rivers:");
    }
    // Removed whether or not it was a usable object, so that restoreMapUnits does not meet it
    // among the units.
    layout->removeChild(RIVERS);
    if (const ObjectAttributeRef statics = objectChild(layout, STATICS, false, RESTORE_LAYOUT))
    {
        if (theTLStaticObjectManager != nullptr)
            theTLStaticObjectManager->restoreFromObject(statics);
        stages.report("Loading static objects:");
    }
    layout->removeChild(STATICS);
    if (const ObjectAttributeRef forests = objectChild(layout, FORESTS, false, RESTORE_LAYOUT))
    {
        if (theTLTreeManager != nullptr)
            theTLTreeManager->restoreFromObject(forests);
        stages.report("Loading forests:");
    }
    layout->removeChild(FORESTS);
    // With this setting off, only the rivers, static objects and forests come back. It counts as
    // on when it is not set.
    if (getBoolValue(TLUnitHost::configValue("TLevel.LoadUnitsFromMap"), true))
        restoreMapUnits(layout);
    // The prototypes' coarser meshes were needed only while buildings were built.
    if (theTLStaticObjectManager != nullptr)
        theTLStaticObjectManager->clearSharedEntities();
}

void TLUnitManager::restoreMapUnits(const ObjectAttributeRef& layout)
{
    MemoryStats stages;
    stages.restart();
    // Read once for the whole map and passed to each loadMapObject call.
    const ObjectAttributeRef deprecated(loadTree("res://deprecated.xml"));
    std::vector<TLUnit*> made;
    for (auto child = layout->childrenBegin(); child != layout->childrenEnd(); ++child)
    {
        // Plain values can stand beside the objects; they describe no unit and are skipped.
        if (child->second->typeCode() != ATTR_OBJECT)
            continue;
        if (TLUnit* unit = loadMapObject(ObjectAttributeRef(child->second), deprecated))
            made.push_back(unit);
    }
    // Targets name units anywhere in the layout, so they wait for the last.
    for (TLUnit* unit : made)
        unit->resolveTargetLink();
    stages.report("Restoring units:");
}

// Returns null for an object that is left out, which the caller skips. Only a failure to make the
// unit is logged as an error here; the other refusals are silent.
TLUnit* TLUnitManager::loadMapObject(const ObjectAttributeRef& description, const ObjectAttributeRef& deprecated)
{
    const std::string& name = description->getName();
    // A name already in the battle keeps its first unit. The comparison covers the first eight
    // characters, so "autoname12" is skipped while "auto" passes.
    if (getUnit(name) || name == GROUPS_NAME || name.compare(0, 8, AUTO_NAME) == 0)
        return nullptr;
    const std::string prototype =
        readChildValue<StringAttribute>(description, "OriginalPrototype", "", false, RESTORE_LAYOUT);
    // offerMapObject stands last, so it is asked only about objects that have a prototype still in
    // use.
    if (prototype.empty() || isDeprecated(deprecated, prototype) || !offerMapObject(description))
        return nullptr;
    TLUnitHost* host = TLUnitHost::get();
    TLUnit* unit = host != nullptr ? host->createMapUnit(name, prototype) : nullptr;
    if (unit == nullptr)
    {
        logError(RESTORE_LAYOUT, "unit '" + name + "' of prototype '" + prototype + "' cannot be made; left out");
        return nullptr;
    }
    unit->VisibilityRangeSq = MAP_UNIT_VISIBILITY_SQ;
    addToHouseIndex(*unit);
    unit->loadPlacement(description);
    unit->readRecreationRecord(description);
    return unit;
}

void TLUnitManager::addToHouseIndex(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateInfo();
    // Units of one house template share a list, in the order they were made. Nothing here looks
    // for duplicates, so a second call for the same unit would enter its name twice.
    if (info != nullptr && !info->HouseTemplate.empty())
        HouseIndex[info->HouseTemplate].push_back(unit.getNameRef());
}
