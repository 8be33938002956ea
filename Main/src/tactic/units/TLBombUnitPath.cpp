/*
 * Turns the successive positions of a bomb into a flat textured strip and keeps it fading until
 * its vertices are gone. addPoint() appends a quad of six vertices to a list in main memory, and
 * fade() ages that list and drops what has run out. Neither touches the vertex buffer directly:
 * rebuild(), called from addPoint() once per period, copies the whole list into it, so faded
 * colours become visible only with a later point. The period comes from the emission setting and
 * drives both countdowns. The constructor hangs the object on its own scene node, which the
 * destructor takes down again.
 */
#include "TLBombUnitPath.h"

#include "ConfigValues.h"
#include "Log.h"
#include "OgreExt/ColourPacking.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreCamera.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cstring>
#include <optional>

namespace
{
constexpr const char* MATERIAL = "BombUnitPath";
// 12 bytes of position, 4 of colour and 8 of texture coordinates: the leading part of Vertex. The
// two life counters behind them stay in main memory, so the order of Vertex's fields must match
// the declaration made in the constructor.
constexpr std::size_t PATH_VERTEX_BYTES = 24;
constexpr std::size_t RESERVED_VERTICES = 100;
// The first quads of a path fade sooner, the oldest soonest.
constexpr std::size_t EARLY_POINTS = 5;
constexpr float EARLY_FADE_STEP = 0.2f;

// Empty means not read yet. Kept in a function so that emissionSetting() and
// forgetEmissionSetting() share one value.
std::optional<float>& keptEmission()
{
    static std::optional<float> emission;
    return emission;
}

float emissionSetting()
{
    std::optional<float>& kept = keptEmission();
    if (!kept)
    {
        const TLUnitHost* host = TLUnitHost::get();
        const AttributeRef value =
            host != nullptr ? host->getConfigValue("TLevel.ParticleSystemsEmission") : AttributeRef();
        // The result is kept even when there was no host to ask, so a host that appears later is
        // not consulted until the value is forgotten.
        kept = static_cast<float>(getFloatValue(value, 1.0));
    }
    return *kept;
}

// The packing must agree with the vertexElementType() that the constructor declares for the
// colour.
std::uint32_t whiteWithAlpha(float alpha)
{
    return OgreExt::ColourPacking::pack(Ogre::ColourValue(1.0f, 1.0f, 1.0f, alpha));
}
}

// The tests rely on their order, since each later one assumes the earlier ones failed: 0.3 gives
// 6, 0.5 gives 5, 0.7 gives 4, 0.9 gives 3 and 1.0 gives 2.
std::int32_t TLBombUnitPath::periodFor(float emission)
{
    if (emission >= 0.99f)
        return 2;
    if (emission < 0.4f)
        return 6;
    if (emission < 0.6f)
        return 5;
    if (emission < 0.8f)
        return 4;
    return 3;
}

void TLBombUnitPath::forgetEmissionSetting() { keptEmission().reset(); }

TLBombUnitPath::TLBombUnitPath(TLUnit* owner, float minDistance, float halfWidth, std::int32_t lifetime)
    : mOwner(owner), mMinDistance(minDistance), mHalfWidth(halfWidth), mLifetime(lifetime)
{
    mPeriod = periodFor(emissionSetting());
    mFadeCountdown = mPeriod;
    mRebuildCountdown = mPeriod;
    mVertices.reserve(RESERVED_VERTICES);
    if (theTLUnitManager != nullptr && theTLUnitManager->getEffectsNode() != nullptr)
    {
        Ogre::SceneNode* effects = theTLUnitManager->getEffectsNode();
        // The node is created by the scene manager that made the effects node, and the destructor
        // must hand it back to that same manager.
        mNode = effects->getCreator()->createSceneNode();
        effects->addChild(mNode);
        mNode->attachObject(this);
    }
    setOwnMaterial(false);
    setRenderQueueGroup(RENDER_QUEUE);
    setRenderPriority(RENDER_PRIORITY);
    if (const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(MATERIAL))
        setMaterial(material);
    else
        logWarning("TLBombUnitPath", std::string("no material ") + MATERIAL);
    // The render operation does not own its vertex data, so the destructor deletes it.
    mRenderOp.vertexData = new Ogre::VertexData();
    Ogre::VertexDeclaration* declaration = mRenderOp.vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    declaration->addElement(0, 12, OgreExt::ColourPacking::vertexElementType(), Ogre::VES_DIFFUSE);
    declaration->addElement(0, 16, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = false;
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.vertexData->vertexCount = 0;
    // A null box keeps the ribbon out of the visible set until the first rebuild() gives it real
    // bounds.
    setBoundingBox(Ogre::AxisAlignedBox::BOX_NULL);
}

TLBombUnitPath::~TLBombUnitPath()
{
    // The object leaves the node, and the node its parent, before the node is destroyed, so
    // neither is left pointing at something gone.
    if (mNode != nullptr)
    {
        mNode->detachObject(this);
        if (Ogre::SceneNode* parent = mNode->getParentSceneNode())
            parent->removeChild(mNode);
        mNode->getCreator()->destroySceneNode(mNode);
    }
    delete mRenderOp.vertexData;
    mRenderOp.vertexData = nullptr;
}

void TLBombUnitPath::addPoint(const Ogre::Vector3& point)
{
    if (!mPoints.empty())
    {
        // A copy, because the push_back below may reallocate the list and leave a reference
        // dangling.
        const Ogre::Vector3 last = mPoints.back();
        const float distance = last.distance(point);
        if (distance < mMinDistance)
            return;
        mTotalLength += distance;
        mPoints.push_back(point);
        const std::size_t count = mPoints.size();
        float fadeFrom = 1.0f;
        float fadeTo = 1.0f;
        if (count <= EARLY_POINTS)
        {
            fadeFrom = static_cast<float>(count - 1) * EARLY_FADE_STEP;
            fadeTo = static_cast<float>(count) * EARLY_FADE_STEP;
        }
        addQuad(last, point, fadeFrom, fadeTo);
    }
    else
        mPoints.push_back(point);
    // True only for the very first point, which has no quad yet and must not use up the countdown.
    if (mVertices.empty())
        return;
    if (--mRebuildCountdown <= 0)
    {
        mRebuildCountdown = mPeriod;
        rebuild();
    }
}

void TLBombUnitPath::addQuad(const Ogre::Vector3& from, const Ogre::Vector3& to, float fadeFrom, float fadeTo)
{
    // The strip lies flat whatever the bomb's dive.
    const Ogre::Vector3 along(to.x - from.x, 0.0f, to.z - from.z);
    // The horizontal perpendicular: a step along +X gives -Z. For a purely vertical step it stays
    // zero, which normalise() leaves alone, so that quad has no width.
    Ogre::Vector3 across(along.z, 0.0f, -along.x);
    across.normalise();
    const Ogre::Vector3 side = across * mHalfWidth;
    // With a lifetime of 100 the first quad gets 20 and 40. The divisor in fade() remains 100, so
    // these corners start white and drop to their low opacity at the first fade.
    const auto lifeFrom = static_cast<std::int32_t>(static_cast<float>(mLifetime) * fadeFrom);
    const auto lifeTo = static_cast<std::int32_t>(static_cast<float>(mLifetime) * fadeTo);
    const std::uint32_t white = whiteWithAlpha(1.0f);
    const Vertex v1{from + side, white, 0.0f, 0.0f, lifeFrom, mLifetime};
    const Vertex v2{from - side, white, 1.0f, 0.0f, lifeFrom, mLifetime};
    const Vertex v3{to + side, white, 0.0f, 1.0f, lifeTo, mLifetime};
    const Vertex v4{to - side, white, 1.0f, 1.0f, lifeTo, mLifetime};
    // Two triangles for a triangle list, sharing the edge from v2 to v3; without an index buffer
    // both shared corners are stored twice.
    mVertices.insert(mVertices.end(), {v1, v2, v3, v3, v2, v4});
    if (mNode != nullptr)
        mNode->needUpdate();
}

void TLBombUnitPath::fade()
{
    if (--mFadeCountdown > 0)
        return;
    mFadeCountdown = mPeriod;
    for (std::size_t i = 0; i < mVertices.size();)
    {
        Vertex& vertex = mVertices[i];
        // Only one call in mPeriod gets here, so taking off the whole period keeps lives counted
        // in calls. With a period of 2 and a lifetime of 100, the second call leaves 98 and an
        // opacity of 0.98.
        vertex.remaining -= mPeriod;
        vertex.colour = whiteWithAlpha(static_cast<float>(vertex.remaining) / static_cast<float>(vertex.lifetime));
        // Erasing moves the next vertex into place i, so the index advances only when nothing was
        // removed.
        if (vertex.remaining <= 0)
            mVertices.erase(mVertices.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void TLBombUnitPath::rebuild()
{
    if (mVertices.empty())
        return;
    const std::size_t count = mVertices.size();
    // The buffer only grows. The first time 66 vertices are needed it is made for 126, and the
    // next ten quads fit without a new one.
    if (mCapacity < count)
    {
        mCapacity = count + CAPACITY_SPARE;
        mBuffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            PATH_VERTEX_BYTES, mCapacity, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false);
    }
    Ogre::AxisAlignedBox box;
    // Discarding the old contents is fine because every vertex to be drawn is written again below.
    auto* out = static_cast<unsigned char*>(mBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
    for (const Vertex& vertex : mVertices)
    {
        std::memcpy(out, &vertex, PATH_VERTEX_BYTES);
        out += PATH_VERTEX_BYTES;
        box.merge(vertex.position);
    }
    mBuffer->unlock();
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.vertexData->vertexCount = count;
    // Bound again on each upload, since mBuffer may have just been replaced; the binding would
    // otherwise still hold the previous buffer.
    mRenderOp.vertexData->vertexBufferBinding->setBinding(0, mBuffer);
    setBoundingBox(box);
}

std::size_t TLBombUnitPath::getUploadedCount() const
{
    return mRenderOp.vertexData != nullptr ? mRenderOp.vertexData->vertexCount : 0;
}

Ogre::Real TLBombUnitPath::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    // Only orders the ribbon among other transparent things.
    const Ogre::Vector3 from = camera != nullptr ? camera->getDerivedPosition() : Ogre::Vector3::ZERO;
    if (mPoints.empty())
        return mOwner != nullptr ? from.squaredDistance(mOwner->getPosition()) : 0.0f;
    // Measured to the point where the path began, not to the bomb's present place; the owner's
    // position serves only until a first point exists.
    return from.squaredDistance(mPoints.front());
}
