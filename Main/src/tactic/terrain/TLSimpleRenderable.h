#pragma once

#include <OgreSimpleRenderable.h>

#include <memory>

// A movable object that draws one render operation with its own queue
// priority: the patches of the height-map terrain draw through it, the coast
// strips and waves will too.  An empty operation is never queued, so a patch
// with nothing on one side of the sea level costs no draw call.  Main thread.
class TLSimpleRenderable : public Ogre::SimpleRenderable
{
public:
    TLSimpleRenderable();
    // Removes the material from the material manager when it owns it.
    ~TLSimpleRenderable() override;

    // Set: the material is this renderable's alone and goes with it.
    void setOwnMaterial(bool own) { mOwnMaterial = own; }
    bool getOwnMaterial() const { return mOwnMaterial; }
    void setRenderPriority(int priority) { mRenderPriority = priority; }
    int getRenderPriority() const { return mRenderPriority; }
    // The operation the renderable draws (geometry stays owned by the caller).
    Ogre::RenderOperation& renderOperation() { return mRenderOp; }

    void _updateRenderQueue(Ogre::RenderQueue* queue) override;
    Ogre::Real getBoundingRadius() const override;
    // Squared distance from the camera to the node the renderable hangs on.
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;

private:
    bool hasGeometry() const;

    bool mOwnMaterial = true;
    int mRenderPriority = 100;
};

// Takes the renderable off the node it hangs on, then deletes it.
void detachAndDelete(std::unique_ptr<TLSimpleRenderable>& renderable);
