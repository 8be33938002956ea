/*
 * Finds where the height grid of a terrain piece crosses its water level, builds the drawable
 * coast strip and starts waves along the shore. The scan fills three lists that share one index: a
 * point out on the water, one on the shore and the direction along it. From then on update()
 * drives the work: when the camera has moved far enough it rebuilds the strip and picks the points
 * near the camera, then it draws a random number for each picked point to start waves and drops
 * the finished ones. The strip is rebuilt from mStrip, which the scan does not fill.
 */
#include "CWaterCoastManager.h"

#include "CoastWave.h"
#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLSimpleRenderable.h"
#include "TLTerrainHost.h"
#include "TLTerrainManager.h"
#include "OgreExt/ColourPacking.h"
#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cmath>

namespace
{
// The camera must move more than this from the last build, so the strip's fade and the set of
// visible points may lag behind it by up to 100 units.
const float REBUILD_DISTANCE = 100.0f;
const float VISIBLE_DISTANCE = 2000.0f;
const float FULL_ALPHA_DISTANCE = 600.0f;
// Below this wave probability no wave starts, and the visible points are not kept.
const float NO_WAVES = 0.00001f;
const float WAVE_SPEED = 0.3f;
const float SEAWARD_OFFSET = 10.0f;
const Ogre::uint8 COAST_LINE_QUEUE = 44;
const char* const COAST_LINE_MATERIAL = "CoastLineMaterial";
const char* const WAVE_MATERIAL = "WaterWaveMaterial";

// Shared by all managers, like the values in tuning(): the first host asked decides them for the
// others too.
bool gTuningRead = false;

float configFloat(const TLTerrainHost* host, const char* key, float fallback)
{
    if (host == nullptr)
        return fallback;
    return float(getFloatValue(host->getConfigValue(std::string("TLevel.") + key), fallback));
}

// Turned about the vertical axis by ±90°.
Ogre::Vector3 turned(const Ogre::Vector3& v, float sine)
{
    // For the unit x axis, sine 1 gives +z and sine -1 gives -z; the height is carried over.
    return Ogre::Vector3(-v.z * sine, v.y, v.x * sine);
}

std::uint32_t lineColour(const Ogre::ColourValue& ambient, float alphaFactor)
{
    // Both packings the engine picks keep alpha in the top byte.
    const std::uint32_t rgb = OgreExt::ColourPacking::pack(Ogre::ColourValue(ambient.r, ambient.g, ambient.b, 1.0f));
    // The factor must lie within 0 to 1; 0.5 gives 127, as the fraction is cut off.
    const std::uint32_t alpha = std::uint32_t(alphaFactor * 255.0f);
    return (rgb & 0x00FFFFFFu) | (alpha << 24);
}
}

const CWaterCoastManager::Tuning& CWaterCoastManager::tuning(const TLTerrainHost* host)
{
    static Tuning values{};
    if (!gTuningRead)
    {
        values.minWidth = configFloat(host, "CoastMinWidth", 20.0f);
        values.changeWidth = configFloat(host, "CoastChangeWidth", 40.0f);
        values.length = configFloat(host, "CoastLen", 20.0f);
        values.probability = configFloat(host, "CoastProbability", 0.005f);
        gTuningRead = true;
    }
    return values;
}

void CWaterCoastManager::reloadTuning()
{
    gTuningRead = false;
}

CWaterCoastManager::CWaterCoastManager(TLTerrainPiece* piece, const TLTerrainHost* host,
                                       Ogre::SceneNode* fallbackNode, bool enabled)
    : mPiece(piece), mHost(host), mFallbackNode(fallbackNode), mEnabled(enabled),
      mLineVertexData(new Ogre::VertexData())
{
    // The vertex layout is set once here; later builds replace just the buffer bound to source 0
    // and the vertex count.
    addCoastVertexElements(mLineVertexData->vertexDeclaration);
    mLineVertexData->vertexStart = 0;
}

CWaterCoastManager::~CWaterCoastManager()
{
    ClearMemory();
}

Ogre::Camera* CWaterCoastManager::cameraOr(Ogre::Camera* camera) const
{
    if (camera != nullptr || mHost == nullptr)
        return camera;
    return mHost->getMainCamera();
}

float CWaterCoastManager::terrainHeight(float x, float z) const
{
    if (theTLTerrainManager != nullptr)
        return theTLTerrainManager->getHeight(x, z);
    // A piece standing alone (a tool, a test) is its own ground.
    bool found = false;
    return mPiece->getHeightAt(Ogre::Vector3(x, 10000.0f, z), found);
}

void CWaterCoastManager::createCoastLineFromHeightMap()
{
    if (!mEnabled || !mPiece->heightMap)
        return;
    mSeaward.clear();
    mShore.clear();
    mDirections.clear();
    Ogre::Matrix4 world;
    mPiece->getWorldTransform(&world);
    // The water level is a height in the piece's own space. One world height serves all cells,
    // which holds as long as the piece's transform does not tilt it.
    const float waterHeight = (world * Ogre::Vector3(0.0f, mPiece->waterLevel, 0.0f)).y;
    const int size = mPiece->heightMap->size;
    // With a size of 5 the cells 1 to 3 are scanned, which touch the corners 1 to 4; row and
    // column 0 stay out.
    for (int i = 1; i <= size - 2; ++i)
        for (int j = 1; j <= size - 2; ++j)
            scanCell(i, j, world, waterHeight);
}

// Looks at which corners of one grid cell lie under water. One corner, or two neighbours, give a
// single shoreline through two edges of the cell, and its middle becomes a coast point. Cells with
// no corner below, with three or four below, or with two opposite ones add nothing. So corners 0
// and 1 below give a point, corners 0 and 2 do not.
void CWaterCoastManager::scanCell(int i, int j, const Ogre::Matrix4& world, float waterHeight)
{
    const ROAMHeightMap& map = *mPiece->heightMap;
    const float level = mPiece->waterLevel;
    // Corners in the order (i, j), (i+1, j), (i+1, j+1), (i, j+1): neighbours
    // in this ring share an edge, opposite ones a diagonal.
    const int cx[4] = {i, i + 1, i + 1, i};
    const int cz[4] = {j, j, j + 1, j + 1};
    bool below[4];
    int count = 0;
    for (int c = 0; c < 4; ++c)
    {
        // This comparison is made in the piece's own space; the crossings further down are worked
        // out with world heights.
        below[c] = map.at(cx[c], cz[c]) < level;
        count += below[c] ? 1 : 0;
    }
    if (count == 0 || count >= 3 || (count == 2 && below[0] == below[2]))
        return;
    const auto corner = [&](int c) { return world * Ogre::Vector3(float(cx[c]), map.at(cx[c], cz[c]), float(cz[c])); };
    // The two edges whose ends lie on different sides of the water.
    Ogre::Vector3 crossings[2];
    int found = 0;
    for (int c = 0; c < 4 && found < 2; ++c)
    {
        const int next = (c + 1) % 4;
        if (below[c] == below[next])
            continue;
        // p is the dry end of the edge and q the one under water, whichever way round the ring
        // meets them.
        const Ogre::Vector3 p = corner(below[c] ? next : c);
        const Ogre::Vector3 q = corner(below[c] ? c : next);
        // With water at 0, p at 3 and q at -1 the factor is 1/4, a quarter of the way from q to p.
        // An edge that rises less than 1 takes its dry end instead, which also keeps the divisor
        // away from zero.
        crossings[found++] = p.y - q.y < 1.0f ? p : q + (p - q) * ((waterHeight - q.y) / (p.y - q.y));
    }
    const Ogre::Vector3 middle = (crossings[0] + crossings[1]) / 2.0f;
    Ogre::Vector3 along = crossings[0] - crossings[1];
    along.y = 0.0f;
    // Crossings less than 1 apart on the ground give no usable direction, and a zero vector could
    // not be normalised.
    if (along.length() < 1.0f)
        return;
    along.normalise();
    // Tries a point 10 units to either side of the shore. For a middle of (50, 0, 50) and a
    // direction along x these are (50, 0, 60) and (50, 0, 40). The side with the lower ground is
    // taken as the water, provided that ground lies below world height 0.
    const Ogre::Vector3 side1 = middle + SEAWARD_OFFSET * turned(along, 1.0f).normalisedCopy();
    const Ogre::Vector3 side2 = middle + SEAWARD_OFFSET * turned(along, -1.0f).normalisedCopy();
    const float h1 = terrainHeight(side1.x, side1.z);
    const float h2 = terrainHeight(side2.x, side2.z);
    if (h1 >= 0.0f && h2 >= 0.0f)
        return;
    const Ogre::Vector3 water = h1 < h2 ? side1 : side2;
    if (terrainHeight(water.x, water.z) >= 0.0f)
        return;
    // The three lists must grow together, because collectVisiblePoints() reads them with one
    // index.
    mSeaward.push_back(water);
    mShore.push_back(middle);
    mDirections.push_back(along);
}

void CWaterCoastManager::buildCoastLine(Ogre::Camera* camera)
{
    if (!mEnabled)
        return;
    camera = cameraOr(camera);
    mVisibleStrip.clear();
    mVisibleStrip.reserve(200);
    const Ogre::ColourValue ambient = mHost != nullptr ? mHost->getAmbientLight() : Ogre::ColourValue::White;
    // Without a camera the strip is measured from where it was last built.
    const Ogre::Vector3 eye = camera != nullptr ? camera->getDerivedPosition() : mLastBuild;
    // Six vertices belong together and share one distance, taken from the first of them, so a
    // group is kept, dropped and faded as a whole. An incomplete group at the end is passed over.
    for (std::size_t group = 0; group + 6 <= mStrip.size(); group += 6)
    {
        const CoastVertex& first = mStrip[group];
        const float distance = eye.distance(Ogre::Vector3(first.x, first.y, first.z));
        if (distance > VISIBLE_DISTANCE)
            continue;
        // At a distance of 1300 this is 1 - 700 / 1400 = 0.5; at 2000 it reaches 0, so nothing
        // pops out at the limit.
        const float alpha =
            distance <= FULL_ALPHA_DISTANCE ? 1.0f
                                            : 1.0f - (distance - FULL_ALPHA_DISTANCE) / (VISIBLE_DISTANCE - FULL_ALPHA_DISTANCE);
        const std::uint32_t colour = lineColour(ambient, alpha);
        for (std::size_t k = group; k < group + 6; ++k)
        {
            mVisibleStrip.push_back(mStrip[k]);
            mVisibleStrip.back().colour = colour;
        }
    }
    // The old renderable points at mLineVertexData, so it goes before that is changed. Doing this
    // ahead of the early returns also clears the line when nothing is in range.
    destroyCoastLine();
    if (mVisibleStrip.empty() || mFallbackNode == nullptr)
        return;
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(COAST_LINE_MATERIAL);
    if (!material)
    {
        if (!mMissingLineMaterialLogged)
            logError("CWaterCoastManager::buildCoastLine",
                     std::string("Material '") + COAST_LINE_MATERIAL + "' does not exist; the coast line is not drawn.");
        mMissingLineMaterialLogged = true;
        return;
    }
    // The strip floats a little over the ground it was snapped to, so that it
    // does not flicker into it.
    std::vector<CoastVertex> raised(mVisibleStrip);
    Ogre::AxisAlignedBox box;
    for (CoastVertex& vertex : raised)
    {
        box.merge(coastVertexPosition(vertex));
        vertex.y += 0.1f;
    }
    const Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        sizeof(CoastVertex), raised.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false);
    buffer->writeData(0, raised.size() * sizeof(CoastVertex), raised.data(), true);
    mLineVertexData->vertexBufferBinding->setBinding(0, buffer);
    mLineVertexData->vertexCount = raised.size();

    mCoastLine.reset(new TLSimpleRenderable());
    mCoastLine->setOwnMaterial(false);
    mCoastLine->setMaterial(material);
    mCoastLine->setRenderQueueGroup(COAST_LINE_QUEUE);
    Ogre::RenderOperation& operation = mCoastLine->renderOperation();
    operation.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    operation.useIndexes = false;
    // The renderable refers to vertex data that the manager owns, so it must not outlive it.
    operation.vertexData = mLineVertexData.get();
    mCoastLine->setBoundingBox(box);
    // The strip's vertices are world positions, so it hangs on the scene root and not on the
    // fallback node itself.
    mFallbackNode->getCreator()->getRootSceneNode()->attachObject(mCoastLine.get());
}

void CWaterCoastManager::destroyCoastLine()
{
    detachAndDelete(mCoastLine);
}

void CWaterCoastManager::update(Ogre::Camera* camera)
{
    camera = cameraOr(camera);
    // The piece is updated even when the coast is disabled or there is no camera.
    mPiece->update(camera, false);
    if (!mEnabled || camera == nullptr)
        return;
    const float probability = tuning(mHost).probability;
    const Ogre::Vector3 eye = camera->getDerivedPosition();
    // The zero test forces the first build. A camera starting at (30, 0, 40) is just 50 from the
    // origin and would otherwise see no coast until it moved on.
    if (eye.distance(mLastBuild) > REBUILD_DISTANCE || mLastBuild == Ogre::Vector3::ZERO)
    {
        mLastBuild = eye;
        buildCoastLine(camera);
        if (probability > NO_WAVES)
            collectVisiblePoints(eye);
    }
    if (probability > NO_WAVES)
        tryWaves(camera);
    updateWaves();
}

void CWaterCoastManager::collectVisiblePoints(const Ogre::Vector3& eye)
{
    mVisibleSeaward.clear();
    mVisibleShore.clear();
    mVisibleDirections.clear();
    mVisibleSeaward.reserve(100);
    mVisibleShore.reserve(100);
    mVisibleDirections.reserve(100);
    // Nearness is judged by the seaward point alone, and its shore point and direction follow it
    // under the same index.
    for (std::size_t i = 0; i < mSeaward.size(); ++i)
        if (mSeaward[i].squaredDistance(eye) < VISIBLE_DISTANCE * VISIBLE_DISTANCE)
        {
            mVisibleSeaward.push_back(mSeaward[i]);
            mVisibleShore.push_back(mShore[i]);
            mVisibleDirections.push_back(mDirections[i]);
        }
}

void CWaterCoastManager::tryWaves(Ogre::Camera* camera)
{
    const float probability = tuning(mHost).probability;
    for (std::size_t i = 0; i < mVisibleSeaward.size(); ++i)
    {
        ++mWaveTries;
        // The cheap draw comes first, so the camera tests run for the few hits alone: 200 points
        // at 0.005 average one hit a frame. As the draw is made per frame, a higher frame rate
        // starts more waves.
        if (OgreExt::Math::UnitRandomNoNet() < probability &&
            (camera->isVisible(mVisibleShore[i]) || camera->isVisible(mVisibleSeaward[i])))
            spawnWave(mVisibleShore[i], mVisibleSeaward[i], mVisibleDirections[i]);
    }
}

void CWaterCoastManager::updateWaves()
{
    for (auto wave = mWaves.begin(); wave != mWaves.end();)
    {
        (*wave)->update();
        wave = (*wave)->isFinished() ? mWaves.erase(wave) : std::next(wave);
    }
}

void CWaterCoastManager::spawnWave(const Ogre::Vector3& shore, const Ogre::Vector3& seaward,
                                   const Ogre::Vector3& direction)
{
    const Tuning& values = tuning(mHost);
    // With the default values a draw of 0.5 gives 20 + 0.5 * 40 = 40.
    const float width = values.minWidth + OgreExt::Math::UnitRandomNoNet() * values.changeWidth;
    std::unique_ptr<CoastWave> wave(new CoastWave(getWaveNode()));
    wave->init(WAVE_MATERIAL, shore, seaward, direction, width, WAVE_SPEED);
    // Waves spawned in one frame start over the next ten, not all at once.
    wave->setTimer(-10.0f * OgreExt::Math::UnitRandomNoNet());
    mWaves.push_back(std::move(wave));
}

// Makes the node shared by this manager's waves on first use and keeps it until ClearMemory().
// Returns null when there is neither a unit root nor a fallback node.
Ogre::SceneNode* CWaterCoastManager::getWaveNode()
{
    if (mWaveNode != nullptr)
        return mWaveNode;
    Ogre::SceneNode* parent = mHost != nullptr && mHost->getUnitRoot() != nullptr ? mHost->getUnitRoot() : mFallbackNode;
    if (parent == nullptr)
        return nullptr;
    // Node names must be unique within an Ogre scene, and several managers may hang theirs in the
    // same one.
    mWaveNode = parent->createChildSceneNode(QMCC::makeUniqueNumberedName() + "WaterCoast", Ogre::Vector3::ZERO,
                                             Ogre::Quaternion::IDENTITY);
    return mWaveNode;
}

void CWaterCoastManager::setEnabled(bool enabled)
{
    mEnabled = enabled;
    if (enabled)
        return;
    // The coast points and mLastBuild stay, so after switching on again waves can start at once,
    // while the line waits for the next rebuild.
    destroyCoastLine();
    mWaves.clear();
}

void CWaterCoastManager::ClearMemory()
{
    destroyCoastLine();
    // The waves were given mWaveNode, so they go before the node does.
    mWaves.clear();
    if (mWaveNode == nullptr)
        return;
    try
    {
        if (mWaveNode->getParentSceneNode() != nullptr)
            mWaveNode->getParentSceneNode()->removeAndDestroyChild(mWaveNode->getName());
    }
    catch (const Ogre::Exception&)
    {
        logError("CWaterCoastManager::ClearMemory", " cannot removeAndDestroyChild");
    }
    // Forgotten even when the removal failed, so that getWaveNode() makes a new node instead of
    // handing out the old one.
    mWaveNode = nullptr;
}

float CWaterCoastManager::getDistanceToCoast(const Ogre::Vector3& point) const
{
    // The visible points were picked around the camera, so for a point far from it the result is
    // the distance to the coast near the camera.
    const bool visible = mEnabled && !mVisibleSeaward.empty();
    const std::vector<Ogre::Vector3>& points = visible ? mVisibleSeaward : mSeaward;
    // Without the visible points a third of the coast is near enough for the sounds.
    const std::size_t step = visible ? 1 : 3;
    // Squared distances are compared and one root is taken at the end: offsets of 30 and 40 give
    // 2500, hence 50. The start value is the square of the 1,000,000 returned without points.
    float best = 1e12f;
    for (std::size_t i = 0; i < points.size(); i += step)
    {
        const float dx = points[i].x - point.x;
        const float dz = points[i].z - point.z;
        best = std::min(best, dx * dx + dz * dz);
    }
    return std::sqrt(best);
}
