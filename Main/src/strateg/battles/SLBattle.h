#pragma once

#include "ObjectAttribute.h"
#include "SLCombat.h"
#include "SharedRef.h"
#include "TextConvert.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SLBase;
class SLFormation;
class SLMen;
class SLUnit;

// A unit's combat figures as the engagements read them, taken from its type
// once: later changes of the unit do not reach a battle already under way.
struct SLUnitProfile
{
    explicit SLUnitProfile(const SharedRef<SLUnit>& unit);

    SharedRef<SLUnit> unit;
    float maxSpeed = 0.0f;
    float epr = 7.0f;
    std::int32_t length = 1;
    std::int32_t width = 1;
    float fireRisk = 10000.0f;
    std::int32_t hullArmorTop = 1;
    std::int32_t hullArmorSide = 1;
};

// One battle on the strategic map: where it is, who fights in it, the
// counters and statistics its step and its dialog read, and the six
// engagement objects.  Members keep the names the save and the other battle
// code use.  It refers to formations, units and the base by id or reference
// without owning them.  Main thread only.
class SLBattle
{
public:
    using UnitRef = SharedRef<SLUnit>;
    using TypedUnits = std::map<std::int32_t, std::vector<UnitRef>>;
    using PerPlayerInt = std::map<std::uint8_t, std::int32_t>;
    using Reasons = std::multimap<std::string, std::int32_t>;

    static constexpr std::uint8_t NO_PLAYER = 255;
    static constexpr int MASS_WEAPON_BIOLOGICAL = 0;
    static constexpr int MASS_WEAPON_NUCLEAR = 1;
    static constexpr int MASS_WEAPON_NONE = 2;
    // Minutes before a carrier of a mass weapon may use it.
    static constexpr std::int32_t MASS_WEAPON_COUNTDOWN = 5;

    // An empty battle, for one at a base (`setBase` follows) or a loaded one.
    explicit SLBattle(std::int32_t battleId);
    // The battle of two formations that met, with its marker at A.
    SLBattle(std::int32_t battleId, std::int32_t formationA, std::int32_t formationB);
    ~SLBattle();
    SLBattle(const SLBattle&) = delete;
    SLBattle& operator=(const SLBattle&) = delete;

    void init();
    // The formation's battle at the base: the base's stationed formations,
    // unformed units, people and buildings join it.
    void setBase(std::int32_t formationId, std::int32_t baseId);
    // `keepOffRecord`: the units fight but the formation is not listed, so it
    // may be listed later.
    void addFormation(std::int32_t formationId, bool keepOffRecord);
    // False, changing nothing, for a remote unit or one already in a battle.
    bool addUnit(std::uint8_t player, const UnitRef& unit);
    // Appended even when it is already listed.
    void addTypedUnit(const UnitRef& unit, TypedUnits& units);
    // MASS_WEAPON_BIOLOGICAL, MASS_WEAPON_NUCLEAR or MASS_WEAPON_NONE by the
    // first warhead the unit has loaded.
    int massWeaponKind(const SLUnit& unit) const;
    void addFriendlyFireVictims(std::uint8_t player, std::int32_t count);

    // Made on first use and never refreshed.
    SLUnitProfile& getUnitProfile(const UnitRef& unit);
    std::int32_t getPlayerAirplanesCount(std::uint8_t player) const;
    float getJammingChance(std::uint8_t player) const;
    std::int32_t countSoldiers(std::uint8_t player) const;
    // A landing of `unit`'s soldiers against the base's people; false,
    // changing nothing, when no landing can take place.
    bool attackBaseGarrison(std::uint8_t player, SLUnit& unit);
    // Whether every listed formation of the other sides (the base's owner
    // aside) has stayed its time.
    bool othersOutOfTime(std::uint8_t player);
    void createMarker();
    // Whether a battle of that id exists now.
    static bool isRunning(std::int32_t battleId);

    std::int32_t id;
    std::int32_t FishId = -1;
    float PosX = -1000.0f;
    float PosY = -1000.0f;
    std::uint8_t playersCount = 0;
    std::int32_t BaseId = -1;
    SLBase* base = nullptr;
    ObjectAttributeRef baseBuildingTree;
    std::uint8_t Winner = NO_PLAYER;
    std::string result;
    std::string endReason;
    bool IsShowGUIEnable = true;
    bool DestroyUnitOpt = true;
    bool DestroyBaseOpt = true;
    std::FILE* logFile = nullptr;

    std::vector<std::set<std::int32_t>> Formations;
    std::map<std::uint8_t, std::map<std::int32_t, StringW>> AllFormationsW;
    std::map<std::int32_t, std::int32_t> ZeroTime;
    std::map<std::int32_t, std::int32_t> MaxTime;
    // By unit id, so that walks over it are alike on every machine.
    std::map<std::int32_t, UnitRef> AllUnits;
    std::map<std::uint8_t, TypedUnits> AggressiveUnits;
    std::map<std::uint8_t, TypedUnits> TargetUnits;
    PerPlayerInt UnitsCount;
    PerPlayerInt playerAirplanesCount;
    std::int32_t ShipsCount = 0;
    std::int32_t AirplanesCount = 0;
    PerPlayerInt Jammers;
    std::map<std::uint8_t, std::map<std::int32_t, std::unique_ptr<SLUnitProfile>>> unitProfiles;

    std::int32_t LastCombatTime = 0;
    PerPlayerInt LastPlayerCombatTime;

    // Per player, one count per unit type number from 0 up to the highest.
    std::map<std::uint8_t, std::vector<std::int32_t>> DeadUnits;
    std::map<std::uint8_t, std::vector<std::int32_t>> RetreatUnits;
    std::map<std::uint8_t, std::unique_ptr<SLMen>> TotalMen;
    std::map<std::uint8_t, std::unique_ptr<SLMen>> RetreatMen;
    std::unique_ptr<SLMen> baseMen;
    std::map<std::string, std::int32_t> Buildings;
    PerPlayerInt FFVictims;

    Reasons leavingFormations;
    Reasons leavingUnits;
    Reasons killedUnits;

    ObjectAttributeRef UnitsGuns;
    ObjectAttributeRef riflesParams;
    ObjectAttributeRef ammosParams;
    std::unique_ptr<SLAirCombat> airCombat;
    std::unique_ptr<SLAirShipCombat> airShipCombat;
    std::unique_ptr<SLShipAirCombat> shipAirCombat;
    std::unique_ptr<SLShipCombat> shipCombat;
    std::unique_ptr<SLUnitBuildingCombat> unitBuildingCombat;
    std::unique_ptr<SLBuildingUnitCombat> buildingUnitCombat;
    std::map<std::int32_t, std::int32_t> bioBombCarriers;
    std::map<std::int32_t, std::int32_t> nuclearBombCarriers;
    std::array<std::int32_t, 4> massWeaponNotices{};

private:
    static void noteLive(std::int32_t battleId, bool live);
    void initPlayer(std::uint8_t player, std::size_t unitTypes);
    void joinBaseForces();
    void countBaseBuildings();
    float fuelDistance(const SLFormation& formation) const;
    void setMaxTime(const SLFormation& formation);
    void recordGuns(const SLUnit& unit);
    void recordGun(const SLUnit& unit, const ObjectAttributeRef& unitGuns, const std::string& gun,
                   std::int32_t count);
    void placeUnderWater(std::uint8_t player, SLUnit& unit);
    void registerMassWeapon(const SLUnit& unit);
};

// "Battle 5, Base Midway, Zone" as the dialog and the messages title it.
StringW makeBattleTitle(const SLBattle& battle);

// The battles' current strategic minute.
std::int32_t currentBattleMinute();
