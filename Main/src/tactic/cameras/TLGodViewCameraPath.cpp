/*
 * Flies the overview camera along a list of keys, each a position, a direction and a number of
 * frames, and stores that flight with the rest of the camera's state. Keys go into mPathPoints
 * and, side by side, into two splines, so the three must stay the same length and order. Each call
 * of playPath moves the camera by one frame; when the last key is passed it either starts a new
 * lap or clears the path and runs the closing script. Only the keys are saved, so load rebuilds
 * the splines from them.
 */
#include "TLGodViewCameraController.h"

#include "BoundValues.h"
#include "Log.h"
#include "ScriptContext.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include "OgreExt/InputReader.h"
#include "OgreExt/KeyCode.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cstdint>

namespace
{
const char* const GOD_VIEW_SAVE = "TLGodViewCameraController::save";
const char* const GOD_VIEW_LOAD = "TLGodViewCameraController::load";
// Just under 1, so that a segment's last frame still belongs to that segment and lands a hair
// short of its end key.
const float LAST_U = 0.99999f;

// The old keys go first, so calling this twice does not double the spline.
void rebuildSpline(Ogre::SimpleSpline& spline, const std::vector<Ogre::Vector3>& points)
{
    spline.clear();
    for (const Ogre::Vector3& point : points)
        spline.addPoint(point);
}

// The loop's join: the last two keys again in front of all keys, so the way
// out of the last key bends smoothly into the first.
Ogre::Vector3 loopInterpolate(const Ogre::SimpleSpline& spline, unsigned index, float u)
{
    // Keys A B C A become C A A B C A here. Key i of the path thus sits at i + 2, which is why the
    // caller passes an index already moved by two. The copy is built afresh on each call.
    Ogre::SimpleSpline looped;
    const unsigned short count = spline.getNumPoints();
    if (count > 1)
        looped.addPoint(spline.getPoint(count - 2));
    if (count > 0)
        looped.addPoint(spline.getPoint(count - 1));
    for (unsigned short i = 0; i < count; ++i)
        looped.addPoint(spline.getPoint(i));
    return looped.interpolate(index, u);
}
}

// Playback leaves the node's yaw axis free, so it is fixed to world up again here. The direction
// is read before that and set after it, so the camera keeps looking the same way. The closing
// script is lost too: whoever still needs it must copy it first.
void TLGodViewCameraController::clearPathPoints()
{
    if (Ogre::SceneNode* node = getCameraNode())
    {
        const Ogre::Vector3 direction = cameraDirection();
        node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
        node->setDirection(direction, Ogre::Node::TS_WORLD);
    }
    PosForNextFrame = Ogre::Vector3::ZERO;
    CurrentPathPoint = -1;
    mPathPoints.clear();
    LoopPath = false;
    FuncOnPathIsOver.clear();
    mPositionSpline.clear();
    mDirectionSpline.clear();
}

// Keys are appended to the list and to both splines together. The result is the number of keys
// including the new one.
std::size_t TLGodViewCameraController::addPathPoint(const Ogre::Vector3& position, const Ogre::Vector3& direction,
                                                    std::uint32_t frameCount)
{
    if (TLUnitHost* level = TLUnitHost::get())
        level->cancelSelectionFrame();
    PathPoint point;
    point.Position = position;
    point.Direction = direction.normalisedCopy();
    // playPath divides by this count, so a key asked to last no frames lasts one.
    point.FrameCount = frameCount == 0 ? 1 : frameCount;
    mPathPoints.push_back(point);
    mPositionSpline.addPoint(point.Position);
    mDirectionSpline.addPoint(point.Direction);
    return mPathPoints.size();
}

// Call this after the last key has been added: it closes the ring by appending a copy of the first
// key. A B C becomes A B C A, whose third segment flies from C back to A. Another call appends
// another copy.
void TLGodViewCameraController::setPathCycled(bool loop)
{
    LoopPath = loop;
    if (mPathPoints.empty())
        return;
    const PathPoint first = mPathPoints.front();
    addPathPoint(first.Position, first.Direction, first.FrameCount);
}

// While the main menu is open, these keys do not cut the path short.
bool TLGodViewCameraController::skipRequested() const
{
    const TLUnitHost* level = TLUnitHost::get();
    if (level != nullptr && level->isMainMenuActive())
        return false;
    return isKeyDown(OgreExt::KC_ESCAPE) || isKeyDown(OgreExt::KC_SPACE);
}

// The path is over: it is cleared, and its closing script may start the
// next one at once.
bool TLGodViewCameraController::endPath()
{
    // Copied because clearPathPoints empties the member. Clearing must also come before the script
    // runs, or the keys the script adds would be wiped.
    const std::string script = FuncOnPathIsOver;
    clearPathPoints();
    if (script.empty())
        return false;
    const TLUnitHost* level = TLUnitHost::get();
    if (ScriptContext* context = level != nullptr ? level->getScriptContext() : nullptr)
        context->doString(script);
    // Starts the script's new path within the same frame, or returns false when the script added
    // no keys.
    return playPath();
}

// Returns true when the path has placed the camera in this frame and false when no path is left.
// Three keys of 30 frames, starting from frame 0, place it 61 times: 30 frames for each of two
// segments and one on the last key. The next call ends the path.
bool TLGodViewCameraController::playPath()
{
    if (mPathPoints.empty())
    {
        if (Ogre::SceneNode* node = getCameraNode())
            node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
        return false;
    }
    const auto count = static_cast<std::int32_t>(mPathPoints.size());
    if (count >= 2 && skipRequested())
    {
        // Jumps to the final frame of the last segment instead of ending at once, so the camera
        // still arrives and the closing script still runs. The step below raises the frame to
        // FrameCount. While the key is held, each call lands here again, and the path ends only
        // after it is let go.
        CurrentPathPoint = count - 2;
        PathPoint& last = mPathPoints[static_cast<std::size_t>(CurrentPathPoint)];
        last.CurrentFrame = static_cast<std::int32_t>(last.FrameCount) - 1;
    }
    // A lone point has no segment to fly, looped or not: the camera stands
    // on it for one frame and the path ends on the next.
    if (count == 1)
    {
        // Minus one means not yet shown, so any other value says the point has had its frame.
        if (CurrentPathPoint != -1)
            return endPath();
        CurrentPathPoint = 0;
        const PathPoint& only = mPathPoints.front();
        setPositionAndDirection(only.Position, only.Direction);
        return true;
    }
    if (CurrentPathPoint == -1)
        CurrentPathPoint = 0;
    // The last key starts no segment. With four keys, index 3 means the flight is over.
    if (CurrentPathPoint >= count - 1)
    {
        if (!LoopPath)
            return endPath();
        CurrentPathPoint = 0;
        // The first point still holds the full count from the lap before; without this its segment
        // would be passed over at once.
        mPathPoints.front().CurrentFrame = 0;
    }
    PathPoint* point = &mPathPoints[static_cast<std::size_t>(CurrentPathPoint)];
    // The segment has used up its frames, so the next one begins in this same call and no frame is
    // lost between them.
    if (point->CurrentFrame >= static_cast<std::int32_t>(point->FrameCount))
    {
        ++CurrentPathPoint;
        if (CurrentPathPoint >= count)
            return playPath();
        const PathPoint& previous = *point;
        point = &mPathPoints[static_cast<std::size_t>(CurrentPathPoint)];
        point->CurrentFrame = 0;
        point->CurrentDirection = previous.CurrentDirection;
        point->CurrentPosition = previous.CurrentPosition;
    }
    // Counted before use, so a segment never shows its own start key: with FrameCount 4, u runs
    // 0.25, 0.5, 0.75 and then LAST_U.
    ++point->CurrentFrame;
    const float u = std::clamp(static_cast<float>(point->CurrentFrame) / static_cast<float>(point->FrameCount), 0.0f,
                               LAST_U);
    interpolate(u, point->CurrentPosition, point->CurrentDirection);
    setPositionAndDirection(point->CurrentPosition, point->CurrentDirection);
    return true;
}

// Reads the segment from CurrentPathPoint, which must already be a valid index. At the last key
// the spline has no further segment and returns the key itself, whatever u is.
void TLGodViewCameraController::interpolate(float u, Ogre::Vector3& position, Ogre::Vector3& direction) const
{
    const auto index = static_cast<unsigned>(CurrentPathPoint);
    if (LoopPath)
    {
        position = loopInterpolate(mPositionSpline, index + 2, u);
        direction = loopInterpolate(mDirectionSpline, index + 2, u);
        return;
    }
    position = mPositionSpline.interpolate(index, u);
    direction = mDirectionSpline.interpolate(index, u);
}

void TLGodViewCameraController::setPositionAndDirection(const Ogre::Vector3& position, const Ogre::Vector3& direction)
{
    if (TLUnitHost* level = TLUnitHost::get())
        level->cancelSelectionFrame();
    Ogre::SceneNode* node = getCameraNode();
    if (node == nullptr)
        return;
    // The position is taken even when the direction is unusable; the camera then keeps its old
    // orientation.
    putCamera(position);
    // A direction that is none would leave the view undefined.
    if (direction.isZeroLength())
        return;
    // The first turn, with yaw fixed to world up, takes out any roll. The axis is then freed and
    // the direction set again. It stays free until clearPathPoints, or playPath on an empty list,
    // fixes it.
    node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
    node->setDirection(direction, Ogre::Node::TS_WORLD);
    node->setFixedYawAxis(false);
    node->setDirection(direction, Ogre::Node::TS_WORLD);
    // Brings the node and its children up to date now, so that this frame sees the new place.
    node->_update(true, false);
}

// The keys of the path inside the camera's node, in their saved order; the
// point being played is written only once playback has begun.
void TLGodViewCameraController::savePath(const ObjectAttributeRef& node, bool loading)
{
    const char* function = loading ? GOD_VIEW_LOAD : GOD_VIEW_SAVE;
    bindChildValue<IntegerAttribute>(node, "CurrentPathPoint", CurrentPathPoint, loading, function);
    if (loading)
    {
        const ObjectAttributeRef points = objectChild(node, "PathPoints", false, function);
        // Sized first, so a missing child leaves a default point in its slot and the later keys
        // keep their indices.
        mPathPoints.assign(points ? points->childCount() : 0, PathPoint());
        for (std::size_t i = 0; i < mPathPoints.size(); ++i)
        {
            const ObjectAttributeRef saved = objectChild(points, std::to_string(i), false, function);
            if (!saved)
                continue;
            PathPoint& point = mPathPoints[i];
            bindVectorKey(saved, "Position", point.Position, true, GOD_VIEW_LOAD);
            bindVectorKey(saved, "Direction", point.Direction, true, GOD_VIEW_LOAD);
            // Held within the signed range because playPath compares it as a signed number.
            point.FrameCount = static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(readChildValue<IntegerAttribute>(saved, "FrameCount", 0, false, function), 0,
                                         INT32_MAX));
        }
        // Can be checked only now that the number of keys is known. An index outside the list
        // falls back to "not started".
        if (CurrentPathPoint < -1 || CurrentPathPoint >= static_cast<std::int32_t>(mPathPoints.size()))
            CurrentPathPoint = -1;
    }
    else
    {
        // Removed first, so that a shorter path leaves none of the earlier save's keys behind.
        node->removeChild("PathPoints");
        if (!mPathPoints.empty())
        {
            const ObjectAttributeRef points = getChildObject(node, "PathPoints", true);
            for (std::size_t i = 0; i < mPathPoints.size(); ++i)
            {
                const ObjectAttributeRef saved = getChildObject(points, std::to_string(i), true);
                bindVectorKey(saved, "Position", mPathPoints[i].Position, false, GOD_VIEW_LOAD);
                bindVectorKey(saved, "Direction", mPathPoints[i].Direction, false, GOD_VIEW_LOAD);
                writeChildValue<IntegerAttribute>(saved, "FrameCount", mPathPoints[i].FrameCount);
            }
        }
    }
    if (CurrentPathPoint >= 0 && CurrentPathPoint < static_cast<std::int32_t>(mPathPoints.size()))
    {
        PathPoint& current = mPathPoints[static_cast<std::size_t>(CurrentPathPoint)];
        // Written, not bound: the point may move when the path grows.
        if (loading)
            current.CurrentFrame = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                readChildValue<IntegerAttribute>(node, "CurrentFrame", 0, true, function), 0, INT32_MAX));
        else
            writeChildValue<IntegerAttribute>(node, "CurrentFrame", current.CurrentFrame);
        bindVectorKey(node, "CurrentPosition", current.CurrentPosition, loading, GOD_VIEW_LOAD);
        bindVectorKey(node, "CurrentDirection", current.CurrentDirection, loading, GOD_VIEW_LOAD);
    }
    bindChildValue<BooleanAttribute>(node, "LoopPath", LoopPath, loading, function);
    bindChildValue<StringAttribute>(node, "FuncOnPathIsOver", FuncOnPathIsOver, loading, function);
}

// The orbit, the pending moves and the path, in their saved order.
void TLGodViewCameraController::bindKeys(const ObjectAttributeRef& node, bool loading)
{
    // One routine serves both directions, so a key added here is saved and loaded alike.
    const char* function = loading ? GOD_VIEW_LOAD : GOD_VIEW_SAVE;
    bindVectorKey(node, "Origin", Origin, loading, GOD_VIEW_LOAD);
    bindChildValue<FloatAttribute>(node, "Radius", Radius, loading, function);
    bindChildValue<FloatAttribute>(node, "AngleH", AngleH, loading, function);
    bindChildValue<FloatAttribute>(node, "AngleV", AngleV, loading, function);
    bindChildValue<BooleanAttribute>(node, "SmoothMove", SmoothMove, loading, function);
    bindChildValue<FloatAttribute>(node, "MinR", MinR, loading, function);
    bindChildValue<FloatAttribute>(node, "NewCameraDistanceToUnit", NewCameraDistanceToUnit, loading, function);
    bindVectorKey(node, "PosForNextFrame", PosForNextFrame, loading, GOD_VIEW_LOAD);
    bindChildValue<BooleanAttribute>(node, "IsNeededReprocess", IsNeededReprocess, loading, function);
    savePath(node, loading);
}

bool TLGodViewCameraController::save(const ObjectAttributeRef& node)
{
    if (!saveBase(node))
        return false;
    bindKeys(node, false);
    // Names, not bindings: the units may go before the node does.
    writeChildValue<StringAttribute>(node, "Unit", mFollowedUnit != nullptr ? mFollowedUnit->getName() : std::string());
    writeChildValue<StringAttribute>(node, "TargetForNextFrame",
                                     TargetForNextFrame != nullptr ? TargetForNextFrame->getName() : std::string());
    return true;
}

bool TLGodViewCameraController::load(const ObjectAttributeRef& node)
{
    if (!loadBase(node))
        return false;
    bindKeys(node, true);
    const std::string unit = readChildValue<StringAttribute>(node, "Unit", "", true, GOD_VIEW_LOAD);
    const std::string target = readChildValue<StringAttribute>(node, "TargetForNextFrame", "", true, GOD_VIEW_LOAD);
    // The unit followed until now must be let go first, since followDirectly overwrites the
    // pointer without telling the old unit.
    releaseFollowedUnit();
    TargetForNextFrame = nullptr;
    if (theTLUnitManager != nullptr)
    {
        followDirectly(theTLUnitManager->getUnit(unit, false).get());
        TargetForNextFrame = theTLUnitManager->getUnit(target, false).get();
    }
    std::vector<Ogre::Vector3> positions;
    std::vector<Ogre::Vector3> directions;
    for (const PathPoint& point : mPathPoints)
    {
        positions.push_back(point.Position);
        directions.push_back(point.Direction);
    }
    // Until this is done, the splines still hold the keys from before the load.
    rebuildSpline(mPositionSpline, positions);
    rebuildSpline(mDirectionSpline, directions);
    return true;
}

// A loaded follow takes up where the save left it, without choosing anew.
void TLGodViewCameraController::followDirectly(TLUnit* unit)
{
    mFollowedUnit = unit;
    if (unit == nullptr)
        return;
    unit->addListener(this);
    unit->refreshPicture();
    unit->setMipmapsEnabled(false);
}
