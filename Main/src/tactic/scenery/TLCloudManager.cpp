/*
 * Turns the configured number of clouds into one camera-sorted triangle list and hands it to Ogre
 * as a single renderable. createClouds draws each cloud's puff count and radius; update marks
 * every fifth step, and a render in that step rebuilds the geometry. A rebuild lets the clouds
 * append their visible puffs to mDrawList, sorts them and writes them to mBuffer, which grows on
 * demand. mDrawList holds bare pointers into puffs the clouds own, so it must be cleared whenever
 * the clouds go. The random source and the step counter are file-wide and outlast a manager.
 */
#include "TLCloudManager.h"

#include "Log.h"
#include "NetDebugInfo.h"
#include "TLUnitHost.h"

#include "OgreExt/ColourPacking.h"

#include <OgreCamera.h>
#include <OgreException.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreRenderQueue.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreVertexIndexData.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

TLCloudManager* theTLCloudManager = nullptr;

namespace
{
const char* const CREATE_CLOUDS = "TLCloudManager::createClouds";
const int RAND_MAX_15 = 32767;
const float RAND_TOP = 32767.0f;
// The clouds are never culled as a whole: each one fades on its own.
const float BOX_HALF = 1000000.0f;

// The clouds' draws are 15-bit, as the settings' ranges were made for; the
// C library here gives 31 bits, which would blow every range up 65536 times.
int rand15()
{
    // The remainder by 32768 keeps the low 15 bits: 32767 stays, 32768 becomes 0 and 40000 becomes
    // 7232.
    return std::rand() % (RAND_MAX_15 + 1);
}

TLCloudManager::RandFunction randFunction = &rand15;
std::uint32_t updateCounter = 0;

// The layout has no padding: 12 + 4 + 8 + 8 = 32 bytes. All six vertices of a puff repeat its
// centre in position; only corner, plus or minus the puff's size, and the colour tell them apart.
struct CloudVertex
{
    float position[3];
    std::uint32_t colour;
    float corner[2];
    float quarter[2];
};
static_assert(sizeof(CloudVertex) == TLCloudManager::VERTEX_SIZE, "the declaration's layout");

Ogre::Vector3 mainCameraPosition()
{
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    return camera != nullptr ? camera->getDerivedPosition() : Ogre::Vector3::ZERO;
}
}

TLCloudManager::TLCloudManager(Ogre::SceneManager* scene) : mScene(scene)
{
    setOwnMaterial(false);
    setCloudMaterial(DEFAULT_MATERIAL);
    setRenderQueueGroup(RENDER_QUEUE);
    setRenderPriority(RENDER_PRIORITY);
    mRootNode = scene->getRootSceneNode()->createChildSceneNode(ROOT_NODE_NAME);
    mRootNode->attachObject(this);
    declareVertices();
    setBoundingBox(Ogre::AxisAlignedBox(-BOX_HALF, -BOX_HALF, -BOX_HALF, BOX_HALF, BOX_HALF, BOX_HALF));
    theTLCloudManager = this;
}

TLCloudManager::~TLCloudManager()
{
    // The list goes first because its pointers lead into the clouds' puffs.
    mDrawList.clear();
    mClouds.clear();
    if (isAttached())
        detachFromParent();
    // An exception leaving a destructor would end the program, so a failed removal is only logged.
    try
    {
        mScene->getRootSceneNode()->removeAndDestroyChild(ROOT_NODE_NAME);
    }
    catch (const Ogre::Exception& error)
    {
        logError("TLCloudManager::~TLCloudManager", "Can't removeAndDestroyChild");
        logInfo("TLCloudManager::~TLCloudManager", error.what());
    }
    // mRenderOp does not own the vertex data; its pointer is cleared before the data is freed.
    mRenderOp.vertexData = nullptr;
    mVertexData.reset();
    mBuffer.reset();
    // A newer manager may have taken the global pointer over, and then it must stay.
    if (theTLCloudManager == this)
        theTLCloudManager = nullptr;
}

void TLCloudManager::declareVertices()
{
    mVertexData = std::make_unique<Ogre::VertexData>();
    Ogre::VertexDeclaration* declaration = mVertexData->vertexDeclaration;
    // Offsets and types here must follow CloudVertex. The colour's type comes from the same helper
    // that packs it in addPuffQuad, and corner and quarter travel as texture coordinate sets 0 and
    // 1.
    declaration->addElement(0, offsetof(CloudVertex, position), Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    declaration->addElement(0, offsetof(CloudVertex, colour), OgreExt::ColourPacking::vertexElementType(),
                            Ogre::VES_DIFFUSE);
    declaration->addElement(0, offsetof(CloudVertex, corner), Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
    declaration->addElement(0, offsetof(CloudVertex, quarter), Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 1);
    mBuffer = makeBuffer(mCapacity);
    mVertexData->vertexBufferBinding->setBinding(0, mBuffer);
    mVertexData->vertexStart = 0;
    mVertexData->vertexCount = 0;
    mRenderOp.vertexData = mVertexData.get();
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = false;
}

Ogre::HardwareVertexBufferSharedPtr TLCloudManager::makeBuffer(std::size_t capacity) const
{
    // The last argument asks for a shadow copy in system memory. reserveVertices reads the buffer
    // back when it grows, which a write-only buffer could not offer without it.
    return Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        VERTEX_SIZE, capacity, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, true);
}

void TLCloudManager::setCloudMaterial(const std::string& name)
{
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(name);
    if (!material)
    {
        logError("TLCloudManager::setCloudMaterial", "Material '" + name + "' does not exist.");
        return;
    }
    setMaterial(material);
}

void TLCloudManager::setCloudDensity(std::int32_t minimum, std::int32_t maximum)
{
    mDensityMinimum = minimum;
    // The range is kept instead of the maximum: 50 to 80 is stored as 50 and 30. Subtracting in 64
    // bits avoids signed 32-bit overflow.
    mDensityRange = static_cast<std::int32_t>(static_cast<std::int64_t>(maximum) - minimum);
}

void TLCloudManager::setCloudSize(double minimum, double maximum)
{
    mSizeMinimum = minimum;
    mSizeRange = maximum - minimum;
}

void TLCloudManager::setRandFunction(RandFunction function)
{
    randFunction = function != nullptr ? function : &rand15;
}

void TLCloudManager::resetRunCounter()
{
    updateCounter = 0;
}

TLCloud& TLCloudManager::addCloud(std::unique_ptr<TLCloud> cloud)
{
    // The manager owns the cloud from here. The returned reference survives later growth of
    // mClouds, since the vector moves only the pointers.
    mClouds.push_back(std::move(cloud));
    return *mClouds.back();
}

void TLCloudManager::createClouds()
{
    mDrawList.clear();
    mClouds.clear();
    std::int64_t budget = MAX_TOTAL_PUFFS;
    bool radiusWarned = false;
    // A negative number passes through min and gives the loop no turns, which leaves an empty sky.
    const std::int32_t count = std::min(mNumberOfClouds, MAX_CLOUDS);
    if (count < mNumberOfClouds)
        logWarning(CREATE_CLOUDS, "Too many clouds: no more than " + std::to_string(MAX_CLOUDS) + ".");
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Two draws per cloud, puffs first and radius second; a fixed sequence set by
        // setRandFunction depends on this order.
        const int p = randFunction();
        const int q = randFunction();
        // The product needs 64 bits. With minimum 50 and range 30, a draw of 0 gives 50 puffs,
        // 16384 gives 65 and 32767 gives 80; the division truncates, so only the top draw reaches
        // the maximum.
        const std::int64_t asked = static_cast<std::int64_t>(p) * mDensityRange / RAND_MAX_15 + mDensityMinimum;
        const float radius = static_cast<float>(q * mSizeRange / RAND_TOP + mSizeMinimum);
        if (!TLCloud::canHoldPuffs(radius) && !radiusWarned)
        {
            logWarning(CREATE_CLOUDS, "Cloud radius " + std::to_string(radius) + " holds no puffs.");
            radiusWarned = true;
        }
        // A negative request counts as 0 and so cannot enlarge the budget. If three clouds ask for
        // 60000 each, they get 60000, 40000 and 0, and the third is not warned about because the
        // budget is already used up.
        const std::int64_t puffs = std::min(std::max<std::int64_t>(asked, 0), budget);
        if (puffs < asked && budget > 0)
            logWarning(CREATE_CLOUDS, "Too many cloud puffs: no more than " + std::to_string(MAX_TOTAL_PUFFS) + ".");
        budget -= puffs;
        mClouds.push_back(std::make_unique<TLCloud>(radius, static_cast<int>(puffs), mLuminosity));
    }
    rebuildGeometry();
}

void TLCloudManager::update()
{
    const NetDebugInfo scope("TLCloudManager::update");
    ++updateCounter;
    // The flag stands until the next step overwrites it: counts 1 to 4 give false, 5 gives true
    // and 6 false again.
    mRebuild = updateCounter % REBUILD_EVERY == 0;
}

void TLCloudManager::getRenderOperation(Ogre::RenderOperation& op)
{
    if (mRebuild)
        rebuildGeometry();
    // The copy carries a pointer to mVertexData, so a new vertex count or a grown buffer reaches
    // Ogre without changing mRenderOp.
    op = mRenderOp;
}

void TLCloudManager::_updateRenderQueue(Ogre::RenderQueue* queue)
{
    if (mRebuild || mVertexCount > 0)
        queue->addRenderable(this, mRenderQueueID, static_cast<Ogre::ushort>(getRenderPriority()));
}

Ogre::Real TLCloudManager::getBoundingRadius() const
{
    return 1.0f;
}

void TLCloudManager::rebuildGeometry()
{
    // addPuffQuad and reserveVertices count on from this value, so it must be 0 before
    // writeDrawList.
    mVertexCount = 0;
    mDrawList.clear();
    const Ogre::Vector3 camera = mainCameraPosition();
    for (const std::unique_ptr<TLCloud>& cloud : mClouds)
        cloud->update(camera, mDrawList);
    // Each distance once, not once per comparison.
    mDepths.clear();
    for (const TLCloudPuff* puff : mDrawList)
        mDepths.emplace_back(camera.squaredDistance(puff->position()), puff);
    // Squared distances sort like the distances themselves: puffs 300 and 200 away compare as
    // 90000 and 40000, and the farther one comes first.
    std::sort(mDepths.begin(), mDepths.end(),
              [](const PuffDepth& a, const PuffDepth& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < mDepths.size(); ++i)
        mDrawList[i] = mDepths[i].second;
    writeDrawList();
}

void TLCloudManager::writeDrawList()
{
    mWritePointer = static_cast<unsigned char*>(mBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    for (const TLCloudPuff* puff : mDrawList)
        addPuffQuad(puff->position(), puff->u, puff->v, puff->size, puff->bottom, puff->top, puff->alpha);
    // reserveVertices may have swapped the buffer during the loop; this unlocks the one now in
    // mBuffer, which it left locked.
    mBuffer->unlock();
    mWritePointer = nullptr;
    // Only this many vertices are drawn, so whatever lies behind them in the buffer does not
    // matter.
    mVertexData->vertexCount = mVertexCount;
}

// Expects mBuffer locked for writing and leaves its replacement locked the same way. With 12
// vertices written and a capacity of 16, the third puff needs 18: the capacity doubles to 32 and
// 384 bytes are copied over. It never shrinks again.
void TLCloudManager::reserveVertices(std::size_t needed)
{
    if (mCapacity >= needed)
        return;
    while (mCapacity < needed)
        mCapacity *= 2;
    // Ogre does not allow a second lock on a locked buffer, so the write lock ends before the read
    // lock starts.
    mBuffer->unlock();
    const auto* written = static_cast<const unsigned char*>(mBuffer->lock(Ogre::HardwareBuffer::HBL_READ_ONLY));
    Ogre::HardwareVertexBufferSharedPtr grown = makeBuffer(mCapacity);
    auto* target = static_cast<unsigned char*>(grown->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    std::memcpy(target, written, mVertexCount * VERTEX_SIZE);
    mBuffer->unlock();
    mBuffer = grown;
    mVertexData->vertexBufferBinding->setBinding(0, mBuffer);
    // Writing goes on in the new buffer right behind the copied vertices.
    mWritePointer = target + mVertexCount * VERTEX_SIZE;
}

void TLCloudManager::addPuffQuad(const Ogre::Vector3& position, float u, float v, float size, float bottom,
                                 float top, float alpha)
{
    // Must precede the first write, because growing replaces mWritePointer and copies just the
    // vertices counted so far.
    reserveVertices(mVertexCount + VERTICES_PER_PUFF);
    const std::uint32_t low = OgreExt::ColourPacking::pack(Ogre::ColourValue(bottom, bottom, bottom, alpha));
    const std::uint32_t high = OgreExt::ColourPacking::pack(Ogre::ColourValue(top, top, top, alpha));
    // Two triangles of one quad: the lower edge takes the bottom colour.
    const struct
    {
        float x, y;
        std::uint32_t colour;
    } corners[VERTICES_PER_PUFF] = {{size, -size, low},  {-size, -size, low}, {-size, size, high},
                                    {-size, size, high}, {size, size, high},  {size, -size, low}};
    for (const auto& corner : corners)
    {
        const CloudVertex vertex{{position.x, position.y, position.z}, corner.colour, {corner.x, corner.y}, {u, v}};
        std::memcpy(mWritePointer, &vertex, VERTEX_SIZE);
        mWritePointer += VERTEX_SIZE;
        ++mVertexCount;
    }
}
