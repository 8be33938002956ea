#pragma once

#include "ObjectAttribute.h"
#include "SLAirCombat.h"
#include "SLAirShipCombat.h"
#include "SLBuildingUnitCombat.h"
#include "SLCombat.h"
#include "SLShipAirCombat.h"
#include "SLShipCombat.h"
#include "SharedRef.h"
#include "TextConvert.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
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
    // Nothing while the manager is gone.
    static SLFormation* lookUpFormation(std::int32_t formationId);
    static UnitRef lookUpUnit(std::int32_t unitId);

    // Takes the unit out of every list of the battle; a unit of no battle
    // is left alone.  Units are passed by value: a caller may hand in an
    // entry of a list this call removes it from.
    void removeUnit(UnitRef unit);
    // The unit stops attacking and stays a target, counted as retreated.
    void withdrawUnit(UnitRef unit);
    // False, changing nothing, for a unit of the base's owner: a base is
    // never given up by its own units.
    bool retreatUnit(UnitRef unit);
    // The unit had nothing left to fire: resupplied by its own base where it
    // can be, retreating otherwise.
    void onAmmoEnd(UnitRef unit);
    // `player`: the side whose statistics count the loss; `cause` is one of
    // "Combat", "FuelEnd", "Nuke", "Tactic".
    void killUnit(std::uint8_t player, UnitRef unit, const std::string& cause);
    void removeFormation(SLFormation& formation);
    // False, changing nothing, for a formation registered at the battle's
    // base.
    bool retreatFormation(SLFormation& formation);
    void retreat(std::uint8_t player);
    void onDefeat(std::uint8_t player);
    // At the battle's end: everything it holds is free again and the base's
    // zone goes to the winner.
    void releaseParticipants();

    // Departures for other reasons than combat, run before the combat
    // rounds of a battle minute.  At the higher difficulty levels attackers
    // burn fuel once every ten minutes.
    void checkFuel();
    // Once an hour: formations past their time leave when the other sides'
    // have stayed theirs too.
    void checkFatigue();
    // Formations none of whose units still attacks.
    void checkGoingOut();
    void onFuelEnd(UnitRef unit);
    void onCriticalFuel(UnitRef unit);
    // Whether the aircraft got fuel and stays.
    bool tryRefuelAircraft(SLUnit& unit);

    // Carriers whose countdown ran out drop their bombs of the kind
    // (MASS_WEAPON_BIOLOGICAL or MASS_WEAPON_NUCLEAR).
    void useMassWeapons(int kind);
    // The bombs dropped.
    std::int32_t dropNuclearBombs(UnitRef unit);
    std::int32_t dropBioBombs(UnitRef unit);
    // `path`: the kind, "Buildings" and the building's name, joined by dots.
    // Kills part of the building's staff among the base's people.
    void destroyBaseBuilding(const std::string& path);

    // The auto-battle log: a diagnostic file outside the game's state, read
    // by nobody.  Each writer does nothing while no file is open.
    void writeXmlTag(int level, const std::string& name);
    void writeXmlComment(int level, const std::string& label, const std::string& value, int width);
    // An empty name closes the object.
    void writeXmlObject(int level, const std::string& name);
    void openLog();
    void writeUnitLog(const SLUnit& unit, int level, bool retreated);
    // Written one level deeper than `level`.
    void writeReasonList(const Reasons& reasons, int level);
    // Completes and closes an open log whatever the switch says now: a log
    // left open would never be completed.
    void closeLog();

    // Whether new battles write a log, where, and the wall clock their file
    // names carry.  The battle manager answers the switch; tests replace
    // all three.
    struct LogSettings
    {
        std::function<bool()> isOn;
        std::string directory = "../autobattlelog";
        std::function<std::tm()> clock;
    };
    static LogSettings& logSettings();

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
    // The battle is at a base of the aircraft's side that can take it in.
    bool atOwnHost(const SLUnit& unit) const;
    void announceMassWeapon(int kind, const SLUnit& unit, std::int32_t dropped);
    std::int32_t spendWarheads(SLUnit& unit, const std::string& ammo, float amount, const char* warhead);
    // 0, warned once a battle, when the node lacks the value.
    std::int32_t massWeaponValue(const ObjectAttributeRef& node, const std::string& owner, const char* key);
    std::int32_t buildingKindValue(const std::string& kind, const char* key);
    float nuclearChance(const SLUnit& unit, bool bombersOwn);
    void nukeBuildings();
    void nukeUnits(std::uint8_t bomber);
    void nukeUnit(std::uint8_t player, const UnitRef& unit, bool bombersOwn);
    void nukeZone();
    void shakeMorale(std::uint8_t bomber);

    // What lacked a value a mass weapon reads, so that each is told once.
    std::set<std::string> missingMassWeaponValues;

    std::int32_t* statistic(std::map<std::uint8_t, std::vector<std::int32_t>>& table, std::uint8_t player,
                            const SLUnit& unit, const char* operation);
    void stopAttacking(SLUnit& unit);
    void countRetreated(std::uint8_t player, const SLUnit& unit);
    void uncountRetreated(std::uint8_t player, const SLUnit& unit);
    void destroyUnformed(const SLUnit& unit, const std::string& cause);
    void destroyFormed(std::uint8_t player, const SLUnit& unit, SLFormation& formation, SLFormation& root,
                       const std::string& cause);
    void detachFirstChild(std::uint8_t player, SLFormation& formation, SLFormation& root, const std::string& cause);
    void stopAllFormations();

    std::string logFilePath() const;
    void writeLogHead();
    void writeBeginInfo();
    void writeBaseStart();
    void writeBaseResult();
    void writePlayerStart(std::uint8_t player);
    void writePlayerResult(std::uint8_t player);
    void writeModifications(std::uint8_t player);
    void writeModification(std::uint8_t player, const std::string& key, std::int32_t count);
    void writeAttackers(std::uint8_t player);
    void writeUnitAmmos(const SLUnit& unit, int level);
    void writeResult();
};

// The label, then dots, then the value, to `width` characters; no dots when
// the label and value fill the width already.
std::string joinWithDots(const std::string& label, const std::string& value, int width);

// "Battle 5, Base Midway, Zone" as the dialog and the messages title it.
StringW makeBattleTitle(const SLBattle& battle);

// The battles' current strategic minute.
std::int32_t currentBattleMinute();

// The game time as the battle's log writes it.
std::string battleTimeText();
