/*
 * Decides where the battle camera may stand and ties it to the unit it follows. isPositionAllowed
 * holds the limits, findAllowedPosition searches from the camera's own position for a height that
 * meets them, and setPosition and its neighbours put the result in place through putCamera.
 * Following makes this object a listener of the unit, so code that drops the pointer has to leave
 * the listener list too. Origin, Radius and the two angles describe an orbit, which recalcParams
 * derives from the camera's position. moveTo runs a whole frame at once unless the frame itself
 * asked for the move.
 */
#include "TLGodViewCameraController.h"

#include "BoundValues.h"
#include "Log.h"
#include "TLUnit.h"
#include "TLUnitController.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/KeyCode.h"

#include <OgreCamera.h>
#include <OgreFrameListener.h>
#include <OgreMath.h>
#include <OgreMatrix3.h>
#include <OgreOverlayContainer.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
const char* const GOD_VIEW_DESTRUCTOR = "TLGodViewCameraController::~TLGodViewCameraController";
const char* const GOD_VIEW_ACTIVATED = "TLGodViewCameraController::_notifyActivated";
const char* const GOD_VIEW_RECALC = "TLGodViewCameraController::recalcParams";
const float MIN_HEIGHT = 40.0f;
const float MAX_HEIGHT = 2500.0f;
const float ABOVE_GROUND = 40.0f;
// Starting no higher than this keeps the upper limit within reach: from 3500 the height 2500 is
// 1000 steps down, well inside SEARCH_STEPS.
const float SEARCH_TOP = 3500.0f;
const int SEARCH_STEPS = 3000;
const float ZONE_MARGIN = 50.0f;
const int ZONE_MESSAGE_LINE = 15;
const float MAIN_MENU_FOLLOW_MARGIN = 2.5f;
const float PLACE_RADIUS = 800.0f;
const float REPROCESS_FRAME = 0.03f;

TLUnitHost* host()
{
    return TLUnitHost::get();
}

// Terrain below 0 and a missing level both count as 0, so the ground rule asks for a height of at
// least 40 everywhere.
float groundHeight(float x, float z)
{
    const TLUnitHost* level = host();
    return level != nullptr ? std::max(level->getTerrainHeight(x, z), 0.0f) : 0.0f;
}

// A unit released by the camera shows its mipmaps again unless a plane's
// own camera flies it.
void restoreMipmaps(TLUnit& unit, const char* function)
{
    TLUnitController* controller = unit.getController();
    if (controller != nullptr && controller->getName() == "CCPlane")
        return;
    unit.setMipmapsEnabled(true);
    logInfo(function, "mUnit->setMipmapsEnabled (true)");
}
}

void flushMessageStream(std::ostringstream& stream, int lineId)
{
    if (TLUnitHost* level = host())
        level->showText(stream.str(), lineId);
    // str empties the text but leaves the state flags, which clear resets; a stream in a failed
    // state would swallow the next line.
    stream.str(std::string());
    stream.clear();
}

TLGodViewCameraController::TLGodViewCameraController(OgreExt::InputReader* input, Ogre::Camera* camera)
    : TLCameraController(input, camera)
{
    clearPathPoints();
}

TLGodViewCameraController::~TLGodViewCameraController()
{
    if (mFollowedUnit != nullptr)
    {
        // The unit was given this object's address, so it must be taken back before the object is
        // gone.
        mFollowedUnit->removeListener(this);
        mFollowedUnit->setMipmapsEnabled(true);
        logInfo(GOD_VIEW_DESTRUCTOR, "mUnit->setMipmapsEnabled (true)");
    }
    mWheel.setEnabled(false);
}

Ogre::Vector3 TLGodViewCameraController::cameraPosition() const
{
    const Ogre::SceneNode* node = getCameraNode();
    return node != nullptr ? node->getPosition() : Origin;
}

Ogre::Vector3 TLGodViewCameraController::cameraDirection() const
{
    const Ogre::SceneNode* node = getCameraNode();
    return node != nullptr ? (node->getOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z).normalisedCopy()
                           : Ogre::Vector3::NEGATIVE_UNIT_Z;
}

// Sets the position without checking it. The update refreshes the derived transforms at once, so
// later steps of the same frame read the new place.
void TLGodViewCameraController::putCamera(const Ogre::Vector3& position) const
{
    if (Ogre::SceneNode* node = getCameraNode())
    {
        node->setPosition(position);
        node->_update(true, false);
    }
}

bool TLGodViewCameraController::isPositionAllowed(const Ogre::Vector3& p, bool showMessage) const
{
    TLUnitHost* level = host();
    // Over terrain at 120 a height of 160 passes and 159 fails. The height tests return before the
    // zone test, so they show no message.
    if (groundHeight(p.x, p.z) + ABOVE_GROUND > p.y)
        return false;
    if (p.y < MIN_HEIGHT || p.y > MAX_HEIGHT)
        return false;
    if (level == nullptr || !level->isOutsideBattleArea(p) || level->getDebugControlUnits())
        return true;
    if (showMessage)
        level->addMessage(level->getTacticalText("IDS_CANNOT_LEAVE_BATTLEZONE"), ZONE_MESSAGE_LINE,
                          Ogre::ColourValue::Red);
    return false;
}

bool TLGodViewCameraController::findAllowedPosition(Ogre::Vector3& out)
{
    Ogre::Vector3 p = cameraPosition();
    if (p.y < 0.0f)
        p.y = 10.0f;
    if (p.y > SEARCH_TOP)
        p.y = SEARCH_TOP;
    const TLUnitHost* level = host();
    Ogre::Vector3 inside;
    // Only x and z come from the zone's inside point; the height is kept for the search below. The
    // camera is moved there already, before a height is found.
    if (level != nullptr && level->isOutsideBattleArea(p) && level->getBattleZoneInsidePoint(p, ZONE_MARGIN, inside))
    {
        p = Ogre::Vector3(inside.x, p.y, inside.z);
        putCamera(p);
    }
    // Tries both directions one unit at a time, upwards first, so the higher of two equally near
    // heights wins. At 310 over terrain at 300, the first height allowed is 340, at k = 30.
    for (int k = 0; k < SEARCH_STEPS; ++k)
    {
        for (const float height : {p.y + k, p.y - k})
        {
            const Ogre::Vector3 candidate(p.x, height, p.z);
            if (isPositionAllowed(candidate, false))
            {
                out = candidate;
                return true;
            }
        }
    }
    return false;
}

void TLGodViewCameraController::setPosition(const Ogre::Vector3& position)
{
    // The camera has to be put there first, because findAllowedPosition starts from the camera's
    // position and takes no other starting point.
    putCamera(position);
    Ogre::Vector3 found;
    if (!isPositionAllowed(position, false) && findAllowedPosition(found))
        putCamera(found);
}

void TLGodViewCameraController::moveToAllowedPosition()
{
    Ogre::Vector3 found;
    if (findAllowedPosition(found))
        putCamera(found);
}

void TLGodViewCameraController::lookAtFollowedUnitFromAllowedPosition()
{
    Ogre::Vector3 found;
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr || mFollowedUnit == nullptr || !findAllowedPosition(found))
        return;
    node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
    putCamera(found);
    const Ogre::Vector3 towards = (mFollowedUnit->getPosition() - found).normalisedCopy();
    // A camera standing exactly at the unit gives a zero vector, which has no direction to set;
    // the old view is kept then.
    if (towards.squaredLength() > 0.0f)
        node->setDirection(towards, Ogre::Node::TS_WORLD);
}

void TLGodViewCameraController::onUnitRemoved(TLUnit* unit)
{
    (void)unit;
    // The position must be read before setFollowedUnit clears the pointer. The camera then goes to
    // that position, or to an allowed height found from it.
    const Ogre::Vector3 position = mFollowedUnit != nullptr ? mFollowedUnit->getPosition() : Origin;
    setFollowedUnit(nullptr);
    setPosition(position);
}

void TLGodViewCameraController::releaseFollowedUnit()
{
    if (mFollowedUnit == nullptr)
        return;
    // Mirrors setFollowedUnit, which switches mipmaps off only for units that are not ships. A
    // unit flown by "CCPlane" keeps them off.
    if (!mFollowedUnit->isShip())
    {
        TLUnitController* controller = mFollowedUnit->getController();
        if (controller == nullptr || controller->getName() != "CCPlane")
            mFollowedUnit->setMipmapsEnabled(true);
    }
    mFollowedUnit->removeListener(this);
    mFollowedUnit = nullptr;
}

void TLGodViewCameraController::setFollowedUnit(TLUnit* unit)
{
    TLUnitHost* level = host();
    Ogre::Camera* camera = getCamera();
    // In the main menu the visibility test and the toggle below do not apply: the given unit
    // simply replaces the old one.
    if (level != nullptr && level->isMainMenuActive())
    {
        releaseFollowedUnit();
        mFollowedUnit = unit;
        if (unit != nullptr)
        {
            if (!unit->isShip())
                unit->setMipmapsEnabled(false);
            Origin = unit->getPosition();
            // With a near clip distance of 5 and a bounding radius of 20 this gives 27.5.
            MinR = (camera != nullptr ? camera->getNearClipDistance() : 0.0f) + unit->BoundingRadius
                   + MAIN_MENU_FOLLOW_MARGIN;
            unit->addListener(this);
        }
        // While this is set keepBehindFollowedUnit does nothing; moveTo clears it.
        SmoothMove = true;
        return;
    }
    const int me = level != nullptr ? level->getMyPlayerNum() : 0;
    // A refused unit leaves the present one followed.
    if (unit != nullptr && !unit->IsVisible && !unit->isMine() && !unit->isSelected(me))
        return;
    if (unit != nullptr && unit == mFollowedUnit)
        unit = nullptr;
    // The old unit has to be released before the pointer changes, or its listener entry and mipmap
    // state would be left behind.
    releaseFollowedUnit();
    mFollowedUnit = unit;
    if (unit == nullptr)
        return;
    if (!unit->isShip())
        unit->setMipmapsEnabled(false);
    Origin = unit->getPosition();
    MinR = unit->BoundingRadius + FOLLOW_NEAREST_MARGIN;
    Radius = MinR;
    unit->addListener(this);
    if (const Ogre::SceneNode* node = getCameraNode())
    {
        Ogre::Matrix3 rotation;
        node->_getDerivedOrientation().ToRotationMatrix(rotation);
        Ogre::Radian x, y, z;
        rotation.ToEulerAnglesXYZ(x, y, z);
        AngleH = Ogre::Math::Clamp(y.valueRadians(), -MAX_VIEW_ANGLE, MAX_VIEW_ANGLE);
        AngleV = Ogre::Math::Clamp(z.valueRadians(), -MAX_VIEW_ANGLE, MAX_VIEW_ANGLE);
    }
    unit->refreshPicture();
}

void TLGodViewCameraController::moveTo(float x, float y, float z)
{
    const Ogre::Vector3 current = cameraPosition();
    if (mFollowedUnit != nullptr)
        setFollowedUnit(nullptr);
    Origin = Ogre::Vector3(x, y > 0.0f ? y : current.y, z);
    setPosition(Origin);
    // frameStart sets the flag before it calls here, and its own frame goes on to apply the
    // limits. Running another frame would nest one inside the other.
    if (IsNeededReprocess)
        IsNeededReprocess = false;
    else
    {
        Ogre::FrameEvent frame;
        frame.timeSinceLastEvent = REPROCESS_FRAME;
        frame.timeSinceLastFrame = REPROCESS_FRAME;
        processFrameEvent(frame);
    }
    SmoothMove = false;
}

void TLGodViewCameraController::_notifyActivated(bool activated)
{
    TLCameraController::_notifyActivated(activated);
    showUnitInfo(nullptr);
    TLUnitHost* level = host();
    if (level != nullptr)
        level->setOverviewActive(activated);
    mWheel.setEnabled(activated);
    Ogre::SceneNode* node = getCameraNode();
    const bool mainMenu = level != nullptr && level->isMainMenuActive();
    if (activated)
    {
        const Ogre::Vector3 here = cameraPosition();
        moveTo(here.x, here.y, here.z);
        if (node != nullptr)
        {
            Ogre::Vector3 d = (node->_getDerivedOrientation() * Ogre::Vector3::NEGATIVE_UNIT_Z).normalisedCopy();
            node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
            // A view straight down has no heading for the fixed yaw axis to work with. (0, -1, 0)
            // becomes about (0, -0.995, 0.0995), which has one.
            if (std::fabs(d.z) < 0.1f)
            {
                d.z = 0.1f;
                d.normalise();
            }
            node->setDirection(d, Ogre::Node::TS_WORLD);
        }
        applyConfiguredClipDistances();
        if (level != nullptr && !mainMenu)
            level->showActionButtons(true);
        return;
    }
    if (mFollowedUnit != nullptr)
    {
        restoreMipmaps(*mFollowedUnit, GOD_VIEW_ACTIVATED);
        mFollowedUnit->removeListener(this);
        mFollowedUnit = nullptr;
    }
    MinR = 100.0f;
    if (level != nullptr && !mainMenu)
        level->showActionButtons(false);
    if (level != nullptr)
        level->cancelSelectionFrame();
}

void TLGodViewCameraController::placeInitially()
{
    const TLUnitHost* level = host();
    if (level == nullptr || level->getBattleMode() != 1)
        return;
    Radius = PLACE_RADIUS;
    std::vector<Ogre::Vector3> p = level->getStaticObjectPositions();
    if (p.size() < 2)
        return;
    // With the first object at (0, 50, 0) and the second at (3000, 50, 0), p[1] becomes (800, 200,
    // 0) and p[0] becomes (0, 250, 0). Two objects at one point would give no direction, so a
    // fixed offset is used instead.
    if (p[0] != p[1])
    {
        const float y1 = p[1].y;
        p[1] = p[0] + PLACE_RADIUS * (p[1] - p[0]).normalisedCopy();
        p[1].y = y1 + 150.0f;
        p[0].y = y1 + 200.0f;
    }
    else
        p[1] = p[0] + Ogre::Vector3(200.0f, 30.0f, 200.0f);
    Ogre::SceneNode* node = getCameraNode();
    if (p[0] == p[1] || node == nullptr)
        return;
    putCamera(p[0]);
    Origin = p[1];
    node->setDirection((p[0] - p[1]).normalisedCopy(), Ogre::Node::TS_WORLD);
    // Must come after both the camera and Origin are set, since it measures one from the other; it
    // also replaces the Radius set above.
    recalcParams();
}

void TLGodViewCameraController::recalcParams()
{
    Ogre::Vector3 v = cameraPosition() - Origin;
    Radius = v.length();
    // A camera at Origin has no angles. Shifting Origin by 5 gives the next call a length to work
    // with; the angles keep their old values.
    if (std::fabs(Radius) < 0.001f)
    {
        Origin.x += 5.0f;
        logError(GOD_VIEW_RECALC, "fabsf (mRadius) < 0.001");
        return;
    }
    AngleV = std::atan2(v.y, Ogre::Vector2(v.x, v.z).length());
    v.y = 0.0f;
    // Straight above or below Origin there is no heading to divide out, so AngleH keeps its old
    // value while Radius and AngleV are already new.
    if (v.length() < 0.0001f)
    {
        logError(GOD_VIEW_RECALC, "v.length () < 0.0001");
        return;
    }
    // acos yields only 0 to pi, so the sign of z chooses the half circle: an offset of (0, 0, 300)
    // gives 1.571, turned into -1.571.
    AngleH = std::acos(v.x / v.length());
    if (v.z > 0.0f)
        AngleH = -AngleH;
}
