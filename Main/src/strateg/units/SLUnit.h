#pragma once

#include "ObjectAttribute.h"
#include "SLAmmoLoadout.h"
#include "SLObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CargoHold;
class SLEconomist;
class SLFormation;
class SLMen;
class SLBase;
class SLPerson;
class TrackedObject;

// The title of a modification as windows and menus show it: the model's
// text for the prototype (or no modification), the model's text with the
// year for the computer player's dated designs ("_ai43", "_ai45"), else the
// name the player gave it.
StringW makeModificationTitle(const ObjectAttributeRef& modification, const std::string& modelName);

// One ship or airplane of the campaign: its type data, its modification, its
// crew, its hold and its ammunition template.  Owned by the unit manager,
// which hands out its id; everything else keeps the id.  Main thread only.
class SLUnit final : public SLObject
{
public:
    using AmmoTemplate = std::map<std::string, float>;
    static constexpr std::int32_t KIND_AIRPLANE = 0;
    static constexpr std::int32_t KIND_SHIP = 1;

    // `typeNode` is the model's node under "Ships" or "Airplanes",
    // `modification` one of its modifications.
    SLUnit(std::int32_t id, const ObjectAttributeRef& modification, const ObjectAttributeRef& typeNode);
    ~SLUnit();

    static constexpr int NO_TRAINING = 0;

    // Scouting allows nothing; a modification change, an ammunition change
    // and cargo work each rule out what would clash with them, and training
    // needs men it can still raise.
    bool canPerform(std::uint32_t activity) const override;

    // Takes a new modification and reads what depends on it; also resets the
    // fuel aboard.
    void readTypeParams(const ObjectAttributeRef& modification);
    void readCrewParams();

    void bindAttributes(const ObjectAttributeRef& node, bool load);
    // "Unit_<id>" under `parent`.
    bool save(const ObjectAttributeRef& parent) const;
    // False when `parent` has no "Unit_<id>" or the hold or crew fail.
    bool load(const ObjectAttributeRef& parent);
    // The form the tactical level receives for a battle (not attached).
    ObjectAttributeRef writeBattleInfo() const;
    // What comes back from a battle.
    void readBattleInfo(const ObjectAttributeRef& node);

    std::int32_t getId() const { return mId; }
    bool isAirplane() const { return mKind != KIND_SHIP; }
    std::int32_t getKind() const { return mKind; }
    // "Ships" or "Airplanes".
    std::string getTypeGroupName() const;
    std::string getTypeClass() const { return mTypeClass; }
    const ObjectAttributeRef& getModification() const { return mModification; }
    // The model's name (the type node's own name).
    std::string getModelName() const;
    // The name the player gave, else the ship name's text with the
    // modification's title, else the title with the running number (the id
    // in debug mode).
    StringW getDisplayName() const;
    // The unit type's display name and the display name.
    StringW getFullName() const;
    // The modification node's name; "Invalid_modification" without one.
    std::string getModificationName() const;
    StringW getModificationTitle() const;
    // The airgroup template a ship without an airgroup should carry; empty
    // for airplanes and for ships that carry theirs.
    std::string getAirgroupTemplate() const;

    const std::string& getNameId() const { return mNameId; }
    void setNameId(const std::string& nameId) { mNameId = nameId; }
    std::int32_t getNumber() const { return mNumber; }
    void setNumber(std::int32_t number) { mNumber = number; }
    void setOwner(std::uint8_t playerId) { mPlayerId = playerId; }
    // Also gives the unit its running number for that owner (none for
    // NO_PLAYER).
    void setPlayerId(std::uint8_t playerId);
    std::int32_t getUnitTypeNumber() const { return mTypeNumber; }

    CargoHold* getCargoHold() const { return mCargo.get(); }
    // The whole pool: crew, passengers and landing party.
    SLMen& getMen() const { return *mCrew; }
    TrackedObject& getPersons() const { return *mPersons; }

    // Seamen for ships, pilots for airplanes.
    int getCrewKind() const;
    // The men of the crew kind up to the crew size.
    std::int32_t getCrew() const;
    std::int32_t getExtraMen() const;
    // Places left for crew and passengers.
    std::int32_t getFreeMenCapacity() const;
    void updateCrewFlag();
    // Fills the crew (and, by nation, a ship's passengers).  `level` below 0
    // lets the owner's nation or side choose; a negative `mood` keeps the
    // pool's own.
    void assignCrew(bool byNation, std::int32_t level, float mood);
    // Moves men from `source`, best first, within the unit's places.
    void takeMen(SLMen& source, bool fillCrew, int kind, std::int32_t count);

    // Vitality never drops below 0; the crew dies off in proportion.
    void takeDamage(float damage, float aaDamage);
    // A unit at half vitality or more repairs only when forced; the pace
    // follows the crew left aboard.
    void repair(float minutes, bool forced);
    // The persons aboard of a lost unit: survivors move to another ship of
    // the formation, the others are reported and removed.
    void applyCrewLosses();

    // 1 rest, 2 to 4 the trainings, NO_TRAINING for any other status.
    static int getTrainingKind(const std::string& status);
    // A unit of an existing formation that may rest shows "Rest", and the
    // formation runs one rest beside its other orders.
    void startRest();
    // "theory", "shooting" or "hard", when the unit may: the unit shows the
    // training, and the formation queues the training unless it already
    // runs or waits in its queue.  Any other text does nothing.
    void startTraining(const std::string& kind);
    // Starts (minutes above 0) or ends a modification change.
    void setModificationChangeTime(std::int32_t minutes);
    std::int32_t getUpgradeTime() const { return mUpgradeTime; }
    const AmmoTemplate& getAmmoTemplate() const { return mAmmoTemplate; }
    AmmoTemplate& getAmmoTemplate() { return mAmmoTemplate; }

    float getHealth() const { return mHealth; }
    float getMaxHealth() const { return mMaxHealth; }
    float getAAVitality() const { return mAAVitality; }
    float getMaxAAVitality() const { return mMaxAAVitality; }
    float getFuel() const { return mFuel; }
    void setFuel(float fuel) { mFuel = fuel; }
    float getMaxFuel() const { return mMaxFuel; }
    float getFuelConsumption() const { return mFuelConsumption; }
    float getSpeed() const { return mSpeed; }
    float getMaxSpeed() const { return mMaxSpeed; }
    std::int32_t getRadarRange() const { return mRadarRange; }
    bool isJammer() const { return mIsJammer; }
    bool isTransport() const { return mIsTransport; }
    bool isTanker() const { return mIsTanker; }
    float getRepairRate() const { return mUnitRepairRate; }
    std::int32_t getPassengers() const { return mPassengers; }
    float getWeight() const { return mWeight; }
    std::int32_t getCrewSize() const { return mCrewSize; }
    std::int32_t getMinCrew() const { return mMinCrew; }
    std::int32_t getFormationId() const { return mFormationId; }
    void setFormationId(std::int32_t id) { mFormationId = id; }
    // -1 leaves every formation; an id that names no formation is refused
    // (logged, false) and the unit keeps its formation.
    bool setFormation(std::int32_t id);
    // Null without a formation or when it is gone.
    SLFormation* getFormation() const;
    // The root of the unit's formation tree; null when any link is gone.
    SLFormation* getRootFormation() const;
    // Airplanes a ship may still take aboard besides its air group and the
    // airplanes it carries as cargo; 0 for airplanes, never below 0.
    std::int32_t getFreeAirplanePlaces() const;
    // A ship takes the airplane aboard as cargo, in its own transport
    // formation, made when it has none.  False, changing nothing, without
    // a free place, without the transport formation type, or when the
    // airplane cannot join.
    bool createTransportFormation(std::int32_t airplaneId);
    // The unit stays on the base without a formation and leaves its persons
    // there; the airplanes it carries as cargo become unformed units too.
    void joinBase(SLBase& base);
    // Every person aboard goes over to the base's persons.
    void releasePersons(SLBase& base);
    // The air-group formation the unit carries; -1 for none.
    std::int32_t getAirgroupId() const { return mAirgroupId; }
    void setAirgroupId(std::int32_t id) { mAirgroupId = id; }
    // The unit's own transport formation of airplanes carried as cargo; -1
    // for none.
    std::int32_t getTransUnitFormId() const { return mTransUnitFormId; }
    void setTransUnitFormId(std::int32_t id) { mTransUnitFormId = id; }
    bool isRemote() const { return mIsRemote; }
    void setRemote(bool remote) { mIsRemote = remote; }
    std::int32_t getBattleId() const { return mBattleId; }
    void setBattleId(std::int32_t battleId) { mBattleId = battleId; }
    bool isInFighting() const { return mInFighting; }
    void setInFighting(bool fighting) { mInFighting = fighting; }
    bool isUnderWater() const { return mIsUnderWater; }
    void setUnderWater(bool underWater) { mIsUnderWater = underWater; }
    std::int32_t getLastTorpedoShootingTime() const { return mLastTorpedoShootingTime; }
    void setLastTorpedoShootingTime(std::int32_t minute) { mLastTorpedoShootingTime = minute; }
    std::int32_t getBattleZeroTime() const { return mBattleZeroTime; }
    void setBattleZeroTime(std::int32_t minute) { mBattleZeroTime = minute; }
    bool getBattleGoingOutFlag() const { return mBattleGoingOutFlag; }
    void setBattleGoingOutFlag(bool goingOut) { mBattleGoingOutFlag = goingOut; }
    std::int32_t getRackVariant() const { return mRackVariant; }
    const std::string& getStatus() const { return mStatus; }
    const std::string& getStatusKey() const { return mStatus; }
    // Loading meeting unloading shows both; an empty key is no status.
    void setStatus(const std::string& key);
    bool isLoadingCargo() const;
    float getCriticalFuel() const { return mCriticalFuel; }
    float getFuelUsed() const { return mFuelUsed; }
    // The fuel burnt since the economist last counted it; the count starts
    // again from 0.
    float takeFuelUsed()
    {
        const float used = mFuelUsed;
        mFuelUsed = 0.0f;
        return used;
    }
    float getAirGunsAmmo() const { return mAirGunsAmmo; }
    void setAirGunsAmmo(float weight) { mAirGunsAmmo = weight; }
    // The modification's "AmmoWeight": the gun ammunition it carries in full.
    float getAmmoWeight() const { return mAmmoWeight; }
    std::int32_t getPreparationTime() const { return mPreparationTime; }
    // Null for ships.
    SLAmmoLoadout* getLoadout() const { return mLoadout.get(); }
    // What a supply ship carries for its whole formation; not saved.
    AmmoTemplate& getSupplyTemplate() { return mSupplyTemplate; }

    // Fuel: `minutes` of strategic time at `speed` (the units of the cruising
    // speed); false, spending nothing, when the tank is already empty.
    bool expendFuel(double minutes, float speed);
    // The fuel to cover `distance` (map units over the map scale) at `speed`
    // plus a tenth; a tenth of the capacity when either is not positive.
    void setCriticalFuel(float distance, float speed);
    // The battles' form of the same reserve: judged against the top speed,
    // and a tenth of the hourly rate for a unit that goes nowhere.
    void setFuelUse(float distance, float speed);
    // Takes fuel from `pool` at two units a minute; true when the unit takes
    // nothing (full, scouting, no pool), false when it took fuel.
    bool refuel(double minutes, float* pool);
    // Takes what fits from `other`; true when the tank is then full.
    bool takeFuelFrom(SLUnit& other);

    // Airplanes only: the rack variant of the unit's model; a variant the
    // model lacks is refused unless `forced` (then the rack is empty).
    bool setRackVariant(std::uint8_t variant, bool forced);
    // Fills the hold to the template (the supply template in supply mode, in
    // rounds of ten of each entry); without `free` only ammunition the
    // owner's economist has available.
    void refill(bool supplyMode, bool clearFirst, bool free);
    // Resupply at sea from another unit's hold; `budget` caps each move of
    // gun ammunition.
    void replenishFrom(CargoHold& source, float budget, bool ownTemplate);
    // The template's share in the hold by weight (0 to 1); 0 without a hold.
    float getAmmoFraction() const;
    // Target classes 1 ship, 2 airplane, 3 submarine, 4 building.
    bool isRackSuitedFor(std::int32_t targetClass) const;
    // Starts (minutes above 0) or ends an ammunition change.
    void setAmmoChangeTime(std::int32_t minutes);

private:
    void readUnitType();
    void makeCargoHold();
    void readFuelParams();
    void rebuildAmmoTemplate();
    void addSuperRifles();
    void loadPersons(const ObjectAttributeRef& node);
    // Rescue or loss of one person of a lost unit.
    void loseCrewPerson(SLPerson& person, bool usa);
    bool rescuePerson(SLPerson& person) const;
    bool takePersonAboardShipOf(const SLFormation* formation, SLPerson& person) const;
    void reportLostPerson(const SLPerson& person, const StringW& title) const;
    std::string formatAmmoTemplate() const;
    void parseAmmoTemplate(const std::string& text);
    ObjectAttributeRef writeBattleAmmo() const;
    void makeLoadout();
    void loadRack(const ObjectAttributeRef& node);
    void applyRackToTemplate(const SLAmmoAmounts& rack, bool adding);
    bool refillEntry(const std::string& name, float amount, bool supplyMode);
    const SLEconomist* findOwnerEconomist() const;

    std::int32_t mId;
    std::string mNameId;
    std::int32_t mNumber = -1;
    std::int32_t mFormationId = -1;
    std::int32_t mAirgroupId = -1;
    std::int32_t mTransUnitFormId = -1;
    ObjectAttributeRef mModification;
    std::unique_ptr<CargoHold> mCargo;
    std::unique_ptr<SLMen> mCrew;
    std::unique_ptr<TrackedObject> mPersons;
    float mHealth = 1.0f;
    float mMaxHealth = 1.0f;
    float mAmmoWeight = 0.0f;
    float mAirGunsAmmo = 0.0f;
    AmmoTemplate mAmmoTemplate;
    AmmoTemplate mSupplyTemplate;
    std::unique_ptr<SLAmmoLoadout> mLoadout;
    std::int32_t mRackVariant = -1;
    float mFuel = 0.0f;
    float mMaxFuel = 0.0f;
    float mFuelConsumption = 0.0f;
    float mCriticalFuel = 0.0f;
    float mFuelUsed = 0.0f;
    float mSpeed = 0.0f;
    float mMaxSpeed = 0.0f;
    bool mIsRemote = false;
    std::int32_t mBattleId = -1;
    std::int32_t mKind = KIND_AIRPLANE;
    std::string mTypeClass;
    std::string mStatus = "IDS_FT_None";
    bool mInFighting = false;
    float mAAVitality = 2000.0f;
    float mMaxAAVitality = 2000.0f;
    std::int32_t mRadarRange = 0;
    bool mIsUnderWater = false;
    std::int32_t mPreparationTime = 0;
    std::int32_t mUpgradeTime = 0;
    std::int32_t mLastTorpedoShootingTime = 0;
    std::int32_t mBattleZeroTime = 0;
    bool mIsJammer = false;
    bool mBattleGoingOutFlag = false;
    bool mIsTransport = false;
    bool mIsTanker = false;
    float mUnitRepairRate = 0.5f;
    std::int32_t mPassengers = 0;
    std::int32_t mTypeNumber = 0;
    float mWeight = 0.0f;
    std::int32_t mCrewSize = 0;
    std::int32_t mMinCrew = 0;
};
