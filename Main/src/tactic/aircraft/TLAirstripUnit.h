#pragma once

#include "TLUnit.h"

#include <OgreVector.h>

#include <cstdint>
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
    void createRingNode();
    void destroyRingNode();
    // Forgets the rings and their markers; the next update lays them again.
    void clearRings();
    void createCatapultArea();
    void setCatapultAreaVisible(bool visible);
    // The aircraft's record is passing the rings and beyond ring `index`.
    bool hasPassedRing(const TLUnit& plane, std::int32_t index) const;
    // Where the airfield's world transform takes a point of its own.
    Ogre::Vector3 toWorld(const Ogre::Vector3& local) const;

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
    std::vector<TLUnit*> TakeOffQueue;
    bool LandingRingsVisible = false;

private:
    void readTemplateStrip(const ObjectAttributeRef& templateNode);
    // Markers are a picture for the owner's side, and for the editor.
    bool showsMarkers() const;
    void holdParkedOnCatapult();
    void destroyCatapultArea();

    // The area manager was missing once already: said once only.
    bool mAreaManagerMissingLogged = false;
};
