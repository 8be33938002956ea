#pragma once

#include "ObjectAttribute.h"

#include <string>

struct TLPlayerAIData;
class TLUnit;

// Keeps the trees that say what sits in the ports of each unit template:
// the game's default tree (or the current mission's variant of it) and the
// trees the battle set-up hands over for side 0 and side 1.  Static, as the
// damage, flight and unit code read them from everywhere.  Main thread only.
class TLAISupervisor
{
public:
    static constexpr const char* FALLBACK_FILE = "data/units/OEModifications.xml";

    // The mission whose own variant of the default tree is asked first;
    // empty while no mission is current.  The cached tree is dropped, since
    // it may belong to the previous mission.
    static void setCurrentMission(const std::string& mission);
    // The cached default tree, loaded on first use: the current mission's
    // variant from the archives, else the plain fallback file.  A warning
    // each time the archives have none; null while the fallback is missing
    // too, and the next call tries again.
    static ObjectAttributeRef getDefaultModifications();
    static void resetDefaultModifications();

    // Side 0 or 1; null for any other side or while unset.
    static ObjectAttributeRef getSideModifications(int side);
    // Ignored for a side other than 0 or 1.
    static void setSideModifications(int side, const ObjectAttributeRef& tree);
    static void clearSideModifications();

    // The side's tree for players 0 and 1 when set, else the default tree.
    static ObjectAttributeRef modificationsFor(int player);
};

// Empties the record's trees (releasing every node) and forgets the side
// trees and the cached default tree, which belong to the battle that ends.
void releasePlayerAIData(TLPlayerAIData& data);

// "Armour" of an aircraft's modification; 0 for any other unit or when missing.
float getAircraftArmour(const TLUnit& unit);
// "FuelProtect" of an aircraft's modification, likewise.
float getAircraftFuelProtect(const TLUnit& unit);
// The number at `key` of the unit's aircraft modification, or `fallback`.
float getAircraftModificationValue(const TLUnit& unit, const std::string& key, float fallback);
