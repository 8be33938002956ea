#pragma once

#include "TLUnit.h"

#include <OgreVector.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class BillboardSet;
class SceneNode;
}

class TLAirUnit;
class TLArea;

// What an airfield keeps of one aircraft it controls.
struct TLAirstripPlaneRecord
{
    // The aircraft is found through the unit manager by this name.
    std::string Name;
    Ogre::Vector3 PosOnStrip = Ogre::Vector3::ZERO;
    // 0 approach, 1 passing the rings, 2 rolling out, 3 parked, 4 taking off.
    std::int32_t UnitState = 0;
    // The next ring the aircraft has to pass.
    std::int32_t CurrentLandingRing = 0;
};

// A circle an aircraft flies through on its way down: the centre in the
// airfield's own coordinates (world ones in a landing path) and the radius.
struct TLLandingRing
{
    Ogre::Vector3 Centre = Ogre::Vector3::ZERO;
    float Radius = 0.0f;
};

// Where aircraft are held, launched and taken back: an airfield on land, a
// carrier's flight deck (a sub-unit of its ship), a water airfield for
// seaplanes or a warship's catapult.  It keeps its strip (landing, stop and
// take-off points in its own coordinates), its basing type and the landing
// rings along its approach.  The rings are logic and exist on every machine;
// their markers are only a picture for the owner's side.  Main thread only.
class TLAirstripUnit : public TLUnit
{
public:
    // Basing types.
    enum : std::int32_t
    {
        AS_CATAPULT = 0,
        AS_LAND = 1,
        AS_WATER = 2,
        AS_UNKNOWN = 3,
    };

    TLAirstripUnit(const std::string& name, const ObjectAttributeRef& templateNode, Ogre::SceneNode* parentNode,
                   bool catapult);
    ~TLAirstripUnit() override;
    // The rings and the catapult's area; the planes stay the battle's to count.
    void releaseBattleObjects() override;

    bool isShip() const override { return false; }
    bool canFire() const override { return false; }
    // A deck or a catapult is chosen through its ship.
    bool isSelectable() const override { return Parent == nullptr; }
    bool update() override;
    bool graphUpdate() override;
    void writeRecreationRecord(const ObjectAttributeRef& parent) override;
    bool readRecreationRecord(const ObjectAttributeRef& entry) override;
    void readStripPointsXml(const TiXmlElement* element) override;
    // An existing child element is left as it is.
    void writeStripPointsXml(TiXmlElement* element) const;
    // Saved battles (TLAirstripUnitSave.cpp): the aircraft by name, turned
    // back into units by resolveUnitLinks.
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;
    bool resolveUnitLinks() override;
    // Binds the airfield's plain keys; mode as TLUnit::serialize.
    void serialize(const ObjectAttributeRef& node, int mode);
    void serializePlaneRecord(TLAirstripPlaneRecord& record, const ObjectAttributeRef& node, int mode);

    // Worked out from the ground under the airfield the first time it is
    // asked while still unknown, then kept.
    std::int32_t getBasingType();
    // Reads the stored type: a type still unknown accepts land and carrier
    // aircraft.
    bool canBasePlane(const TLAirUnit& plane) const;
    // `relative` lays a strip |first - second| long along the airfield's X
    // axis ending at `stop`, with the airfield standing at `first`; else the
    // points are the airfield's own coordinates as they are.
    void setStripPoints(const Ogre::Vector3& first, const Ogre::Vector3& second, const Ogre::Vector3& stop,
                        bool relative, bool keepOrientation);
    Ogre::Vector3 getWorldPosition() const { return getPosition(); }
    // The rings with world centres.  A copy: each caller gets its own.
    std::vector<TLLandingRing> getLandingPath() const;
    // Zero for an index out of range.
    Ogre::Vector3 getRingWorldCentre(std::int32_t index) const;
    bool isInsideRing(std::int32_t index, const Ogre::Vector3& point) const;
    bool isInRingCorridor(std::int32_t a, std::int32_t b, const Ogre::Vector3& point) const;
    void addLandingRing(const Ogre::Vector3& centre, float radius);
    // The four rings along the approach, ending at the landing point.
    void createStandardRings();
    // The standard rings without their markers, which the next
    // `layStandardRings` makes with them (a load lays them so).
    void addStandardRings();
    // The standard rings of an airfield that has none yet, their markers
    // hidden: its first step lays them, and so does an aircraft sent to it
    // before that step.
    void layStandardRings();
    void createRingNode();
    void destroyRingNode();
    // Forgets the rings and their markers; the next update lays them again.
    void clearRings();
    void createCatapultArea();
    void setCatapultAreaVisible(bool visible);
    // The point's (x, z) lies in the area where a seaplane on the water is
    // taken in.
    bool isInWaterLandingArea(const Ogre::Vector3& point) const;
    // The aircraft's record is passing the rings and beyond ring `index`.
    bool hasPassedRing(const TLUnit& plane, std::int32_t index) const;

    // Parking (TLAirstripUnitPlanes.cpp).  Records are walked in name order
    // and a record whose aircraft has gone is passed over, so that every
    // machine of a network battle picks the same aircraft.
    // Creates aircraft of the types (count each) for the player (-1: the
    // airfield's) and parks them.  A catapult keeps only the first type,
    // once, and leaves that alone in the caller's map.
    void addAirplanesToMe(std::map<std::string, std::int32_t>& types, std::int32_t player);
    // Parks an existing aircraft; an occupied catapult lists it as waiting.
    void addAirplane(TLUnit* plane);
    void removePlane(TLUnit* plane, bool alsoRecord);
    void removePlaneByName(const std::string& name);
    // The parked aircraft, and with `alsoWaiting` those waiting for the
    // catapult.
    void collectParkedPlanes(std::vector<TLUnit*>& out, bool alsoWaiting, bool clear) const;
    // Fills the tanks from the base or the ship as far as they give fuel.
    void refuelAndRearm(TLUnit& plane);
    // The base's dry store of a field on land or water in a base battle, or
    // the carrier's hold; null without either.
    CargoHold* rearmingStore();
    void countHangars();
    // A hangar was lost: its share of the aircraft goes with it.
    void deadHangar();
    void onLinkedObjectDestroyed(const std::string& objectName) override;
    // No seaplane is on its way in and the catapult is empty.
    bool isWaterLandingFree();
    // A seaplane on the water inside the area is taken in `steps` updates on.
    void scheduleWaterLandedPlane(std::int32_t steps, const std::string& name);
    // One update's countdown of the seaplane on its way in.
    void takeInWaterLandedPlane();
    // What is parked or waiting to take off dies with the airfield; what is
    // landing flies on.
    void makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause) override;

    // The record's aircraft passes into `state` with that state's effects
    // (TLAirstripUnitStates.cpp).
    void setPlaneState(TLAirstripPlaneRecord& record, std::int32_t state);

    // Moving the aircraft (TLAirstripUnitFlight.cpp).  One step of every
    // record in name order; draws once for the clean-up of records whose
    // aircraft has gone.
    void updatePlanes();
    // One step of one record; a null aircraft is looked up by name.
    void updatePlane(TLAirstripPlaneRecord& record, TLUnit* plane);
    // Starts the take-off of a parked aircraft (null: the first parked).
    void launchPlane(TLUnit* plane);
    // The airfield's own aircraft within reach of its landing point are
    // taken under its control, each as addLandingPlane takes it.
    void scanForLandingPlanes();
    // A land airfield or a deck takes an aircraft it can base on approach.
    void addLandingPlane(TLUnit* plane);
    // The first parked fighter, and the first parked aircraft that can
    // strike, are launched.
    void launchFighter();
    void launchStrikePlane();
    // The computer side's launches against what comes near: one draw when
    // the airfield acts at all, one more for a second launch of the other
    // kind when the threats call for it.
    void autoLaunch();
    // Where the airfield's world transform takes a point of its own, and
    // how the airfield is turned in the world, both as its ship stands now.
    Ogre::Vector3 toWorld(const Ogre::Vector3& local) const;
    Ogre::Quaternion worldOrientation() const;

    std::string ScriptOnLandingUser;
    std::map<std::string, TLUnit*> PlaneUnits;
    std::map<std::string, std::unique_ptr<TLAirstripPlaneRecord>> ControlledUnits;
    std::vector<std::string> CatapultUnits;
    Ogre::SceneNode* RingNode = nullptr;
    Ogre::BillboardSet* RingBillboards = nullptr;
    std::vector<TLLandingRing> LandingRings;
    Ogre::Vector3 LandingPoint = Ogre::Vector3(-100.0f, 0.0f, 0.0f);
    Ogre::Vector3 TakeoffPoint = Ogre::Vector3(100.0f, 0.0f, 0.0f);
    Ogre::Vector3 StopPoint = Ogre::Vector3::ZERO;
    std::int32_t CountHangars = 0;
    std::int32_t AirStripType = AS_UNKNOWN;
    TLArea* CatapultArea = nullptr;
    bool CatapultRotate = false;
    bool AirplaneStartFromCatapult = false;
    std::int32_t CadrsToAdd = -1;
    std::string PlaneToAdd;
    std::uint8_t FramesToCheck = 0;
    bool AutotakeoffEnabled = false;
    std::shared_ptr<std::vector<std::string>> LoadedTakeOffNames;
    std::int32_t TimeFromLastTakeOff = 500;
    // By name: an aircraft that dies or goes while it waits is passed over
    // and dropped at the next step.
    std::vector<std::string> TakeOffQueue;
    bool LandingRingsVisible = false;
    // The rings were laid without their markers.
    bool RingMarkersDue = false;

protected:
    // A static object of the battle whose house template is a hangar's.
    virtual bool isHangar(const std::string& objectName) const;

private:
    void readTemplateStrip(const ObjectAttributeRef& templateNode);
    // The airfield's node with its world transform brought up to date.
    Ogre::SceneNode* currentNode() const;
    // The unit of that name, null when it has gone.
    static TLUnit* findPlane(const std::string& name);
    static bool isPlayerFlown(const TLUnit& plane) { return (plane.Flags & UF_PLAYER_FLOWN) != 0; }
    // Parking steps.
    std::int32_t parkingPlayer() const;
    void placeOnStrip(TLUnit& plane) const;
    void refreshSelectionIfSelected();
    TLAirstripPlaneRecord& addRecord(TLUnit& plane);
    // Takes the fuel the aircraft needs from the base or the ship: what
    // they give.
    float takeFuelFor(float need);
    void releaseOnDeath(TLAirstripPlaneRecord& record);
    void releasePlanesOnDestruction();
    // Flight steps.
    void turnCatapultMount();
    void searchForLandingPlanes();
    // The airfield's own player is left to the computer, or it launches on
    // its own.
    bool launchesByItself() const;
    // The airfield's side has as many aircraft as the battle placer allows
    // in a battle at a base or from the editor.
    bool isPlaneLimitReached();
    // An aircraft of another player stands within reach of the strip.
    bool isStripBlocked(const TLUnit& plane) const;
    void launchFirstParked(const std::function<bool(const TLUnit&)>& test);
    void approach(TLAirstripPlaneRecord& record, TLUnit& plane);
    // False when the aircraft was lost and its record with it.
    bool passRings(TLAirstripPlaneRecord& record, TLUnit& plane);
    void flyTowardsRing(TLUnit& plane, std::int32_t ring);
    // At a point of the strip, on the wheels: above the point itself, or
    // above the airfield's height.
    void placeOnStripAt(TLUnit& plane, const Ogre::Vector3& local, bool onAirfieldHeight) const;
    void rollOut(TLAirstripPlaneRecord& record, TLUnit& plane);
    // False when the aircraft left the airfield with its record.
    bool runTakeOff(TLAirstripPlaneRecord& record, TLUnit& plane);
    void holdOnCatapult(TLUnit& plane);
    // State steps.
    void startApproach(TLAirstripPlaneRecord& record, TLUnit& plane, bool climbOut);
    void startRollOut(TLAirstripPlaneRecord& record, TLUnit& plane);
    void park(TLUnit& plane);
    void startTakeOff(TLUnit& plane);
    // Markers are a picture for the owner's side, and for the editor.
    bool showsMarkers() const;
    // The owner sees the rings while he flies an aircraft that may land
    // here and looks through its camera.
    void updateRingMarkers();
    void holdParkedOnCatapult();
    float waterAreaRadius() const;
    void destroyCatapultArea();
    void loadPlaneRecords(const ObjectAttributeRef& node);

    // The area manager was missing once already: said once only.
    bool mAreaManagerMissingLogged = false;
};
