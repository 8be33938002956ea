/*
 * Draws particles as quads that follow each particle's own orientation instead of facing the
 * camera. On each render queue update the renderer rebuilds the vertices of its single batch from
 * the current particles and queues the batch unless it is empty. An orientation is a pair of axes,
 * across and up, which the renderer keeps by particle address and hands out for writing through
 * getOrientation. Indices follow the same pattern for every quad, so they are written only when
 * the buffers grow. registerFactory makes the renderer known to the particle system manager under
 * its type name.
 */
#include "OgreExt/OrientedBillboardRenderer.h"

#include <OgreCamera.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterial.h>
#include <OgreNode.h>
#include <OgreParticle.h>
#include <OgreParticleSystemManager.h>
#include <OgreRenderQueue.h>
#include <OgreVertexIndexData.h>

#include <cstring>

namespace OgreExt
{
const Ogre::String OrientedBillboardRenderer::TYPE_NAME = "oriented_billboard";

namespace
{
// Position, colour, texture coordinates.
struct QuadVertex
{
    // Order and sizes have to match the vertex declaration in OrientedQuadBatch: 12 bytes of
    // position, 4 of colour and 8 of texture coordinates, 24 in all.
    float position[3];
    Ogre::uint32 colour;
    float uv[2];
};

// With across pointing right, the corners run top left, top right, bottom left, bottom right.
// CORNER_UVS and the index pattern in reserve rely on this order.
const float CORNER_SIGNS[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
const float CORNER_UVS[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

// Creates and destroys renderers for the particle system manager; what createInstance allocates,
// destroyInstance deletes.
class Factory : public Ogre::ParticleSystemRendererFactory
{
public:
    const Ogre::String& getType() const override { return OrientedBillboardRenderer::TYPE_NAME; }
    Ogre::ParticleSystemRenderer* createInstance(const Ogre::String&) override
    {
        return new OrientedBillboardRenderer();
    }
    void destroyInstance(Ogre::ParticleSystemRenderer* renderer) override { delete renderer; }
};

Factory& factory()
{
    // The manager keeps the pointer it is given, so the factory has to live as long as the
    // process.
    static Factory instance;
    return instance;
}
}

// The renderable that carries the quads of one particle system.
class OrientedQuadBatch : public Ogre::Renderable
{
public:
    OrientedQuadBatch()
    {
        Ogre::VertexDeclaration* decl = mVertexData.vertexDeclaration;
        size_t offset = 0;
        // The offsets add up from the element sizes: 0, 12 and 16.
        offset += decl->addElement(0, offset, Ogre::VET_FLOAT3, Ogre::VES_POSITION).getSize();
        offset += decl->addElement(0, offset, Ogre::VET_UBYTE4_NORM, Ogre::VES_DIFFUSE).getSize();
        decl->addElement(0, offset, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES, 0);
    }

    // Writes four vertices per particle, in list order, and sets the counts so that only these
    // quads are drawn, however large the buffers are.
    void build(const std::list<Ogre::Particle*>& particles, Ogre::Real defaultWidth, Ogre::Real defaultHeight,
               OrientedBillboardRenderer& renderer)
    {
        reserve(particles.size());
        // Zero counts make isEmpty true for an empty list. The early return is also needed because
        // no buffer is bound until the first particle arrives.
        mVertexData.vertexCount = 0;
        mIndexData.indexCount = 0;
        if (particles.empty())
            return;
        Ogre::HardwareVertexBufferSharedPtr buffer = mVertexData.vertexBufferBinding->getBuffer(0);
        // Discard drops the old contents, which is fine as every vertex that will be drawn is
        // written again.
        Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_DISCARD);
        auto* vertex = static_cast<QuadVertex*>(lock.pData);
        for (const Ogre::Particle* particle : particles)
        {
            const ParticleOrientation& orientation = renderer.getOrientation(particle);
            const Ogre::Real halfWidth = 0.5f * (particle->hasOwnDimensions() ? particle->getOwnWidth() : defaultWidth);
            const Ogre::Real halfHeight =
                0.5f * (particle->hasOwnDimensions() ? particle->getOwnHeight() : defaultHeight);
            // The corners lie on both sides of the centre, hence the half sizes: with a unit axis,
            // a width of 4 puts them 2 to either side.
            const Ogre::Vector3 across = orientation.first * halfWidth;
            const Ogre::Vector3 up = orientation.second * halfHeight;
            // The byte order of getAsBYTE is the one that VET_UBYTE4_NORM expects.
            const Ogre::uint32 colour = particle->mColour.getAsBYTE();
            for (int corner = 0; corner < 4; ++corner, ++vertex)
            {
                const Ogre::Vector3 at =
                    particle->mPosition + across * CORNER_SIGNS[corner][0] + up * CORNER_SIGNS[corner][1];
                vertex->position[0] = at.x;
                vertex->position[1] = at.y;
                vertex->position[2] = at.z;
                vertex->colour = colour;
                vertex->uv[0] = CORNER_UVS[corner][0];
                vertex->uv[1] = CORNER_UVS[corner][1];
            }
        }
        // Ten particles make 40 vertices and 60 indices, two triangles for each quad.
        mVertexData.vertexCount = particles.size() * 4;
        mIndexData.indexCount = particles.size() * 6;
    }

    bool isEmpty() const { return mIndexData.indexCount == 0; }

    void setMaterial(const Ogre::MaterialPtr& material) { mMaterial = material; }
    void setParentNode(Ogre::Node* node) { mParentNode = node; }
    void setLocalSpace(bool localSpace) { mLocalSpace = localSpace; }

    const Ogre::MaterialPtr& getMaterial() const override { return mMaterial; }

    void getRenderOperation(Ogre::RenderOperation& op) override { fillRenderOperation(op); }

    // Shared by the batch's own getRenderOperation and the renderer's const one. The engine's
    // structure takes non-const pointers, hence the casts.
    void fillRenderOperation(Ogre::RenderOperation& op) const
    {
        op.operationType = Ogre::RenderOperation::OT_TRIANGLE_LIST;
        op.useIndexes = true;
        op.vertexData = const_cast<Ogre::VertexData*>(&mVertexData);
        op.indexData = const_cast<Ogre::IndexData*>(&mIndexData);
    }

    // Particles are in world space unless the system keeps them local to its node.
    void getWorldTransforms(Ogre::Matrix4* xform) const override
    {
        *xform = (mLocalSpace && mParentNode != nullptr) ? mParentNode->_getFullTransform()
                                                          : Ogre::Matrix4::IDENTITY;
    }

    // The batch is sorted as a whole by the depth of its node; without a node the depth is 0.
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override
    {
        return mParentNode != nullptr ? mParentNode->getSquaredViewDepth(camera) : 0.0f;
    }

    // The list stays empty, so no scene light is applied to the quads.
    const Ogre::LightList& getLights() const override { return mNoLights; }

private:
    // Grows the buffers to hold `count` quads; they never shrink.
    void reserve(size_t count)
    {
        if (count <= mCapacity)
            return;
        // Doubling from 16 keeps reallocation rare: 50 particles get room for 64 quads.
        size_t capacity = mCapacity == 0 ? 16 : mCapacity;
        while (capacity < count)
            capacity *= 2;
        Ogre::HardwareBufferManager& buffers = Ogre::HardwareBufferManager::getSingleton();
        Ogre::HardwareVertexBufferSharedPtr vertices = buffers.createVertexBuffer(
            sizeof(QuadVertex), capacity * 4, Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY_DISCARDABLE);
        mVertexData.vertexBufferBinding->setBinding(0, vertices);

        // 16-bit indices reach vertex 65535. A capacity of 8192 quads (32768 vertices) still fits;
        // the next one, 16384 quads (65536 vertices), takes 32-bit indices.
        const bool wide = capacity * 4 > 65535;
        Ogre::HardwareIndexBufferSharedPtr indices =
            buffers.createIndexBuffer(wide ? Ogre::HardwareIndexBuffer::IT_32BIT : Ogre::HardwareIndexBuffer::IT_16BIT,
                                      capacity * 6, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        {
            Ogre::HardwareBufferLockGuard lock(indices, Ogre::HardwareBuffer::HBL_DISCARD);
            for (size_t quad = 0; quad < capacity; ++quad)
            {
                const size_t base = quad * 4;
                // The triangles 0-2-1 and 1-2-3 share a diagonal and are both counter-clockwise
                // with across to the right and up upwards. The second quad gets 4, 6, 5, 5, 6, 7.
                const size_t corners[6] = {base, base + 2, base + 1, base + 1, base + 2, base + 3};
                for (size_t i = 0; i < 6; ++i)
                {
                    if (wide)
                        static_cast<Ogre::uint32*>(lock.pData)[quad * 6 + i] = static_cast<Ogre::uint32>(corners[i]);
                    else
                        static_cast<Ogre::uint16*>(lock.pData)[quad * 6 + i] = static_cast<Ogre::uint16>(corners[i]);
                }
            }
        }
        mIndexData.indexBuffer = indices;
        mIndexData.indexStart = 0;
        // Set last, so that if creating a buffer throws, the next call tries again.
        mCapacity = capacity;
    }

    Ogre::VertexData mVertexData;
    Ogre::IndexData mIndexData;
    // Counted in quads, not in vertices or indices.
    size_t mCapacity = 0;
    Ogre::MaterialPtr mMaterial;
    // Not owned; null until the system is attached to a node.
    Ogre::Node* mParentNode = nullptr;
    bool mLocalSpace = false;
    Ogre::LightList mNoLights;
};

OrientedBillboardRenderer::OrientedBillboardRenderer()
    : mBatch(new OrientedQuadBatch())
{
    createParamDictionary("OrientedBillboardRenderer");
}

// Defined after OrientedQuadBatch, so that its full type is known where mBatch is destroyed.
OrientedBillboardRenderer::~OrientedBillboardRenderer() = default;

void OrientedBillboardRenderer::registerFactory()
{
    // Does nothing without a particle system manager, so it has to be called once the engine has
    // created one.
    if (Ogre::ParticleSystemManager* manager = Ogre::ParticleSystemManager::getSingletonPtr())
        manager->addRendererFactory(&factory());
}

// Makes a new entry the first time a particle is seen. The entry stays with the address, so code
// that emits a particle has to set both axes, even if the particle object was used before.
ParticleOrientation& OrientedBillboardRenderer::getOrientation(const Ogre::Particle* particle)
{
    return mOrientations[particle];
}

void OrientedBillboardRenderer::_buildGeometry(const std::list<Ogre::Particle*>& particles)
{
    mBatch->build(particles, mDefaultWidth, mDefaultHeight, *this);
}

void OrientedBillboardRenderer::getRenderOperation(Ogre::RenderOperation& op) const
{
    mBatch->fillRenderOperation(op);
}

const Ogre::String& OrientedBillboardRenderer::getType() const
{
    return TYPE_NAME;
}

void OrientedBillboardRenderer::_updateRenderQueue(Ogre::RenderQueue* queue,
                                                   std::list<Ogre::Particle*>& currentParticles, bool)
{
    // Building comes first because it decides whether the batch is empty; an empty one may have no
    // buffers to draw from.
    _buildGeometry(currentParticles);
    if (!mBatch->isEmpty() && queue != nullptr)
        queue->addRenderable(mBatch.get(), mQueueId, mQueuePriority);
}

void OrientedBillboardRenderer::visitRenderables(Ogre::Renderable::Visitor* visitor, bool)
{
    visitor->visit(mBatch.get(), 0, false);
}

void OrientedBillboardRenderer::_setMaterial(Ogre::MaterialPtr& material)
{
    mBatch->setMaterial(material);
}

void OrientedBillboardRenderer::_notifyCurrentCamera(Ogre::Camera*)
{
    // The quads do not face the camera: their orientation is the particles' own.
}

void OrientedBillboardRenderer::_notifyAttached(Ogre::Node* parent, bool)
{
    mBatch->setParentNode(parent);
}

void OrientedBillboardRenderer::_notifyParticleQuota(size_t)
{
    // The buffers grow with the live particles rather than with the quota.
}

void OrientedBillboardRenderer::_notifyDefaultDimensions(Ogre::Real width, Ogre::Real height)
{
    // Read by the next build, for particles without dimensions of their own.
    mDefaultWidth = width;
    mDefaultHeight = height;
}

void OrientedBillboardRenderer::setRenderQueueGroup(Ogre::uint8 queueId)
{
    mQueueId = queueId;
}

void OrientedBillboardRenderer::setRenderQueueGroupAndPriority(Ogre::uint8 queueId, Ogre::ushort priority)
{
    mQueueId = queueId;
    mQueuePriority = priority;
}

void OrientedBillboardRenderer::setKeepParticlesInLocalSpace(bool keepLocal)
{
    // Changes only the transform the batch reports; the vertices are written from the particle
    // positions either way.
    mBatch->setLocalSpace(keepLocal);
}

Ogre::SortMode OrientedBillboardRenderer::_getSortMode() const
{
    // build keeps the order of the particle list, so when the system sorts its particles by
    // distance, the quads are drawn in that order.
    return Ogre::SM_DISTANCE;
}
}
