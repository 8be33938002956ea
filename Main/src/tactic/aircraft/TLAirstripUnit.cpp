// The airfield's construction, its steps and frames, the markers of its
// landing rings, the water-landing area and its records in map layouts and
// mission files.

#include "TLAirstripUnit.h"

#include "Log.h"
#include "OgreExt/NodeBounds.h"
#include "TLAirUnit.h"
#include "TLArea.h"
#include "TLAreaAppearance.h"
#include "TLAreaManager.h"
#include "TLUnitControllerManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreBillboardSet.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <tinyxml.h>

namespace
{
const char* const CONSTRUCTOR = "TLAirstripUnit::TLAirstripUnit";
const char* const RING_MATERIAL = "TL/LandingRing";
const char* const RING_MATERIAL_COPY = "landring_material";
constexpr std::size_t RING_MARKER_POOL = 20;
// The decks' ring sets share one copy of the ring material, which goes
// with the last of them: a battle leaves no copy behind.
std::size_t ringSetsAlive = 0;
constexpr Ogre::uint8 RING_RENDER_QUEUE = 50;
constexpr float RING_NODE_BOUND = 1000.0f;
constexpr float AREA_MARGIN = 200.0f;
constexpr float AREA_BORDER_SHARE = 0.08f;
constexpr float AREA_BORDER_BASE = 8.0f;
constexpr float WATER_AIRFIELD_RADIUS = 400.0f;
const Ogre::ColourValue AREA_COLOUR(0.0f, 1.0f, 0.0f, 0.2f);
// Within the first frames a land airfield is seen from afar, so that a
// player finds it before anything else draws near.
constexpr float FAR_SIGHT_SQ = 5000.0f * 5000.0f;
// The readers and both writers rely on this order of stop, take-off and landing; reordering it
// alone would swap the points in the records.
const char* const STRIP_KEYS[] = {"vStopPoint", "vTakeoffPoint", "vLandingPoint"};
// The camera that flies with the local player's aircraft.
const char* const PILOT_CAMERA = "CCPlane";

void forgetRingMaterialCopy()
{
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    if (materials == nullptr)
        return;
    if (Ogre::MaterialPtr copy = materials->getByName(RING_MATERIAL_COPY))
        materials->remove(copy);
}

// Only carrier aircraft may land on a ship, so only their pilots are shown
// a deck's rings.
bool isCarrierPlane(const TLUnit& unit)
{
    const auto* air = dynamic_cast<const TLAirUnit*>(&unit);
    return air != nullptr && (unit.Flags & TLUnit::UF_IS_PLANE) != 0 && air->Basing == TLAirUnit::BK_CARRIER;
}

// A missing element gives the zero point, and a missing attribute leaves just that coordinate at
// zero.
Ogre::Vector3 readXmlPoint(const TiXmlElement* element, const char* name)
{
    Ogre::Vector3 point = Ogre::Vector3::ZERO;
    const TiXmlElement* child = element != nullptr ? element->FirstChildElement(name) : nullptr;
    if (child == nullptr)
        return point;
    child->QueryFloatAttribute("X", &point.x);
    child->QueryFloatAttribute("Y", &point.y);
    child->QueryFloatAttribute("Z", &point.z);
    return point;
}
}

TLAirstripUnit::TLAirstripUnit(const std::string& name, const ObjectAttributeRef& templateNode,
                               Ogre::SceneNode* parentNode, bool catapult)
    : TLUnit(name, templateNode, parentNode)
{
    // Only a catapult is known from the start; the other types stay unknown until getBasingType
    // works them out.
    AirStripType = catapult ? AS_CATAPULT : AS_UNKNOWN;
    logInfo(CONSTRUCTOR, "start airstrip");
    setFlags(UF_AIRSTRIP);
    readTemplateStrip(templateNode);
    // The template's points are passed as they are, in the airfield's own coordinates, not as a
    // relative strip.
    setStripPoints(LandingPoint, TakeoffPoint, StopPoint, false, false);
    setController(theTLUnitControllerManager != nullptr
                      ? theTLUnitControllerManager->getController("Airstrip").get()
                      : nullptr);
}

// Harmless after releaseBattleObjects: clearing the rings and destroying the area both null their
// pointers, so a second run finds nothing to do.
TLAirstripUnit::~TLAirstripUnit()
{
    releasePlanesOnDestruction();
    clearRings();
    destroyCatapultArea();
}

void TLAirstripUnit::releaseBattleObjects()
{
    clearRings();
    destroyCatapultArea();
    TLUnit::releaseBattleObjects();
}

void TLAirstripUnit::readTemplateStrip(const ObjectAttributeRef& templateNode)
{
    const ObjectAttributeRef points = getChildObject(templateNode, "Airstrip_Points", false);
    // Without the node the strip keeps its defaults, from -100 to 100 along X with the stop in the
    // middle. A single missing point falls back to its own default in the same way.
    if (!points)
    {
        logError(CONSTRUCTOR, "Cannot find Airstrip_Points");
        return;
    }
    const auto point = [&points](const char* name, const Ogre::Vector3& fallback) {
        return readVector3(getChildObject(getChildObject(points, name, false), "Translate", false), fallback);
    };
    StopPoint = point("LandingStop", StopPoint);
    LandingPoint = point("LandingEntry", LandingPoint);
    TakeoffPoint = point("TakeOffExit", TakeoffPoint);
}

bool TLAirstripUnit::update()
{
    // The area and the rings come first, so that the marker and aircraft steps below find them
    // from the first update on.
    createCatapultArea();
    layStandardRings();
    ++TimeFromLastTakeOff;
    ++LifetimeFramesCount;
    updateRingMarkers();
    turnCatapultMount();
    searchForLandingPlanes();
    updatePlanes();
    if (launchesByItself())
        autoLaunch();
    takeInWaterLandedPlane();
    return TLUnit::update();
}

void TLAirstripUnit::layStandardRings()
{
    // Rings laid by a load have no markers. They are thrown away here so that the standard ones
    // can be laid again together with their markers.
    if (RingMarkersDue && RingNode == nullptr)
        LandingRings.clear();
    RingMarkersDue = false;
    // Tests the stored type, so an airfield whose type is still unknown gets rings as well.
    if (!LandingRings.empty() || RingNode != nullptr || AirStripType == AS_CATAPULT || AirStripType == AS_WATER)
        return;
    createStandardRings();
    // Shown only while the local player flies an aircraft that may land.
    if (RingBillboards != nullptr)
        RingBillboards->setVisible(false);
}

bool TLAirstripUnit::graphUpdate()
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isEditorMode() && RingNode == nullptr && AirStripType != AS_CATAPULT)
        createStandardRings();
    TLUnit* root = getRootUnit(false);
    // The count advances in update, not here, so several pictures drawn before the second step all
    // keep the far sight. The range is stored squared.
    if (LifetimeFramesCount < 2 && root != nullptr && !root->isShip())
    {
        root->VisibilityRangeSq = FAR_SIGHT_SQ;
        VisibilityRangeSq = FAR_SIGHT_SQ;
    }
    if (host != nullptr && (host->isBattlePaused() || host->getGameSpeed() > 1.0f) && AirStripType == AS_CATAPULT)
        holdParkedOnCatapult();
    return TLUnit::graphUpdate();
}

void TLAirstripUnit::holdParkedOnCatapult()
{
    if (theTLUnitManager == nullptr || getSceneNode() == nullptr)
        return;
    // The transforms are refreshed before toWorld reads them; otherwise the aircraft would be
    // placed where the ship stood earlier.
    getSceneNode()->_update(true, true);
    if (TLUnit* top = getTopParent(); top != nullptr && top->getSceneNode() != nullptr)
        top->getSceneNode()->_update(true, true);
    TLUnit* root = getRootUnit(false);
    for (const auto& [name, record] : ControlledUnits)
    {
        auto* plane = dynamic_cast<TLAirUnit*>(theTLUnitManager->getUnit(name).get());
        // Only parked aircraft are held. One taking off or landing moves by its own steps, and a
        // name without a unit is passed over.
        if (record->UnitState != 3 || plane == nullptr || plane->getSceneNode() == nullptr)
            continue;
        Ogre::Vector3 at = toWorld(LandingPoint);
        // The height is the airfield's plus the wheels', not that of the landing point.
        at.y = getPosition().y + plane->getWheelHeight();
        plane->getSceneNode()->setPosition(at);
        plane->getSceneNode()->setOrientation(worldOrientation());
        // A parked aircraft follows its ship when the ship's owner changes.
        if (root != nullptr)
            plane->setPlayerId(root->getPlayerId(), true);
    }
}

void TLAirstripUnit::updateRingMarkers()
{
    TLUnitHost* host = TLUnitHost::get();
    // The markers are switched only on the machine whose player owns the airfield.
    if (RingBillboards == nullptr || host == nullptr || getPlayerId() != host->getMyPlayerNum())
        return;
    // Only the flag is asked: whatever else showed or hid the markers, the
    // next change of camera puts them right.
    const bool pilotView = host->getActiveCameraControllerName() == PILOT_CAMERA;
    if (pilotView && !LandingRingsVisible)
    {
        const TLUnit* pilot = host->getLocalPlayerUnit();
        const TLUnit* root = getRootUnit(false);
        const bool onShip = root != nullptr && (root->Flags & UF_SHIP) != 0;
        // If the pilot is missing or may not land here, the flag stays false and the question is
        // asked again at the next update.
        if (pilot != nullptr && (!onShip || isCarrierPlane(*pilot)))
        {
            RingBillboards->setVisible(true);
            LandingRingsVisible = true;
        }
    }
    else if (!pilotView && LandingRingsVisible)
    {
        RingBillboards->setVisible(false);
        LandingRingsVisible = false;
    }
}

// Must run whenever the strip points are replaced, as in both readers, since the rings follow from
// those points.
void TLAirstripUnit::clearRings()
{
    destroyRingNode();
    LandingRings.clear();
    RingMarkersDue = false;
}

void TLAirstripUnit::createRingNode()
{
    Ogre::SceneNode* own = getSceneNode();
    // Where markers are not shown, RingNode and RingBillboards stay null while the rings
    // themselves still exist, so users of the billboards test them first.
    if (!showsMarkers() || own == nullptr || RingNode != nullptr)
        return;
    Ogre::SceneManager* scene = own->getCreator();
    RingNode = own->createChildSceneNode(Name + "/billboard_node");
    const Ogre::Vector3 bound(RING_NODE_BOUND, RING_NODE_BOUND, RING_NODE_BOUND);
    OgreExt::NodeBounds::setAABB(RingNode, true, -bound, bound);
    RingBillboards = scene->createBillboardSet(Name + "/airstrip_billboardset", RING_MARKER_POOL);
    ++ringSetsAlive;
    RingBillboards->setDefaultDimensions(2.0f, 2.0f);
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (materials.resourceExists(RING_MATERIAL))
    {
        Ogre::MaterialPtr copy = materials.getByName(RING_MATERIAL_COPY);
        // The first deck makes the copy and later ones find it by name. Without the base material
        // the set keeps its default one.
        if (!copy)
            copy = materials.getByName(RING_MATERIAL)->clone(RING_MATERIAL_COPY);
        copy->load();
        RingBillboards->setMaterial(copy);
    }
    RingBillboards->setRenderQueueGroup(RING_RENDER_QUEUE);
    // The set hangs on the airfield's own node, not on RingNode, so destroyRingNode has to detach
    // it separately.
    own->attachObject(RingBillboards);
    RingBillboards->setVisible(true);
    OgreExt::NodeBounds::setAABB(own, false, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
    OgreExt::NodeBounds::setUseUpdateCounter(own, false);
}

void TLAirstripUnit::destroyRingNode()
{
    if (RingNode == nullptr)
        return;
    Ogre::SceneManager* scene = RingNode->getCreator();
    if (RingBillboards != nullptr)
    {
        if (RingBillboards->isAttached())
            RingBillboards->detachFromParent();
        scene->destroyBillboardSet(RingBillboards);
        // Each set counted in createRingNode is counted out here, after it is destroyed. With two
        // decks the first leaves the count at 1 and the copy in place; the second brings it to 0
        // and removes the copy.
        if (--ringSetsAlive == 0)
            forgetRingMaterialCopy();
    }
    if (Ogre::SceneNode* parent = RingNode->getParentSceneNode())
        parent->removeChild(RingNode);
    scene->destroySceneNode(RingNode);
    // Nulled so that a repeated call returns at the top and createRingNode can build the markers
    // anew.
    RingNode = nullptr;
    RingBillboards = nullptr;
}

void TLAirstripUnit::createCatapultArea()
{
    // The stored type is tested first, so a known land airfield does not go through getBasingType
    // at each update.
    if (CatapultArea != nullptr || AirStripType == AS_LAND || isDead())
        return;
    const std::int32_t type = getBasingType();
    if (type != AS_CATAPULT && type != AS_WATER)
        return;
    if (theTLAreaManager == nullptr)
    {
        // Each update tries again, so the warning is kept to one per airfield.
        if (!mAreaManagerMissingLogged)
            logWarning("TLAirstripUnit::createCatapultArea",
                    "no area manager in this battle: airfield '" + Name + "' has no water-landing area");
        mAreaManagerMissingLogged = true;
        return;
    }
    CatapultArea = theTLAreaManager->createArea(Name + "_CatapultArea", "Circular", "Solid");
    Ogre::Vector3 centre = getWorldPosition();
    centre.y = 0.0f;
    // A catapult's area travels with its ship; a water airfield's is placed once, at height zero.
    if (type == AS_CATAPULT)
        CatapultArea->attachToNode(getSceneNode());
    CatapultArea->getAppearance()->setColour(AREA_COLOUR);
    const float radius = waterAreaRadius();
    // The border widens with the area: a water airfield's radius of 600 gives 0.08 * 600 + 8 = 56.
    CatapultArea->setDimensions(radius, AREA_BORDER_SHARE * radius + AREA_BORDER_BASE);
    if (type == AS_WATER)
        CatapultArea->setPosition(centre);
    else
        OgreExt::NodeBounds::setAABB(getSceneNode(), false, Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
    CatapultArea->setVisible(false);
}

float TLAirstripUnit::waterAreaRadius() const
{
    const TLUnit* top = getTopParent();
    // The margin is added in both cases: a ship with a bounding radius of 120 gets 320, a water
    // airfield 400 + 200 = 600.
    return (AirStripType == AS_CATAPULT && top != nullptr ? top->BoundingRadius : WATER_AIRFIELD_RADIUS)
           + AREA_MARGIN;
}

bool TLAirstripUnit::isInWaterLandingArea(const Ogre::Vector3& point) const
{
    if (CatapultArea != nullptr)
        return CatapultArea->isInside(point);
    // A battle without an area manager has no area to draw: its circle.
    const Ogre::Vector3 centre = getWorldPosition();
    const float radius = waterAreaRadius();
    // Height is ignored and the edge counts as inside: with a radius of 600, a point 360 off in x
    // and 480 in z lies exactly on it.
    return Ogre::Vector2(point.x - centre.x, point.z - centre.z).squaredLength() <= radius * radius;
}

void TLAirstripUnit::setCatapultAreaVisible(bool visible)
{
    if (CatapultArea != nullptr)
        CatapultArea->setVisible(visible);
}

void TLAirstripUnit::destroyCatapultArea()
{
    // The area is found by the name it was created under, so Name must not change in between.
    // Without a manager only the pointer is dropped.
    if (CatapultArea != nullptr && theTLAreaManager != nullptr)
        theTLAreaManager->destroyArea(Name + "_CatapultArea");
    CatapultArea = nullptr;
}

void TLAirstripUnit::writeRecreationRecord(const ObjectAttributeRef& parent)
{
    TLUnit::writeRecreationRecord(parent);
    // The entry is the one the base class has just written; without it there is nowhere to put the
    // points.
    const ObjectAttributeRef entry = getChildObject(parent, getObjectName(), false);
    if (!entry)
        return;
    const Ogre::Vector3 points[] = {StopPoint, TakeoffPoint, LandingPoint};
    for (std::size_t i = 0; i < std::size(points); ++i)
    {
        // Removing the old child first keeps a second write from leaving the same key twice.
        entry->removeChild(STRIP_KEYS[i]);
        entry->addChild(writeVector3(STRIP_KEYS[i], points[i]));
    }
}

bool TLAirstripUnit::readRecreationRecord(const ObjectAttributeRef& entry)
{
    const bool read = TLUnit::readRecreationRecord(entry);
    clearRings();
    // A point missing from the record becomes zero, not the template's value. The points are read
    // even when the base class reports failure, and its answer is what the caller gets.
    StopPoint = readVector3(getChildObject(entry, STRIP_KEYS[0], false), Ogre::Vector3::ZERO);
    TakeoffPoint = readVector3(getChildObject(entry, STRIP_KEYS[1], false), Ogre::Vector3::ZERO);
    LandingPoint = readVector3(getChildObject(entry, STRIP_KEYS[2], false), Ogre::Vector3::ZERO);
    return read;
}

void TLAirstripUnit::readStripPointsXml(const TiXmlElement* element)
{
    clearRings();
    StopPoint = readXmlPoint(element, STRIP_KEYS[0]);
    TakeoffPoint = readXmlPoint(element, STRIP_KEYS[1]);
    LandingPoint = readXmlPoint(element, STRIP_KEYS[2]);
}

void TLAirstripUnit::writeStripPointsXml(TiXmlElement* element) const
{
    if (element == nullptr)
        return;
    const Ogre::Vector3 points[] = {StopPoint, TakeoffPoint, LandingPoint};
    for (std::size_t i = 0; i < std::size(points); ++i)
    {
        if (element->FirstChildElement(STRIP_KEYS[i]) != nullptr)
            continue;
        TiXmlElement child(STRIP_KEYS[i]);
        child.SetDoubleAttribute("X", points[i].x);
        child.SetDoubleAttribute("Y", points[i].y);
        child.SetDoubleAttribute("Z", points[i].z);
        // TinyXML inserts a copy, so the local element may go out of scope.
        element->InsertEndChild(child);
    }
}
