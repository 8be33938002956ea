/*
 * Draws entities, single renderables and whole queue groups by hand, inside a render of the scene
 * that is already running; outside one the drawing calls do nothing. Entities and renderables are
 * resolved to a technique and drawn pass by pass, while queue groups are either handed back to the
 * scene or walked by a visitor that ignores depth. FogOff and cameraChanged() look after the
 * scene's state around such draws.
 */
#include "TLRenderPasses.h"

#include <OgreEntity.h>
#include <OgreMaterial.h>
#include <OgrePass.h>
#include <OgreRenderQueue.h>
#include <OgreRenderQueueSortingGrouping.h>
#include <OgreSceneManager.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>

namespace
{
// Drawing by hand needs the viewport and camera of a render of the scene.
bool renderInProgress(const Ogre::SceneManager& scene) { return scene.getCurrentViewport() != nullptr; }

void drawWithTechnique(Ogre::SceneManager& scene, Ogre::Renderable& renderable, Ogre::Technique* technique)
{
    if (technique == nullptr || !renderInProgress(scene))
        return;
    // The lights the engine found for the object light it as the engine
    // would have.
    const Ogre::LightList& lights = renderable.getLights();
    // No shadow derivation and no light iteration: each pass is drawn as it is, with the lights
    // given.
    for (Ogre::Pass* pass : technique->getPasses())
        scene._injectRenderWithPass(pass, &renderable, false, false, &lights);
}

// Every visible part of `entity` with the technique `techniqueOf` gives it.
template <class TechniqueOf>
void drawParts(Ogre::SceneManager& scene, Ogre::Entity& entity, TechniqueOf techniqueOf)
{
    for (size_t index = 0; index < entity.getNumSubEntities(); ++index)
    {
        Ogre::SubEntity* sub = entity.getSubEntity(index);
        if (sub->isVisible())
            drawWithTechnique(scene, *sub, techniqueOf(*sub));
    }
}

bool hasPassGeometry(Ogre::Renderable& renderable)
{
    // Nothing to draw means no vertices, or an indexed operation with an index count of 0. Without
    // indexes the vertices alone decide.
    Ogre::RenderOperation operation;
    renderable.getRenderOperation(operation);
    if (operation.vertexData == nullptr || operation.vertexData->vertexCount == 0)
        return false;
    return !operation.useIndexes || (operation.indexData != nullptr && operation.indexData->indexCount > 0);
}

// Draws each renderable with depth check and write off; the pass's own
// settings come back after it.
class OverAllVisitor : public Ogre::QueuedRenderableVisitor
{
public:
    explicit OverAllVisitor(Ogre::SceneManager& scene) : mScene(scene) {}
    // Receives objects grouped by pass; the overload below receives them one at a time, as a
    // distance-sorted walk gives them.
    void visit(const Ogre::Pass* pass, Ogre::RenderableList& list) override
    {
        for (Ogre::Renderable* renderable : list)
            draw(*const_cast<Ogre::Pass*>(pass), *renderable);
    }
    void visit(Ogre::RenderablePass* entry) override { draw(*entry->pass, *entry->renderable); }

private:
    void draw(Ogre::Pass& pass, Ogre::Renderable& renderable)
    {
        if (!hasPassGeometry(renderable))
            return;
        // A pass is shared by the objects that use its material, so flags left changed would reach
        // later ordinary draws.
        const bool check = pass.getDepthCheckEnabled();
        const bool write = pass.getDepthWriteEnabled();
        pass.setDepthCheckEnabled(false);
        pass.setDepthWriteEnabled(false);
        mScene._injectRenderWithPass(&pass, &renderable, false);
        pass.setDepthCheckEnabled(check);
        pass.setDepthWriteEnabled(write);
    }
    Ogre::SceneManager& mScene;
};
}

// Meant to live for a scope: the members take the fog as it is, then the body turns it off. The
// scene must outlive the object, as the destructor writes to it.
FogOff::FogOff(Ogre::SceneManager& scene)
    : mScene(scene), mMode(scene.getFogMode()), mColour(scene.getFogColour()), mDensity(scene.getFogDensity()),
      mStart(scene.getFogStart()), mEnd(scene.getFogEnd())
{
    scene.setFog(Ogre::FOG_NONE, Ogre::ColourValue::White, 1.0f, 0.0f, 1.0f);
}

FogOff::~FogOff() { mScene.setFog(mMode, mColour, mDensity, mStart, mEnd); }

void drawEntity(Ogre::SceneManager& scene, Ogre::Entity& entity)
{
    drawParts(scene, entity, [](Ogre::SubEntity& sub) { return sub.getTechnique(); });
}

void drawEntityWith(Ogre::SceneManager& scene, Ogre::Entity& entity, Ogre::Material& material)
{
    // The technique is chosen for each part, at detail level 0; a null answer skips that part.
    drawParts(scene, entity, [&material](Ogre::SubEntity& sub) { return material.getBestTechnique(0, &sub); });
}

void drawRenderable(Ogre::SceneManager& scene, Ogre::Renderable& renderable, Ogre::Material* material)
{
    // The renderable's own material wins and `material` only serves where there is none; with
    // neither, nothing is drawn.
    const Ogre::MaterialPtr& own = renderable.getMaterial();
    Ogre::Material* used = own ? own.get() : material;
    if (used != nullptr)
        drawWithTechnique(scene, renderable, used->getBestTechnique(0, &renderable));
}

void drawQueueGroup(Ogre::SceneManager& scene, Ogre::uint8 queueGroupId)
{
    Ogre::RenderQueue* queue = scene.getRenderQueue();
    if (queue != nullptr && renderInProgress(scene))
        scene._renderQueueGroupObjects(queue->getQueueGroup(queueGroupId),
                                       Ogre::QueuedRenderableCollection::OM_PASS_GROUP);
}

void drawQueueGroupOverAll(Ogre::SceneManager& scene, Ogre::uint8 queueGroupId)
{
    Ogre::RenderQueue* queue = scene.getRenderQueue();
    if (queue == nullptr || !renderInProgress(scene))
        return;
    OverAllVisitor visitor(scene);
    auto groups = queue->getQueueGroup(queueGroupId)->getIterator();
    while (groups.hasMoreElements())
    {
        const Ogre::RenderPriorityGroup* group = groups.getNext();
        // With depth off the order alone decides what covers what: within a priority group solids
        // come first, then transparents from far to near, so that each blends over what lies
        // behind it.
        group->getSolidsBasic().acceptVisitor(&visitor, Ogre::QueuedRenderableCollection::OM_PASS_GROUP);
        group->getTransparents().acceptVisitor(&visitor, Ogre::QueuedRenderableCollection::OM_SORT_DESCENDING);
    }
}

// Shader parameters such as view and projection are kept between draws; marked dirty, they are
// worked out again from the camera's new state.
void cameraChanged(Ogre::SceneManager& scene) { scene._markGpuParamsDirty(Ogre::GPV_ALL); }
