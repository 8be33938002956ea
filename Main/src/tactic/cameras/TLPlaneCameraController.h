#pragma once

#include "CameraWheelListener.h"
#include "ObjectAttribute.h"
#include "TLCameraController.h"
#include "TLUnitPlayerSlots.h"
#include "TLSeatTable.h"
#include "TLUnitWatch.h"

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TLBombAimIndicator;
class TLGunAimIndicator;
class TLPlaneUnitData;
class TLUnitCockpit;

// "CCPlane": the view of a player flying an aircraft, from its cockpit, two
// chase views, an orbit, a fly-by or a padlock on the aircraft's target.
// Keys choose the view and the crew place, Enter picks a target, and the
// sights follow the aircraft; the unit under the gun sight reaches the other
// machines only through the aimed-unit command.  It also keeps, per player
// slot, the aircraft that player flies: battle state that changes only
// through `setUnit`, which the direct-control commands call on every machine.
// Everything else here is the local picture.  Main thread only.
class TLPlaneCameraController : public TLCameraController, public TLUnitPlayerSlots
{
public:
    static constexpr const char* NAME = "CCPlane";
    static constexpr int SLOT_COUNT = 9;
    static constexpr int TYPE_COCKPIT = 0;
    static constexpr int TYPE_CHASE = 1;
    static constexpr int TYPE_ORBIT = 2;
    static constexpr int TYPE_LEVEL_CHASE = 3;
    static constexpr int TYPE_FLY_BY = 4;
    static constexpr int TYPE_PADLOCK = 5;
    // The turn towards the padlock while Shift is held without a cockpit.
    static constexpr int TYPE_PADLOCK_TURN = 8;
    // Passed as type: the next one.  Passed as cockpit id: the next cockpit.
    static constexpr int NEXT_TYPE = 7;
    static constexpr int NEXT_COCKPIT = 11;
    static constexpr float MAX_DISTANCE = 200.0f;

    TLPlaneCameraController(OgreExt::InputReader* input, Ogre::Camera* camera);
    ~TLPlaneCameraController() override;

    void _notifyActivated(bool activated) override;
    bool _preActivate() override;
    void processFrameEvent(const Ogre::FrameEvent& event) override;
    std::string getName() const override { return NAME; }
    void moveTo(float x, float y, float z) override;
    bool save(const ObjectAttributeRef& node) override;
    bool load(const ObjectAttributeRef& node) override;

    // Slots outside 0..8 use entry 8.
    TLUnit* getUnitOfPlayer(int slot) const;
    void setUnit(int slot, TLUnit* aircraft);
    void setCameraType(int type, int cockpitId, bool remember);
    // The sight's mode for the local player's aircraft this frame.
    int getAimIndicatorMode(bool bombSight) const;
    // The aimed-unit command as every machine runs it: `player` is the
    // sender's byte, `name` the unit under its gun sight (empty: none).
    void setAimedUnitFromNet(int player, const std::string& name);
    // A battle loaded with this camera active: the local aircraft's cockpits
    // are built again and the remembered one made current, with no command
    // sent and nothing else of the aircraft changed.
    void restoreAfterLoad();
    // Pulls the scene nodes of the aircraft other players fly up to date.
    void updateNetworkNodes();
    // Slots 0 to 8 holding an aircraft.
    int countUnits() const;

    std::int32_t getPlanePlayerSlot(const TLUnit& unit) const override;
    std::int32_t getShipPlayerSlot(const TLUnit& unit) const override;

    // The battle's plane camera; null without a manager or one registered.
    static TLPlaneCameraController* registered();
    static int clampSlot(int slot) { return slot < 0 || slot > 8 ? 8 : slot; }
    // The keypad digit's cockpit id, -1 for any other key index.
    static int keypadCockpitId(int digit);

    TLUnit* getLocalUnit() const;
    TLGunAimIndicator& getGunSight() const { return *mGunSight; }
    TLBombAimIndicator& getBombSight() const { return *mBombSight; }
    const ObjectAttributeRef& getIconTable() const { return mIcons; }

    struct Drift
    {
        float randY_Rand = 0.0f, randY_Rand_curr = 0.0f, randY_Rand_prv = 0.0f;
        float randZ_Rand = 0.0f, randZ_Rand_curr = 0.0f, randZ_Rand_prv = 0.0f;
        Ogre::Quaternion qCurr{0.0f, 0.0f, 0.0f, 0.0f};
        // The drift's own place in the non-networked table, saved with it:
        // the stream's common place moves with every effect and is never
        // saved, and a loaded camera drawing from it would drift apart from
        // the one that was saved.  Read modulo the table's length.
        int tablePos = 0;

        // The next target angle, in degrees between -4 and 4.
        float drawTarget();
    };

    bool IsTemporarySwitchedFromMissile = false;
    bool PreviousUnitUsed = false;
    float CamUnitDistance = 20.0f;
    float SlerpValue = 0.0f;
    int CurrentCamType = TYPE_LEVEL_CHASE;
    int CurrentCamTypeTemp = TYPE_LEVEL_CHASE;
    std::array<Ogre::Vector2, 6> RotCam{};
    Drift RandCam;
    Ogre::Vector3 FixedCamPosition = Ogre::Vector3::ZERO;
    Ogre::Vector3 FreeCamDirection = Ogre::Vector3::UNIT_X;
    bool IsUnitChanged = false;
    bool IsInterfaceCompactMode = false;
    TLUnitWatch PreviousUnit;

    // The one key time of every plane camera, milliseconds of the tick clock.
    static std::uint32_t KeyTime;

private:
    // Frame steps (TLPlaneCameraFrame.cpp).
    void applyChangedUnit(TLUnit& aircraft);
    void debugNearClip() const;
    void checkTarget(TLUnit& aircraft);
    void changeDistance(const TLUnit& aircraft);
    void switchViewPoint(TLUnit& aircraft);
    void readCameraKeys(TLUnit& aircraft);
    void chooseTarget(TLUnit& aircraft);
    void resetView(TLUnit& aircraft);
    void holdPadlock(TLUnit& aircraft);
    Ogre::Vector2 readTurn(const TLUnit& aircraft) const;
    void turnTurret(TLUnit& aircraft) const;
    void placeView(TLUnit& aircraft, Ogre::Vector2 turn);
    void placeCockpitView(TLUnit& aircraft, TLUnitCockpit& cockpit, Ogre::Vector2 turn) const;
    void placeChase(const TLUnit& aircraft);
    void placeOrbit(const TLUnit& aircraft);
    void look(const TLUnit& aircraft);
    void placeFlyBy(const TLUnit& aircraft) const;
    void placePadlock(TLUnit& aircraft, bool turning);
    void aimPadlockCockpit(TLUnit& aircraft, TLUnitCockpit& cockpit) const;
    void guardGround();
    void updateSights(TLUnit& aircraft);
    void tellAimedUnit(TLUnit& aircraft) const;
    void moveListener() const;
    void updateDrift(const Ogre::Quaternion& orientation);

    // Helpers of the views and the activation.
    void applyCockpit(TLUnit& aircraft, int cockpitId, bool remember);
    void leaveCockpit(TLUnit& aircraft, bool remember);
    void setTarget(TLUnit& aircraft, TLUnit* target);
    void dropTarget(TLUnit& aircraft);
    void activate(TLUnit* aircraft);
    void deactivate(TLUnit* aircraft);
    void resetTurns();
    void applyRememberedView(const TLUnit& aircraft);
    float nearestDistance(const TLUnit& aircraft) const;
    float nearClip() const;
    bool hasDebugControls() const;
    void saveKeys(const ObjectAttributeRef& node, bool loading);

    TLSeatTable mUnits;
    std::unique_ptr<TLGunAimIndicator> mGunSight;
    std::unique_ptr<TLBombAimIndicator> mBombSight;
    std::unique_ptr<CameraWheelListener> mWheel;
    ObjectAttributeRef mIcons;
    // The padlock lost its target this frame: the chase view follows.
    bool mFallBack = false;
};

// The far-model flag cleared and the main model shown.
void showMainModel(TLUnit& aircraft);

// The cockpit picture, the crew-place button and the ammunition panels
// around the plane camera's view (TLPlaneCameraOverlays.cpp).
void updateCockpitTexture(const TLPlaneCameraController& camera);
void updateCockpitButton(const TLPlaneCameraController& camera);
void updateAmmoPanels(const TLPlaneCameraController& camera);
