#pragma once

#include "ObjectAttribute.h"
#include "SLMortalityProcess.h"
#include "ScriptTarget.h"
#include "TextConvert.h"
#include "TrackedObject.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CargoDocks;
class CargoHold;
class CargoManager;
class SLDocker;
class SLCommander;
class SLEconomist;
class SLEnemyFinder;
class SLFormation;
class SLMen;
class SLPerson;
class SLPlayer;
class SLBaseBuilder;
class SLBaseMarker;
class SLReinforcementPlanner;
class SLScoutManager;
class SLUnit;

// One base of the campaign: a place in a zone that belongs to a player and
// keeps a dry and a liquid store, buildings, people and persons, units not
// yet formed, and the formations lying on it (`Formations`) or calling it
// home (`RegFormations`).  Owns its stores, men, enemy finder, scouts,
// commander and planner.  The base manager creates, numbers and deletes
// bases; everyone else finds them by id there.  Script objects of a base
// find nothing once it is gone.  Main thread only.
class SLBase : public ScriptTarget
{
public:
    static constexpr std::uint8_t NO_PLAYER = 255;

    // Option bits of `Options`; the base options window names them.
    enum Option : std::int32_t
    {
        FUEL_LEVEL_OPT = 1,
        AUTO_MEN_ORDERING_OPT = 2,
        AUTO_BUILDING_OPT = 4,
        AUTO_AMMO_ORDERING_OPT = 8,
        AUTO_RES_EXPORT_OPT = 16,
        AUTO_BUILDING_UPGRADE_OPT = 32,
        AUTO_BUILDING_REPAIR_OPT = 64,
        AUTO_SUPER_AMMO_ORDERING_OPT = 128,
        AUTO_REINFORCE_FORMS_OPT = 256,
        AUTO_EQUIP_OPT = 512,
        AUTO_TRAINING_OPT = 1024,
        MONEY_LEVEL_OPT = 2048
    };

    // `configNode` is the base's node under the game parameters' "Bases";
    // its name is the base's name.
    SLBase(std::int32_t id, const ObjectAttributeRef& configNode);
    ~SLBase();
    SLBase(const SLBase&) = delete;
    SLBase& operator=(const SLBase&) = delete;

    std::int32_t getId() const { return mId; }
    const ObjectAttributeRef& getConfigNode() const { return mConfigNode; }
    // The configuration node's name.
    std::string getName() const;
    std::int32_t getZoneId() const { return mZoneId; }
    void setZoneId(std::int32_t zoneId) { mZoneId = zoneId; }
    const Ogre::Vector2& getPosition() const { return mPosition; }
    // The map position read from the configuration is kept unless a base is
    // placed by hand (a map without geography).
    void setPosition(const Ogre::Vector2& position) { mPosition = position; }
    std::uint8_t getPlayerId() const { return mPlayerId; }
    // The owner alone; the change of hands with its losses comes with the
    // capture of zones.
    void setOwner(std::uint8_t playerId) { mPlayerId = playerId; }
    // The base changes hands with its zone: a previous owner loses its
    // persons, formations, people and special goods there, and the base
    // takes the options that suit the new owner.
    void setPlayerId(std::uint8_t playerId);

    // 0 the dry store, 1 the liquid store; any other kind is logged and
    // gives null (a corrupt saved hold may name one).
    CargoHold* getCargoStore(std::int32_t kind) const;
    CargoHold& getAmmoNeeds() const { return *mAmmoNeeds; }
    // The zone's text for the base's name, with the id in debug mode.
    StringW getDisplayName() const;

    bool isMainBase() const { return mIsMainBase; }
    // The marker shows the owner's main-base picture or its plain one.
    void setMainBase(bool mainBase);
    bool isMetropoly() const { return mIsMetropoly; }
    // A home-country base stores without limit; clearing the flag gives no
    // limit back.
    void setMetropoly(bool metropoly);
    float getVisibleRange() const { return mVisibleRange; }
    // Map-scaled ranges for the enemy finder; the ring follows the larger.
    void setDetectionRanges(float rangeA, float rangeB);
    // The ring of what the base sees, of the radius in map units: showing
    // a shown ring or hiding a hidden one does nothing, and refreshing
    // changes only a shown ring.
    void showVisibleRange(float radius);
    void hideVisibleRange();
    void refreshVisibleRange(float radius);
    bool isVisibleRangeShown() const;
    // The marker, name label and ring on the map.
    const SLBaseMarker& getMarker() const { return *mMarker; }

    // An unknown id does nothing.  The formation is now on this base and
    // registered here, its planner learns of its arrival (not of one formed
    // here) and the commander no longer counts it out on a patrol or a hunt.
    void addFormation(std::int32_t formationId, bool changeAirAmmo);
    // Off the base; it stays registered here.
    void removeFormation(std::int32_t formationId);
    TrackedObject& getFormations() { return mFormations; }
    TrackedObject& getRegFormations() { return mRegFormations; }
    // The first formation on the base of that type name, lowest id first.
    SLFormation* findFormationOfType(const std::string& typeName) const;

    void addUnformedUnit(std::int32_t unitId);
    void removeUnformedUnit(std::int32_t unitId);
    const std::set<std::int32_t>& getUnformedUnits() const { return mUnformedUnits; }
    // Unformed units of the kind plus the formations' counts; vanished unit
    // ids count for nothing.
    std::int32_t getShipCount() const;
    std::int32_t getAirplaneCount() const;

    // True for an empty mask only when no option is set.
    // Whether attackers who win a battle here take the base; otherwise they
    // retreat.
    bool isCaptureEnabled() const { return mCaptureEnabled; }
    void setCaptureEnabled(bool enabled) { mCaptureEnabled = enabled; }

    bool hasOptions(std::int32_t mask) const;
    void setOption(std::int32_t mask, bool on);
    std::int32_t getOptions() const { return mOptions; }
    // Whether automatic spending may touch the owner's money.
    bool isMoneyAboveLevel() const;
    float getMoneyLevel() const { return mMoneyLevel; }
    void setMoneyLevel(float level) { mMoneyLevel = level; }
    float getFuelLevel() const { return mFuelLevel; }
    void setFuelLevel(float level) { mFuelLevel = level; }
    // The user's side: its options, levels, scouting and air attacks as a
    // new base of the user has them.
    void setDefaultOptions();
    // Ammunition the user's bases keep back when they rearm formations.
    float getAmmoReserve() const;

    std::int32_t getPeopleCapacity() const;
    // Negative when more people are on the base than it houses.
    std::int32_t getFreePeopleCapacity() const;
    SLMen& getMen() const { return *mMen; }
    TrackedObject& getPersons() { return mPersons; }
    std::int32_t getPersonsCount() const { return static_cast<std::int32_t>(mPersons.size()); }
    // The buildings by kind; each kind's "Buildings" child lists them.
    const ObjectAttributeRef& getBuildings() const { return mBuildings; }
    SLBaseBuilder& getBuilder() const { return *mBuilder; }
    // The buildings of every kind together.
    std::int32_t getTotalBuildingCount() const;
    // One of the kinds the base has buildings of, drawn from the synchronised
    // stream (houses twice as often); false when it has none of them.
    bool getRandomBuildingKind(std::string& name) const;
    // The zone's extraction follows the number of mines.
    void updateMineIncome();
    // Buildings of the kind were finished ("building"), upgraded
    // ("upgrade"), repaired (another work type), or added, removed or
    // cancelled (empty work type: the effect alone).  Tells the mission and,
    // on the user's started base, the player, then applies the kind's effect
    // on the base.
    void onBuildingChanged(const std::string& buildingName, const std::string& workType, bool important);
    // Buildings of the kind were lost: the effect shrinks with them.
    void onBuildingLost(const std::string& buildingName);
    // The kind's effect on the base follows the buildings it has now, with
    // nobody told.
    void reapplyBuildingEffect(const std::string& buildingName) { applyBuildingEffect(buildingName); }
    // Deaths among the people and in the zone over the period; hospitals
    // lower them, the latitude too.
    void updateHealth(float minutes);
    // The monthly share of people that die now.
    float getMortalityRate() const;
    // Too few houses sour the mood, churches lift it and that of the crews
    // on the base while their room lasts.
    void updateMood(float minutes);
    bool canHostAircraft(const SLUnit& unit) const;
    // Only air formations need the airfield; vanished units count for
    // nothing.
    bool canHostFormation(const SLFormation& formation) const;
    bool canHostFormations(const std::vector<SLFormation*>& formations) const;

    // One pass of automatic building: repairs, new buildings along the
    // owner's strategy's list, one upgrade, as the options ask.
    void autoBuild();
    void setSkipAutoBuild(bool skip) { mSkipAutoBuild = skip; }
    bool isSkipAutoBuild() const { return mSkipAutoBuild; }
    // Where the next walks of automatic building start: offensive and
    // defensive lists, building and upgrade walks.
    std::uint8_t getBuildPosition(bool defence) const { return defence ? mBuilingPosD : mBuilingPosA; }
    std::uint8_t getUpgradePosition(bool defence) const { return defence ? mBuilingUpgPosD : mBuilingUpgPosA; }
    void setBuildPositions(std::uint8_t offensive, std::uint8_t defensive);
    void setUpgradePositions(std::uint8_t offensive, std::uint8_t defensive);
    // The engineers aboard the formations on the base come ashore while the
    // base houses them; the number moved.
    std::int32_t takeAllEngineersFromUnits();

    std::int32_t getBattleId() const { return mBattleId; }
    // The strategic minute of the last battle here; 0 when none was fought.
    std::int32_t getLastBattleTime() const { return mLastBattleTime; }
    void setLastBattleTime(std::int32_t minute) { mLastBattleTime = minute; }
    // Any id but -1 starts a battle at the base: the builder pauses until
    // the id goes back to -1, when a base that repairs by itself queues the
    // repairs of its damaged kinds.
    void setBattleId(std::int32_t battleId);
    float getMaxAirplaneWeight() const { return mMaxAirplaneWeight; }
    void setMaxAirplaneWeight(float weight) { mMaxAirplaneWeight = weight; }

    void addMortalityProcess(std::int32_t type, std::int32_t maxTime);
    const std::vector<std::unique_ptr<SLMortalityProcess>>& getMortalityProcesses() const
    {
        return mMortalityProcesses;
    }

    // Cargo orders leaving the base, and its stores as far as they are not
    // promised to those orders or to the docks' loading jobs.
    CargoManager& getCargoManager() const { return *mCargoManager; }
    // The docks the base works with: its own unless others were put in.
    CargoDocks* getDocks() const { return mDocks; }
    // Null gives the base its own docks back.
    void setDocks(CargoDocks* docks);
    SLDocker& getDocker() const { return *mDocker; }
    // The weight the docks move per unit and day.
    float getDockerRate() const;
    // The store's goods free of promises (0 dry, 1 liquid); negative while
    // promises exceed the stock, 0 for a store of no capacity.
    float getStoredAmount(std::int32_t store, const std::string& kind, const std::string& name) const;
    std::int32_t getStoredCount(const std::string& kind, const std::string& name) const;
    // Everything of the resource held, promised or not.
    float getResourceAmount(const std::string& name) const;
    struct SupplyResult
    {
        bool fuelTaken = false;
        bool holdChanged = false;
    };
    // Ammunition and fuel from the stores.
    SupplyResult supplyUnit(SLUnit& unit);
    // The docks equip every unit of the formation: fuel unless the base
    // keeps its fuel level, ammunition unless the formation is nearly full or
    // the base keeps its reserve.
    void supplyFormation(const SLFormation& formation);
    // Promises shrink to what the stores still hold: orders first, in
    // destination order, then the docks' loading jobs.
    void fitReservationsToStores();
    // Goods rot in the stores over the minutes; better stores lose less.
    void applyStorageLoss(float minutes);
    // The ammunition the registered formations want and the owner may have.
    void updateAmmoNeeds();
    // Orders people of the kind (0 to 3) from `source` towards `target`;
    // the number wanted, also when too few to order (then nothing is
    // ordered).
    std::int32_t orderMenDelivery(std::int32_t kindIndex, std::int32_t target, std::int32_t amount, SLBase& source);

    // The record named by the id under `parent`: the base's values, its
    // formations, unformed units and persons by id or name, deep copies of
    // its stores, people and buildings, and the sections of what it owns.
    // False when an owned part cannot save itself.
    bool save(const ObjectAttributeRef& parent) const;
    // False without the record (nothing read) or when an owned part fails
    // (what was read stays).  Formations and persons must exist first; ids
    // and names naming none are skipped.  The base keeps copies of the
    // record's nodes, never the nodes themselves.
    bool load(const ObjectAttributeRef& parent);

    // A new formation of the type for the owner on the base, holding the
    // unformed units (only those of `unitIds` when given) its contents take,
    // ships before aircraft; the aircraft are supplied by the docks.  Null
    // (logged) for a type the owner cannot make.
    SLFormation* form(const std::string& formationType, const std::set<std::int32_t>* unitIds = nullptr);
    // The formation's units become unformed units of the base and the
    // formation goes (put off with `withDelay`); a transport formation of
    // airplanes carried as cargo is only emptied.  Null does nothing.
    void disbandFormation(SLFormation* formation, bool withDelay);
    // The root `joining` lying here joins `target` lying here; false (nothing
    // changes) otherwise.
    bool joinFormations(SLFormation* target, SLFormation* joining);
    // The computer player's tidying: small formations join into larger ones
    // and lone tanker groups join formations short of tankers.  The keys mix
    // in a draw of the synchronised stream per formation.
    void mergeSmallFormations(std::int32_t maxShips, std::int32_t maxAirplanes);
    bool hasFormationOfType(const std::string& typeName) const { return findFormationOfType(typeName) != nullptr; }
    static bool isTransportFormation(const SLFormation& formation);
    // The formation manager destroys it at the end of the player's step.
    static void destroyFormationWithDelay(std::int32_t formationId, const std::string& text);
    // One strategic minute of the base's own life, run from the step of the
    // economist of the zone's owner: trade, supply and people orders, the
    // building work, the cargo orders and docks, recruitment, the enemy
    // finder, the stores' decay, the people's mood, health and training and
    // the general commander's daily cheer.
    void update(SLEconomist& economist);
    // The scouts' part of the step: without scouts out the manager decides
    // on sending; otherwise every 5 minutes the ring moves on, a shown ring
    // follows the scouts beyond the base's own range, and at war the
    // commander hears of what they met.
    void updateScouts(std::uint32_t minute);
    bool isFirstUpdate() const { return mIsFirstUpdate; }
    // A week's recruits in the home country, as far as the base houses them.
    void recruit();
    // The owner's general commander staying here lifts every mood below 0.8
    // on the base and in its formations by his charisma.
    void cheerByGeneralCommander();
    // Surplus oil, iron and aluminium go to the main base; a zone without
    // oil of its own asks a home-country base for oil every fourth day.
    void tradeResources(std::uint32_t minute, std::int32_t mainBaseId, SLEconomist& economist);
    // Production and shipping from the main base of what the registered
    // formations want.
    void orderAmmunition(SLBase& mainBase, SLEconomist& economist);
    // Engineers and soldiers, and the crews its formations need, from a
    // home-country or main base of the owner.
    void orderMen();
    // Whether a radio station of the base picks up a transmitter of those
    // powers at the map point.
    bool canHearRadio(const Ogre::Vector2& position, float powerHF, float powerVHF) const;
    // A building kind the base could start now and the minutes it would
    // take; false when there is none.
    bool getRandomValidBuilding(std::string& kind, std::int32_t& time) const;
    // Puts a person staying on the base aboard `unit`, or aboard the best of
    // `unitIds` for its branch; a full unit sends a man ashore first.
    bool placePersonInUnit(SLPerson* person, const std::vector<std::int32_t>* unitIds, SLUnit* unit);
    // The person goes aboard one of the formation's units and takes command
    // of it; false (nothing changes) when no unit takes him.
    bool seatCommander(SLPerson& person, SLFormation& formation);

    SLEnemyFinder& getEnemyFinder() const { return *mEnemyFinder; }
    SLScoutManager& getScoutManager() const { return *mScoutManager; }
    SLCommander& getCommander() const { return *mCommander; }
    SLReinforcementPlanner& getPlanner() const { return *mPlanner; }

private:
    void readPosition();
    // What lies on the base changed: its flag counts again.
    void refreshFlag() const;
    void callBuildingDoneHandler(const std::string& buildingName) const;
    void announceBuilding(const std::string& buildingName, const std::string& workType, bool important) const;
    void applyBuildingEffect(const std::string& buildingName);
    float readAirportWeight(std::int32_t level) const;
    float getDeathShare(float processShare) const;
    std::int32_t walkBuildOrder(const std::vector<std::string>& list, bool defence, bool computer);
    void walkUpgradeOrder(const std::vector<std::string>& list, bool defence);
    void loseToNewOwner();
    void losePerson(SLPerson& person, SLPlayer* oldOwner, bool usa);
    void destroyFormationsOnBase();
    void destroyWithUnits(std::int32_t formationId);
    void clearSpecialGoods();
    void setComputerOptions();
    std::int32_t countUnformed(std::int32_t kind) const;
    void exchangeSavedValues(const ObjectAttributeRef& section, bool loading);
    bool saveOwnedParts(const ObjectAttributeRef& section) const;
    void saveMortalityProcesses(const ObjectAttributeRef& section) const;
    void loadLinks(const ObjectAttributeRef& section);
    bool loadOwnedParts(const ObjectAttributeRef& section);
    void loadPersons(const ObjectAttributeRef& section);
    void loadBuildings(const ObjectAttributeRef& section);
    void loadMortalityProcesses(const ObjectAttributeRef& section);
    void placeUnformedUnits(SLFormation& formation, const std::set<std::int32_t>* unitIds);
    void releaseFormationUnits(SLFormation& formation);
    bool joinTankerGroup(SLFormation& formation, std::vector<std::int32_t>& tankerGroups);
    bool mergeIntoSmallest(SLFormation& formation, std::multimap<std::int32_t, std::int32_t>& queue,
                           std::int32_t maxShips, std::int32_t maxAirplanes);
    void runRandomPeriods(std::uint32_t minute);
    void importOil(float oilStock, SLEconomist& economist);
    void orderAmmoName(const std::string& kind, const std::string& name, const SLBase& mainBase,
                       SLEconomist& economist);
    bool sendManAshore(SLUnit& unit);

    std::int32_t mId;
    std::int32_t mZoneId = -1;
    ObjectAttributeRef mConfigNode;
    Ogre::Vector2 mPosition{-1000.0f, -1000.0f};
    std::uint8_t mPlayerId = NO_PLAYER;
    std::int32_t mSoldersCount = 0;
    std::int32_t mEngineersCount = 0;
    TrackedObject mFormations;
    TrackedObject mRegFormations;
    std::set<std::int32_t> mUnformedUnits;
    float mVisibleRange = 0.0f;
    bool mIsMetropoly = false;
    bool mIsMainBase = false;
    std::unique_ptr<CargoHold> mDryStore;
    std::unique_ptr<CargoHold> mLiquidStore;
    std::unique_ptr<CargoHold> mAmmoNeeds;
    ObjectAttributeRef mBuildings;
    std::unique_ptr<SLBaseBuilder> mBuilder;
    TrackedObject mPersons;
    std::unique_ptr<SLMen> mMen;
    std::uint8_t mBuilingPosA = 0;
    std::uint8_t mBuilingPosD = 0;
    std::uint8_t mBuilingUpgPosA = 0;
    std::uint8_t mBuilingUpgPosD = 0;
    bool mIsFirstUpdate = true;
    std::int32_t mBattleId = -1;
    float mMaxAirplaneWeight = 0.0f;
    float mFuelLevel = 0.0f;
    float mMoneyLevel = 0.0f;
    std::int32_t mOptions = 0;
    std::vector<std::unique_ptr<SLMortalityProcess>> mMortalityProcesses;
    bool mCaptureEnabled = true;
    std::int32_t mLastBattleTime = 0;
    bool mSkipAutoBuild = false;
    bool mForming = false;
    std::unique_ptr<SLScoutManager> mScoutManager;
    std::unique_ptr<SLEnemyFinder> mEnemyFinder;
    std::unique_ptr<SLCommander> mCommander;
    std::unique_ptr<SLReinforcementPlanner> mPlanner;
    std::unique_ptr<SLDocker> mDocker;
    std::unique_ptr<CargoManager> mCargoManager;
    CargoDocks* mDocks = nullptr;
    std::unique_ptr<SLBaseMarker> mMarker;
};
