// A torpedo's node of a saved battle: the tactical unit's record in "TLUnit"
// and the torpedo's own keys beside it.  The units its fuze and its homing
// head hold are saved by name and found again once every unit exists.

#include "TLTorpedoUnit.h"

#include "Log.h"
#include "SavedKeys.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

namespace
{
const char* const TORPEDO_SAVE = "TLTorpedoUnit::save";
const char* const TORPEDO_LOAD = "TLTorpedoUnit::load";
const char* const TORPEDO_LINKS = "TLTorpedoUnit::resolveUnitLinks";

std::string nameOf(const TLUnit* unit) { return unit != nullptr ? unit->getName() : std::string(); }

TLUnit* unitNamed(const std::string& name, const std::string& torpedo)
{
    if (name.empty())
        return nullptr;
    TLUnit* unit = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name, false).get() : nullptr;
    if (unit == nullptr)
        logWarning(TORPEDO_LINKS, "torpedo '" + torpedo + "' was saved holding unit '" + name + "', which is gone");
    return unit;
}
}

bool TLTorpedoUnit::save(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    if (!TLUnit::save(boundObjectChild(node, "TLUnit", TORPEDO_SAVE)))
        return false;
    bindKeys(node, false);
    return true;
}

bool TLTorpedoUnit::load(const ObjectAttributeRef& node)
{
    if (!node)
    {
        logError(TORPEDO_LOAD, "torpedo '" + Name + "' was given no node");
        return false;
    }
    if (!TLUnit::load(boundObjectChild(node, "TLUnit", TORPEDO_LOAD)))
        return false;
    bindKeys(node, true);
    return true;
}

bool TLTorpedoUnit::resolveUnitLinks()
{
    if (!TLUnit::resolveUnitLinks())
        return false;
    FuzeTarget = unitNamed(mFuzeTargetName, Name);
    CurrentTarget = unitNamed(mCurrentTargetName, Name);
    mFuzeTargetName.clear();
    mCurrentTargetName.clear();
    return true;
}

void TLTorpedoUnit::bindKeys(const ObjectAttributeRef& node, bool load)
{
    const SavedKeys keys(node, load, TORPEDO_SAVE, TORPEDO_LOAD);
    keys.real("SwimUnderwaterRange", SwimUnderwaterRange);
    keys.real("UnderwaterRange", UnderwaterRange);
    keys.real("UnderwaterSpeed", UnderwaterSpeed);
    keys.real("InitialHeight", InitialHeight);
    keys.flag("MagneticFuzeArmed", MagneticFuzeArmed);
    keys.real("MagneticFuzeRange", MagneticFuzeRange);
    keys.real("MinProximity", MinProximity);
    keys.real("Directivity", Directivity);
    keys.real("MaxLoudness", MaxLoudness);
    keys.real("HalvedTurningSpeed", HalvedTurningSpeed);
    keys.flag("TurnDirection", TurnDirection);
    keys.real("MalfunctionRange", MalfunctionRange);
    keys.real("ReoperatingRange", ReoperatingRange);
    // The names are written as values: the tree must not read members that
    // the next save changes.
    if (!load)
    {
        writeChildValue<StringAttribute>(node, "FuzeTarget", nameOf(FuzeTarget.get()));
        writeChildValue<StringAttribute>(node, "CurrentTarget", nameOf(CurrentTarget.get()));
        return;
    }
    mFuzeTargetName = readChildValue<StringAttribute>(node, "FuzeTarget", std::string(), true, TORPEDO_LOAD);
    mCurrentTargetName = readChildValue<StringAttribute>(node, "CurrentTarget", std::string(), true, TORPEDO_LOAD);
}
