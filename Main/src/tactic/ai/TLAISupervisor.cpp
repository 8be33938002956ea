/*
 * Keeps one shared set of modification trees and answers value lookups from them. A lookup takes
 * the tree that applies to the unit's player, the side tree if one is set and otherwise the
 * default tree, then follows a path made of the unit's template and modification names. The
 * default tree is loaded on demand and cached, so a change of mission has to drop it before the
 * next lookup. The state is shared without a lock.
 */
#include "TLAISupervisor.h"

#include "Attribute.h"
#include "Log.h"
#include "QMCC.h"
#include "TLPlayerAIData.h"
#include "TLUnit.h"

namespace
{
struct ModificationTrees
{
    std::string mission;
    ObjectAttributeRef defaults;
    ObjectAttributeRef sides[2];
};

ModificationTrees& trees()
{
    // Built on the first call, so code that runs during static initialisation can use it too.
    static ModificationTrees state;
    return state;
}

ObjectAttributeRef asObject(const AttributeRef& tree)
{
    if (tree && tree->typeCode() == ATTR_OBJECT)
        return ObjectAttributeRef(tree);
    return ObjectAttributeRef();
}

// The float at the aircraft modification's `key`; null tree or a missing or
// non-numeric value gives `fallback`.
float aircraftValue(const ObjectAttributeRef& tree, const TLUnit& unit, const std::string& key, float fallback)
{
    if (!tree)
        return fallback;
    // A TemplateName "Zero" with ModifyName "Prototype" and key "Armour" reads
    // "Airplanes.Zero.Prototype.Armour".
    const AttributePath path("Airplanes." + unit.TemplateName + "." + unit.ModifyName + "." + key);
    const AttributeRef& value = tree->findByPath(path);
    if (!value || value->typeCode() != ATTR_FLOAT)
        return fallback;
    return static_cast<float>(static_cast<const FloatAttribute*>(value.get())->readValue());
}

float planeValue(const TLUnit& unit, const std::string& key)
{
    if ((unit.Flags & TLUnit::UF_IS_PLANE) == 0)
        return 0.0f;
    return aircraftValue(TLAISupervisor::modificationsFor(unit.getPlayerId()), unit, key, 0.0f);
}
} // namespace

void TLAISupervisor::setCurrentMission(const std::string& mission)
{
    trees().mission = mission;
    resetDefaultModifications();
}

ObjectAttributeRef TLAISupervisor::getDefaultModifications()
{
    ModificationTrees& state = trees();
    if (state.defaults)
        return state.defaults;
    std::string name = "res://OEModifications";
    if (!state.mission.empty())
        name += "_" + state.mission;
    name += ".xml";
    state.defaults = asObject(loadTree(name));
    if (state.defaults)
    {
        logInfo("TLAISupervisor::getDefaultModifications", "loading modification: " + name);
        return state.defaults;
    }
    logWarning("TLAISupervisor::getDefaultModifications", "can not find modification for mission " + name);
    state.defaults = asObject(QMCC::restoreObject(FALLBACK_FILE));
    return state.defaults;
}

void TLAISupervisor::resetDefaultModifications() { trees().defaults.setNull(); }

ObjectAttributeRef TLAISupervisor::getSideModifications(int side)
{
    if (side != 0 && side != 1)
        return ObjectAttributeRef();
    return trees().sides[side];
}

void TLAISupervisor::setSideModifications(int side, const ObjectAttributeRef& tree)
{
    if (side == 0 || side == 1)
        trees().sides[side] = tree;
}

void TLAISupervisor::clearSideModifications()
{
    trees().sides[0].setNull();
    trees().sides[1].setNull();
}

ObjectAttributeRef TLAISupervisor::modificationsFor(int player)
{
    ObjectAttributeRef side = getSideModifications(player);
    // The choice is made for the whole tree and not for each value: a key missing from a side tree
    // gives the caller's fallback, even if the default tree has it. applyModification differs, as
    // it goes on to the default tree when the side tree lacks the unit's slots.
    return side ? side : getDefaultModifications();
}

void releasePlayerAIData(TLPlayerAIData& data)
{
    TLAISupervisor::clearSideModifications();
    data.aiRoots.clear();
    TLAISupervisor::resetDefaultModifications();
}

float getAircraftArmour(const TLUnit& unit) { return planeValue(unit, "Armour"); }

float getAircraftFuelProtect(const TLUnit& unit) { return planeValue(unit, "FuelProtect"); }

float getAircraftModificationValue(const TLUnit& unit, const std::string& key, float fallback)
{
    return aircraftValue(TLAISupervisor::modificationsFor(unit.getPlayerId()), unit, key, fallback);
}
