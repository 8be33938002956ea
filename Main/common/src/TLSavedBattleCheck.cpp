/*
 * Decides whether a save file holds a battle that can be taken up. Reading loads the tree,
 * compares the root's name with the save name and passes the battle section on to the check, which
 * tests the map before the units and stops at the first fault. The reason is written only on
 * failure, and the reading step then puts the file's path in front of it.
 */
#include "TLSavedBattleCheck.h"

#include "ObjectAttribute.h"
#include "QMCC.h"

namespace
{
// A text leaf, whatever string type its writer chose; empty otherwise.
std::string leafText(const ObjectAttributeRef& node, const std::string& name)
{
    const AttributeRef& leaf = node->getChild(name);
    return leaf && leaf->typeCode() == ATTR_STRING ? leaf->toString() : std::string();
}

bool checkUnits(const ObjectAttributeRef& units, const TLSavedBattleCheck& check, std::string& reason)
{
    for (auto unit = units->childrenBegin(); unit != units->childrenEnd(); ++unit)
    {
        if (!unit->second || unit->second->typeCode() != ATTR_OBJECT)
        {
            reason = "the unit '" + unit->first + "' is no unit";
            return false;
        }
        // An absent or non-text "Template" arrives here as an empty string and is refused like an
        // unknown one. The callback is tested before the call because an empty std::function
        // throws when called; with none set, every unit is refused.
        const std::string templateName = leafText(ObjectAttributeRef(unit->second), "Template");
        if (templateName.empty() || !check.hasTemplate || !check.hasTemplate(templateName))
        {
            reason = "the unit '" + unit->first + "' is of the template '" + templateName + "', which no file holds";
            return false;
        }
    }
    return true;
}
}

AttributeRef TLSavedBattleCheck::read(const std::string& path, std::string& reason) const
{
    const AttributeRef tree = loadTree(path);
    if (!tree || tree->typeCode() != ATTR_OBJECT)
        reason = "cannot be read as a saved game";
    else if (tree->getName() != SAVE_ROOT)
        reason = "holds '" + tree->getName() + "', no saved game";
    else
    {
        const AttributeRef battle = ObjectAttributeRef(tree)->getChild(SECTION);
        if (check(battle, reason))
            return battle;
    }
    reason = path + ": " + reason;
    return AttributeRef();
}

bool TLSavedBattleCheck::check(const AttributeRef& section, std::string& reason) const
{
    if (!section || section->typeCode() != ATTR_OBJECT)
    {
        reason = "no battle ('TacticLevelModule') in the save";
        return false;
    }
    const ObjectAttributeRef battle(section);
    const std::string mapName = leafText(battle, "MapName");
    if (mapName.empty() || !isMap || !isMap(mapName))
    {
        reason = "the battle's map '" + mapName + "' is no map of the game";
        return false;
    }
    // A battle without a "Units" object passes, since there is then no unit whose template could
    // be unknown.
    const ObjectAttributeRef units = getChildObject(getChildObject(battle, "UnitManager", false), "Units", false);
    return !units || checkUnits(units, *this, reason);
}
