#pragma once

#include "Log.h"
#include "OgreExt/ColourPacking.h"
#include "TLSimpleRenderable.h"

#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The vertex of the solid appearance and of the minimap outline.
struct TLAreaColourVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint32_t colour = 0;

    static void declare(Ogre::VertexDeclaration* declaration)
    {
        declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        declaration->addElement(0, 12, OgreExt::ColourPacking::vertexElementType(), Ogre::VES_DIFFUSE);
    }
};
static_assert(sizeof(TLAreaColourVertex) == 16, "the card reads 16 bytes a vertex");

// The vertex of the outlined appearance's textured squares.
struct TLAreaTexturedVertex
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint32_t colour = 0;
    float u = 0.0f, v = 0.0f;

    static void declare(Ogre::VertexDeclaration* declaration)
    {
        TLAreaColourVertex::declare(declaration);
        declaration->addElement(0, 16, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    }
};
static_assert(sizeof(TLAreaTexturedVertex) == 24, "the card reads 24 bytes a vertex");

// The drawn part of an area: vertices kept in main memory and copied to the
// card once per frame, only when something changed.  The card's buffer grows
// to exactly what is needed and never shrinks.  A closed loop draws its
// first vertex again at the end.  Hangs on the area's node.  Main thread.
template <class Vertex>
class TLAreaRenderable : public TLSimpleRenderable
{
public:
    TLAreaRenderable(const char* material, std::uint8_t group, Ogre::RenderOperation::OperationType operation,
                     bool closedLoop)
        : mClosedLoop(closedLoop)
    {
        setOwnMaterial(false);
        setRenderQueueGroup(group);
        const Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(material);
        if (found)
            setMaterial(found);
        else
            logWarning("TLAreaRenderable", std::string("no material ") + material);
        mRenderOp.vertexData = new Ogre::VertexData();
        Vertex::declare(mRenderOp.vertexData->vertexDeclaration);
        mRenderOp.operationType = operation;
        mRenderOp.useIndexes = false;
        mRenderOp.vertexData->vertexStart = 0;
        mRenderOp.vertexData->vertexCount = 0;
        makeBuffer(1);
        setVisible(false);
        setBoundingBox(Ogre::AxisAlignedBox::BOX_NULL);
    }
    ~TLAreaRenderable() override
    {
        attachTo(nullptr);
        delete mRenderOp.vertexData;
        mRenderOp.vertexData = nullptr;
    }
    TLAreaRenderable(const TLAreaRenderable&) = delete;
    TLAreaRenderable& operator=(const TLAreaRenderable&) = delete;

    void _updateRenderQueue(Ogre::RenderQueue* queue) override
    {
        if (mDirty)
            upload();
        TLSimpleRenderable::_updateRenderQueue(queue);
    }

    // Null detaches.
    void attachTo(Ogre::SceneNode* node)
    {
        if (mNode != nullptr)
            mNode->detachObject(this);
        mNode = node;
        if (mNode != nullptr)
            mNode->attachObject(this);
    }

    const std::vector<Vertex>& getVertices() const { return mVertices; }
    bool isDirty() const { return mDirty; }
    std::size_t getCapacity() const { return mCapacity; }
    // What the card draws after the last upload.
    std::size_t getDrawnCount() const { return mRenderOp.vertexData->vertexCount; }
    // Copies what the card would be given without a frame: the tests' view
    // of the upload.
    void uploadNow() { upload(); }
    // The vertices of the last upload, read back from the card's buffer.
    std::vector<Vertex> readUploaded() const
    {
        std::vector<Vertex> out(getDrawnCount());
        if (!out.empty())
            mBuffer->readData(0, out.size() * sizeof(Vertex), out.data());
        return out;
    }

protected:
    void markVerticesDirty() { mDirty = true; }
    void recolour(std::uint32_t packed)
    {
        for (Vertex& vertex : mVertices)
            vertex.colour = packed;
        mDirty = true;
    }
    void clearVertices(const Ogre::AxisAlignedBox& box)
    {
        mVertices.clear();
        mDirty = true;
        setBoundingBox(box);
    }
    void appendVertex(const Vertex& vertex)
    {
        mVertices.push_back(vertex);
        mBox.merge(Ogre::Vector3(vertex.x, vertex.y, vertex.z));
        mDirty = true;
    }
    void appendVertexKeepingBox(const Vertex& vertex)
    {
        mVertices.push_back(vertex);
        mDirty = true;
    }

private:
    void makeBuffer(std::size_t capacity)
    {
        mCapacity = capacity;
        mBuffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            sizeof(Vertex), capacity, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false);
        mRenderOp.vertexData->vertexBufferBinding->setBinding(0, mBuffer);
    }
    void upload()
    {
        mDirty = false;
        const std::size_t count = mVertices.empty() ? 0 : mVertices.size() + (mClosedLoop ? 1 : 0);
        if (count > mCapacity)
            makeBuffer(count);
        if (count > 0)
        {
            auto* out = static_cast<unsigned char*>(mBuffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));
            std::memcpy(out, mVertices.data(), mVertices.size() * sizeof(Vertex));
            if (mClosedLoop)
                std::memcpy(out + mVertices.size() * sizeof(Vertex), mVertices.data(), sizeof(Vertex));
            mBuffer->unlock();
        }
        mRenderOp.vertexData->vertexCount = count;
    }

    bool mClosedLoop;
    bool mDirty = false;
    std::size_t mCapacity = 0;
    std::vector<Vertex> mVertices;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
    Ogre::SceneNode* mNode = nullptr;
};
