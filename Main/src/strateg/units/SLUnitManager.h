#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class SLUnit;

// Owns every ship and airplane of the campaign and hands out their ids, and
// keeps the tables of units as a whole: the unit-type names, the airplanes'
// rack variants, the ship-name pools, the running numbers per player and
// model, the living units per modification and each player's available
// modifications.  One at a time, reached through `theSLUnitManager`.  Main
// thread only.
class SLUnitManager
{
public:
    using UnitRef = SharedRef<SLUnit>;
    // Ammunition name to amount.
    using Rack = std::map<std::string, float>;
    static constexpr std::int32_t MAX_SAVED_ID = 1000000;

    SLUnitManager();
    ~SLUnitManager();
    SLUnitManager(const SLUnitManager&) = delete;
    SLUnitManager& operator=(const SLUnitManager&) = delete;

    // Null for a negative, too large or free id.
    UnitRef getUnit(std::int32_t id) const;
    void getAllUnits(std::vector<UnitRef>& units) const;
    std::size_t getUnitSlots() const { return mUnits.size(); }
    // -1 when the model is unknown or `requestedId` is taken.
    std::int32_t createUnit(const std::string& modelPath, const ObjectAttributeRef& modification,
                            std::int32_t requestedId = -1);
    // A unit of the best modification of the type that the country may build;
    // -1 when there is none.
    std::int32_t createUnitByType(std::uint8_t country, const std::string& typeName);
    void destroyUnit(std::int32_t id, const std::string& reason);
    // -1 for any id; -1 back when the requested id is taken or below -1.
    std::int32_t allocateId(std::int32_t requestedId);
    // Where the main menu's units by type take their modifications from
    // (read again on next use).
    static void setUserModificationFile(const std::string& path);
    // Empties units, free ids, ship names and numbers and reads the names again.
    void reset();

    // The low 8 bits of `typeNumber` pick the entry; empty for no type.
    const std::string& getTypeName(std::int32_t typeNumber) const;
    StringW getTypeDisplayName(const ObjectAttributeRef& typeNode) const;
    StringW getTypeDisplayNameByPath(const std::string& modelPath) const;
    // "SL/Units/Icons_" and the type name up to its first "_"; empty when the
    // model or its type is unknown.
    std::string getUnitIconName(const std::string& modelPath) const;
    // Null when the model has no such variant.
    const Rack* findRack(const std::string& modelName, std::uint8_t variant) const;
    // The full name of the modification a unit of the type would get; empty
    // when there is none.
    std::string getBestModification(std::uint8_t country, const std::string& typeName, bool newest,
                                    bool forComputer) const;
    // Made (empty) for a player without one.
    ObjectAttributeRef getAvailableModifications(std::uint8_t playerId);
    bool hasAvailableModifications(std::uint8_t playerId) const;
    std::int32_t getModificationCount(const std::string& fullName) const;
    void moveModificationCount(const std::string& oldName, const std::string& newName);
    // One count per unit type; -1 ids and types beyond the table are skipped.
    void countUnitsByType(const std::vector<std::int32_t>& ids, std::vector<std::int32_t>& counts) const;
    // The local player's ships with a sonar.
    std::int32_t countUnitsWithSonar() const;

    void assignShipName(SLUnit& unit);
    void assignNumber(SLUnit& unit, std::uint8_t playerId);
    const std::set<std::string>* getShipNamePool(const std::string& modelName) const;

    // The section "UnitManager" of the save root.
    bool save(const ObjectAttributeRef& root) const;
    // False without "UnitManager"; bad entries are logged and skipped.
    bool load(const ObjectAttributeRef& root);

private:
    void readTypeNames();
    void loadRacks();
    void loadRack(const std::string& modelName, const ObjectAttributeRef& ports);
    void loadShipNames();
    bool collectCandidates(std::uint8_t country, const std::string& typeName, const char* message,
                           std::vector<std::string>& out) const;
    std::int32_t storeUnit(const UnitRef& unit);
    std::string describeUnits() const;
    std::string findModelTable(const SLUnit& unit) const;
    void saveNumbers(const ObjectAttributeRef& section) const;
    void loadGameMods(const ObjectAttributeRef& section);
    void loadUnitGroup(const ObjectAttributeRef& section, const std::vector<std::string>& pieces, std::size_t first);
    void loadNumbers(const ObjectAttributeRef& section);

    ObjectAttributeRef mGameParams;
    std::vector<UnitRef> mUnits;
    std::vector<std::int32_t> mFreeIds;
    std::vector<std::string> mTypeNames;
    std::map<std::string, std::map<std::uint8_t, Rack>> mRacks;
    std::map<std::uint8_t, ObjectAttributeRef> mAvailableModifications;
    std::map<std::string, std::int32_t> mModificationCounts;
    std::map<std::string, std::set<std::string>> mShipNames;
    std::map<std::uint8_t, std::map<std::string, std::int32_t>> mNumbers;
};

extern SLUnitManager* theSLUnitManager;

// The name of the game-parameter table ("Ships", "Airplanes") that holds
// this very model node; empty when none does.
std::string findUnitModelTable(const ObjectAttributeRef& gameParams, const ObjectAttributeRef& typeNode);

// The "Num" of the unit type of that name in the game parameters; 0 when it
// is missing.
std::int32_t getUnitsTypeNum(const std::string& typeName);

// The length of a table indexed by unit type number, for the types under
// `unitTypes` (the game parameters' "UnitsType"): one past the highest "Num"
// from 0 to 255, and no less than the number of types.  The shipped types
// are numbered from 1, so the number of types alone leaves the last one out.
// 0 for a null node.
std::size_t countUnitTypeNumbers(const ObjectAttributeRef& unitTypes);
