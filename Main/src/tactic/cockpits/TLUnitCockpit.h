#pragma once

#include "ObjectAttribute.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TLUnit;
class TLUnitCockpitManager;
class TLUnitGunFlash;
class UOPlaneInstrument;
struct TLCockpitCommand;
struct TLCockpitTurretPlaces;

namespace Ogre
{
class Camera;
class SceneNode;
}

// One rotating part of a cockpit's turret.  Angles in radians; a limit of 0
// leaves that side free.
struct TLCockpitMovableSet
{
    Ogre::SceneNode* node = nullptr;
    Ogre::SceneNode* jointNode = nullptr;
    float max = 0.0f;
    float min = 0.0f;
    float shakeValue = 0.0f;
    float current = 0.0f;
    float target = 0.0f;
    // The largest turn per call at game speed 1.
    float rate = 0.0f;
    Ogre::Vector3 axis = Ogre::Vector3::ZERO;
    Ogre::Quaternion baseOrientation = Ogre::Quaternion::IDENTITY;
    // The sign of the last turn input; 0 before any.
    std::int8_t direction = 0;

    // One call's turn towards the input: a reversal first only takes the
    // target back to where the part stands.  Answers the new angle.
    float step(float input, float speed);
};

// An instrument of a pilot's cockpit: the node it turns about its pivot
// point, and the node below it that carries its mesh.
struct TLCockpitDevice
{
    Ogre::SceneNode* pivot = nullptr;
    Ogre::SceneNode* meshNode = nullptr;
    Ogre::Vector3 translate = Ogre::Vector3::ZERO;
};

// The first-person view of one crew place of a unit: the pilot's seat, a
// gunner's turret, the bomb-aimer's place or a ship's anti-aircraft gun.
// It turns the view and the turret within their limits and fires the gun it
// stands for; the gun's angles and fire go to every machine as commands.
// The view, the shake and the turret's nodes are this machine's picture.
// Main thread only.
class TLUnitCockpit
{
public:
    enum Kind
    {
        PILOT = 0,
        GUNNER = 1,
        BOMB_BAY = 2
    };
    enum OrientationFlags
    {
        NO_LIMITS = 1,
        SHAKE = 2,
        SET = 4
    };
    static constexpr float PITCH_LIMIT = 1.5607963f; // π/2 − 0.01

    // The model "res://" + `modelName` + ".qmu" hangs below a node of its
    // own under the manager's root; `pilot` chooses the seat's form with its
    // instruments, else the gun's with its turret and muzzles.  A model that
    // cannot be read is logged and leaves the cockpit without one.
    TLUnitCockpit(const std::string& modelName, TLUnitCockpitManager* manager, bool pilot);
    // Takes the model's nodes and entities with it.
    virtual ~TLUnitCockpit();
    TLUnitCockpit(const TLUnitCockpit&) = delete;
    TLUnitCockpit& operator=(const TLUnitCockpit&) = delete;

    std::int32_t setIdFromName(const std::string& placeName);
    // The place name of a gunner's id 0 to 7; empty for any other.
    static std::string placeNameOf(std::int32_t id);

    void placeCamera();
    Ogre::SceneNode* getCameraNode() const;
    Ogre::Vector3 getViewOffset() const;
    Ogre::Vector3 getEyeOffset() const;

    void rotateView(float yawStep, float pitchStep, bool noLimits);
    void setViewAngles(float yaw, float pitch, bool noLimits);
    void setShakeOffset(float yawOffset, float pitchOffset);
    void setViewPoint(std::int32_t point);

    void updateCockpitOrientation(float yawStep, float pitchStep, unsigned flags);
    void shakeTurret(float yawStep, float pitchStep);
    void setCockpitOrientation(float yaw, float pitch, unsigned flags);
    bool setFire(bool fire);

    // The receivers of the fire and orientation commands.
    static bool fireFromNet(const TLCockpitCommand& command);
    static bool applyOrientationFromNet(const TLCockpitCommand& command);

    TLUnit* getOwner() const;
    // Every frame while shown: the instruments follow the aircraft.
    void update();

    std::string name;
    Ogre::SceneNode* modelNode = nullptr;
    bool hasTurret = false;
    TLUnit* substitutedUnit = nullptr;
    std::string substitutedPort;
    std::int32_t rotateZ = 0;
    float initialOrientation = 0.0f;
    TLUnitCockpitManager* manager = nullptr;
    std::vector<std::string> offComponents;
    std::vector<std::unique_ptr<TLUnitGunFlash>> gunFlashes;
    Ogre::Vector3 eyeOffset = Ogre::Vector3::ZERO;
    Ogre::Vector3 aimOffset = Ogre::Vector3::ZERO;
    Ogre::Quaternion viewRotation = Ogre::Quaternion::IDENTITY;
    float viewRight = 0.0f;
    float viewLeft = 0.0f;
    float viewUp = 0.0f;
    float viewDown = 0.0f;
    float viewYaw;
    float viewPitch = 0.0f;
    float lastShakeYaw = 0.0f;
    float lastShakePitch = 0.0f;
    Ogre::Camera* camera = nullptr;
    TLCockpitMovableSet yawSet;
    TLCockpitMovableSet pitchSet;
    TLCockpitMovableSet additionSet;
    std::map<std::string, TLCockpitDevice> devices;
    // In the order the model lists its parts.
    std::vector<std::unique_ptr<UOPlaneInstrument>> instruments;
    std::int32_t kind = PILOT;
    std::int32_t id = 0;
    std::int32_t viewPoint = 0;

private:
    // The model's two forms and their parts (TLUnitCockpitModels.cpp).
    void buildPilotModel(const ObjectAttributeRef& model, const std::string& modelName);
    void addPilotPart(const ObjectAttributeRef& part, const std::string& modelName);
    void addPilotGunFlashes();
    void buildGunModel(const ObjectAttributeRef& model, const std::string& modelName);
    void addGunPart(const ObjectAttributeRef& part, const std::string& modelName, TLCockpitTurretPlaces& places);
    // The set's range, axis and rest turn from its part.
    void readTurretSet(TLCockpitMovableSet& set, const Ogre::Vector3& point, const Ogre::Vector3& translate,
                       const Ogre::Vector3& rest, TLCockpitTurretPlaces& places);
    void mountPitchOnYaw(const TLCockpitTurretPlaces& places);
    // False, logged, when the mesh cannot be shown on the node.
    bool attachHiddenMesh(Ogre::SceneNode* node, const std::string& mesh, const std::string& part,
                          const std::string& modelName);
    Ogre::SceneNode* makeModelNode(Ogre::SceneNode* parent, const std::string& prefix, const Ogre::Vector3& at);
    void destroyModel();

    // The turret's world frame: its pitch joint, else its yaw joint, else
    // the model's node.
    Ogre::SceneNode* getFrameNode() const;
    void clampTurret(float& yaw, float& pitch);
    void orientTurretNodes(float yaw, float pitch);
    void sendOrientation() const;
};
