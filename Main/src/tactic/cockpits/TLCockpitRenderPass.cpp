/*
 * Draws the cockpit over the finished world in a pass with its own depth and clip distances. Lists
 * of raw pointers say what to draw; they own nothing, so units and entities must be taken out
 * before they are destroyed. renderCockpit() shifts the unit, the camera and mostly the other
 * units too, draws, and then undoes the shifts. The scene has to be told after a change of the
 * camera, or it goes on drawing with the old matrices.
 */
#include "TLCockpitRenderPass.h"

#include "TLRenderPasses.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreRenderSystem.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
template <class T>
void erasePassEntries(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

const float COCKPIT_NEAR_CLIP = 0.01f;
const float COCKPIT_FAR_CLIP = 150.0f;
const float TRACER_FAR_CLIP = 1500.0f;
const Ogre::uint8 COCKPIT_TRACER_QUEUE = 91;

// The camera's place and clip distances, put back when it goes.
class CameraKeeper
{
public:
    explicit CameraKeeper(Ogre::Camera& camera)
        : mCamera(camera), mNode(camera.getParentSceneNode()), mNear(camera.getNearClipDistance()),
          mFar(camera.getFarClipDistance()), mPlace(mNode != nullptr ? mNode->getPosition() : Ogre::Vector3::ZERO)
    {
    }
    // Runs at the end of the scope, after the unit's node is back. The saved place is relative to
    // the parent, hence setPosition() and not the derived one.
    ~CameraKeeper()
    {
        mCamera.setNearClipDistance(mNear);
        mCamera.setFarClipDistance(mFar);
        if (mNode == nullptr)
            return;
        mNode->setPosition(mPlace);
        mNode->_update(true, false);
    }
    CameraKeeper(const CameraKeeper&) = delete;
    CameraKeeper& operator=(const CameraKeeper&) = delete;
    // A camera on no node stays at the origin, where the unit is moved.
    void moveTo(const Ogre::Vector3& place)
    {
        if (mNode == nullptr)
            return;
        mNode->_setDerivedPosition(place);
        mNode->_update(true, false);
    }

private:
    Ogre::Camera& mCamera;
    // Declared before mPlace, whose initialiser reads it.
    Ogre::SceneNode* mNode;
    float mNear;
    float mFar;
    Ogre::Vector3 mPlace;
};

void showWithChildren(Ogre::SceneNode* node)
{
    if (node != nullptr)
        node->setVisible(true, true);
}

template <class T>
void appendPassEntryOnce(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}
}

// Either way the unit leaves mUnits, the list the pass works on; `on` only decides whether
// moveMarkedUnitsToCockpitQueue() will find it again.
void TLCockpitRenderPass::setUnitInPass(TLUnit* unit, bool on)
{
    if (unit == nullptr)
        return;
    if (on)
        appendPassEntryOnce(mMarkedUnits, unit);
    else
        erasePassEntries(mMarkedUnits, unit);
    erasePassEntries(mUnits, unit);
}

void TLCockpitRenderPass::reset(bool markUnits)
{
    if (markUnits)
        for (TLUnit* unit : mUnits)
            appendPassEntryOnce(mMarkedUnits, unit);
    mUnits.clear();
}

void TLCockpitRenderPass::moveMarkedUnitsToCockpitQueue()
{
    // Setting the queue appends the unit to the pass again.
    const std::vector<TLUnit*> marked = mMarkedUnits;
    for (TLUnit* unit : marked)
        unit->setRenderQueue(COCKPIT_QUEUE, true);
}

void TLCockpitRenderPass::addEntity(Ogre::Entity* entity)
{
    // Unlike units, an entity added twice is kept twice and drawn twice.
    if (entity != nullptr)
        mEntities.push_back(entity);
}

void TLCockpitRenderPass::removeEntity(Ogre::Entity* entity) { erasePassEntries(mEntities, entity); }

void TLCockpitRenderPass::addUnit(TLUnit* unit)
{
    if (unit != nullptr)
        appendPassEntryOnce(mUnits, unit);
}

void TLCockpitRenderPass::forgetUnit(TLUnit* unit)
{
    erasePassEntries(mUnits, unit);
    erasePassEntries(mMarkedUnits, unit);
}

// drawPass() dereferences the entities it holds, so one must leave before it dies; with no host or
// no pass there is nothing to leave.
void TLCockpitRenderPass::forgetDestroyedEntity(Ogre::Entity* entity)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (TLCockpitRenderPass* pass = host != nullptr ? host->getCockpitRenderPass() : nullptr)
        pass->removeEntity(entity);
}

void TLCockpitRenderPass::clear()
{
    mEntities.clear();
    mUnits.clear();
    mRenderables.clear();
    mMarkedUnits.clear();
}

void TLCockpitRenderPass::renderCockpit(const TLCockpitView& view)
{
    if (view.camera == nullptr || view.scene == nullptr)
        return;
    // Done before the checks below, so these units show even when the player sits in no cockpit.
    for (TLUnit* shown : view.shownUnits)
        showWithChildren(shown->getSceneNode());
    if (view.unit == nullptr)
    {
        clear();
        return;
    }
    Ogre::SceneNode* node = view.unit->getSceneNode();
    // Without cockpit meshes nothing is drawn, not even the renderables, but the lists stay for a
    // later frame.
    if (mEntities.empty() || node == nullptr)
        return;
    TLUnitCockpitManager* cockpits = view.unit->getCockpitManager(true);
    const TLUnitCockpit* cockpit = cockpits != nullptr ? cockpits->getCurrentCockpit() : nullptr;
    const Ogre::Node* attachment = cockpit != nullptr ? cockpit->getCameraNode() : nullptr;

    CameraKeeper keeper(*view.camera);
    node->_update(true, false);
    // `place` is relative to the parent and serves to put the node back; `p` is the world position
    // by which the rest is shifted.
    const Ogre::Vector3 place = node->getPosition();
    const Ogre::Vector3 p = node->_getDerivedPosition();
    node->_setDerivedPosition(Ogre::Vector3::ZERO);
    node->_update(true, false);
    // With no camera node the camera keeps its offset from the unit: a free camera at (1002, 1, 0)
    // beside a unit at (1000, 0, 0) goes to (2, 1, 0).
    if (attachment != nullptr)
        keeper.moveTo(attachment->_getDerivedPosition() + cockpit->getEyeOffset());
    else
        keeper.moveTo(view.camera->getDerivedPosition() - p);
    std::map<TLUnit*, Ogre::Vector3> moved;
    // A ship's crew sees the ship's own parts where they stand.
    TLUnit* root = view.unit->getRootUnit(false);
    if (root == nullptr || (root->Flags & TLUnit::UF_SHIP) == 0)
        moveOtherUnits(*view.unit, -p, moved);

    view.camera->setNearClipDistance(COCKPIT_NEAR_CLIP);
    view.camera->setFarClipDistance(COCKPIT_FAR_CLIP);
    cameraChanged(*view.scene);
    // Only depth is cleared: the world's colours stay, the cockpit covers them, and its parts
    // still hide one another.
    if (Ogre::RenderSystem* system = view.scene->getDestinationRenderSystem())
        system->clearFrameBuffer(Ogre::FBT_DEPTH, Ogre::ColourValue::Black, 1.0f, 0);
    drawPass(*view.scene, attachment);

    node->setPosition(place);
    node->_update(true, false);
    // Comes after the unit itself, since a derived position is turned into a local one through the
    // parent as it stands at that moment.
    for (const auto& entry : moved)
    {
        entry.first->getSceneNode()->_setDerivedPosition(entry.second);
        entry.first->getSceneNode()->_update(true, false);
    }
    // The keeper puts the camera back on leaving; the scene hears of it
    // before the next pass is set.
    cameraChanged(*view.scene);
}

// Units without a scene node drop out of mUnits; the player's own unit stays listed but is not
// moved, as it already stands at the origin.
void TLCockpitRenderPass::moveOtherUnits(TLUnit& unit, const Ogre::Vector3& by,
                                         std::map<TLUnit*, Ogre::Vector3>& moved)
{
    std::vector<TLUnit*> kept;
    for (TLUnit* other : mUnits)
    {
        Ogre::SceneNode* node = other != &unit ? other->getSceneNode() : nullptr;
        if (other != &unit && node == nullptr)
            continue;
        kept.push_back(other);
        if (node == nullptr)
            continue;
        moved[other] = node->_getDerivedPosition();
        node->translate(by, Ogre::Node::TS_WORLD);
        node->_update(true, false);
    }
    mUnits = kept;
}

void TLCockpitRenderPass::drawPass(Ogre::SceneManager& scene, const Ogre::Node* attachment)
{
    std::vector<Ogre::Entity*> onAttachment;
    for (Ogre::Entity* entity : mEntities)
    {
        if (!entity->isVisible())
            continue;
        if (attachment != nullptr && entity->getParentNode() == attachment)
            onAttachment.push_back(entity);
        else
            drawEntity(scene, *entity);
    }
    // The cockpit's own panel last: nothing of the unit may cover it.
    for (Ogre::Entity* entity : onAttachment)
        drawEntity(scene, *entity);
    for (const auto& entry : mRenderables)
        drawRenderable(scene, *entry.first, entry.second);
}

// Unlike the cockpit pass this leaves the camera in place and changes just its clip distances;
// depth needs no clearing, as the queue is drawn without depth check.
void TLCockpitRenderPass::renderCockpitTracers(Ogre::Camera& camera, Ogre::SceneManager& scene)
{
    const float nearClip = camera.getNearClipDistance();
    const float farClip = camera.getFarClipDistance();
    camera.setNearClipDistance(COCKPIT_NEAR_CLIP);
    camera.setFarClipDistance(TRACER_FAR_CLIP);
    cameraChanged(scene);
    drawQueueGroupOverAll(scene, COCKPIT_TRACER_QUEUE);
    camera.setNearClipDistance(nearClip);
    camera.setFarClipDistance(farClip);
    cameraChanged(scene);
}
