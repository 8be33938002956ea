// The unit's presence in the scene: which model hangs under its node, in
// which render queue its entities draw, whether it is shown, where its
// sounds play and how high it is over the ground.

#include "Log.h"
#include "OgreExt/NodeVisibility.h"
#include "TLCockpitRenderPass.h"
#include "TLUnit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitComponent.h"
#include "TLUnitGunFlash.h"
#include "TLUnitHost.h"
#include "TLUnitSceneComponent.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreMovableObject.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <set>
#include <vector>

namespace
{
// Every object under the node, each once, parents before children.
void collectObjects(Ogre::SceneNode* node, std::vector<Ogre::MovableObject*>& out, std::set<Ogre::MovableObject*>& seen)
{
    if (node == nullptr)
        return;
    // A false second from insert means the object is already listed, so it is skipped and keeps
    // its first place in the order.
    for (Ogre::MovableObject* object : node->getAttachedObjects())
        if (seen.insert(object).second)
            out.push_back(object);
    for (Ogre::Node* child : node->getChildren())
        collectObjects(static_cast<Ogre::SceneNode*>(child), out, seen);
}

std::vector<Ogre::MovableObject*> objectsUnder(Ogre::SceneNode* node)
{
    std::vector<Ogre::MovableObject*> objects;
    std::set<Ogre::MovableObject*> seen;
    collectObjects(node, objects, seen);
    return objects;
}

bool isDirectChild(const Ogre::SceneNode* parent, const Ogre::Node* node)
{
    return node != nullptr && node->getParent() == parent;
}
}

// Until this has run, mUnitNode is the root itself, and that equality is the test that makes a
// second call do nothing. The full model gets a node of its own below the root, so
// setCurrentModelNode can take it out while the root stays in place.
void TLUnit::createUnitNode()
{
    if (mUnitNode != mRootUnitNode)
        return;
    mUnitNode = mRootUnitNode->createChildSceneNode(getEngineName() + "_unit_node");
    CurrentLodNode = mUnitNode;
}

void TLUnit::setCurrentModelNode(Ogre::SceneNode* node)
{
    if (node == CurrentLodNode)
        return;
    // The root is never unlinked, even when it serves as the current model node, and a node that
    // hangs elsewhere is left where it is.
    if (CurrentLodNode != nullptr && CurrentLodNode != mRootUnitNode && isDirectChild(mRootUnitNode, CurrentLodNode))
        mRootUnitNode->removeChild(CurrentLodNode->getName());
    // Ogre refuses a child that already has a parent, so a model waiting to be switched in must
    // hang nowhere.
    if (node != nullptr && node != mRootUnitNode)
    {
        mRootUnitNode->addChild(node);
        // The model takes the unit's present visibility: one switched in
        // while the unit is hidden must not show it, and one hidden with the
        // unit before it was switched out must show again with a visible unit.
        if (IsVisible)
            OgreExt::NodeVisibility::Show(node);
        else
            OgreExt::NodeVisibility::Hide(node);
    }
    CurrentLodNode = node;
    if ((Flags & UF_DROPPED_ROUND) != 0 || Components.empty())
        return;
    // For a reduced model the parts move their effects to its node; otherwise each part takes them
    // back to its own attach parent.
    const bool reduced = node != nullptr && (node == mLOD4Node || node == mLOD3Node);
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
        (*it)->moveEffectsTo(reduced, node);
}

// Level 0 is the full model, 1 takes mLOD3Node and 2 takes mLOD4Node. Any other level, or a
// reduced model the unit does not have, leaves the current one in place. Going 0, 1, 2, 0 destroys
// the exhausts at the first step, leaves them alone at the second and creates them again at the
// last.
void TLUnit::setLODLevel(std::int32_t level)
{
    // The engine exhausts only show on the full model: a distant aircraft
    // would spend its particle budget on effects nobody can make out.
    const bool wasFull = CurrentLodNode == mUnitNode;
    switch (level)
    {
    case 0:
        if (CurrentLodNode != mUnitNode)
        {
            setCurrentModelNode(mUnitNode);
            createEffectParticleSystems(ExhaustPorts);
        }
        break;
    case 1:
        if (mLOD3Node != nullptr && CurrentLodNode != mLOD3Node)
        {
            if (wasFull)
                destroyEffectParticleSystems(ExhaustPorts);
            setCurrentModelNode(mLOD3Node);
        }
        break;
    case 2:
        if (mLOD4Node != nullptr && CurrentLodNode != mLOD4Node)
        {
            if (wasFull)
                destroyEffectParticleSystems(ExhaustPorts);
            setCurrentModelNode(mLOD4Node);
        }
        break;
    default:
        break;
    }
}

// Only empty slots are filled, so repeated calls add no second system. A slot stays empty when its
// component is no scene component or attaching yields null, and the next call tries it again.
void TLUnit::createEffectParticleSystems(std::vector<EffectPort>& slots)
{
    for (EffectPort& slot : slots)
        if (slot.System == nullptr)
            if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(slot.Component))
                slot.System = scene->attachParticleSystem(slot.EffectName, slot.TemplateName);
}

void TLUnit::destroyEffectParticleSystems(std::vector<EffectPort>& slots)
{
    for (EffectPort& slot : slots)
    {
        if (slot.System == nullptr)
            continue;
        if (auto* scene = dynamic_cast<TLUnitSceneComponent*>(slot.Component))
            scene->detachParticleSystem(slot.System, std::string());
        // Cleared even if nothing was detached, because createEffectParticleSystems fills only
        // slots whose pointer is null.
        slot.System = nullptr;
    }
}

// The first slot answers for the whole group.
bool TLUnit::hasEffectParticleSystems(const std::vector<EffectPort>& slots)
{
    return !slots.empty() && slots.front().System != nullptr;
}

void TLUnit::setRenderQueue(std::int32_t queue, bool flag)
{
    TLUnitHost* host = TLUnitHost::get();
    TLCockpitRenderPass* pass = host != nullptr ? host->getCockpitRenderPass() : nullptr;
    const bool inCockpit = queue == TLCockpitRenderPass::COCKPIT_QUEUE;
    // The walk covers what hangs under the root at this moment, so a model that
    // setCurrentModelNode has switched out is not touched.
    for (Ogre::MovableObject* object : objectsUnder(mRootUnitNode))
    {
        if (object->getMovableType() != "Entity")
            continue;
        auto* entity = static_cast<Ogre::Entity*>(object);
        const Ogre::MeshPtr& mesh = entity->getMesh();
        // An entity without a mesh is logged but still changes queue, while one whose mesh name
        // contains "last_lod" keeps its queue and its place in the pass.
        if (!mesh)
            logError("TLUnit::setRenderQueue", "Mesh for entity " + entity->getName() + " not found!");
        else if (mesh->getName().find("last_lod") != std::string::npos)
            continue;
        entity->setRenderQueueGroup(static_cast<Ogre::uint8>(queue));
        if (pass != nullptr)
            inCockpit ? pass->addEntity(entity) : pass->removeEntity(entity);
    }
    // Remembered even when there is no cockpit pass to tell. The flag matters only for queues
    // other than the cockpit's.
    RenderQueue = queue;
    if (pass == nullptr)
        return;
    if (inCockpit)
        pass->addUnit(this);
    else
        pass->setUnitInPass(this, flag);
}

// The manager is made on first demand and owned by the unit; with create false the result may be
// null.
TLUnitCockpitManager* TLUnit::getCockpitManager(bool create)
{
    if (!CockpitManager && create)
        CockpitManager = std::make_unique<TLUnitCockpitManager>(this);
    return CockpitManager.get();
}

TLUnitCockpit* TLUnit::getActiveCockpit() const
{
    return CockpitManager ? CockpitManager->getCurrentCockpit() : nullptr;
}

void TLUnit::updateGunFlashes(float dt)
{
    for (auto& [name, flash] : GunFlashes)
        flash->update(dt);
    TimeSinceLastUpdate += dt;
}

void TLUnit::clearGunFlashes() { GunFlashes.clear(); }

// With effects false the particle effects keep whatever state they had.
void TLUnit::setSceneVisible(bool visible, bool effects)
{
    if (visible)
        OgreExt::NodeVisibility::Show(mRootUnitNode);
    else
        OgreExt::NodeVisibility::Hide(mRootUnitNode);
    if (effects && visible)
        OgreExt::NodeVisibility::ShowSFX(mRootUnitNode);
    else if (effects)
        OgreExt::NodeVisibility::HideSFX(mRootUnitNode);
}

void TLUnit::hide(std::int32_t)
{
    if (!IsVisible)
        return;
    IsVisible = false;
    // A flying aircraft's smoke and fire trail would hang in the air where
    // it vanished: they go with its picture.
    if ((Flags & UF_IS_PLANE) != 0 && !UnitIsCrashed && !Components.empty())
        if (auto* first = dynamic_cast<TLUnitSceneComponent*>(*componentsBegin()))
        {
            logInfo("TLUnit::hide", "c->detachParticleSystem (0, getName () + _p_smoke);");
            // A null system makes the component search by name, first among the unit's own effects
            // and then among its own.
            first->detachParticleSystem(nullptr, getEngineName() + "_p_smoke");
            logInfo("TLUnit::hide", "c->detachParticleSystem (0, getName () + _p_fire);");
            first->detachParticleSystem(nullptr, getEngineName() + "_p_fire");
            logInfo("TLUnit::hide", "c->detachParticleSystem (0, getName () + _p_fire); end");
        }
    setSceneVisible(false, Parent == nullptr && (Flags & UF_DROPPED_ROUND) == 0);
}

// Hiding takes effect at once, but showing only sets the flag: the unit appears when
// updateVisibility next finds it visible for the player.
void TLUnit::setVisible(bool visible)
{
    if (!visible)
        hide();
    GlobalVisible = visible;
}

void TLUnit::setVisibleWithSubUnits(bool visible, bool withSubUnits)
{
    setVisible(visible);
    if (!withSubUnits)
        return;
    for (TLUnit* sub : SubUnits)
        if (sub != nullptr)
            sub->setVisibleWithSubUnits(visible, true);
}

void TLUnit::updateVisibility(std::int32_t)
{
    if (!GlobalVisible)
    {
        // setVisible(false) has already hidden the node through hide, so only the flag is kept
        // down here.
        IsVisible = false;
        return;
    }
    const TLUnitHost* host = TLUnitHost::get();
    if (!isVisibleForPlayer(host != nullptr ? host->getMyPlayerNum() : 0))
    {
        hide();
        return;
    }
    // Only the change from hidden to shown touches the scene, so calling this again costs no walk
    // over the nodes.
    if (IsVisible)
        return;
    IsVisible = true;
    setSceneVisible(true, Parent == nullptr);
}

void TLUnit::updateSoundPositions()
{
    TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr)
        return;
    const Ogre::Vector3& position = getPosition();
    // A buffer of -1 has no sound. One whose position the host rejects becomes -1 too and is not
    // tried again, though its entry stays in the map.
    for (auto& [name, buffer] : SoundsByName)
        if (buffer != -1 && !host->setSoundPosition(buffer, position.x, position.y, position.z))
            buffer = -1;
}

float TLUnit::updateHeightOverLand()
{
    if (mRootUnitNode == nullptr)
        return 0.0f;
    const Ogre::Vector3& position = getPosition();
    const TLUnitHost* host = TLUnitHost::get();
    const float ground = host != nullptr ? host->getTerrainHeight(position.x, position.z) : -1000.0f;
    // Negative ground counts as no land, and a missing host gives -1000 to the same end. At y 120,
    // ground 35 gives a height of 85; ground -20 gives 120, measured from zero.
    OnLand = ground >= 0.0f;
    HeightOverLand = OnLand ? position.y - ground : position.y;
    return HeightOverLand;
}

// Unlike OnLand, which only says there is land below, this asks the mesh parts for contact and
// stops at the first that has it.
bool TLUnit::isTouchingLand() const
{
    for (auto it = componentsBegin(); it != componentsEnd(); ++it)
        if ((*it)->mPortKind == TLUnitComponent::PORT_MESH && (*it)->touchesTerrain())
            return true;
    return false;
}
