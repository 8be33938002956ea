#pragma once

#include "OgreExt/ParticleOrientation.h"

#include <OgreParticleSystemRenderer.h>
#include <OgreRenderOperation.h>

#include <list>
#include <memory>
#include <unordered_map>

namespace OgreExt
{
class OrientedQuadBatch;

// Particle renderer "oriented_billboard": draws every particle as the quad
// spanned by its two orientation vectors (ParticleOrientation) times half its
// width and half its height, so a particle whose vectors an affector turns is
// seen tumbling.  It never faces the camera.  The engine makes one renderer per
// particle system through the factory; it owns the orientations of that
// system's particles.  Thread of the system's update and render.
class OrientedBillboardRenderer : public Ogre::ParticleSystemRenderer
{
public:
    static const Ogre::String TYPE_NAME;

    OrientedBillboardRenderer();
    ~OrientedBillboardRenderer() override;

    // Registers the layer's one factory with the current particle-system
    // manager (again after a new engine root); it is never deleted by the engine.
    static void registerFactory();

    ParticleOrientation& getOrientation(const Ogre::Particle* particle);

    // Writes the quads of `particles` into the vertex buffer, growing it when
    // needed; `getRenderOperation` then draws them.
    void _buildGeometry(const std::list<Ogre::Particle*>& particles);
    void getRenderOperation(Ogre::RenderOperation& op) const;

    const Ogre::String& getType() const override;
    void _updateRenderQueue(Ogre::RenderQueue* queue, std::list<Ogre::Particle*>& currentParticles,
                            bool cullIndividually) override;
    void visitRenderables(Ogre::Renderable::Visitor* visitor, bool debugRenderables = false) override;
    void _setMaterial(Ogre::MaterialPtr& material) override;
    void _notifyCurrentCamera(Ogre::Camera* camera) override;
    void _notifyAttached(Ogre::Node* parent, bool isTagPoint = false) override;
    void _notifyParticleQuota(size_t quota) override;
    void _notifyDefaultDimensions(Ogre::Real width, Ogre::Real height) override;
    void setRenderQueueGroup(Ogre::uint8 queueId) override;
    void setRenderQueueGroupAndPriority(Ogre::uint8 queueId, Ogre::ushort priority) override;
    void setKeepParticlesInLocalSpace(bool keepLocal) override;
    Ogre::SortMode _getSortMode() const override;

private:
    std::unique_ptr<OrientedQuadBatch> mBatch;
    std::unordered_map<const Ogre::Particle*, ParticleOrientation> mOrientations;
    Ogre::Real mDefaultWidth = 100.0f;
    Ogre::Real mDefaultHeight = 100.0f;
    Ogre::uint8 mQueueId = Ogre::RENDER_QUEUE_MAIN;
    Ogre::ushort mQueuePriority = 100;
};
}
