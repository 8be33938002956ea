#pragma once

#include "BattlePlacerRecords.h"
#include "DlgListener.h"
#include "ModalOverlay.h"
#include "ObjectAttribute.h"
#include "SharedRef.h"
#include "StringTable.h"
#include "TLBattlePlacerView.h"
#include "TLPlacerHost.h"
#include "TextConvert.h"

#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace QM
{
class CListBoxGuiElementNew;
}

class AINode;
class NetDataChunk;
class TLAirstripUnit;
class TLArea;
class TLUnit;

// Deploys every player's ships, aircraft and formations into that player's
// deployment areas, before a battle and when reinforcements come.  The
// tactical level makes the one placer when it is made and keeps it until
// it goes; each battle resets it at its start, and a loaded battle sets it
// up again from its handed-over set-up.  Everything else reaches it through
// getSingletonPtr.  Main thread only.
class BattlePlacer : public ModalOverlay, public DlgListener, public TLBattlePlacerView
{
public:
    static constexpr const char* OVERLAY = "TL/BattlePlacer";
    static constexpr const char* AREAS_LIST = "TL/BP/AreasList";
    static constexpr const char* UNITS_LIST = "TL/BP/UnitsList";
    static constexpr const char* QUIT_BUTTON = "TL/BP/QuitPlacer";
    static constexpr const char* ADD_BUTTON = "TL/BP/AddUnit";
    static constexpr const char* DELETE_BUTTON = "TL/BP/DelUnit";
    static constexpr const char* ADD_MULTI_BUTTON = "TL/BP/AddUnitMulti";
    static constexpr const char* UNITS_OVERLAY = "TL/BattlePlacerUnitsList";
    static constexpr const char* PLACER_PANEL = "TL/BP/PlacerPanel";
    static constexpr const char* UNITS_PANEL = "TL/BP/UnitsPanel";
    static constexpr float PANELS_OPEN_LEFT = -10.0f;
    static constexpr float PANELS_CLOSED_LEFT = -276.0f;
    // The script that gives the interface back after the opening flight.
    static constexpr const char* FLIGHT_END_SCRIPT = "enable_interface()";
    static constexpr int PLAYERS = 8;
    // A stock read as unsigned above this is a count that went below zero.
    static constexpr std::uint32_t STOCK_BOUND = 100000;
    static bool isPlayerNumber(std::int32_t player) { return player >= 0 && player < PLAYERS; }
    // Mode bits of the placer's moves and turns.
    static constexpr std::int32_t MODE_RELATIVE_TURN = 1;
    static constexpr std::int32_t MODE_MOVED_BY_HAND = 4;
    static constexpr std::int32_t MODE_HELD_ONLY = 8;
    static constexpr std::int32_t MODE_NO_ZONE_TEST = 16;
    static constexpr std::int32_t MODE_NO_COLLISION_TEST = 32;

    // The screens' elements may be missing (a data set without them): each
    // missing one is logged and the placer works without it.
    explicit BattlePlacer(TLPlacerHost& host);
    ~BattlePlacer() override;
    BattlePlacer(const BattlePlacer&) = delete;
    BattlePlacer& operator=(const BattlePlacer&) = delete;

    // Null outside the placer's life.
    static BattlePlacer* getSingletonPtr() { return msSingleton; }

    Ogre::Overlay* getOverlay() override;
    void dialogClosed(const std::string& command) override { (void)command; }
    // Left for a placer that wants a say after the dialog's own operations.
    virtual void afterDialogHook() {}
    // The battle's saved section "BattlePlacer" (BattlePlacerSave.cpp).
    // save writes the values, bound to the members, and the collections;
    // false only for a null section.  load runs after the reset of the
    // battle start and initFromBattleInfo(true): it takes back what the save
    // holds, finds the waiting units' records and AI nodes again and shows
    // the placer as it was.  Damaged parts are logged and left out; a null
    // section loads nothing.  Both true otherwise.
    virtual bool save(const ObjectAttributeRef& section);
    virtual bool load(const ObjectAttributeRef& section);
    void serializeState(const ObjectAttributeRef& section, bool loading);

    // afterLoad false: the reset of every new battle.  afterLoad true: a
    // loaded battle takes the sides' modifications and its game mode from
    // its handed-over set-up, unless the battle planner made it; nothing is
    // reset then.  The limits are read again either way.
    void initFromBattleInfo(bool afterLoad);
    void clearDeployment();
    void setTimeOff() { mIsTimeOff = true; }
    // The battle planner hands over its set-up at once.
    void setGameDescriptor(const GameDescriptor& descriptor) { mGameDescriptor = descriptor; }

    // TLBattlePlacerView.  Records not created yet; 0 outside players 0..7.
    std::int32_t countPlayerUnits(std::int32_t player, bool planes, bool ships) const override;
    void createReinforcementUnits(std::int32_t player) override;
    std::int32_t getMaxPlanesInPlacer() const override { return mMaxPlanesCount; }
    std::int32_t getMaxShipsInPlacer() const override { return mMaxShipsCount; }
    const GameDescriptor& getGameDescriptor() const override { return mGameDescriptor; }
    bool isTimeOff() const override { return mIsTimeOff; }
    // The placer's screens are up.
    bool isShown() const { return mIsVisible; }

    // Appends the player's deployment areas in name order: in network play
    // "NetworkPlanerPlayer_<n>…", otherwise "Attack…" for the attacking side
    // and "Defend…" for the defending one.  Nothing without an area manager.
    void getPlayerAreas(std::vector<TLArea*>& out, std::uint8_t player) const;
    // A node whose records are all created no longer needs to be kept for
    // units to come.
    void releaseCompleteAINodes();
    // One line for the peers' comparison: the mode, the flags, the limits
    // and each player's waiting ships and planes.
    void writeDigest(std::ostream& out) const;

    // Creation of the units the placer holds.  Negative limits take the
    // placer's own; a limit reached is shown to the local player.  False
    // when the record's unit is not made now (refused, made already, or its
    // name taken); a record of another player throws.
    bool createUnit(const SharedRef<DelayedUnitInfo>& record, std::int32_t shipLimit, std::int32_t planeLimit,
                    std::int32_t player);
    // One more unit of the modification, from its first record not created.
    void createUnitByTemplateName(const std::string& modification, std::int32_t player);
    // Units of the modification the player still may bring; 0 for a new one.
    std::int32_t getUnitsQuantity(std::int32_t player, const std::string& modification);
    // Never below 0; the new count.
    std::int32_t changeUnitsQuantity(std::int32_t player, const std::string& modification, std::int32_t delta);
    // Empty when the plane has no owner.
    std::string getPlaneOwner(const std::string& planeName) const;
    // The starting tree's formations and units, readable, into the log.
    static void logUnits(const ObjectAttributeRef& tree, bool top);

    // The starting forces of a handed-over battle.  A player's whole tree
    // is parsed before its first unit is registered, so that parents, air
    // groups and plane owners are known.  Malformed records throw.
    // -1 without a number after the first "_"; 0 when it is no number.
    static std::int32_t parseIdFromName(const std::string& name);
    void parsePlayerStartingTree(const ObjectAttributeRef& tree, std::int32_t depth) override;
    void parseFormationStartingTree(const ObjectAttributeRef& record);
    void parseUnitStartingTree(const ObjectAttributeRef& record, std::list<AttributeRef>& planes,
                               std::list<AttributeRef>& ships);
    // The parent is the formation itself or one of its ancestors.
    bool isFormationHaveParent(std::int32_t formation, std::int32_t parent) const;
    // Always true; a second, different owner throws.
    bool addPlaneOwner(const AttributeRef& plane, const std::string& owner);
    // A formation record whose name or parent has no number is refused.
    void loadFormationTemplates(std::int32_t player, const ObjectAttributeRef& record) override;
    // A record that waits to be created by the placer.
    void registerUnit(const AttributeRef& record, std::uint8_t player, AINode* node) override;
    // A unit created from its record takes its slot in the formation.
    void registerUnit(TLUnit* unit, const AttributeRef& record) override;
    bool isCreatingReinforcements() const override { return mBattlePlacerMode == 4; }
    void logStartingTree(const ObjectAttributeRef& tree) override { logUnits(tree, true); }
    // Airstrips standing by themselves, on land and over water.
    static void collectFreeAirstrips(std::vector<TLAirstripUnit*>& land, std::vector<TLAirstripUnit*>& water);
    // The player's airstrip with the fewest parked and queued planes; the
    // first of equal loads; null for none.
    static TLAirstripUnit* findLeastLoadedAirstrip(const std::vector<TLAirstripUnit*>& strips,
                                                   std::int32_t player);
    static TLAirstripUnit* findLeastLoadedAirstrip(const std::vector<TLAirstripUnit*>& strips,
                                                   const std::function<bool(const TLAirstripUnit&)>& take);

    // Parks a plane of the starting tree on the least loaded airstrip of its
    // carrier or airfield; throws when the plane exists already, cannot be
    // made, or has no airstrip to go to.
    void onOwnerUnitCreateDone(const PlaneOwner& entry, std::int32_t player);

    // The placer's own moves: ships on the water, planes above the ground,
    // ground units never.  Mode bits: 4 moved by hand (frees its slot), 8
    // only a unit the placer holds, 32 no collision test.  False when the
    // move met another unit or a blocked point and was undone.
    bool moveUnitTo(TLUnit* unit, const Ogre::Vector3& position, std::int32_t mode) override;
    // The group's last slot in the zone takes over the unit's slot.
    void releaseFormationSlot(TLUnit* unit);
    // Back into the stock and out of the battle, a carrier's planes first;
    // nothing changes while one of its records is not created.
    void storeUnitWithoutMovableCheck(TLUnit* unit);
    void forgetUnit(TLUnit* unit);
    bool isUnitInPlacer(const TLUnit* unit) const;

    // Deployment zones.  Mode bits as moveUnitTo's, and: 1 a turn relative
    // to the present orientation, 16 a group turn without the zone test.
    // The debug switch that lets the player command every unit also lets
    // him move and turn them out of their zones.
    // Every player's active zone: in network play his first area; in single
    // play the nearest pair of the local player's and his rival's areas.
    void setNearestActiveZones();
    // The local player's camera flies to the area.  Nothing for null.
    void setActiveZone(TLArea* area, std::int32_t player);
    const std::string& getActiveZoneName(std::int32_t player) const;
    void selectAreaInList(const std::string& name) override;
    // Planes and ships standing in the area that the placer did not place;
    // player 255 counts every player's.  The counter, when given, gets 1 a
    // plane and 4 a ship.  (false, false), logged, for an unknown area.
    std::pair<bool, bool> isAnyUnitsInArea(const std::string& name, std::uint8_t player,
                                           std::int32_t* counter = nullptr) const;
    // Turns the group about its centre; a unit that would leave the zones
    // stays where it is.
    void checkUnitOutOfZone(std::int32_t player, const std::vector<TLUnit*>& units, float angle, std::int32_t mode);
    // A turn that makes the unit touch another is undone, the ship's
    // heading excepted.
    void rotateUnit(TLUnit* unit, float angle, std::int32_t mode);
    bool moveUnitsInZone(std::int32_t player, const std::vector<TLUnit*>& units, const Ogre::Vector3& target,
                         std::int32_t mode) override;
    // The area's place: its node's position (zero without a node).
    static Ogre::Vector3 getAreaPosition(const TLArea& area);
    SharedRef<UnitPlacement> findUnitPlacement(const TLUnit* unit) const;
    SharedRef<DelayedUnitInfo> findDelayedUnitInfo(const TLUnit* unit) const;

    // Reinforcements (BattlePlacerReinforcements.cpp).
    // Dead ships standing in the player's areas sink out of sight: their
    // base goes 100 below the sea and they are hidden.  Their parts and
    // everything living stay.
    void hideWrecksInAreas(std::int32_t player);
    // What the other side has on the map; "waiting" adds what the placer
    // still holds for it.
    struct OpposingForces
    {
        std::int32_t planes = 0;
        std::int32_t planesWaiting = 0;
        std::int32_t ships = 0;
        std::int32_t shipsWaiting = 0;
        std::int32_t ground = 0;
        std::int32_t submarines = 0;
        std::int32_t allWaiting() const { return planesWaiting + shipsWaiting; }
    };
    // Player 1's list answers for player 0, player 0's for everybody else.
    static OpposingForces measureOpposingSide(std::int32_t player);
    // The later area of the first pass that finds one: free of units, then
    // holding planes only, then any.  Null for no area.
    TLArea* chooseReinforcementArea(const std::vector<TLArea*>& areas) const;
    // Draws one synchronised number, and a second one for the classes whose
    // choice is a gamble; higher comes first.
    static float reinforcementScore(const DelayedUnitInfo& record, const OpposingForces& forces);
    // Ships (first) and planes (second) one wave may bring against the
    // other side's forces, within the placer's limits.
    std::pair<std::int32_t, std::int32_t> reinforcementLimits(const OpposingForces& forces) const;
    // The player's waiting units that are not in an air group, best first
    // (equal scores in key order), with how many of them are planes and
    // ships by the kind each record already knows.  A record of another
    // player throws.
    std::vector<SharedRef<DelayedUnitInfo>> rankReinforcements(std::int32_t player, const OpposingForces& forces,
                                                               std::int32_t& planes, std::int32_t& ships) const;
    // Ranks the player's waiting units and creates what the limits let in;
    // nothing when the limits would cut a large reserve to a trickle.
    void createReinforcementWave(std::int32_t player);

    // Automatic deployment.  One run places one player's forces: his
    // waiting units are created within the limits, each takes its slot,
    // planes park on their owner or spread over the aircraft templates, and
    // what finds no place goes back into the stock.
    using UnplacedLists = std::array<std::list<TLUnit*>, PLAYERS>;
    using PlacedFlags = std::array<bool, PLAYERS>;
    void deployUnits(std::int32_t player);
    void makeInitialDeploy(std::int32_t player);
    void removeUndeployed();
    void tryToPlaceUnits(std::uint8_t player, UnplacedLists& unplaced, PlacedFlags& placed);
    void tryToPlaceAirplanes(std::uint8_t player, UnplacedLists& unplaced);
    void tryToPlaceUnitsInSmallFormationAndClearUnplaced(std::uint8_t player, PlacedFlags& placed,
                                                         UnplacedLists& unplaced);
    // Throws for a record filed under another player.
    void checkUnitsMapErrors();
    // The player's area with the greatest sum of distances to his rival's
    // areas; null without a record of the unit; a carrier keeps its own zone.
    TLArea* chooseDeployZone(UnitPlacement& placement);
    Ogre::Vector3 getFormationOffset(std::int32_t formation) const;
    void notifyOwnerPlaced(const std::string& unitName, std::int32_t player);
    std::string getStateString() const;
    // The first creation's limits of ships (first) and planes (second).
    std::pair<std::int32_t, std::int32_t> initialLimits(std::int32_t player) const;
    // False when the unit was listed already.
    static bool addUnplacedUnit(UnplacedLists& unplaced, TLUnit* unit);

    // The units list: a row per modification still in stock.
    void buildUnitTypesList();
    void rememberSelectedTypes();
    void restoreSelectedTypes();
    // Writes the modification's parameter lines into the text; plane tells
    // the kind.  The planner's menu lends one while it exists.
    using ModificationDescriber =
        std::function<void(const ObjectAttributeRef& modification, bool plane, StringW& text, int width)>;
    static void setModificationDescriber(ModificationDescriber describer);
    void showTypeHints();

    // The buttons and the areas list.  Adding and storing change the battle:
    // they go as commands of these kinds, which every machine runs alike.
    static constexpr std::uint16_t ADD_UNIT_COMMAND = 30;
    static constexpr std::uint16_t ADD_MULTIPLE_COMMAND = 31;
    static constexpr std::uint16_t STORE_UNIT_COMMAND = 32;
    void actionPerformed(OgreExt::ActionEvent* event) override;
    void sendAddUnitClick();
    void sendAddMultipleClick();
    void sendStoreUnitClick();
    // A command read whole: what it does when its cycle runs, or null with
    // the reason it may not run (a player out of range, a payload short or
    // with bytes left over, a count the payload cannot hold).
    using PlacerAction = std::function<void()>;
    PlacerAction onAddUnitClickFromNet(const NetDataChunk& chunk, std::string& fault);
    PlacerAction onAddMultipleClickFromNet(const NetDataChunk& chunk, std::string& fault);
    PlacerAction onStoreUnitClickFromNet(const NetDataChunk& chunk, std::string& fault);
    // One unit of each path.  Unless skipCheck, a path of a kind that units
    // the placer does not hold already stand in the zone refuses the whole
    // command before anything is made.
    void addUnitsOfTypes(std::int32_t player, const std::set<std::string>& paths, const std::string& zone,
                         bool skipCheck);
    // Up to the count of each path, never more than the stock; the blocked
    // kinds are skipped.
    void addSeveralUnits(std::int32_t player, const std::map<std::string, std::int32_t>& entries,
                         const std::string& zone);
    // Only the player's own units that the placer holds go back.
    void storeUnitsByName(std::int32_t player, const std::vector<std::string>& names);
    // The placer's screens (BattlePlacerInterface.cpp).  Opening shows the
    // overlays and the local player's areas in his side's colour; closing
    // hides them, gives the minimap back as it was and, in single play,
    // turns the other side to face his.  initial refills the areas list.
    void showPlacer(bool visible, bool initial);
    // Only the screens go when the battle ends: its AI nodes and units are
    // gone by then, so nothing of the battle is turned or released.
    void hidePlacerScreens();
    using ModalOverlay::show;
    void show(bool initial);
    // Both panels slide in or out together.
    void showPanels(bool open);
    void fillAreasList();
    // The opening camera flight over the local player's active zone and his
    // rival's; nothing when either zone is unknown or without the camera.
    void enableInterface();
    // The flight's keys for the player's zone (centre, first dimension) and
    // the rival's; groundAt gives the height under a point.
    static std::vector<TLOverviewPathPoint> computeOpeningFlight(const Ogre::Vector3& mine, float mineSize,
                                                                 const Ogre::Vector3& other, float otherSize,
                                                                 const std::function<float(float, float)>& groundAt);

    // The placer's own action listener of the units list.
    class UnitTypesListener : public OgreExt::ActionListener
    {
    public:
        explicit UnitTypesListener(BattlePlacer& placer) : mPlacer(placer) {}
        // A null event asks for the shown rows' tooltips.
        void actionPerformed(OgreExt::ActionEvent* event) override;

    private:
        BattlePlacer& mPlacer;
    };

    std::int32_t mBattlePlacerMode = 3;
    bool mIsVisible = false;
    bool mIsInitialDeploy = true;
    bool mIsTimeOff = false;
    bool mIsFirstTime = true;
    bool mIsMinimapVisible = true;
    bool mIsCameraFly = false;
    // The placer's panels slid in, the minimap folded away for them.
    bool mPanelsOpen = false;
    AttributeRef mCurrentRootFormation;
    // Each root formation's slot template, by the root's number: a unit
    // takes its slot from its own root's, whichever player's tree was read
    // last.
    std::map<std::int32_t, AttributeRef> mRootTemplates;
    StringTable mStrings;
    std::array<AttributeRef, PLAYERS> mModificationsByPlayer;
    GameDescriptor mGameDescriptor;
    std::map<std::string, std::map<std::string, std::int32_t>> mCurrentFormationsCount;
    std::multimap<std::int32_t, SharedRef<UnitPlacement>> mUnits;
    std::list<TLUnit*> mUndeployedUnits;
    std::list<TLUnit*> mPlanes;
    std::map<std::int32_t, std::int32_t> mSlotGroupByType;
    std::map<std::int32_t, TLUnit*> mAirgroupsLinks;
    std::list<std::int32_t> mAirgroups;
    std::map<std::uint8_t, std::list<DelayedUnitInfo*>> mInitialUnits;
    struct UnitsCount
    {
        std::int32_t ships = 0;
        std::int32_t planes = 0;
    };
    std::array<UnitsCount, PLAYERS> mInitialUnitsCount;
    std::int32_t mMaxShipsCount = 10;
    std::int32_t mMaxPlanesCount = 30;
    QM::CListBoxGuiElementNew* mAreasList = nullptr;
    QM::CListBoxGuiElementNew* mUnitsList = nullptr;
    std::map<std::string, StringW> mTypeHints;
    std::vector<std::map<std::string, std::int32_t>> mUnitsQuantityByPlayer;
    std::map<StringW, std::string> mUnitsListKeys;
    std::set<std::string> mSelectedTypeKeys;
    std::map<StringW, std::string> mAreaNames;
    std::map<std::int32_t, StringW> mUnitTypeNames;
    std::vector<std::string> mActiveZoneNames;
    std::map<std::int32_t, std::int32_t> mFormationParents;
    std::map<std::int32_t, SharedRef<FormationInfo>> mFormationsInfo;
    std::vector<std::multimap<std::string, SharedRef<DelayedUnitInfo>>> mDelayedUnitsByPlayer;
    std::map<std::string, PlaneOwner> mPlaneOwners;
    std::list<AttributeRef> mStartingPlanes;
    std::list<AttributeRef> mStartingAirgroupShips;
    UnitTypesListener mUnitTypesListener{*this};

private:
    void listenToElements();
    void stopListening();
    void resetSlotGroups();
    void readUnitTypeNames();
    void readLimits();
    void takeBattleInfo();
    void resetForNewBattle();
    std::int32_t countLiveUnits(DelayedUnitInfo& record, std::int32_t player) const;
    bool refuseForLimit(const DelayedUnitInfo& record, std::int32_t count, std::int32_t limit);
    void takeFromStock(const DelayedUnitInfo& record, std::int32_t player);
    void settleStartingPlanes();
    static AttributeRef loadRootTemplate(const std::string& name);
    void takeIntoAirgroup(std::int32_t airgroup, std::uint8_t player);
    void queueForInitialDeploy(DelayedUnitInfo& record, std::int32_t kind);
    void linkAirgroup(TLUnit& unit, std::int32_t airgroup);
    // False when no template has the unit's slot.
    bool findSlot(UnitPlacement& placement, std::int32_t type, const AttributeRef& root);
    // The template of the formation's root; the last root read without one.
    AttributeRef rootTemplateOf(std::int32_t formation) const;
    bool collides(TLUnit& unit, const Ogre::Vector3& position) const;
    // The unit itself or one of its turrets, guns and decks, which stand on
    // it wherever it goes.
    static bool isOwnPart(const TLUnit& other, const TLUnit& unit);
    static bool touchesAnother(const TLUnit& unit);
    void markMovedByHand(TLUnit* unit);
    bool isInZones(const std::vector<TLArea*>& zones, const Ogre::Vector3& position) const;
    bool isLocalPlayer(std::int32_t player) const;
    void refuseOutOfZone(std::int32_t player) const;
    // False, logged, when a record of the unit was never created.
    bool returnToStock(TLUnit& unit);
    // Automatic deployment's steps.
    SharedRef<DelayedUnitInfo> findRecord(const DelayedUnitInfo* record) const;
    void tellCannotPlace(TLUnit& unit);
    void parkOnOwner(TLUnit& plane, TLUnit& owner);
    bool placeCarrierBorne(std::int32_t formation, UnitPlacement& placement, UnplacedLists& unplaced);
    void placeBySlot(TLUnit& unit, const Ogre::Vector3& position, const UnitPlacement& placement,
                     UnplacedLists& unplaced, PlacedFlags& placed);
    bool placeInSmallFormation(TLUnit& unit, std::int32_t player);
    StringW typeHint(const std::string& path, const DelayedUnitInfo& info);
    StringW rowTitle(const std::string& path, const DelayedUnitInfo& info);
    // Manual placement's steps.
    void sendCommand(std::uint16_t kind, const std::function<void(NetDataChunk&)>& write);
    void runCommand(std::uint16_t kind, const NetDataChunk& chunk);
    std::vector<std::string> selectedPaths() const;
    std::int32_t stockOf(std::int32_t player, const std::string& path) const;
    bool isKindBlocked(const std::string& path, const std::pair<bool, bool>& present) const;
    void adoptZone(std::int32_t player, const std::string& zone);
    void refreshListAfterCommand(std::int32_t player);
    // The placer's screens' steps.
    std::vector<TLArea*> shownAreas() const;
    void openPlacer(const std::vector<TLArea*>& areas, bool initial);
    void closePlacer(const std::vector<TLArea*>& areas);
    void hideScreens(const std::vector<TLArea*>& areas);
    void turnRivalsToFace();
    // The saved section's collections (BattlePlacerSave.cpp).
    void saveFormations(const ObjectAttributeRef& section);
    void saveAirgroups(const ObjectAttributeRef& section);
    void saveStock(const ObjectAttributeRef& section);
    void saveUnits(const ObjectAttributeRef& section);
    void saveDelayedUnits(const ObjectAttributeRef& section);
    void loadFormations(const ObjectAttributeRef& section);
    void loadAirgroups(const ObjectAttributeRef& section);
    void loadStock(const ObjectAttributeRef& section);
    void loadUnits(const ObjectAttributeRef& section);
    void loadDelayedUnits(const ObjectAttributeRef& section);
    void loadDelayedUnit(std::int32_t player, const std::string& path, const ObjectAttributeRef& saved);
    static void warnBeyondPlayers(const ObjectAttributeRef& collection, const std::string& name);

    static BattlePlacer* msSingleton;
    TLPlacerHost& mHost;
};
