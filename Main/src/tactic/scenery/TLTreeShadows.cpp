/*
 * Keeps one list of shadow vertices per forest in ordinary memory and copies them all, end to end,
 * into one hardware buffer. Clearing and adding only edit a list and set the dirty flag; the
 * copying waits until Ogre asks for the render operation, so many edits between two frames cost
 * one rewrite. The render operation points at the one mVertexData, so a new buffer binding or
 * vertex count reaches the renderer without the operation being set up again.
 */
#include "TLTreeShadows.h"

#include "Log.h"

#include <OgreCamera.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>

#include <cstring>

TLTreeShadows::TLTreeShadows(Ogre::SceneNode* root) : Ogre::SimpleRenderable("Forest/Shadows")
{
    // These two elements fix the layout the copied vertices must have: three floats of position at
    // byte 0, two of texture coordinates at byte 12. A change to TLForestVertex has to be matched
    // here.
    mVertexData.vertexDeclaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    mVertexData.vertexDeclaration->addElement(0, 12, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    mVertexData.vertexStart = 0;
    mVertexData.vertexCount = 0;
    makeBuffer();
    mRenderOp.vertexData = &mVertexData;
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
    mRenderOp.useIndexes = false;
    // The vertices stand wherever the trees do, anywhere on the map.
    mBox.setInfinite();
    const Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(MATERIAL);
    if (material)
        setMaterial(material);
    else
        logWarning("TLTreeShadows::TLTreeShadows",
                   std::string("the material '") + MATERIAL + "' does not exist; the trees' shadows are drawn plain");
    setRenderQueueGroup(RENDER_QUEUE);
    root->attachObject(this);
}

TLTreeShadows::~TLTreeShadows()
{
    if (Ogre::SceneNode* node = getParentSceneNode())
        node->detachObject(this);
}

// Rebinding source 0 lets go of the former buffer. The new one holds no vertices yet, so rebuild()
// calls this before it copies, never after.
void TLTreeShadows::makeBuffer()
{
    mBuffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        sizeof(TLForestVertex), static_cast<std::size_t>(mCapacity), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
        false);
    mVertexData.vertexBufferBinding->setBinding(0, mBuffer);
}

void TLTreeShadows::clearForest(const std::string& forest)
{
    const auto list = mLists.find(forest);
    if (list == mLists.end())
    {
        mLists.emplace(forest, std::vector<TLForestVertex>());
        return;
    }
    list->second.clear();
    mDirty = true;
}

void TLTreeShadows::addVertex(const std::string& forest, const TLForestVertex& vertex)
{
    const auto list = mLists.find(forest);
    if (list == mLists.end())
        return;
    list->second.push_back(vertex);
    mDirty = true;
}

void TLTreeShadows::rebuild()
{
    std::size_t total = 0;
    for (const auto& list : mLists)
        total += list.second.size();
    if (static_cast<std::size_t>(mCapacity) < total)
    {
        // Six vertices with a capacity of 1 go through 2 and 4 to 8. The capacity has to start
        // above 0, or the doubling would never end.
        while (static_cast<std::size_t>(mCapacity) < total)
            mCapacity *= 2;
        makeBuffer();
    }
    if (total > 0)
    {
        // Discarding the old contents is fine because every list is written again from the start
        // of the buffer.
        auto* out = static_cast<TLForestVertex*>(mBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
        for (const auto& list : mLists)
        {
            if (!list.second.empty())
                std::memcpy(out, list.second.data(), list.second.size() * sizeof(TLForestVertex));
            out += list.second.size();
        }
        mBuffer->unlock();
    }
    mVertexData.vertexStart = 0;
    mVertexData.vertexCount = total;
}

void TLTreeShadows::getRenderOperation(Ogre::RenderOperation& op)
{
    if (mDirty)
    {
        rebuild();
        mDirty = false;
    }
    op = mRenderOp;
}

Ogre::Real TLTreeShadows::getSquaredViewDepth(const Ogre::Camera*) const
{
    // Flat on the ground under the trees: drawn in the order they come.
    return 0.0f;
}

const std::vector<TLForestVertex>* TLTreeShadows::getVertices(const std::string& forest) const
{
    const auto list = mLists.find(forest);
    return list != mLists.end() ? &list->second : nullptr;
}
