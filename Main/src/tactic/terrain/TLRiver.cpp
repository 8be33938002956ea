/*
 * Turns a spline of control points into a triangle strip that Ogre draws as a river. Edits change
 * the points, widths or selection and set mDirty; the next _updateRenderQueue or
 * getRenderOperation then calls buildMesh, which refreshes the markers, lays a bank spline on each
 * side of the points, sizes the vertex buffer and writes the strip with its bounds. Tangents must
 * be recalculated after the points change and before a spline is interpolated, since automatic
 * calculation is switched off.
 */
#include "TLRiver.h"

#include "CoastVertex.h"
#include "Log.h"
#include "TLRiverManager.h"
#include "TLTerrainManager.h"
#include "OgreExt/ColourPacking.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/ScreenProjection.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
const Ogre::uint8 RIVER_QUEUE = 30;
// Over the coast strips of the same queue.
const int RIVER_PRIORITY = 101;
const Ogre::uint8 MARKER_QUEUE = 100;
const unsigned MARKER_POOL = 20;
const char* const POINT_MARKER_MATERIAL = "TL/Editor/RiverCP/Selected";
const char* const SELECTED_MARKER_MATERIAL = "TL/UnitSelection/White";
// The river fades into the sea over the last 500 units before its mouth.
const float MOUTH_FADE_SQ = 500.0f * 500.0f;
// World units along a bank that one repeat of the texture covers.
const float BANK_PER_TEXTURE = 256.0f;
// The last interpolation stays just short of the spline's end, where the
// engine answers with the bare last point.
const float LAST_T = 0.999999f;
// A script may ask for any segment length: the strip stays within what a
// vertex buffer can sensibly hold.
const int MAX_SEGMENTS = 1 << 16;
}

TLRiver::TLRiver(const std::string& name, Ogre::SceneNode* markerNode)
    : mVertexData(new Ogre::VertexData()), mMarkerNode(markerNode)
{
    // The engine knows the river by its name, as the scripts do.
    mName = name;
    // With automatic calculation each added point would recompute the tangents of the whole
    // spline; buildBanks does it once, after the last point.
    mControlPoints.setAutoCalculate(false);
    mLeftBank.setAutoCalculate(false);
    mRightBank.setAutoCalculate(false);
    addCoastVertexElements(mVertexData->vertexDeclaration);
    mVertexData->vertexStart = 0;
    mVertexData->vertexCount = 0;
    setOwnMaterial(false);
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(MATERIAL);
    if (material)
        setMaterial(material);
    else
        logError("TLRiver::TLRiver", std::string("material '") + MATERIAL + "' does not exist; river '" + name +
                                         "' is drawn plain white");
    setRenderQueueGroup(RIVER_QUEUE);
    setRenderPriority(RIVER_PRIORITY);
    // The null box is also the starting value for addPoint, whose first merge then yields a box
    // around just that point.
    setBoundingBox(Ogre::AxisAlignedBox::BOX_NULL);
    clearRenderOperation();
    // Without a marker node both marker pointers stay null, and updateMarkers and destroyMarkers
    // return at once.
    if (mMarkerNode != nullptr)
    {
        mPointMarkers = createMarkers("_cpts", POINT_MARKER_MATERIAL, 10.0f);
        mSelectedMarkers = createMarkers("_spts", SELECTED_MARKER_MATERIAL, 50.0f);
    }
}

TLRiver::~TLRiver()
{
    destroyMarkers(mPointMarkers);
    destroyMarkers(mSelectedMarkers);
}

Ogre::BillboardSet* TLRiver::createMarkers(const std::string& suffix, const char* material, float size)
{
    Ogre::SceneManager* scene = mMarkerNode->getCreator();
    const std::string name = mName + suffix;
    // Ogre throws when a second billboard set takes the same name, so the clash is caught first.
    // One null set is enough to switch off both kinds of marker in updateMarkers.
    if (scene->hasBillboardSet(name))
    {
        logError("TLRiver::TLRiver", "river '" + mName + "': a billboard set '" + name +
                                         "' exists already; its points have no markers");
        return nullptr;
    }
    Ogre::BillboardSet* markers = scene->createBillboardSet(name, MARKER_POOL);
    if (Ogre::MaterialManager::getSingleton().resourceExists(material))
        markers->setMaterialName(material);
    else
        logError("TLRiver::TLRiver", std::string("material '") + material + "' does not exist");
    markers->setRenderQueueGroup(MARKER_QUEUE);
    markers->setDefaultDimensions(size, size);
    mMarkerNode->attachObject(markers);
    return markers;
}

// Takes the member by reference so that it is null afterwards and a repeated call does nothing.
void TLRiver::destroyMarkers(Ogre::BillboardSet*& markers)
{
    if (markers == nullptr)
        return;
    markers->detachFromParent();
    mMarkerNode->getCreator()->destroyBillboardSet(markers);
    markers = nullptr;
}

const Ogre::Vector3& TLRiver::getPoint(std::size_t index) const
{
    // The cast loses nothing for a valid index, because addPoint stops at MAX_POINTS.
    return mControlPoints.getPoint(static_cast<unsigned short>(index));
}

bool TLRiver::addPoint(const Ogre::Vector3& point)
{
    // A point outside the world is refused just like one beyond the limit, before anything has
    // changed.
    if (getNumPoints() >= MAX_POINTS || !OgreExt::isWithinWorld(point))
        return false;
    mControlPoints.addPoint(point);
    // The bounds grow here already, because the strip is built lazily when Ogre queues the river,
    // and a river culled by its old bounds would not be queued.
    Ogre::AxisAlignedBox box = getBoundingBox();
    box.merge(point);
    setBoundingBox(box);
    mBoundingRadius = std::max(mBoundingRadius, point.length());
    mSelectedPoints.clear();
    mDirty = true;
    // The second point is the first that makes a strip possible, so the mesh is built at once;
    // later points wait for the next draw.
    if (getNumPoints() == 2)
        buildMesh();
    return true;
}

void TLRiver::removeLastPoint()
{
    const std::size_t count = getNumPoints();
    if (count == 0)
        return;
    const auto last = static_cast<std::uint16_t>(count - 1);
    // Without this a point added later at the same index would inherit the removed point's width.
    mWidths.erase(last);
    mSelectedPoints.erase(last);
    // The engine's spline cannot drop a point: it is laid again without it.
    std::vector<Ogre::Vector3> kept;
    // The points are copied out by value first, since clear empties the spline that getPoint
    // refers into.
    for (std::size_t i = 0; i < last; ++i)
        kept.push_back(getPoint(i));
    mControlPoints.clear();
    for (const Ogre::Vector3& point : kept)
        mControlPoints.addPoint(point);
    mDirty = true;
    buildMesh();
}

// Runs the change for one index or, below zero, for each selected point. The change must not alter
// mSelectedPoints, which is being iterated. The index need not have a point: setWidth then stores
// a width that waits for one, while alignToTerrain checks the count itself.
template <class Change>
void TLRiver::forPoints(int index, Change change)
{
    if (index < 0)
    {
        for (const std::uint16_t selected : mSelectedPoints)
            change(selected);
    }
    else if (std::size_t(index) <= MAX_POINTS)
        change(static_cast<std::uint16_t>(index));
}

float TLRiver::getWidth(int index) const
{
    if (index < 0 || std::size_t(index) > MAX_POINTS)
        return mDefaultWidth;
    const auto found = mWidths.find(static_cast<std::uint16_t>(index));
    return found != mWidths.end() ? found->second : mDefaultWidth;
}

bool TLRiver::hasOwnWidth(std::size_t index) const
{
    return index <= MAX_POINTS && mWidths.count(static_cast<std::uint16_t>(index)) != 0;
}

void TLRiver::setWidth(int index, float width)
{
    forPoints(index, [&](std::uint16_t point) { mWidths[point] = width; });
    mDirty = true;
}

void TLRiver::changeWidth(int index, float delta)
{
    // The right side is evaluated before operator[] inserts an entry, so a point without its own
    // width starts from the default: 250 with a delta of 10 stores 260.
    forPoints(index, [&](std::uint16_t point) { mWidths[point] = getWidth(point) + delta; });
    mDirty = true;
}

void TLRiver::setDefaultWidth(float width)
{
    if (width == mDefaultWidth)
        return;
    // Points with an entry in mWidths keep it; the others follow the new default at the next
    // build.
    mDefaultWidth = width;
    mDirty = true;
}

void TLRiver::setSegmentLength(float length)
{
    if (length == mSegmentLength)
        return;
    mSegmentLength = length;
    mDirty = true;
}

void TLRiver::select()
{
    // unselectAll unselects this river too, so mSelected must be set after it.
    if (theTLRiverManager != nullptr)
        theTLRiverManager->unselectAll();
    mSelected = true;
    mDirty = true;
}

void TLRiver::unselect()
{
    // The markers disappear in the next build; a river that was not selected shows none and needs
    // no rebuild.
    if (mSelected)
        mDirty = true;
    mSelected = false;
}

void TLRiver::selectByRect(const OgreExt::ScreenRect& rect, bool add)
{
    if (!add)
        mSelectedPoints.clear();
    mDirty = true;
    const Ogre::Camera* camera = theTLRiverManager != nullptr ? theTLRiverManager->getCamera() : nullptr;
    if (camera == nullptr)
        return;
    // Screen y grows upwards in the test below: a point passes when its y lies above bottom and
    // below top, so a rectangle with the two swapped selects nothing.
    const OgreExt::ScreenProjection projection(*camera);
    for (std::size_t i = 0; i < getNumPoints(); ++i)
    {
        Ogre::Vector2 screen;
        if (projection.project(getPoint(i), screen) && rect.left < screen.x && screen.x < rect.right &&
            rect.bottom < screen.y && screen.y < rect.top)
            mSelectedPoints.insert(static_cast<std::uint16_t>(i));
    }
}

void TLRiver::setPoint(std::size_t index, const Ogre::Vector3& point)
{
    // A point pushed out of the world stays where it was: the engine stops
    // on bounds that overflow.
    if (index < getNumPoints() && OgreExt::isWithinWorld(point))
        mControlPoints.updatePoint(static_cast<unsigned short>(index), point);
}

// Each selected point moves on its own: one whose target lies outside the world stays behind while
// the others shift, which changes the distances between them.
void TLRiver::moveSelectionBy(const Ogre::Vector3& offset)
{
    for (const std::uint16_t index : mSelectedPoints)
        if (index < getNumPoints())
            setPoint(index, getPoint(index) + offset);
    mDirty = true;
}

void TLRiver::alignToTerrain(int index, float height)
{
    forPoints(index, [&](std::uint16_t point) {
        if (point >= getNumPoints())
            return;
        const Ogre::Vector3& place = getPoint(point);
        // The ray starts at y = 10000 and points straight down, so the hit distance gives the
        // ground height: a distance of 9900 means ground at 100, and a height of 5 puts the point
        // at 105.
        const Ogre::Ray down(Ogre::Vector3(place.x, 10000.0f, place.z), Ogre::Vector3::NEGATIVE_UNIT_Y);
        const TLRayHit hit =
            theTLTerrainManager != nullptr ? theTLTerrainManager->rayIntersect(down, false) : TLRayHit(false, 0.0f);
        if (hit.first)
            setPoint(point, down.getPoint(hit.second) + Ogre::Vector3(0.0f, height, 0.0f));
        else
            setPoint(point, Ogre::Vector3(place.x, height, place.z));
    });
    mDirty = true;
}

void TLRiver::clearRenderOperation()
{
    mVertexData->vertexCount = 0;
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = true;
    mRenderOp.indexData = nullptr;
    mRenderOp.vertexData = mVertexData.get();
}

void TLRiver::buildMesh()
{
    // The markers come before the count check, so that a selected river with a single point shows
    // it too.
    updateMarkers();
    const std::size_t count = getNumPoints();
    if (count < 2)
    {
        // Nothing to draw until a second point comes; the river stays dirty.
        clearRenderOperation();
        return;
    }
    buildBanks();
    float total = 0.0f;
    for (std::size_t i = 1; i < count; ++i)
        total += getPoint(i).distance(getPoint(i - 1));
    // The limit is applied while the value is still a float, because converting one too large for
    // an int is undefined. Points 1000 units apart with a segment length of 25 give 40 segments.
    const float segments = std::min(total / mSegmentLength, float(MAX_SEGMENTS));
    // At least 1, because writeStrip writes the first pair unconditionally and ensureCapacity(0)
    // would create no buffer for it.
    const int g = std::max(1, int(segments));
    ensureCapacity(g);
    writeStrip(g);
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
    mRenderOp.useIndexes = false;
    mRenderOp.indexData = nullptr;
    mRenderOp.vertexData = mVertexData.get();
    mDirty = false;
}

void TLRiver::buildBanks()
{
    mControlPoints.recalcTangents();
    mLeftBank.clear();
    mRightBank.clear();
    const std::size_t count = getNumPoints();
    for (std::size_t i = 0; i < count; ++i)
    {
        const Ogre::Vector3& point = getPoint(i);
        // The first point has no predecessor, so the second is mirrored through it; point -
        // previous then equals the step from the first point to the second.
        const Ogre::Vector3 previous = i == 0 ? 2.0f * point - getPoint(1) : getPoint(i - 1);
        // A step along +x gives a side along +z, so with width 250 the left bank lies at z - 125
        // and the right at z + 125. Two points in the same place give a zero side, which normalise
        // leaves alone, and the banks meet there.
        Ogre::Vector3 side = (point - previous).crossProduct(Ogre::Vector3::UNIT_Y);
        side.normalise();
        side *= getWidth(int(i)) / 2.0f;
        mLeftBank.addPoint(point - side);
        mRightBank.addPoint(point + side);
    }
    mLeftBank.recalcTangents();
    mRightBank.recalcTangents();
}

void TLRiver::updateMarkers()
{
    if (mPointMarkers == nullptr || mSelectedMarkers == nullptr)
        return;
    mPointMarkers->clear();
    mSelectedMarkers->clear();
    // Both sets are emptied before this test, which is how an unselected river loses its markers.
    if (!mSelected)
        return;
    for (std::size_t i = 0; i < getNumPoints(); ++i)
        mPointMarkers->createBillboard(getPoint(i), Ogre::ColourValue::White);
    for (const std::uint16_t index : mSelectedPoints)
        if (index < getNumPoints())
            mSelectedMarkers->createBillboard(getPoint(index), Ogre::ColourValue::White);
}

// The buffer is replaced only when too small and does not shrink. It holds one pair more than the
// 2 * segments vertices that writeStrip fills.
void TLRiver::ensureCapacity(int segments)
{
    if (segments <= mBufferCapacity)
        return;
    mVertexBuffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        sizeof(CoastVertex), std::size_t(2 * segments + 2), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false);
    mBufferCapacity = segments;
    mVertexData->vertexBufferBinding->setBinding(0, mVertexBuffer);
}

void TLRiver::writeStrip(int segments)
{
    // The old contents can be discarded, because each vertex counted in vertexCount is written
    // again below.
    auto* out = static_cast<CoastVertex*>(mVertexBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    std::uint32_t colour = OgreExt::ColourPacking::pack(Ogre::ColourValue::White);
    Ogre::Vector3 left = mLeftBank.getPoint(0);
    Ogre::Vector3 right = mRightBank.getPoint(0);
    out[0] = makeCoastVertex(left, 0.0f, 0.0f);
    out[1] = makeCoastVertex(right, 1.0f, 0.0f);
    // The first pair counts for the bounds too: the strip starts there.
    Ogre::AxisAlignedBox box(left, left);
    box.merge(right);
    float radiusSq = std::max(left.squaredLength(), right.squaredLength());
    const Ogre::Vector3& mouth = getPoint(getNumPoints() - 1);
    float leftLength = 0.0f;
    float rightLength = 0.0f;
    for (int r = 1; r < segments; ++r)
    {
        // With 5 segments t runs 0.25, 0.5, 0.75 and LAST_T. The spline gives each interval
        // between control points an equal share of t, so pairs lie closer together where the
        // points do. One segment skips the loop, and with it the division by zero.
        const float t = std::min(float(r) / float(segments - 1), LAST_T);
        const Ogre::Vector3 centre = mControlPoints.interpolate(t);
        const Ogre::Vector3 nextLeft = mLeftBank.interpolate(t);
        const Ogre::Vector3 nextRight = mRightBank.interpolate(t);
        // Each bank sums its own length, so the texture is not stretched along the outer side of a
        // bend. After 512 units the coordinate written is -2.
        leftLength += nextLeft.distance(left) / BANK_PER_TEXTURE;
        rightLength += nextRight.distance(right) / BANK_PER_TEXTURE;
        left = nextLeft;
        right = nextRight;
        // Alpha follows the squared distance: 250 units from the mouth gives 62500 / 250000 =
        // 0.25, and from 500 units on the colour stays as it was.
        const float mouthSq = centre.squaredDistance(mouth);
        // Once faded the strip keeps its last alpha, even where it bends
        // away from the mouth again.
        if (mouthSq < MOUTH_FADE_SQ)
            colour = OgreExt::ColourPacking::pack(Ogre::ColourValue(1.0f, 1.0f, 1.0f, mouthSq / MOUTH_FADE_SQ));
        out[2 * r] = makeCoastVertex(left, 0.0f, -leftLength);
        out[2 * r].colour = colour;
        out[2 * r + 1] = makeCoastVertex(right, 1.0f, -rightLength);
        out[2 * r + 1].colour = colour;
        box.merge(left);
        box.merge(right);
        radiusSq = std::max({radiusSq, left.squaredLength(), right.squaredLength()});
    }
    mVertexBuffer->unlock();
    // These bounds replace the ones addPoint had only widened, so they can shrink again after an
    // edit.
    mBoundingRadius = std::sqrt(radiusSq);
    setBoundingBox(box);
    mVertexData->vertexCount = std::size_t(2 * segments);
}

void TLRiver::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    // The same test stands in getRenderOperation, so the strip is current whichever of the two is
    // called first.
    if (mDirty)
        buildMesh();
    TLSimpleRenderable::_updateRenderQueue(queue);
}

void TLRiver::getRenderOperation(Ogre::RenderOperation& operation)
{
    if (mDirty)
        buildMesh();
    TLSimpleRenderable::getRenderOperation(operation);
}
