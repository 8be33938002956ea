/*
 * Runs one frame of the battle camera. frameStart first serves waiting requests and a playing
 * path, and may end the frame; after that readFrameInput gathers keys, cursor and speeds into one
 * FrameInput that the later steps share. Height search, edge scrolling and forward motion move the
 * camera at once, each testing its target first, while side, height and wheel motion is collected
 * in one local move that is applied after the turn and taken back if it ends somewhere forbidden.
 * A followed unit has the last word, since its distance is applied after that.
 */
#include "TLGodViewCameraController.h"

#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/KeyCode.h"

#include <OgreCamera.h>
#include <OgreFrameListener.h>
#include <OgreOverlayContainer.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
const float MOVE_PER_SECOND = 5000.0f;
const float TURN_PER_SECOND = 50.0f;
const float SLOW_BELOW = 2000.0f;
const float LIFT_ABOVE_GROUND = 50.0f;
const float LIFT_BELOW = 2000.0f;
const float HOME_SEARCH = 5.0f;
const float END_SEARCH = 3500.0f;
const float SEARCH_STEP = 10.0f;
const int KEY_SEARCH_STEPS = 2999;
const float FOLLOW_FAR = 1000.0f;
const float TURN_FOV = 45.0f;
const int MIDDLE_BUTTON = 2;
const int DISTANCE_MESSAGE_LINE = 3465;

float groundUnder(const Ogre::Vector3& p)
{
    const TLUnitHost* level = TLUnitHost::get();
    return level != nullptr ? std::max(level->getTerrainHeight(p.x, p.z), 0.0f) : 0.0f;
}

// The cursor across the window, each axis from 0 to 1; the middle without
// a cursor, so no edge scrolls.
Ogre::Vector2 cursorPosition()
{
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    const Ogre::OverlayContainer* element = cursor != nullptr ? cursor->getCursorGui() : nullptr;
    if (element == nullptr)
        return Ogre::Vector2(0.5f, 0.5f);
    return Ogre::Vector2(element->getLeft(), element->getTop());
}
}

// What one frame's steps share. The defaults of step and turn stay in force when the frame reports
// no elapsed time.
struct TLGodViewCameraController::FrameInput
{
    bool ctrl = false;
    bool shift = false;
    bool middle = false;
    bool preview = false;
    float step = 1.0f;
    float turn = 0.1f;
    Ogre::Vector2 cursor{0.5f, 0.5f};
    // Set by the left and right keys only; keepAllowedAfterMove climbs over ground just for such a
    // move.
    bool sideKey = false;
    // Already multiplied by step, so Ctrl, Shift and the camera's height change its effect too.
    float wheel = 0.0f;
};

void TLGodViewCameraController::processFrameEvent(const Ogre::FrameEvent& event)
{
    if (!frameStart())
        return;
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr)
        return;
    // Read after frameStart, which may have moved the camera: the step depends on its height.
    FrameInput in = readFrameInput(event);
    Ogre::Vector3 move = Ogre::Vector3::ZERO;
    if (!in.preview && isKeyDown(OgreExt::KC_LEFT))
        move.x = -in.step;
    if (!in.preview && isKeyDown(OgreExt::KC_RIGHT))
        move.x = in.step;
    in.sideKey = move.x != 0.0f;
    const bool up = isKeyDown(OgreExt::KC_UP);
    const bool down = isKeyDown(OgreExt::KC_DOWN);
    // An arrow key takes the camera away from the unit. The objects editor's preview is exempt and
    // keeps its unit.
    if (mFollowedUnit != nullptr && (move != Ogre::Vector3::ZERO || up || down) && !in.preview)
        setFollowedUnit(nullptr);
    // Later tests overwrite earlier ones: with several of these held, End wins over Home, Home
    // over Page Down and Page Down over Page Up.
    if (isKeyDown(OgreExt::KC_PGUP))
        move.y = 0.1f * in.step;
    if (isKeyDown(OgreExt::KC_PGDOWN))
        move.y = -0.1f * in.step;
    if (isKeyDown(OgreExt::KC_HOME))
        move.y = -3000.0f;
    if (isKeyDown(OgreExt::KC_END))
        move.y = 3000.0f;
    debugKeys();
    searchHeight(in);
    scrollAtEdges(in);
    moveForward(in);
    // Turning slows with a narrower view, so the picture does not race when zoomed in: a field of
    // 22.5 degrees halves the turn.
    in.turn *= getCamera()->getFOVy().valueDegrees() / TURN_FOV;
    // The cursor over the interface panels leaves the wheel to them.
    const bool overPanels = isCursorOverPanels();
    in.wheel = mWheel.takeWheel() * in.step;
    // The camera looks along its negative z, so a positive wheel goes forward: a scaled value of 2
    // moves it by 100.
    if (!overPanels && in.wheel != 0.0f)
        move.z = -50.0f * in.wheel;
    // The turn has to precede the translation. The move then runs along the new axes, and
    // keepAllowedAfterMove can undo it exactly along those same axes.
    turnWithMouse(in);
    node->translate(move, Ogre::Node::TS_LOCAL);
    node->_update(true, false);
    keepAllowedAfterMove(in, move);
    keepBehindFollowedUnit(in);
    checkFollowedUnit();
    updateCursorTarget();
}

// Steps 1 to 7: what others asked for, the path, the key binder and the
// followed unit's visibility.  False ends the frame.
bool TLGodViewCameraController::frameStart()
{
    if (TargetForNextFrame)
    {
        TLUnit* target = TargetForNextFrame.get();
        // Cleared before the call so that the request is served once. A second call with the same
        // unit would stop following it.
        TargetForNextFrame = nullptr;
        setFollowedUnit(target);
    }
    if (PosForNextFrame != Ogre::Vector3::ZERO)
    {
        // Tells moveTo that a frame is already running, so it starts none of its own. moveTo also
        // stops following, so a position requested along with a target unit wins over it.
        IsNeededReprocess = true;
        const Ogre::Vector3 target = PosForNextFrame;
        PosForNextFrame = Ogre::Vector3::ZERO;
        moveTo(target.x, target.y, target.z);
    }
    // A path that moved the camera owns this frame: keys, mouse and following are all skipped.
    if (playPath())
        return false;
    TLUnitHost* level = TLUnitHost::get();
    if (level != nullptr && level->isKeyEventHandled())
        return false;
    // Asked only while nothing is followed; setFollowedUnit treats a repeated unit as a request to
    // stop, so calling it each frame would switch following on and off.
    if (level != nullptr && level->isObjectsEditorPreview() && mFollowedUnit == nullptr)
        followPreviewedUnit();
    // The player's own units stay followed regardless; another's is dropped once it is out of the
    // player's sight.
    if (mFollowedUnit != nullptr && !mFollowedUnit->isMine()
        && !mFollowedUnit->isVisibleForPlayer(level != nullptr ? level->getMyPlayerNum() : 0))
        setFollowedUnit(nullptr);
    Ogre::FrameEvent none;
    TLCameraController::processFrameEvent(none);
    return true;
}

// The objects editor previews one ship or aircraft: the camera takes the
// first of them.
void TLGodViewCameraController::followPreviewedUnit()
{
    if (theTLUnitManager == nullptr)
        return;
    for (const auto& entry : theTLUnitManager->getUnits())
    {
        TLUnit* unit = entry.second.get();
        if (unit != nullptr && (unit->isShip() || (unit->Flags & TLUnit::UF_IS_PLANE) != 0) && !unit->isGround())
        {
            setFollowedUnit(unit);
            return;
        }
    }
}

TLGodViewCameraController::FrameInput TLGodViewCameraController::readFrameInput(const Ogre::FrameEvent& event) const
{
    FrameInput in;
    const TLUnitHost* level = TLUnitHost::get();
    in.preview = level != nullptr && level->isObjectsEditorPreview();
    in.ctrl = isKeyDown(OgreExt::KC_LCONTROL) || isKeyDown(OgreExt::KC_RCONTROL);
    in.shift = isKeyDown(OgreExt::KC_LSHIFT) || isKeyDown(OgreExt::KC_RSHIFT);
    const OgreExt::InputReader* input = getInputReader();
    in.middle = input != nullptr && input->getMouseButton(MIDDLE_BUTTON);
    const float t = event.timeSinceLastFrame;
    const float coef = OgreExt::InputSystem::getMouseMoveCoef();
    if (t != 0.0f)
    {
        // With a coefficient of 1 and a frame of 0.02 s, step is 100 and turn is 1 degree for each
        // unit of mouse movement.
        in.step = coef * t * MOVE_PER_SECOND;
        in.turn = coef * t * TURN_PER_SECOND;
        const float height = cameraPosition().y;
        // Low flight is slower: at a height of 500 the divisor is 1501 * 0.002 + 1 = 4.002, so a
        // step of 100 becomes about 25. Towards 2000 the divisor approaches 1, and from there on
        // the step is whole.
        if (height > 0.0f && height < SLOW_BELOW)
            in.step /= (SLOW_BELOW + 1.0f - height) * 0.002f + 1.0f;
    }
    // Ctrl wins when both are held.
    if (in.ctrl)
        in.step *= 10.0f;
    else if (in.shift)
        in.step *= 0.2f;
    in.cursor = cursorPosition();
    return in;
}

void TLGodViewCameraController::debugKeys() const
{
    const TLUnitHost* level = TLUnitHost::get();
    Ogre::Camera* camera = getCamera();
    if (level == nullptr || !level->getDebugControlUnits())
        return;
    const float fov = camera->getFOVy().valueDegrees();
    // Applies in each frame the key is down, as a share of the present angle: 45 degrees becomes
    // 40.5, then 36.45.
    if (isKeyDown(OgreExt::KC_ADD))
        camera->setFOVy(Ogre::Degree(fov - 0.1f * fov));
    else if (isKeyDown(OgreExt::KC_SUBTRACT))
        camera->setFOVy(Ogre::Degree(fov + 0.1f * fov));
    else if (isKeyDown(OgreExt::KC_DIVIDE))
        camera->setFOVy(Ogre::Degree(45.0f));
    else if (isKeyDown(OgreExt::KC_MULTIPLY))
        camera->setFOVy(Ogre::Degree(1.0f));
    if (isKeyDown(OgreExt::KC_D))
    {
        std::ostringstream stream;
        // The length along the view to height 0, negative when looking down: a height of 400 and a
        // direction y of -0.5 print -800.
        stream << "distance: " << cameraPosition().y / cameraDirection().y;
        flushMessageStream(stream, DISTANCE_MESSAGE_LINE);
    }
}

// Home and End put the free camera at the allowed height nearest to the
// ground or to the top; a camera whose ground point admits no height stays.
void TLGodViewCameraController::searchHeight(const FrameInput& in)
{
    (void)in;
    const bool end = isKeyDown(OgreExt::KC_END);
    if (mFollowedUnit != nullptr || !(end || isKeyDown(OgreExt::KC_HOME)))
        return;
    // End wins when both keys are held.
    const float start = end ? END_SEARCH : HOME_SEARCH;
    Ogre::Vector3 candidate = cameraPosition();
    // Home over ground at 0 tries 15, -5, 25, -15 and so on, and stops at 45. End tries 3510, 3490
    // and on downwards, reaching 2500 at k = 100 if the ground allows it.
    for (int k = 1; k <= KEY_SEARCH_STEPS; ++k)
    {
        for (const float height : {start + SEARCH_STEP * k, start - SEARCH_STEP * k})
        {
            candidate.y = height;
            if (isPositionAllowed(candidate, false))
            {
                putCamera(candidate);
                return;
            }
        }
    }
}

void TLGodViewCameraController::scrollAtEdges(const FrameInput& in)
{
    // With the middle button held the mouse turns the view, so a cursor pushed to an edge must not
    // scroll as well.
    if (mFollowedUnit != nullptr || in.middle)
        return;
    // Looking along negative z this gives positive x. A view straight up or down gives a zero
    // vector, and so no scrolling.
    const Ogre::Vector3 right = cameraDirection().crossProduct(Ogre::Vector3::UNIT_Y).normalisedCopy();
    Ogre::Vector3 step = Ogre::Vector3::ZERO;
    if (in.cursor.x == 0.0f)
        step = -2.0f * in.step * right;
    else if (in.cursor.x == 1.0f)
        step = 2.0f * in.step * right;
    if (step != Ogre::Vector3::ZERO)
        tryMove(step, false);
}

void TLGodViewCameraController::moveForward(const FrameInput& in)
{
    Ogre::Vector3 ahead = cameraDirection();
    // Only the heading counts, so moving forward with a tilted view keeps the height.
    ahead.y = 0.0f;
    ahead.normalise();
    Ogre::Vector3 step = Ogre::Vector3::ZERO;
    if (isKeyDown(OgreExt::KC_UP) || (in.cursor.y == 0.0f && !in.middle))
        step = in.step * ahead;
    else if (isKeyDown(OgreExt::KC_DOWN) || (in.cursor.y == 1.0f && !in.middle))
        step = -in.step * ahead;
    if (step != Ogre::Vector3::ZERO)
        tryMove(step, true);
}

// A refused step that runs into a coast below 2000 climbs over it instead.
void TLGodViewCameraController::tryMove(const Ogre::Vector3& step, bool showMessage)
{
    Ogre::Vector3 target = cameraPosition() + step;
    if (isPositionAllowed(target, showMessage))
    {
        putCamera(target);
        return;
    }
    // Higher up the refused step is simply dropped.
    if (target.y >= LIFT_BELOW)
        return;
    // With the camera at 100 and ground of 90 ahead, 130 would be needed; the camera is lifted to
    // 140, which leaves 10 to spare.
    const float lifted = groundUnder(target) + LIFT_ABOVE_GROUND;
    // The ground was not what refused the step, so climbing would not help.
    if (lifted <= target.y)
        return;
    target.y = lifted;
    // Asked without a message, since the first test has already shown one if it was due.
    if (isPositionAllowed(target, false))
        putCamera(target);
}

void TLGodViewCameraController::turnWithMouse(const FrameInput& in)
{
    const OgreExt::InputReader* input = getInputReader();
    // These keys turn at double speed and need no middle button; with Ctrl held, R does not count.
    const bool fast = (isKeyDown(OgreExt::KC_R) && !in.ctrl) || isKeyDown(OgreExt::KC_NUMPAD0);
    if (input == nullptr || !(in.middle || fast))
        return;
    const TLUnitHost* level = TLUnitHost::get();
    const int me = level != nullptr ? level->getMyPlayerNum() : 0;
    const bool deploying = level != nullptr && level->isDeployMode(me) && in.ctrl
                           && (theTLUnitManager == nullptr || !theTLUnitManager->getSelection(me).empty());
    // While units are selected in deploy mode, Ctrl with the mouse leaves the view alone.
    if (deploying)
        return;
    const float factor = fast ? 2.0f * in.turn : in.turn;
    // Positive angles turn left and up, while the mouse counts right and down as positive, hence
    // the signs: 3 units to the right at a factor of 1 turn the view 3 degrees right.
    turnLevel(Ogre::Degree(-static_cast<float>(input->getMouseRelativeX()) * factor),
              Ogre::Degree(-static_cast<float>(input->getMouseRelativeY()) * factor));
}

// Turns in two angles and keeps the horizon level: the heading turns about
// the world's vertical, the view's height angle about the camera's
// horizontal axis and never past the steepest view.  Turning in the
// camera's own axes instead would add up to a roll over a closed path of
// the mouse, and a pitch over the vertical turns the world upside down.
void TLGodViewCameraController::turnLevel(Ogre::Degree yaw, Ogre::Degree pitch) const
{
    Ogre::SceneNode* node = getCameraNode();
    const Ogre::Quaternion now = node->_getDerivedOrientation();
    const Ogre::Vector3 ahead = now * Ogre::Vector3::NEGATIVE_UNIT_Z;
    const Ogre::Vector3 right = now * Ogre::Vector3::UNIT_X;
    // Straight up or down the view has no heading of its own; its side has.
    const Ogre::Radian heading = Ogre::Vector2(ahead.x, ahead.z).squaredLength() > 1e-6f
                                     ? Ogre::Math::ATan2(-ahead.x, -ahead.z)
                                     : Ogre::Math::ATan2(-right.z, right.x);
    // The clamp guards against rounding that carries the direction's y just past 1, where no arc
    // sine exists.
    const Ogre::Radian height = Ogre::Math::ASin(Ogre::Math::Clamp(ahead.y, -1.0f, 1.0f));
    const Ogre::Radian limit(MAX_VIEW_ANGLE);
    Ogre::Radian raised = height + Ogre::Radian(pitch);
    // A view already steeper than the limit may come back, never go further.
    if (pitch > Ogre::Radian(0.0f))
        raised = std::min(raised, std::max(height, limit));
    else
        raised = std::max(raised, std::min(height, -limit));
    // The right factor acts first: the view is tilted about x, then swung about the vertical,
    // which leaves no roll. For the tilt, 79 degrees plus 5 stops at 80; a view already at 85
    // stays there when pushed up, and goes to 82 when pulled down by 3.
    const Ogre::Quaternion level = Ogre::Quaternion(heading + Ogre::Radian(yaw), Ogre::Vector3::UNIT_Y) *
                                   Ogre::Quaternion(raised, Ogre::Vector3::UNIT_X);
    const Ogre::Node* parent = node->getParent();
    // setOrientation is relative to the parent, so the parent's rotation is divided out of the
    // world orientation first.
    node->setOrientation(parent != nullptr ? parent->_getDerivedOrientation().Inverse() * level : level);
    node->_update(true, false);
}

void TLGodViewCameraController::keepAllowedAfterMove(const FrameInput& in, const Ogre::Vector3& move)
{
    Ogre::SceneNode* node = getCameraNode();
    // The position is tested first so that the zone message appears with a unit followed too. In
    // that case the move is taken back below even when it was allowed, because
    // keepBehindFollowedUnit sets the position.
    if (isPositionAllowed(cameraPosition(), true) && mFollowedUnit == nullptr)
        return;
    const Ogre::Vector3 here = cameraPosition();
    const Ogre::Vector3 lifted(here.x, groundUnder(here) + LIFT_ABOVE_GROUND, here.z);
    if (in.sideKey && here.y < LIFT_BELOW && lifted.y > here.y && isPositionAllowed(lifted, false))
    {
        putCamera(lifted);
        return;
    }
    node->translate(-move, Ogre::Node::TS_LOCAL);
    node->_update(true, false);
    // The place before the move may be forbidden as well, and then a search is needed.
    if (!isPositionAllowed(cameraPosition(), false))
        moveToAllowedPosition();
}

// Behind the unit along the view at the distance the wheel and the keys
// set; the new distance counts from the next frame.
void TLGodViewCameraController::keepBehindFollowedUnit(const FrameInput& in)
{
    if (mFollowedUnit == nullptr || SmoothMove)
        return;
    float distance = NewCameraDistanceToUnit;
    const Ogre::SceneNode* node = getCameraNode();
    // A unit at the origin seen along negative z from a distance of 150 puts the camera at (0, 0,
    // 150).
    putCamera(mFollowedUnit->getPosition() - node->_getDerivedOrientation() * Ogre::Vector3(0.0f, 0.0f, -distance));
    // Proportional, so zooming is finer close by: a scaled wheel of 1 takes 150 to 135.
    if (in.wheel != 0.0f)
        distance -= 0.1f * in.wheel * distance;
    const float nearest = mFollowedUnit->BoundingRadius + FOLLOW_NEAREST_MARGIN;
    if (isKeyDown(OgreExt::KC_HOME))
        distance = nearest;
    if (isKeyDown(OgreExt::KC_END))
        distance = FOLLOW_FAR;
    if (isKeyDown(OgreExt::KC_PGUP))
        distance *= 1.05f;
    if (isKeyDown(OgreExt::KC_PGDOWN))
        distance -= 0.05f * distance;
    // Tests the place set above. If it is refused, the camera goes to an allowed place and turns
    // towards the unit from there.
    if (!isPositionAllowed(cameraPosition(), true))
        lookAtFollowedUnitFromAllowedPosition();
    // A bounding radius of 20 gives a range of 35 to 1000. The clamp requires nearest to be no
    // more than FOLLOW_FAR, so a radius of at most 985.
    NewCameraDistanceToUnit = std::clamp(distance, nearest, FOLLOW_FAR);
}

void TLGodViewCameraController::checkFollowedUnit()
{
    if (mFollowedUnit == nullptr)
        return;
    if (mFollowedUnit->isDead())
    {
        // Read before the release below, which clears the pointer.
        const Ogre::Vector3 position = mFollowedUnit->getPosition();
        setFollowedUnit(nullptr);
        setPosition(position);
        return;
    }
    // Keeps the orbit's centre on the unit as it moves.
    Origin = mFollowedUnit->getPosition();
}
