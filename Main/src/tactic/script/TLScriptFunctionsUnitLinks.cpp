// Links between units for mission scripts: a directed list of names per
// unit, saved with the units.  Names are not checked against the battle, so
// a script may link units it places later.
#include "TLScriptFunctions.h"

#include "LuaObject.h"
#include "ScriptManager.h"
#include "TLUnitManager.h"

// bindUnitBehaviourFunction asks here first for names it does not know. False lets it go on to the
// plane and hangar functions, so a name matched here never reaches those.
bool TLScriptFunctions::bindUnitLinkFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_add_link_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addLinkUnits);
    else if (name == "tl_remove_link")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::removeLink);
    else if (name == "tl_remove_all_links_from")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::removeAllLinksFrom);
    else if (name == "tl_is_exist_link")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isExistLink);
    else if (name == "tl_get_link_units")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getLinkUnits);
    else if (name == "tl_remove_all_links")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::removeAllLinks);
    else
        return false;
    return true;
}

void TLScriptFunctions::addLinkUnits(const std::string& from, const std::string& to)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addLink(from, to);
}

void TLScriptFunctions::removeLink(const std::string& from, const std::string& to)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeLink(from, to);
}

void TLScriptFunctions::removeAllLinksFrom(const std::string& from)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeAllLinksFrom(from);
}

bool TLScriptFunctions::isExistLink(const std::string& from, const std::string& to)
{
    // Without a manager the answer is false, the same as for two units that are not linked.
    return theTLUnitManager != nullptr && theTLUnitManager->isLinked(from, to);
}

LuaObject TLScriptFunctions::getLinkUnits(const std::string& from)
{
    // The list holds plain strings and no unit objects, so a script context is enough and
    // mUnitClass is not needed. Without a context the script gets nil; without a manager it gets
    // an empty table.
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    const ScriptContextRef context = scripts != nullptr ? scripts->getCurrentContext() : ScriptContextRef();
    if (!context)
        return LuaObject();
    std::vector<std::string> names;
    if (theTLUnitManager != nullptr)
        theTLUnitManager->getLinkedUnits(from, names);
    // Keyed from 0, unlike the other lists: the missions that read links
    // count from there.
    LuaObject list = context->newTable();
    // Two linked names get the keys 0 and 1. Lua's ipairs and the # operator count from 1 and pass
    // over the first name, so a script has to count from 0 until nil or use pairs.
    int key = 0;
    for (const std::string& name : names)
        list.setField(key++, context->makeString(name));
    return list;
}

void TLScriptFunctions::removeAllLinks()
{
    // This empties the manager's whole link store at once, for the units of both sides, where
    // removeAllLinksFrom takes a single name.
    if (theTLUnitManager != nullptr)
        theTLUnitManager->LinkBetweenUnits.clear();
}
