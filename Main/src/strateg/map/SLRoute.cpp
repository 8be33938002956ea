/*
 * Keeps a route as a list of points that is eaten from the front as the formation moves, together
 * with its length, the piece limits and the objects that show it. Drawing cuts the points at the
 * limits and makes one line per coloured piece; advancing consumes points, shrinks the limits and
 * redraws while the route is shown. The lines are owned here but the batch gets raw pointers, so
 * they must leave the batch before they are destroyed. The patrol sign lives apart from the lines,
 * with its own creation and removal. Saving keeps the points and the shown flag, not the length,
 * limits or colours.
 */
#include "SLRoute.h"

#include "LinesManager.h"
#include "Log.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"
#include "TreeValues.h"
#include "ValueText.h"
#include "WidePolyline.h"

#include <OgreEntity.h>
#include <OgreMath.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
const char* const ROUTE_BATCH = "Routes";
const int ROUTE_LAYER = 1;
const float ROUTE_WIDTH = 8.0f;
// The routes' dash pattern, as the map rescales it with the camera.
const float ROUTE_PATTERN = 12.0f;
const char* const PATROL_SIGN_MESH = "BasePict";
const float PATROL_SIGN_SIZE = 32.0f;
const Ogre::uint8 PATROL_SIGN_QUEUE = 30;
// Limits this close to 0 are spent.
const float SPENT_LIMIT = 1.1920929e-7f;

// Map points are flat: their y becomes the scene's z, and the height stays 0.
Ogre::Vector3 routeVector(const Ogre::Vector2& point)
{
    return Ogre::Vector3(point.x, 0.0f, point.y);
}
}

void SLRoute::makePictureMesh()
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    // Ogre refuses a second resource of the same name in a group, so an existing mesh is reused.
    if (meshes.resourceExists(PATROL_SIGN_MESH, Ogre::RGN_DEFAULT))
        return;
    meshes.createPlane(PATROL_SIGN_MESH, Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f),
                       PATROL_SIGN_SIZE, PATROL_SIGN_SIZE, 1, 1, true, 1, 1.0f, 1.0f, Ogre::Vector3::NEGATIVE_UNIT_Z);
}

float normaliseAngle(float angle)
{
    const float full = Ogre::Math::TWO_PI;
    // Whole turns are taken off or added one at a time: 2.5π becomes 0.5π, and -0.5π becomes 1.5π.
    while (angle >= full)
        angle -= full;
    while (angle < 0.0f)
        angle += full;
    if (angle < 1e-8f || angle > full - 1e-8f)
        return 0.0f;
    return angle;
}

SLRoute::SLRoute() : mColours{Ogre::ColourValue(1, 1, 0.5f, 1), Ogre::ColourValue(1, 0, 0, 1)}
{
    // With every limit this far away, a route whose owner sets none falls wholly into piece 0.
    mLimits.fill(NO_LIMIT);
}

SLRoute::~SLRoute()
{
    mPoints.clear();
    mLength = 0.0f;
    removeDrawing();
    clearLines();
}

void SLRoute::addPoint(const Ogre::Vector2& point)
{
    // The first point has no step before it; (0, 0) followed by (3, 4) gives a length of 5.
    if (!mPoints.empty())
        mLength += mPoints.back().distance(point);
    mPoints.push_back(point);
}

bool SLRoute::getLastPoint(Ogre::Vector2& point) const
{
    if (mPoints.empty())
        return false;
    point = mPoints.back();
    return true;
}

void SLRoute::erasePoint(std::size_t position)
{
    if (position < mPoints.size())
        mPoints.erase(mPoints.begin() + std::ptrdiff_t(position));
}

void SLRoute::clear()
{
    mPoints.clear();
    mLength = 0.0f;
}

float SLRoute::getCourse() const
{
    if (mPoints.size() < 2)
        return 0.0f;
    const Ogre::Vector2 step = mPoints[1] - mPoints[0];
    // atan2 measures from +x, so the quarter turn moves zero to -y: a step (0, -1) gives 0 and (1,
    // 0) gives π/2. A step (-1, -1) gives -π/4, which normalising turns into 7π/4.
    return normaliseAngle(std::atan2(step.y, step.x) + Ogre::Math::HALF_PI);
}

float SLRoute::clip(float maximum)
{
    float running = 0.0f;
    for (std::size_t k = 0; k + 1 < mPoints.size(); ++k)
    {
        const Ogre::Vector2 step = mPoints[k + 1] - mPoints[k];
        const float length = step.length();
        if (running + length > maximum)
        {
            // The end of the crossing segment is pulled back to the cut. For (0, 0), (4, 0), (10,
            // 0) and a maximum of 6, the first segment uses 4, so the last point moves to (6, 0).
            mPoints[k + 1] = mPoints[k] + step.normalisedCopy() * (maximum - running);
            mLength = maximum;
            return maximum;
        }
        running += length;
    }
    // A route within the maximum keeps its points, and its length is measured afresh from them,
    // which also brings it up to date after erasePoint or load.
    mLength = running;
    return running;
}

void SLRoute::setColour(int index, const Ogre::ColourValue& colour)
{
    if (index >= 0 && std::size_t(index) < mColours.size())
        mColours[std::size_t(index)] = colour;
}

Ogre::ColourValue SLRoute::getColour(int index) const
{
    if (index >= 0 && std::size_t(index) < mColours.size())
        return mColours[std::size_t(index)];
    return Ogre::ColourValue::ZERO;
}

void SLRoute::setPieceLimit(int index, float limit)
{
    if (index >= 0 && index < PIECE_COUNT)
        mLimits[std::size_t(index)] = limit;
}

float SLRoute::getPieceLimit(int index) const
{
    return index >= 0 && index < PIECE_COUNT ? mLimits[std::size_t(index)] : 0.0f;
}

const WidePolyline* SLRoute::getLine(int index) const
{
    return index >= 0 && index < PIECE_COUNT ? mLines[std::size_t(index)].get() : nullptr;
}

// A segment that crosses a piece's limit is split there, once: the rest of
// the segment, however long, belongs to the next piece, and the running
// length restarts from the part of the segment before the split.
std::vector<std::vector<Ogre::Vector3>> SLRoute::splitIntoPieces() const
{
    std::vector<std::vector<Ogre::Vector3>> pieces(PIECE_COUNT);
    std::size_t piece = 0;
    float running = 0.0f;
    // Starting from the first point itself makes the first step 0 long. The front point must
    // exist, which draw ensures by asking for two.
    Ogre::Vector3 previous = routeVector(mPoints.front());
    for (const Ogre::Vector2& point : mPoints)
    {
        const Ogre::Vector3 current = routeVector(point);
        const float step = current.distance(previous);
        running += step;
        const float limit = mLimits[piece];
        if (piece + 1 < pieces.size() && running >= limit)
        {
            // The part of this step that still fits the piece. With a limit of 5 and points at x =
            // 0, 3 and 10, the second step is 7 and the running length 10, so 7 - (10 - 5) = 2 and
            // the split lies at x = 5.
            const float before = step - (running - limit);
            const Ogre::Vector3 split = previous + (current - previous).normalisedCopy() * before;
            pieces[piece].push_back(split);
            ++piece;
            // Both pieces get the split point, so their lines meet without a gap. A limit already
            // at 0 splits at the first point and leaves its piece with a single point, which draw
            // skips.
            pieces[piece].push_back(split);
            running = before;
        }
        pieces[piece].push_back(current);
        previous = current;
    }
    return pieces;
}

void SLRoute::draw()
{
    // This also resets the shown flag, so a route that has shrunk to one point ends up hidden.
    clearLines();
    if (mPoints.size() < 2)
        return;
    mShown = true;
    const std::vector<std::vector<Ogre::Vector3>> pieces = splitIntoPieces();
    const float scale = SLLevelHost::get()->getMapObjectScale();
    LineBatch* batch = theLinesManager != nullptr ? theLinesManager->getBatch(ROUTE_BATCH, ROUTE_LAYER) : nullptr;
    for (std::size_t k = 0; k < pieces.size(); ++k)
    {
        // There are two colours for three pieces, so whatever falls into the last piece is not
        // drawn.
        if (pieces[k].size() < 2 || k >= mColours.size())
            continue;
        // Width and dash pattern scale in opposite directions: at a scale of 2 the width is 16 and
        // the pattern 6.
        auto line = std::make_unique<WidePolyline>(ROUTE_WIDTH * scale, ROUTE_PATTERN / scale, pieces[k],
                                                   Ogre::Vector3::UNIT_Y);
        line->setColour(mColours[k]);
        line->rebuild();
        if (batch != nullptr)
            batch->addLine(line.get(), true);
        mLines[k] = std::move(line);
    }
}

void SLRoute::clearLines()
{
    mShown = false;
    for (std::unique_ptr<WidePolyline>& line : mLines)
    {
        if (!line)
            continue;
        // The batch knows the line just by its address, so it has to let go before the line is
        // deleted.
        if (LineBatch* batch = line->getOwner())
            batch->removeLine(line.get());
        line.reset();
    }
}

bool SLRoute::advance(float minutes, float speed, float factor)
{
    if (minutes == 0.0f)
        return false;
    if (mPoints.empty())
        return true;
    const float distance = float(double(minutes) * 0.0002777777777777778 * double(speed) * double(factor));
    float remaining = distance;
    bool passed = false;
    // Whole segments are dropped while the distance lasts, then the front point moves along the
    // next one. From (0, 0), (4, 0), (10, 0) a distance of 6 drops the first point and moves the
    // second to (6, 0). The last point is never erased, so a finished route keeps its destination.
    while (mPoints.size() >= 2)
    {
        const Ogre::Vector2 step = mPoints[1] - mPoints[0];
        const float length = step.length();
        if (length <= remaining)
        {
            remaining -= length;
            mPoints.erase(mPoints.begin());
            passed = true;
            continue;
        }
        // A segment this short is dropped instead of being used as a divisor.
        if (length > 0.000001f)
            mPoints[0] += step * (remaining / length);
        else
        {
            mPoints.erase(mPoints.begin());
            passed = true;
        }
        break;
    }
    // The limits are measured from the front of the route, so they shrink before the redraw that
    // splits by them.
    shrinkLimits(distance);
    if (mShown)
        draw();
    return passed;
}

void SLRoute::shrinkLimits(float distance)
{
    float left = distance;
    for (float& limit : mLimits)
    {
        if (std::fabs(limit) <= SPENT_LIMIT)
            continue;
        // Each limit absorbs what it can and hands on the rest: limits of 5 and 10 with a distance
        // of 8 become 0 and 7.
        const float spent = std::min(limit, left);
        left -= spent;
        limit -= spent;
    }
}

void SLRoute::createPatrolSign(std::int32_t formationId)
{
    SLLevelHost* host = SLLevelHost::get();
    Ogre::SceneManager* scene = host->getSceneManager();
    Ogre::SceneNode* mapRoot = host->getMapRootNode();
    if (mPatrolSign != nullptr || scene == nullptr || mapRoot == nullptr)
        return;
    const std::string name = "PatrolSign" + std::to_string(formationId);
    // Node and entity share this name, and Ogre throws on a duplicate, so a clash is logged and
    // this route goes without a sign.
    if (scene->hasSceneNode(name) || scene->hasEntity(name))
    {
        logWarning("SLRoute::createPatrolSign", "another route already shows '" + name + "'");
        return;
    }
    makePictureMesh();
    Ogre::Entity* entity = scene->createEntity(name, PATROL_SIGN_MESH);
    entity->setMaterialName("SL/RouteCycle");
    entity->setRenderQueueGroup(PATROL_SIGN_QUEUE);
    Ogre::SceneNode* node = scene->createSceneNode(name);
    mapRoot->addChild(node);
    node->attachObject(entity);
    // An empty route leaves its sign at this fallback point. Advancing does not move the last
    // point, so the sign need not follow it.
    Ogre::Vector2 last(-1000.0f, -1000.0f);
    getLastPoint(last);
    node->setPosition(SLStrategMap::mapPointToVector3(last));
    node->setScale(Ogre::Vector3(host->getMapObjectScale()));
    mPatrolSign = node;
}

void SLRoute::removeDrawing()
{
    if (mPatrolSign == nullptr)
        return;
    // A copy, because the node that holds the name is destroyed before the entity is looked up by
    // it.
    const std::string name = mPatrolSign->getName();
    Ogre::SceneManager* scene = mPatrolSign->getCreator();
    if (Ogre::SceneNode* parent = mPatrolSign->getParentSceneNode())
        parent->removeChild(mPatrolSign);
    scene->destroySceneNode(name);
    if (scene->hasEntity(name))
        scene->destroyEntity(name);
    mPatrolSign = nullptr;
}

bool SLRoute::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
    {
        logError("SLRoute::save", "no node to save the route under");
        return false;
    }
    std::string wayPoints;
    for (const Ogre::Vector2& point : mPoints)
        // Every digit a point needs: a formation loaded back sails on from
        // exactly where it was, not from a point rounded to six digits.
        wayPoints += formatFloatExact(point.x) + "_" + formatFloatExact(point.y) + "_";
    // An earlier section is dropped first, so saving again replaces the route.
    parent->removeChild(SECTION);
    const ObjectAttributeRef section(parent->createChild(ATTR_OBJECT, SECTION));
    writeChildValue<StringAttribute>(section, "WayPoints", wayPoints);
    writeChildValue<BooleanAttribute>(section, "IsShow", mShown);
    return true;
}

bool SLRoute::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section = parent ? objectChild(parent, SECTION, false, "SLRoute::load")
                                              : ObjectAttributeRef();
    if (!section)
        return true;
    // Just the flag is restored here; the lines appear with the next draw, which advance triggers
    // while the flag is set.
    mShown = readChildValue<BooleanAttribute>(section, "IsShow", false, false, "SLRoute::load");
    const std::string wayPoints = readChildValue<StringAttribute>(section, "WayPoints", "", false, "SLRoute::load");
    std::vector<std::string> pieces;
    for (const Ogre::String& piece : Ogre::StringUtil::split(wayPoints, "_"))
        if (!piece.empty())
            pieces.push_back(piece);
    // Numbers are taken in pairs and an odd one at the end is ignored. The points are appended, so
    // the route should be empty beforehand.
    for (std::size_t k = 0; k + 1 < pieces.size(); k += 2)
        mPoints.emplace_back(float(parseFloat(pieces[k])), float(parseFloat(pieces[k + 1])));
    return true;
}
