/*
 * Lays out a wave's two triangles once in init, then lets update run a timer that is first a delay
 * and later the frame to show. The renderable is built from the stored vertices and material name
 * only when the delay is over. Until init has run, mFinished keeps update idle, and the same flag
 * stops it again after the last frame or when the material is missing.
 */
#include "CoastWave.h"

#include "Log.h"
#include "QMCC.h"
#include "TLSimpleRenderable.h"
#include "OgreExt/MaterialUnits.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureUnitState.h>

namespace
{
const Ogre::uint8 WAVE_QUEUE = 30;

}

CoastWave::CoastWave(Ogre::SceneNode* node) : mVertexData(new Ogre::VertexData()), mNode(node)
{
    addCoastVertexElements(mVertexData->vertexDeclaration);
    mVertexData->vertexStart = 0;
    mVertexData->vertexCount = 6;
}

CoastWave::~CoastWave()
{
    // The scene node refers to the renderable without owning it, so it has to be detached before
    // the wave's memory goes.
    destroyRenderable();
}

void CoastWave::init(const std::string& materialName, const Ogre::Vector3& shore, const Ogre::Vector3& seaward,
                     const Ogre::Vector3& direction, float width, float speed)
{
    mFinished = false;
    mMaterialName = materialName;
    mSpeed = speed;
    mTimer = 0.0f;
    // Half the width goes to each side: a width of 10 gives an offset of length 5 and edges 10
    // apart. A zero direction stays zero and leaves a quad without area.
    const Ogre::Vector3 n = direction.normalisedCopy() * (width / 2.0f);
    mVertices[0] = makeCoastVertex(seaward + n, 0.0f, 0.0f);
    mVertices[1] = makeCoastVertex(seaward - n, 1.0f, 0.0f);
    mVertices[2] = makeCoastVertex(shore + n, 0.0f, 1.0f);
    // The quad is drawn without indices, so the second triangle repeats vertices 2 and 1.
    mVertices[3] = makeCoastVertex(shore + n, 0.0f, 1.0f);
    mVertices[4] = makeCoastVertex(seaward - n, 1.0f, 0.0f);
    mVertices[5] = makeCoastVertex(shore - n, 1.0f, 1.0f);
}

void CoastWave::update()
{
    if (mFinished)
        return;
    if (mTimer < 1.0f || !mRenderable)
    {
        // A timer of -2 gives two updates: the first reaches -1 and shows nothing, the second
        // reaches 0 and builds the renderable.
        mTimer += 1.0f;
        if (mTimer >= 0.0f)
        {
            if (!createRenderable())
                return;
            // Playing starts at frame 1, the one createRenderable selects.
            mTimer = 1.0f;
        }
    }
    if (!mRenderable)
        return;
    mTimer += mSpeed;
    Ogre::TextureUnitState* unit = OgreExt::firstTextureUnit(mRenderable->getMaterial());
    const unsigned frames = unit != nullptr ? unit->getNumFrames() : 0;
    const unsigned frame = unsigned(mTimer);
    // The engine refuses a frame past the last one.
    if (frame < frames)
        unit->setCurrentFrame(frame);
    // With 4 frames and a speed of 0.5 the timer runs 1.5, 2, 2.5, 3 and the wave ends on the
    // fourth step. A material without a texture unit ends at once.
    if (frames == 0 || mTimer >= float(frames) - 1.0f)
        mFinished = true;
}

bool CoastWave::createRenderable()
{
    // setTimer can send a shown wave back to its delay, so an older renderable may still hang on
    // the node here.
    destroyRenderable();
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(mMaterialName);
    if (!material)
    {
        // Waves start every few frames: one line says it.
        static bool logged = false;
        if (!logged)
            logError("CoastWave::createRenderable", "Material '" + mMaterialName + "' does not exist; no wave is drawn.");
        logged = true;
        mFinished = true;
        return false;
    }
    const Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        sizeof(CoastVertex), 6, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false);
    buffer->writeData(0, sizeof mVertices, mVertices, true);
    Ogre::AxisAlignedBox box;
    for (const CoastVertex& vertex : mVertices)
        box.merge(coastVertexPosition(vertex));
    mVertexData->vertexBufferBinding->setBinding(0, buffer);

    mRenderable.reset(new TLSimpleRenderable());
    // Every wave plays its own frames, so it draws with a copy that goes with it.
    mRenderable->setMaterial(material->clone(QMCC::makeUniqueNumberedName()));
    Ogre::TextureUnitState* unit = OgreExt::firstTextureUnit(mRenderable->getMaterial());
    if (unit != nullptr && unit->getNumFrames() > 1)
        unit->setCurrentFrame(1);
    mRenderable->setRenderQueueGroup(WAVE_QUEUE);
    Ogre::RenderOperation& operation = mRenderable->renderOperation();
    operation.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    operation.useIndexes = false;
    // The operation only borrows the vertex data, which must outlive the renderable.
    operation.vertexData = mVertexData.get();
    mRenderable->setBoundingBox(box);
    if (mNode != nullptr)
        mNode->attachObject(mRenderable.get());
    return true;
}

void CoastWave::destroyRenderable()
{
    detachAndDelete(mRenderable);
}
