/*
 * Holds the units by id, along with the ship name pools, unit numbers, modification counts and
 * rack tables. Creating a unit finds its model and modification, takes an id, draws a ship name
 * and stores the unit; destroying it gives back the name, the count and the id. A save writes a
 * text with four pieces for each unit beside the units' own sections. Loading restores the
 * players' modifications before the units, because each saved unit is looked up in them.
 */
#include "SLUnitManager.h"

#include "Log.h"
#include "QMCC.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLProductionOrder.h"
#include "SLUnit.h"
#include "StringUtils.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <OgreStringConverter.h>

#include <algorithm>

SLUnitManager* theSLUnitManager = nullptr;

namespace
{
// The unit table grows by whole blocks of this size, so most new units need no resizing.
constexpr std::size_t UNIT_ID_BLOCK = 256;
constexpr const char* CREATE_BY_TYPE_MESSAGE = "SLUnitManager::createUnitByType(): Can't create unit with type ";
constexpr const char* BEST_MODIFICATION_MESSAGE =
    "SLUnitManager::getBestModification(): Can't find unit with type ";

ObjectAttributeRef managerParamObject(const ObjectAttributeRef& params, const std::string& path)
{
    return getAttributeByPath<ObjectAttribute>(params, AttributePath(path), false);
}

std::string managerParamText(const ObjectAttributeRef& params, const std::string& path)
{
    const AttributeRef found = getAttributeByPath<Attribute>(params, AttributePath(path), false);
    return found ? found->toString() : std::string();
}

// The user's modification file, read once per run when a unit is made by type
// from the main menu.
struct UserModificationFile
{
    std::string path = "../data/units/OEModifications.xml";
    bool loaded = false;
    ObjectAttributeRef tree;
};

// A function-local static outlives any one manager, so the path can be set before a manager exists
// and the tree is kept when a new one is made.
UserModificationFile& userModificationFile()
{
    static UserModificationFile file;
    return file;
}

ObjectAttributeRef userModificationTree()
{
    UserModificationFile& file = userModificationFile();
    if (!file.loaded)
    {
        // Set before the read, so a missing file is logged once and not tried again; the tree then
        // stays empty and lookups in it find nothing.
        file.loaded = true;
        const AttributeRef read = loadTree(file.path);
        if (read && read->typeCode() == ATTR_OBJECT)
            file.tree = ObjectAttributeRef(read);
        else
            logError("SLUnitManager::createUnitByType", "no user modification file " + file.path);
    }
    return file.tree;
}

// The pieces of "Units" between its slashes, empty ones included: a unit
// saved with an empty table must keep its four pieces, or every unit after it
// is read a piece out of step.  The slash closing the last unit opens no piece.
std::vector<std::string> splitSavedUnits(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // "T/M/P/5/" gives T, M, P and 5, while "/M/P/5/" gives an empty piece, M, P and 5, so both
    // keep four.
    while (start < text.size())
    {
        // Without a further slash, find returns npos and the text's size takes its place; the last
        // piece is kept and the next start lies past the end.
        const std::size_t slash = std::min(text.find('/', start), text.size());
        pieces.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return pieces;
}
}

std::int32_t getUnitsTypeNum(const std::string& typeName)
{
    return getIntAttribute(managerParamObject(SLLevelHost::get()->getGameParams(), "UnitsType." + typeName), "Num",
                           0);
}

// Gives a size that makes each valid number usable as an index: three types numbered 1, 2 and 7
// give 8, not 3. Numbers outside 0 to 255 do not raise it.
std::size_t countUnitTypeNumbers(const ObjectAttributeRef& unitTypes)
{
    if (!unitTypes)
        return 0;
    std::size_t count = static_cast<std::uint8_t>(unitTypes->childCount());
    for (auto type = unitTypes->childrenBegin(); type != unitTypes->childrenEnd(); ++type)
    {
        const std::int32_t number =
            type->second->typeCode() == ATTR_OBJECT ? getIntAttribute(ObjectAttributeRef(type->second), "Num", -1) : -1;
        if (number >= 0 && number <= 255)
            count = std::max(count, std::size_t(number) + 1);
    }
    return count;
}

void SLUnitManager::setUserModificationFile(const std::string& path)
{
    // Replacing the whole record also clears loaded, so the next unit made by type reads the new
    // path.
    userModificationFile() = UserModificationFile{path, false, ObjectAttributeRef()};
}

SLUnitManager::SLUnitManager()
{
    theSLUnitManager = this;
    mGameParams = SLLevelHost::get()->getGameParams();
    // Has to come before readTypeNames, which writes by index and does not grow the table.
    mTypeNames.assign(256, std::string());
    readTypeNames();
    loadRacks();
    loadShipNames();
}

SLUnitManager::~SLUnitManager()
{
    mNumbers.clear();
    mShipNames.clear();
    mModificationCounts.clear();
    mAvailableModifications.clear();
    mRacks.clear();
    mTypeNames.clear();
    mFreeIds.clear();
    // The units go while mGameParams and theSLUnitManager are still set, so whatever runs as a
    // unit is destroyed can still reach them.
    mUnits.clear();
    mGameParams = ObjectAttributeRef();
    // If another manager has been made meanwhile, the pointer belongs to that one and must stay.
    if (theSLUnitManager == this)
        theSLUnitManager = nullptr;
}

void SLUnitManager::readTypeNames()
{
    const ObjectAttributeRef types = getChildObject(mGameParams, "UnitsType", false);
    if (!types)
        return;
    for (auto it = types->childrenBegin(); it != types->childrenEnd(); ++it)
    {
        const std::int32_t num = getIntAttribute(ObjectAttributeRef(it->second), "Num", 0);
        if (it->second->typeCode() != ATTR_OBJECT || num < 0 || num > 255)
        {
            logError("SLUnitManager::SLUnitManager",
                     "unit type '" + it->first + "' has no \"Num\" from 0 to 255; skipped");
            continue;
        }
        // The type's number is its index, so unused numbers keep an empty name, which
        // countUnitsByType relies on. Of two types with one number, the later takes the place.
        mTypeNames[std::size_t(num)] = it->first;
    }
}

// An airplane without a "QMU" entry, a readable rack file or ports is passed over without a log
// entry, and findRack then returns null for it.
void SLUnitManager::loadRacks()
{
    const ObjectAttributeRef airplanes = getChildObject(mGameParams, "Airplanes", false);
    if (!airplanes)
        return;
    for (auto it = airplanes->childrenBegin(); it != airplanes->childrenEnd(); ++it)
    {
        if (it->second->typeCode() != ATTR_OBJECT)
            continue;
        const std::string qmu = getStringAttribute(ObjectAttributeRef(it->second), "QMU", "");
        if (qmu.empty())
            continue;
        const AttributeRef tree = loadTree("res://" + qmu + "_rack.qmu");
        if (!tree || tree->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef ports = getChildObject(ObjectAttributeRef(tree), "Ports", false);
        if (ports && ports->childCount() > 0)
            loadRack(it->first, ports);
    }
}

void SLUnitManager::loadRack(const std::string& modelName, const ObjectAttributeRef& ports)
{
    std::map<std::uint8_t, Rack>& variants = mRacks[modelName];
    for (auto it = ports->childrenBegin(); it != ports->childrenEnd(); ++it)
    {
        if (it->first.empty() || it->first[0] != 'B' || it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef port(it->second);
        const auto variant = static_cast<std::uint8_t>(getIntAttribute(port, "Variant", 0));
        // A port holds a block of ammunition, so its amount is the product of three counts: 2, 1
        // and 3 make 6. A missing count makes it 0. Ports of the same variant and ammunition type
        // add up, so two such ports give 12.
        const float amount = getFloatAttribute(port, "NumbZ", 0.0f) * getFloatAttribute(port, "NumbY", 0.0f)
                             * getFloatAttribute(port, "NumbX", 0.0f);
        variants[variant][getStringAttribute(port, "AmmoType", "")] += amount;
    }
}

void SLUnitManager::loadShipNames()
{
    const ObjectAttributeRef names = getChildObject(mGameParams, "ShipsNames", false);
    if (!names)
        return;
    for (auto it = names->childrenBegin(); it != names->childrenEnd(); ++it)
    {
        // The pool is made before the entry is checked, so a model with an unusable entry has an
        // empty pool instead of none. As a set, it drops repeated names and hands them out in
        // sorted order.
        std::set<std::string>& pool = mShipNames[it->first];
        if (it->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef model(it->second);
        for (auto name = model->childrenBegin(); name != model->childrenEnd(); ++name)
            pool.insert(name->second->toString());
    }
}

// An id out of range and an id without a unit both give an empty reference, so callers need just
// one test.
SLUnitManager::UnitRef SLUnitManager::getUnit(std::int32_t id) const
{
    if (id < 0 || std::size_t(id) >= mUnits.size())
        return UnitRef();
    return mUnits[std::size_t(id)];
}

void SLUnitManager::getAllUnits(std::vector<UnitRef>& units) const
{
    units.clear();
    for (const UnitRef& unit : mUnits)
        if (unit)
            units.push_back(unit);
}

// With -1 any free id will do; otherwise exactly the requested one is given, or -1 if it is taken.
// The slot itself stays empty until storeUnit fills it, so getUnit finds nothing for the id in
// between.
std::int32_t SLUnitManager::allocateId(std::int32_t requestedId)
{
    if (requestedId < -1)
        return -1;
    if (requestedId == -1)
    {
        if (mFreeIds.empty())
        {
            const std::size_t old = mUnits.size();
            mUnits.resize(old + UNIT_ID_BLOCK);
            mFreeIds.reserve(mFreeIds.size() + UNIT_ID_BLOCK);
            // Pushed from the highest down, so that the back of the list is the lowest: a new
            // table hands out 0, then 1, then 2.
            for (std::size_t id = mUnits.size(); id > old; --id)
                mFreeIds.push_back(std::int32_t(id - 1));
        }
        const std::int32_t id = mFreeIds.back();
        mFreeIds.pop_back();
        return id;
    }
    if (std::size_t(requestedId) < mUnits.size())
    {
        if (mUnits[std::size_t(requestedId)])
            return -1;
        // The id must leave the free list too, or a later call with -1 would hand it out a second
        // time.
        const auto it = std::find(mFreeIds.begin(), mFreeIds.end(), requestedId);
        if (it != mFreeIds.end())
            mFreeIds.erase(it);
        return requestedId;
    }
    const std::size_t old = mUnits.size();
    // Enough whole blocks to include the requested id: with 256 slots and id 600, (344 / 256 + 1)
    // * 256 = 512 more make 768. The call at the end then finds the id within the table and takes
    // it off the free list.
    const std::size_t grow = ((std::size_t(requestedId) - old) / UNIT_ID_BLOCK + 1) * UNIT_ID_BLOCK;
    mUnits.resize(old + grow);
    mFreeIds.reserve(mFreeIds.size() + grow);
    for (std::size_t id = mUnits.size(); id > old; --id)
        mFreeIds.push_back(std::int32_t(id - 1));
    return allocateId(requestedId);
}

std::int32_t SLUnitManager::storeUnit(const UnitRef& unit)
{
    // Writes without a range check, so the unit's id has to come from allocateId.
    mUnits[std::size_t(unit->getId())] = unit;
    return unit->getId();
}

std::int32_t SLUnitManager::createUnit(const std::string& modelPath, const ObjectAttributeRef& modification,
                                       std::int32_t requestedId)
{
    const ObjectAttributeRef model = managerParamObject(mGameParams, modelPath);
    if (!model || !modification)
        return -1;
    const std::int32_t id = allocateId(requestedId);
    if (id < 0)
    {
        logError("SLUnitManager::createUnit", "id " + intToString(requestedId) + " is taken; no unit of " + modelPath);
        return -1;
    }
    // Counted only once an id is secured, so a refused request leaves the count as it was.
    mModificationCounts[modelPath + "." + modification->getName()] += 1;
    const UnitRef unit(new SLUnit(id, modification, model));
    assignShipName(*unit);
    return storeUnit(unit);
}

// Turns a type name into paths of the form "table.model". "UnitsByType" is keyed by the type's
// number, and each model there names its table in "ChildTable". False means the type has no such
// list; true with nothing added means that no model of it belongs to the country.
bool SLUnitManager::collectCandidates(std::uint8_t country, const std::string& typeName, const char* message,
                                      std::vector<std::string>& out) const
{
    const ObjectAttributeRef type = managerParamObject(mGameParams, "UnitsType." + typeName);
    const ObjectAttributeRef models =
        type ? getChildObject(getChildObject(mGameParams, "UnitsByType", false), getStringAttribute(type, "Num", ""),
                              false)
             : ObjectAttributeRef();
    if (!models)
    {
        logError("SLUnitManager", std::string(message) + typeName);
        return false;
    }
    for (auto it = models->childrenBegin(); it != models->childrenEnd(); ++it)
    {
        if (it->second->typeCode() != ATTR_OBJECT)
            continue;
        const std::string path = getStringAttribute(ObjectAttributeRef(it->second), "ChildTable", "") + "." + it->first;
        const ObjectAttributeRef model = managerParamObject(mGameParams, path);
        if (model && getIntAttribute(model, "Country", -1) == std::int32_t(country))
            out.push_back(path);
    }
    return true;
}

std::int32_t SLUnitManager::createUnitByType(std::uint8_t country, const std::string& typeName)
{
    std::vector<std::string> candidates;
    if (!collectCandidates(country, typeName, CREATE_BY_TYPE_MESSAGE, candidates))
        return -1;
    std::string fullName;
    ObjectAttributeRef modifications;
    // In the main menu the first candidate's prototype is taken from the user's file. In a game
    // the AI chooses the name, and the modification is then looked up among those available to the
    // country's player.
    if (SLLevelHost::get()->isMainMenuActive())
    {
        modifications = userModificationTree();
        if (!candidates.empty())
            fullName = candidates.front() + ".Prototype";
    }
    else if (theSLMainAI != nullptr)
    {
        fullName = theSLMainAI->getBestModification(country, candidates, true, true);
        const std::uint8_t player = theSLMainAI->getPlayerId(theSLMainAI->getCountryName(country));
        if (hasAvailableModifications(player))
            modifications = mAvailableModifications[player];
    }
    const ObjectAttributeRef modification =
        fullName.empty() ? ObjectAttributeRef() : managerParamObject(modifications, fullName);
    // Covers all the ways of coming up empty: no candidate, no AI, no modifications for the
    // player, or a name that is not among them.
    if (!modification)
        return -1;
    // The full name has the form "table.model.modification", and its first two parts lead to the
    // model.
    const std::vector<std::string> parts = Ogre::StringUtil::split(fullName, ".");
    const ObjectAttributeRef model = managerParamObject(mGameParams, parts[0] + "." + parts[1]);
    if (!model)
        return -1;
    mModificationCounts[fullName] += 1;
    const UnitRef unit(new SLUnit(allocateId(-1), modification, model));
    assignShipName(*unit);
    return storeUnit(unit);
}

// Makes the same choice as createUnitByType but only returns the name; it does not check that the
// modification can be found. Here the caller decides on newest and forComputer, where
// createUnitByType passes true for both.
std::string SLUnitManager::getBestModification(std::uint8_t country, const std::string& typeName, bool newest,
                                               bool forComputer) const
{
    std::vector<std::string> candidates;
    if (!collectCandidates(country, typeName, BEST_MODIFICATION_MESSAGE, candidates))
        return std::string();
    if (SLLevelHost::get()->isMainMenuActive())
        return candidates.empty() ? std::string() : candidates.front() + ".Prototype";
    return theSLMainAI != nullptr ? theSLMainAI->getBestModification(country, candidates, newest, forComputer)
                                  : std::string();
}

void SLUnitManager::destroyUnit(std::int32_t id, const std::string& reason)
{
    // This reference keeps the unit alive to the end of the function, so its name and modification
    // can still be read and it cannot be destroyed before its slot is empty and its id is free.
    const UnitRef unit = getUnit(id);
    if (!unit)
        return;
    if (!unit->getNameId().empty())
    {
        const auto pool = mShipNames.find(unit->getModelName());
        if (pool != mShipNames.end())
            pool->second.insert(unit->getNameId());
    }
    // Found by the modification's "FullModName", which has to equal the path counted at creation;
    // without a match no count changes.
    const auto count = mModificationCounts.find(getStringAttribute(unit->getModification(), "FullModName", ""));
    if (count != mModificationCounts.end())
        --count->second;
    mUnits[std::size_t(id)] = UnitRef();
    mFreeIds.push_back(id);
    logInfo("SLUnitManager::destroyUnit", reason + "Destroy unit " + intToString(id));
}

void SLUnitManager::reset()
{
    // With units and free ids both emptied, the next unit gets id 0 again. The name pools are read
    // afresh, since names held by the dropped units were not given back.
    mUnits.clear();
    mFreeIds.clear();
    mShipNames.clear();
    mNumbers.clear();
    loadShipNames();
}

const std::string& SLUnitManager::getTypeName(std::int32_t typeNumber) const
{
    // The mask keeps any number within the 256 entries: 256 reads entry 0 and -1 reads entry 255.
    return mTypeNames[std::size_t(typeNumber & 0xFF)];
}

StringW SLUnitManager::getTypeDisplayName(const ObjectAttributeRef& typeNode) const
{
    return SLLevelHost::get()->getString(getTypeName(getIntAttribute(typeNode, "Type", 0)));
}

StringW SLUnitManager::getTypeDisplayNameByPath(const std::string& modelPath) const
{
    const ObjectAttributeRef model = managerParamObject(mGameParams, modelPath);
    return model ? getTypeDisplayName(model) : utf8ToUtf16("Invalid unit");
}

std::string SLUnitManager::getUnitIconName(const std::string& modelPath) const
{
    const AttributeRef type = getAttributeByPath<Attribute>(mGameParams, AttributePath(modelPath + ".Type"), false);
    if (!type)
        return std::string();
    const std::string& name = getTypeName(parseInt(type->toString()));
    if (name.empty())
        return std::string();
    // The part before the first underscore names the icon, so "Abc_Def" gives
    // "SL/Units/Icons_Abc"; a name without one is used whole.
    return "SL/Units/Icons_" + name.substr(0, name.find('_'));
}

const SLUnitManager::Rack* SLUnitManager::findRack(const std::string& modelName, std::uint8_t variant) const
{
    const auto model = mRacks.find(modelName);
    if (model == mRacks.end())
        return nullptr;
    const auto rack = model->second.find(variant);
    // Points into mRacks, so it is good only while the manager keeps its rack tables.
    return rack == model->second.end() ? nullptr : &rack->second;
}

ObjectAttributeRef SLUnitManager::getAvailableModifications(std::uint8_t playerId)
{
    // Asking creates the player's table if there is none, so the caller can add to it directly.
    // Use hasAvailableModifications to test without leaving an entry behind.
    ObjectAttributeRef& entry = mAvailableModifications[playerId];
    if (!entry)
        entry = makeObjectAttribute("AvailableModifications");
    return entry;
}

bool SLUnitManager::hasAvailableModifications(std::uint8_t playerId) const
{
    const auto it = mAvailableModifications.find(playerId);
    // The entry may exist with an empty reference, as loadGameMods leaves it for a player saved
    // without a table, so finding the key is not enough.
    return it != mAvailableModifications.end() && it->second;
}

std::int32_t SLUnitManager::getModificationCount(const std::string& fullName) const
{
    const auto it = mModificationCounts.find(fullName);
    return it == mModificationCounts.end() ? 0 : it->second;
}

// For a unit that changes its modification without being created or destroyed. An old name that
// was not counted is passed over, and a new name starts at 1.
void SLUnitManager::moveModificationCount(const std::string& oldName, const std::string& newName)
{
    if (oldName == newName)
        return;
    const auto old = mModificationCounts.find(oldName);
    if (old != mModificationCounts.end())
        --old->second;
    mModificationCounts[newName] += 1;
}

void SLUnitManager::countUnitsByType(const std::vector<std::int32_t>& ids, std::vector<std::int32_t>& counts) const
{
    // Type numbers need not start at 0 nor be dense, so the counts reach the
    // highest number in use rather than the number of types.
    const auto highest = std::find_if(mTypeNames.rbegin(), mTypeNames.rend(),
                                      [](const std::string& name) { return !name.empty(); });
    // With names at 1 and 7 only, the distance from the last name found to the reverse end is 8,
    // giving indexes 0 to 7. With no names at all the result is empty.
    counts.assign(std::size_t(mTypeNames.rend() - highest), 0);
    for (const std::int32_t id : ids)
    {
        // An id listed twice is counted twice; ids without a unit are left out.
        const UnitRef unit = id == -1 ? UnitRef() : getUnit(id);
        if (!unit)
            continue;
        const std::int32_t type = unit->getUnitTypeNumber();
        if (type < 0 || std::size_t(type) >= counts.size())
        {
            logWarning("SLUnitManager::countUnitsByType",
                       "unit " + intToString(id) + " has type " + intToString(type) + " beyond the unit types");
            continue;
        }
        ++counts[std::size_t(type)];
    }
}

std::int32_t SLUnitManager::countUnitsWithSonar() const
{
    if (theSLMainAI == nullptr)
        return 0;
    std::int32_t count = 0;
    // Counts the local player's ships whose modification names a sonar.
    for (const UnitRef& unit : mUnits)
        if (unit && unit->getPlayerId() == theSLMainAI->getMyPlayerId() && !unit->isAirplane()
            && !getStringAttribute(unit->getModification(), "Sonar", "").empty())
            ++count;
    return count;
}

void SLUnitManager::assignShipName(SLUnit& unit)
{
    if (!unit.getNameId().empty())
        return;
    const auto pool = mShipNames.find(unit.getModelName());
    if (pool == mShipNames.end() || pool->second.empty())
        return;
    // The name leaves the pool as it is given, so no two units draw the same one; it comes back
    // through destroyUnit. A model without a pool, or with an empty one, leaves the unit unnamed.
    unit.setNameId(*pool->second.begin());
    pool->second.erase(pool->second.begin());
}

void SLUnitManager::assignNumber(SLUnit& unit, std::uint8_t playerId)
{
    if (unit.getNumber() != -1)
        return;
    // Numbers run from 1 for each player and model. Destroying a unit does not lower the count, so
    // a number is not given out again.
    unit.setNumber(++mNumbers[playerId][unit.getModelName()]);
}

const std::set<std::string>* SLUnitManager::getShipNamePool(const std::string& modelName) const
{
    const auto it = mShipNames.find(modelName);
    return it == mShipNames.end() ? nullptr : &it->second;
}

bool SLUnitManager::save(const ObjectAttributeRef& root) const
{
    if (!root)
        return false;
    // An earlier section is dropped first, or units destroyed since then would remain in the save.
    root->removeChild("UnitManager");
    const ObjectAttributeRef section = getChildObject(root, "UnitManager", true);
    const ObjectAttributeRef mods = getChildObject(section, "GameMods", true);
    for (const auto& [player, table] : mAvailableModifications)
    {
        const ObjectAttributeRef holder = getChildObject(mods, intToString(player), true);
        // A copy: research goes on changing the live table after the save.
        if (table)
            holder->addChild(SLProductionOrder::copyTree(AttributeRef(table)));
    }
    // A unit that fails is logged and the rest still go in. Its four pieces are written to "Units"
    // regardless.
    for (const UnitRef& unit : mUnits)
        if (unit && !unit->save(section))
            logError("SLUnitManager::save", "unit " + intToString(unit->getId()) + " could not be saved");
    writeChildValue<StringAttribute>(section, "Units", describeUnits());
    saveNumbers(section);
    return true;
}

std::string SLUnitManager::describeUnits() const
{
    std::string text;
    for (const UnitRef& unit : mUnits)
    {
        if (!unit)
            continue;
        const std::string model = unit->getModelName();
        // The list by type usually knows the model's table; findModelTable searches all tables
        // only when it does not.
        std::string table = managerParamText(
            mGameParams,
            "UnitsByType." + getStringAttribute(unit->getTypeNode(), "Type", "") + "." + model + ".ChildTable");
        if (table.empty())
            table = findModelTable(*unit);
        const std::string modification =
            unit->getModification() ? unit->getModification()->getName() : std::string("InvalidMod");
        text += table + "/" + model + "/" + modification + "/" + intToString(unit->getId()) + "/";
    }
    return text;
}

// The game-parameter table holding the unit's own model, for a model that the
// table of models by type leaves out; empty when no table holds it.
std::string SLUnitManager::findModelTable(const SLUnit& unit) const
{
    const std::string table = findUnitModelTable(mGameParams, unit.getTypeNode());
    if (table.empty())
        logWarning("SLUnitManager::save", "unit " + intToString(unit.getId()) + " of model " + unit.getModelName()
                                              + " is in no table of the game parameters");
    return table;
}

std::string findUnitModelTable(const ObjectAttributeRef& gameParams, const ObjectAttributeRef& typeNode)
{
    if (!gameParams || !typeNode)
        return std::string();
    for (auto it = gameParams->childrenBegin(); it != gameParams->childrenEnd(); ++it)
    {
        // "UnitsByType" is left out because its entries only refer to the tables that hold the
        // models.
        if (it->second->typeCode() != ATTR_OBJECT || it->first == "UnitsByType")
            continue;
        const AttributeRef node = ObjectAttributeRef(it->second)->getChild(typeNode->getName());
        // Compares the node itself and not just its name, so a model of the same name in another
        // table is not mistaken for it.
        if (node && node.get() == typeNode.get())
            return it->first;
    }
    return std::string();
}

void SLUnitManager::saveNumbers(const ObjectAttributeRef& section) const
{
    const ObjectAttributeRef numbers = getChildObject(section, "NumbersMap", true);
    for (const auto& [player, models] : mNumbers)
    {
        std::string text;
        // Model and last number alternate, each closed by a dot, as in "A.3.B.7."; loadNumbers
        // relies on that order, so a model name must not contain a dot itself.
        for (const auto& [model, last] : models)
            text += model + "." + intToString(last) + ".";
        writeChildValue<StringAttribute>(numbers, intToString(player), text);
    }
}

// False means only that there is no section to read. Units that cannot be restored are logged and
// skipped, and the result is still true.
bool SLUnitManager::load(const ObjectAttributeRef& root)
{
    const ObjectAttributeRef section =
        root ? objectChild(root, "UnitManager", false, "SLUnitManager::load") : ObjectAttributeRef();
    if (!section)
        return false;
    // Must come before the units: loadUnitGroup rejects a unit whose player has no modifications
    // yet.
    loadGameMods(section);
    const std::string units =
        readChildValue<StringAttribute>(section, "Units", std::string(), false, "SLUnitManager::load");
    if (units.empty())
        return true;
    const std::vector<std::string> pieces = splitSavedUnits(units);
    // Each group stands alone, so a bad one does not shift the next. With 10 pieces the groups
    // start at 0, 4 and 8, and the last is rejected as too short.
    for (std::size_t first = 0; first < pieces.size(); first += 4)
        loadUnitGroup(section, pieces, first);
    loadNumbers(section);
    return true;
}

void SLUnitManager::loadGameMods(const ObjectAttributeRef& section)
{
    mAvailableModifications.clear();
    const ObjectAttributeRef mods = getChildObject(section, "GameMods", false);
    if (!mods)
        return;
    for (auto it = mods->childrenBegin(); it != mods->childrenEnd(); ++it)
    {
        const auto player = static_cast<std::uint8_t>(parseInt(it->first));
        // If two keys give the same player number, the first is kept.
        if (mAvailableModifications.count(player) != 0)
            continue;
        const ObjectAttributeRef holder = it->second->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(it->second)
                                                                               : ObjectAttributeRef();
        const ObjectAttributeRef saved = objectChild(holder, "AvailableModifications", false, "SLUnitManager::load");
        // The save stays as it was, however the game goes on.
        mAvailableModifications[player] =
            saved ? ObjectAttributeRef(SLProductionOrder::copyTree(AttributeRef(saved))) : ObjectAttributeRef();
    }
}

void SLUnitManager::loadUnitGroup(const ObjectAttributeRef& section, const std::vector<std::string>& pieces,
                                  std::size_t first)
{
    const char* function = "SLUnitManager::load";
    if (first + 4 > pieces.size())
    {
        logError(function, "the last group of \"Units\" has fewer than four pieces; skipped");
        return;
    }
    const std::string modelPath = pieces[first] + "." + pieces[first + 1];
    const std::string fullName = modelPath + "." + pieces[first + 2];
    int id = -1;
    // The upper limit matters because allocateId enlarges the table up to the requested id, so one
    // damaged number could claim a huge amount of memory.
    if (!parseIntExact(pieces[first + 3], id) || id < 0 || id > MAX_SAVED_ID)
    {
        logError(function, "unit " + fullName + " has the bad id '" + pieces[first + 3] + "'; skipped");
        return;
    }
    if (pieces[first].empty() || pieces[first + 1].empty())
    {
        logWarning(function, "unit " + intToString(id) + " of model '" + pieces[first + 1]
                                 + "' was saved without its table or model; skipped");
        return;
    }
    const ObjectAttributeRef model = managerParamObject(mGameParams, modelPath);
    // Countries are numbered one above their players, so country 3 belongs to player 2.
    const auto player = static_cast<std::uint8_t>(getIntAttribute(model, "Country", 0) - 1);
    if (!model || !hasAvailableModifications(player))
    {
        logError(function,
                 "unit " + intToString(id) + ": no model " + modelPath + " or no modifications of its player");
        return;
    }
    const ObjectAttributeRef modification = managerParamObject(mAvailableModifications[player], fullName);
    // With the id known to be unused here, the allocateId call below cannot return -1.
    if (!modification || getUnit(id))
    {
        logError(function, "unit " + intToString(id) + ": no modification " + fullName + " or the id is taken");
        return;
    }
    mModificationCounts[fullName] += 1;
    const UnitRef unit(new SLUnit(allocateId(id), modification, model));
    assignShipName(*unit);
    // Kept because reading the section can replace the name drawn a moment ago.
    const std::string drawnName = unit->getNameId();
    storeUnit(unit);
    if (!unit->load(section))
        logError(function, "unit " + intToString(id) + " could not read its section");
    const auto pool = mShipNames.find(unit->getModelName());
    if (pool == mShipNames.end())
        return;
    // The drawn name goes back first and the name actually held comes out second. If the unit drew
    // A and loads B, A is free again and B is taken. If both are the same, this order leaves the
    // name taken; the reverse would offer it to another unit.
    if (!drawnName.empty())
        pool->second.insert(drawnName);
    if (!unit->getNameId().empty())
        pool->second.erase(unit->getNameId());
}

void SLUnitManager::loadNumbers(const ObjectAttributeRef& section)
{
    mNumbers.clear();
    const ObjectAttributeRef numbers = getChildObject(section, "NumbersMap", false);
    if (!numbers)
        return;
    for (auto it = numbers->childrenBegin(); it != numbers->childrenEnd(); ++it)
    {
        const auto player = static_cast<std::uint8_t>(parseInt(it->first));
        std::map<std::string, std::int32_t>& models = mNumbers[player];
        // The split drops empty pieces, so the closing dot adds none and a sound text gives an
        // even count.
        const std::vector<std::string> pieces = Ogre::StringUtil::split(it->second->toString(), ".");
        if (pieces.size() % 2 != 0)
            logError("SLUnitManager::load", "numbers of player " + it->first + " end with a model without a number");
        // Stops before an unpaired last model, so the pairs ahead of it are still read.
        for (std::size_t i = 0; i + 1 < pieces.size(); i += 2)
            models[pieces[i]] += parseInt(pieces[i + 1]);
    }
}
