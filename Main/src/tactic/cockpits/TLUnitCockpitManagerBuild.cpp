/*
 * Builds a unit's cockpits from the attribute tree of its template. Each entry becomes one cockpit
 * in buildCockpit, which picks the description, creates the model and then fills in kind, id, eye
 * offsets, view limits, gun and turret rates. An aircraft's entry is its own description, while a
 * ship's entry only names a gun, whose description comes from a shared file by the gun's prototype
 * name. Angles are read in degrees and stored in radians, in the form that rotateView and the
 * turret sets expect.
 */
#include "ConfigValues.h"
#include "Geometry.h"
#include "Log.h"
#include "QMCC.h"
#include "TLCannonUnit.h"
#include "TLRepeatedLog.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

namespace
{
const char* const COCKPIT_BUILD_FUNCTION = "TLUnitCockpitManager::createCockpits";
// Read once, kept for the whole program: every ship shares it.
const char* const COCKPIT_SHIP_GUN_FILE = "res://aa_guns_cockpits.xml";
// Below this a gun's rate would never turn its cockpit.
constexpr float COCKPIT_SLOWEST_SHIP_RATE = 0.001f;
// In radians per call, as the sets' rates are: about 0.57 degrees, or 19 degrees a second at 33
// steps.
constexpr float COCKPIT_SHIP_FALLBACK_RATE = 0.01f;
// Game-parameter rates are degrees per second at 33 steps a second.
constexpr float COCKPIT_STEP_SECONDS = 0.030303031f;

// The tree is read at the first call, so later changes to the file are not seen while the program
// runs.
const ObjectAttributeRef& shipGunCockpitTree()
{
    static const ObjectAttributeRef tree(QMCC::restoreObject(COCKPIT_SHIP_GUN_FILE));
    return tree;
}

std::string readCockpitString(const ObjectAttributeRef& node, const std::string& path)
{
    return node ? getStringValue(node->findByDottedPath(path), std::string()) : std::string();
}

// A missing value reads as 0, which as a plain limit means that the side is free.
float readCockpitDegrees(const ObjectAttributeRef& node, const std::string& path)
{
    const double value = node ? getFloatValue(node->findByDottedPath(path), 0.0) : 0.0;
    return static_cast<float>(value);
}

Ogre::Vector3 readCockpitVector(const ObjectAttributeRef& node, const std::string& path)
{
    if (!node)
        return Ogre::Vector3::ZERO;
    return readVector3(ObjectAttributeRef(node->findByDottedPath(path)), Ogre::Vector3::ZERO);
}

float cockpitRadians(float degrees) { return Ogre::Degree(degrees).valueRadians(); }

// Whole degrees per second; a missing host, parameter tree or key gives 1, so the turret still
// turns slowly.
std::int32_t cockpitGameParamRate(const std::string& templateName, const char* key)
{
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    if (!params)
        return 1;
    return getIntValue(params->findByDottedPath("Turrets." + templateName + "." + key), 1);
}

// An identity viewRotation on entry selects the plain view, where the camera's rotation shifts the
// starting angles and the yaw range. Otherwise the rotation replaces viewRotation and the range is
// not shifted.
void readCockpitViewLimits(TLUnitCockpit& cockpit, const ObjectAttributeRef& description)
{
    const Ogre::Vector3 rotation = readCockpitVector(description, "CameraProperties.CameraRotation");
    const bool plainView = cockpit.viewRotation == Ogre::Quaternion::IDENTITY;
    float centre = 0.0f;
    if (plainView)
    {
        cockpit.viewYaw += cockpitRadians(rotation.y);
        cockpit.viewPitch += cockpitRadians(rotation.z);
        centre = cockpitRadians(rotation.y);
    }
    else
        cockpit.viewRotation = eulerDegreesToQuaternion(rotation);
    cockpit.viewDown = cockpitRadians(readCockpitDegrees(description, "CameraProperties.CameraLimits.Down"));
    cockpit.viewUp = cockpitRadians(readCockpitDegrees(description, "CameraProperties.CameraLimits.Up"));
    // Stored negative to suit the sums in rotateView. Left 60 and Right 60 with a centre of 0
    // allow yaw from -150 to -30 degrees; a centre of 20 moves that to -130 to -10.
    cockpit.viewLeft = -cockpitRadians(readCockpitDegrees(description, "CameraProperties.CameraLimits.Left")) - centre;
    cockpit.viewRight = centre - cockpitRadians(readCockpitDegrees(description, "CameraProperties.CameraLimits.Right"));
    // The sides change places in a turned view: Left 30 and Right 60 then allow yaw from -120 to
    // -30 degrees instead of -150 to -60.
    if (!plainView)
        std::swap(cockpit.viewLeft, cockpit.viewRight);
}

// The names are stored as read; switchOffComponents looks them up when the cockpit is shown or
// hidden.
void readCockpitOffComponents(TLUnitCockpit& cockpit, const ObjectAttributeRef& description)
{
    const ObjectAttributeRef off = getChildObject(description, "Off", false);
    if (!off)
        return;
    // The list ends at the first missing number.
    for (int n = 1;; ++n)
    {
        const AttributeRef& entry = off->getChild(std::to_string(n));
        if (!entry)
            return;
        cockpit.offComponents.push_back(getStringValue(entry, std::string()));
    }
}

// "Bay" anywhere in the name is tested first, so it wins over a leading "Gun". The ids 8, 9 and 10
// fall between the gunners' 0 to 7 and their 11 for an unknown place, which keeps findCockpit's
// answers apart.
void setCockpitKindAndId(TLUnitCockpit& cockpit, const std::string& name, const ObjectAttributeRef& description,
                  const std::string& exactType)
{
    if (name.find("Bay") != std::string::npos)
    {
        cockpit.kind = TLUnitCockpit::BOMB_BAY;
        cockpit.id = readCockpitString(description, "ExactType").empty() ? 9 : 10;
    }
    else if (name.rfind("Gun", 0) == 0)
    {
        cockpit.kind = TLUnitCockpit::GUNNER;
        cockpit.setIdFromName(exactType);
    }
    else
    {
        cockpit.kind = TLUnitCockpit::PILOT;
        cockpit.id = 8;
    }
}
}

// Appends to the list without clearing it, and shows nothing: current is not touched.
bool TLUnitCockpitManager::createCockpits(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    const bool isShip = owner != nullptr && (owner->Flags & TLUnit::UF_SHIP) != 0;
    for (auto entry = node->childrenBegin(); entry != node->childrenEnd(); ++entry)
    {
        const ObjectAttributeRef description(entry->second);
        if (!description)
            continue;
        if (std::unique_ptr<TLUnitCockpit> cockpit = buildCockpit(description, isShip))
            cockpits.push_back(std::move(cockpit));
    }
    hasCockpits = !cockpits.empty();
    return hasCockpits;
}

std::unique_ptr<TLUnitCockpit> TLUnitCockpitManager::buildCockpit(const ObjectAttributeRef& entry, bool isShip)
{
    const std::string port = readCockpitString(entry, "SubstitutedPort");
    TLUnit* gun = owner != nullptr ? owner->getSubUnit(port) : nullptr;
    // A port without its unit, such as a gun the owner lacks, skips the entry silently. An entry
    // without a port goes on, unless the owner is a ship.
    if (!port.empty() && gun == nullptr)
        return nullptr;
    ObjectAttributeRef description = entry;
    if (isShip)
    {
        // Without a gun there is no template to choose the description by.
        if (gun == nullptr)
        {
            TLRepeatedLog::error(COCKPIT_BUILD_FUNCTION, "no gun", "A ship's cockpit " + entry->getName() + " names no gun");
            return nullptr;
        }
        // From here description belongs to the gun type, while entry still gives this mounting's
        // exact type, eye position and limits.
        description = getChildObject(shipGunCockpitTree(), "Gun_" + gun->getPrototypeName(), false);
        if (!description)
        {
            logError(COCKPIT_BUILD_FUNCTION, "Cockpit file for " + gun->getPrototypeName() + " is not found!");
            return nullptr;
        }
    }
    const std::string name = description->getName();
    // A name starting with "Main" chooses the pilot's form of the model, any other the gun's.
    auto cockpit = std::make_unique<TLUnitCockpit>(readCockpitString(description, "StructureFile"), this,
                                                   name.rfind("Main", 0) == 0);
    cockpit->name = name;
    setCockpitKindAndId(*cockpit, name, description, readCockpitString(entry, "ExactType"));
    const Ogre::Vector3 shipEye = isShip ? readCockpitVector(entry, "CameraPosition") : Ogre::Vector3::ZERO;
    // Added to the offset the constructor left. A ship entry's own position takes precedence, and
    // zero there falls back to the gun type's.
    cockpit->eyeOffset += shipEye != Ogre::Vector3::ZERO ? shipEye
                                                         : readCockpitVector(description, "CameraProperties.CameraPosition");
    cockpit->aimOffset = readCockpitVector(description, "CameraProperties.CameraPositionAim");
    readCockpitViewLimits(*cockpit, description);
    cockpit->rotateZ = description ? getIntValue(description->getChild("RotateZ"), 0) : 0;
    // Must be set before readGunLimits, which takes the gun from the cockpit.
    cockpit->substitutedUnit = gun;
    cockpit->substitutedPort = port;
    readGunLimits(*cockpit, entry, isShip);
    readCockpitOffComponents(*cockpit, description);
    return cockpit;
}

void TLUnitCockpitManager::readGunLimits(TLUnitCockpit& cockpit, const ObjectAttributeRef& entry, bool isShip) const
{
    TLUnit* gun = cockpit.substitutedUnit;
    // Moves the shared gun model to where this gun stands on the ship.
    if (isShip && cockpit.modelNode != nullptr && gun != nullptr && gun->getSceneNode() != nullptr)
        cockpit.modelNode->translate(gun->getSceneNode()->getPosition(), Ogre::Node::TS_PARENT);
    auto* cannon = dynamic_cast<TLCannonUnit*>(gun);
    if (cannon == nullptr)
        return;
    if (isShip)
    {
        const float initial = readCockpitDegrees(entry, "InitialOrientation");
        // With an InitialOrientation of 0, a LeftLimit of 60 and a RightLimit of -60 give 1.047
        // and -1.047.
        cockpit.yawSet.max = cockpitRadians(readCockpitDegrees(entry, "LeftLimit") + initial);
        cockpit.yawSet.min = -cockpitRadians(initial - readCockpitDegrees(entry, "RightLimit"));
        // Zero and negative rates fall back too; exactly 0.001 is kept.
        const auto shipRate = [](float rate) { return rate < COCKPIT_SLOWEST_SHIP_RATE ? COCKPIT_SHIP_FALLBACK_RATE : rate; };
        cockpit.yawSet.rate = shipRate(cannon->getRotationRate());
        cockpit.pitchSet.rate = shipRate(cannon->getElevationRate());
        cockpit.initialOrientation = cockpitRadians(initial);
        return;
    }
    const std::string& templateName = gun->getPrototypeName();
    // Turns degrees per second into radians per step: a rate of 30 gives about 0.0159.
    const float perStep = Ogre::Math::PI / 180.0f * COCKPIT_STEP_SECONDS;
    cockpit.yawSet.rate = static_cast<float>(cockpitGameParamRate(templateName, "RotationRate")) * perStep;
    cockpit.pitchSet.rate = static_cast<float>(cockpitGameParamRate(templateName, "ElevationRate")) * perStep;
}
