#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <string>

class AINode;
struct TLPlayerAIData;
class TLBattlePlacerView;
class TLUnit;

// Keeps the trees that say what sits in the ports of each unit template:
// the game's default tree (or the current mission's variant of it) and the
// trees the battle set-up hands over for side 0 and side 1.  Static, as the
// damage, flight and unit code read them from everywhere.  Main thread only.
class TLAISupervisor
{
public:
    // Beside the archives: the game runs from its "bin" folder.
    static constexpr const char* FALLBACK_FILE = "../data/units/OEModifications.xml";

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

    // Slot building: what a unit's modification puts into its ports.
    // Builds the unit held by `node` from its side's tree (players 0 and 1
    // in single play, when that tree has the unit's slots) or the default
    // tree; null when the node holds no unit.  `topLevel` is set for a unit
    // of its own, clear for a device built as a unit (a turret); `device`,
    // when not empty, replaces what every slot of a top-level unit holds.
    static TLUnit* applyModification(const std::string& path, AINode* node, bool topLevel, const std::string& device);
    // Sonar, visible name and the slots of `path` in `tree`; false when the
    // tree has no slots for it (or the debug switch skips building).
    static bool buildUnit(const ObjectAttributeRef& tree, const std::string& path, AINode* node, bool topLevel,
                          const std::string& device);
    // A new unit under `parent`: top-level without `parentUnit`, else
    // mounted on it.  The unit's new node, or null when none was made.
    static AINode* spawnUnit(AINode* parent, TLUnit* parentUnit, const std::string& templateName,
                             const std::string& name, const std::string& table);
    // Slot kind to device template, for every template built so far; the
    // first build of a template writes its entry and later ones keep it.
    using DeviceTable = std::multimap<std::string, std::string>;
    static const DeviceTable* getDeviceTable(const std::string& templateName);
    static constexpr float SONAR_RANGE = 3000.0f;

    // The common way a unit joins a battle: a unit of `templateName`
    // ("Ships.Name.Modification" or a bare template name, whose parts then
    // come from `modificationPath`) under a new child of `parent`, placed at
    // `position` (ships on the water), with its player, country and slots.
    // An empty name gets a unique one.  Null, with the tree unchanged, when
    // no unit could be made.  The free-point search that `findFree` asks
    // for joins with the path grid; until then the asked point is kept.
    // The aircraft choices per capitalised template name, which scripts
    // set before the aircraft are made: the rack variant (1 for a name
    // not yet asked about), the kamikaze dive and the guns' automatic
    // reload (both off for a name not yet asked about).
    static std::map<std::string, std::int32_t>& planeRackVariants();
    static std::map<std::string, bool>& planeKamikazeFlags();
    static std::map<std::string, bool>& planeAutoReloadFlags();
    // Every battle starts without the choices of the last one.
    static void clearPlaneChoices();

    // The insignia material an aircraft of `country` wears: a numbered
    // variant of "LogoUSA" ("LogoJAP" for country 2) that exists, drawn from
    // the local stream, else the base name alone.
    static std::string chooseLogoMaterial(std::int32_t country);

    // While set, the starting forces are handed to the battle placer
    // instead of being created; the placer clears it around its own
    // creations.
    static bool registerUnitsInPlacer;

    // Creates the unit a record of the starting forces describes, under
    // `node`, for the player.  False only for a record without
    // "Modification"; a path of fewer than three parts creates nothing.
    static bool loadUnitInfo(const ObjectAttributeRef& record, int player, AINode* node);
    // The starting forces of a handed-over battle.  Kind 0: one player's
    // section of "Formations"; 1: of "Scouts"; 2: "UnformedUnits", owned by
    // the base's player.  False for a player section not named "Player_<n>".
    static bool parseStartingForces(const ObjectAttributeRef& section, int kind);
    static bool parseUnformed(const ObjectAttributeRef& section);
    static bool parseScouts(const ObjectAttributeRef& section);
    // A formation's units hang under `node`, its sub-formations under one
    // further child named like the formation.
    static bool loadFormationInfo(TLPlayerAIData& data, const ObjectAttributeRef& formation, int player,
                                  AINode* node);
    // The group planes of one type share when no formation hands one out:
    // 201988 plus the sum of the type's characters, each read as signed.
    static std::int32_t planeGroupOf(const TLUnit& unit);

    static TLUnit* createDefaultUnitModification(const std::string& name, const std::string& templateName,
                                                 int player, AINode* parent, const Ogre::Vector3& position,
                                                 bool findFree, const std::string& modificationPath,
                                                 const std::string& device);

private:
    static TLBattlePlacerView* battlePlacer();
    static bool isLocalPlayerDeploying();
    static void readStartingTree(const ObjectAttributeRef& section, const char* scopeName);
    static int playerOfSection(const ObjectAttributeRef& section);
    static TLPlayerAIData* playerData(int player);
    static void loadUnitRecords(const ObjectAttributeRef& section, int player);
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
