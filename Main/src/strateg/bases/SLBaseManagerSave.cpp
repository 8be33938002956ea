/*
 * Writes the registry into a section of the saved game and rebuilds it from there. Saving stores
 * each base's own record in the section together with one text that lists names and ids; loading
 * splits that text into pairs and hands each pair to loadBase, which creates the base and lets it
 * read its record from the same section. The list therefore decides which bases exist, and the
 * records only fill them in.
 */
#include "SLBaseManager.h"

#include "Log.h"
#include "SLBase.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <algorithm>
#include <vector>

namespace
{
const char* const BASE_MANAGER_LOAD = "SLBaseManager::load";
const char* const BASE_MANAGER_SECTION = "BaseManager";
}

bool SLBaseManager::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
    {
        logError("SLBaseManager::save", "no parent node");
        return false;
    }
    // An earlier section under the same parent is dropped first, so saving again leaves no records
    // of bases that are gone.
    parent->removeChild(BASE_MANAGER_SECTION);
    const ObjectAttributeRef section(parent->createChild(ATTR_OBJECT, BASE_MANAGER_SECTION));
    std::string list;
    for (const auto& [id, base] : mBases)
    {
        base->save(section);
        // Bases Alpha with id 0 and Beta with id 1 give "Alpha_0_Beta_1_".
        list += base->getName() + "_" + formatInt(id) + "_";
    }
    writeChildValue<StringAttribute>(section, "Bases", list);
    return true;
}

bool SLBaseManager::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section =
        parent ? objectChild(parent, BASE_MANAGER_SECTION, false, BASE_MANAGER_LOAD) : ObjectAttributeRef();
    if (!section)
        return false;
    const std::string list = readChildValue<StringAttribute>(section, "Bases", std::string(), false, BASE_MANAGER_LOAD);
    const std::vector<std::string> tokens = splitList(list, '_');
    // Tokens are taken in twos. With five tokens the pairs start at 0 and 2, and the fifth is left
    // for the warning below.
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2)
        loadBase(tokens[i], tokens[i + 1], section);
    if (tokens.size() % 2 != 0)
        logWarning(BASE_MANAGER_LOAD, "'Bases' ends with the name '" + tokens.back() + "' without an id; ignored");
    return true;
}

void SLBaseManager::loadBase(const std::string& name, const std::string& idText, const ObjectAttributeRef& section)
{
    int id = -1;
    const ObjectAttributeRef config = getBaseConfig(name);
    // Everything is checked before anything is created, so a rejected entry changes neither the
    // map nor mLastId.
    if (!parseIntExact(idText, id) || id < 0 || !config || mBases.count(id) != 0)
    {
        logWarning(BASE_MANAGER_LOAD, "base '" + name + "' with the id '" + idText
                                          + "' is not in the game parameters, has a bad id or is loaded already; "
                                            "skipped");
        return;
    }
    // Saves list the ids ascending; a damaged list must still never hand
    // out an id twice.
    mLastId = std::max(mLastId, static_cast<std::int32_t>(id));
    auto base = std::make_unique<SLBase>(id, config);
    SLBase& loaded = *base;
    // The base is registered before it reads its record, so it can already be found by id
    // meanwhile, and it stays registered even if load returns false.
    mBases[id] = std::move(base);
    if (!loaded.load(section))
        logWarning(BASE_MANAGER_LOAD, "base '" + name + "' (" + idText + ") could not load its record whole");
}
