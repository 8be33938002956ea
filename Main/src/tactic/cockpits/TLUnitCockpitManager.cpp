/*
 * Keeps a unit's list of cockpits and switches which one is shown, moving the owner's meshes
 * between the world's render queues and the cockpit pass. setCurrentCockpit hides the old cockpit
 * and then shows the new one through setCockpitVisible, which first deals with the meshes and then
 * hands over the gun the cockpit stands for. Hiding empties the lists of the render pass that
 * showing fills, so the two must run in that order. Drawing changes to the owner's own entities
 * are made only where the unit belongs to the local player, while ceasing fire and the gun's
 * handover run regardless.
 */
#include "TLUnitCockpitManager.h"

#include "Log.h"
#include "SceneNodeWalk.h"
#include "TLAirUnit.h"
#include "TLCannonUnit.h"
#include "TLCockpitCommand.h"
#include "TLCockpitRenderPass.h"
#include "TLShip.h"
#include "TLStaticRenderable.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitComponent.h"
#include "TLUnitGunFlash.h"
#include "TLUnitHost.h"
#include "UnitMeshBatch.h"

#include <OgreEntity.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
const char* const COCKPIT_MESHES_FUNCTION = "TLUnitCockpitManager::setCockpitMeshesVisible";
// The groups that hiding a cockpit puts objects back into. Ogre draws lower group numbers first.
constexpr Ogre::uint8 COCKPIT_MAIN_QUEUE = 50;
constexpr Ogre::uint8 COCKPIT_VPORT_QUEUE = 60;
// Flags of a gun the player lays and fires himself.
constexpr std::uint32_t COCKPIT_PLAYER_GUN_FLAGS = TLUnit::UF_INACTIVE | TLUnit::UF_PLAYER_FLOWN;

// Null without a host or without a pass, so callers check it before use.
TLCockpitRenderPass* installedCockpitPass()
{
    TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getCockpitRenderPass() : nullptr;
}

std::vector<Ogre::MovableObject*> cockpitObjectsBelow(Ogre::SceneNode* node)
{
    std::vector<Ogre::MovableObject*> objects;
    collectAttachedObjects(node, &objects);
    return objects;
}

// Tells the meshes named as the last level of detail, which stay out of the cockpit's queue. An
// entity without a mesh is logged and counts as an ordinary one.
bool isCockpitLastLod(Ogre::Entity& entity)
{
    const Ogre::MeshPtr& mesh = entity.getMesh();
    if (!mesh)
    {
        logError(COCKPIT_MESHES_FUNCTION, "Mesh for entity " + entity.getName() + " not found!");
        return false;
    }
    return mesh->getName().find("last_lod") != std::string::npos;
}

// The objects hanging on a component's own node.
std::vector<Ogre::MovableObject*> cockpitComponentObjects(const TLUnitComponent& component)
{
    std::vector<Ogre::MovableObject*> objects;
    if (Ogre::SceneNode* node = component.getSceneNode())
        for (Ogre::MovableObject* object : node->getAttachedObjects())
            objects.push_back(object);
    return objects;
}
}

TLUnitCockpitManager::TLUnitCockpitManager(TLUnit* unit) : owner(unit) {}

// The cockpits go first, because their model nodes hang below the root node that is destroyed
// after them.
TLUnitCockpitManager::~TLUnitCockpitManager()
{
    destroyCockpits();
    if (rootNode != nullptr)
        rootNode->getCreator()->destroySceneNode(rootNode);
}

void TLUnitCockpitManager::destroyCockpits()
{
    cockpits.clear();
    hasCockpits = false;
}

// Made at the first call that finds the owner with a scene node; until then each call answers null
// and the next one tries again.
Ogre::SceneNode* TLUnitCockpitManager::getRootNode()
{
    if (rootNode == nullptr && owner != nullptr && owner->getSceneNode() != nullptr)
        rootNode = owner->getSceneNode()->createChildSceneNode("cockpit_" + owner->getName());
    return rootNode;
}

// Out-of-range indices, among them -1 for no active cockpit and NO_COCKPIT, give null, so callers
// may pass current unchecked.
TLUnitCockpit* TLUnitCockpitManager::getCockpitAt(std::int32_t index) const
{
    if (index < 0 || index >= getCockpitCount())
        return nullptr;
    return cockpits[static_cast<std::size_t>(index)].get();
}

TLUnitCockpit* TLUnitCockpitManager::getCurrentCockpit() const { return getCockpitAt(current); }

// With several cockpits of the same id the first in the list wins.
std::int32_t TLUnitCockpitManager::findCockpit(std::int32_t id) const
{
    for (std::int32_t index = 0; index < getCockpitCount(); ++index)
        if (cockpits[static_cast<std::size_t>(index)]->id == id)
            return index;
    return NO_COCKPIT;
}

// Only works out the index and switches nothing. With three cockpits 2 leads to 0, and so does -1.
std::int32_t TLUnitCockpitManager::selectNextCockpit() const
{
    if (cockpits.empty())
        return -1;
    return current < 0 ? 0 : (current + 1) % getCockpitCount();
}

// With three cockpits both 0 and -1 lead to 2.
std::int32_t TLUnitCockpitManager::selectPreviousCockpit() const
{
    if (cockpits.empty())
        return -1;
    return current <= 0 ? getCockpitCount() - 1 : current - 1;
}

// Looks each gun up again by its port. A missing or dead gun becomes null, after which
// setCockpitVisible changes meshes only and hands nothing over.
void TLUnitCockpitManager::refreshSubstitutedUnits()
{
    for (const auto& cockpit : cockpits)
    {
        TLUnit* gun = owner != nullptr ? owner->getSubUnit(cockpit->substitutedPort) : nullptr;
        cockpit->substitutedUnit = gun != nullptr && !gun->isDead() ? gun : nullptr;
    }
}

// Without a network client there is no other player to tell apart, so any owner counts as local.
bool TLUnitCockpitManager::isLocalPlayersUnit() const
{
    if (owner == nullptr)
        return false;
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->hasNetClient())
        return true;
    return host->getLocalPlayerUnit() == owner;
}

bool TLUnitCockpitManager::drawsHere() const { return owner != nullptr && isLocalPlayersUnit(); }

bool TLUnitCockpitManager::setCurrentCockpit(std::int32_t index)
{
    // Lets a failed findCockpit be passed straight in without closing the cockpit now shown.
    if (index == NO_COCKPIT)
        return false;
    // The old one must be hidden while current still names it, and before the new one is shown:
    // hiding clears the pass's entity and renderable lists and would wipe the new entries. An
    // index of 7 among three cockpits ends as -1, with none shown.
    setCockpitVisible(current, false);
    current = index < -1 || index >= getCockpitCount() ? -1 : index;
    setCockpitVisible(current, true);
    return true;
}

// Only sends the command and does not write current itself; true means that it was sent, not that
// the index exists.
bool TLUnitCockpitManager::setActiveCockpit(std::int32_t index)
{
    if (index == NO_COCKPIT)
        return false;
    TLCockpitCommand command;
    command.kind = TLCockpitCommand::SET_ACTIVE_COCKPIT;
    command.unitName = owner != nullptr ? owner->getName() : std::string();
    command.index = index;
    command.send();
    return true;
}

void TLUnitCockpitManager::setCockpitVisible(std::int32_t index, bool visible)
{
    TLUnitCockpit* cockpit = getCockpitAt(index);
    if (cockpit == nullptr)
        return;
    setCockpitMeshesVisible(index, visible);
    if (cockpit->substitutedUnit == nullptr)
        return;
    handGunToPlayer(*cockpit, visible);
    if (Ogre::SceneNode* node = cockpit->substitutedUnit->getSceneNode())
        node->_update(true, false);
}

void TLUnitCockpitManager::handGunToPlayer(TLUnitCockpit& cockpit, bool visible)
{
    TLUnit* gun = cockpit.substitutedUnit;
    if (visible)
    {
        float yaw = 0.0f;
        float pitch = 0.0f;
        // A ship's gun starts at the yaw from its cockpit entry with pitch 0; another gun's
        // cockpit takes over the angles its turret has at that moment.
        if (owner != nullptr && (owner->Flags & TLUnit::UF_SHIP) != 0)
            yaw = cockpit.initialOrientation;
        else if (auto* cannon = dynamic_cast<TLCannonUnit*>(gun))
            cannon->getTurretAngles(yaw, pitch);
        else
            // No turret to take the angles from: the cockpit starts straight.
            logError("TLUnitCockpitManager::setCockpitVisible", "!isCannonUnit");
        cockpit.setCockpitOrientation(yaw, pitch, 0);
    }
    // The target is dropped both ways, so neither the player nor the gun's own aiming inherits the
    // other's. The flags are set on showing and cleared on hiding, with the gun's model doing the
    // opposite.
    gun->attackUnit(nullptr, true);
    gun->setFlagBits(COCKPIT_PLAYER_GUN_FLAGS, visible);
    gun->setVisibleWithSubUnits(!visible, true);
}

void TLUnitCockpitManager::setCockpitMeshesVisible(std::int32_t index, bool visible)
{
    TLUnitCockpit* cockpit = getCockpitAt(index);
    if (cockpit == nullptr)
        return;
    std::vector<Ogre::MovableObject*> objects;
    if (isLocalPlayersUnit())
    {
        if (auto* aircraft = dynamic_cast<TLAirUnit*>(owner); aircraft != nullptr && (owner->Flags & TLUnit::UF_IS_PLANE) != 0)
        {
            // The aircraft's own parts show only from the bomb bay; any other cockpit hides them,
            // and hiding a cockpit hides them here too.
            aircraft->setPartsVisible(visible && cockpit->kind == TLUnitCockpit::BOMB_BAY);
            aircraft->updateBayParts();
        }
        collectAttachedObjects(cockpit->modelNode, &objects);
        for (Ogre::MovableObject* object : objects)
            object->setVisible(visible);
    }
    // Stops the gun on showing as well as on hiding, and for units of other players too, so fire
    // never carries over a switch.
    cockpit->setFire(false);
    if (drawsHere())
    {
        collectAttachedObjects(owner->getSceneNode(), &objects);
        if (!visible)
            returnOwnerToWorld();
        for (Ogre::MovableObject* object : objects)
        {
            if (object->getMovableType() != "Entity")
                continue;
            // The type name checked above is what makes this cast valid.
            auto* entity = static_cast<Ogre::Entity*>(object);
            if (isCockpitLastLod(*entity))
                continue;
            entity->setRenderQueueGroup(visible ? TLCockpitRenderPass::COCKPIT_QUEUE : COCKPIT_MAIN_QUEUE);
            if (visible)
                if (TLCockpitRenderPass* pass = installedCockpitPass())
                    pass->addEntity(entity);
        }
        switchOffComponents(*cockpit, visible);
    }
    queueSubUnitBatches(*cockpit, visible);
    TLCockpitRenderPass* pass = installedCockpitPass();
    // Has to follow the loop over the owner's entities, which would otherwise add the manned gun
    // again where it hangs below the owner.
    if (visible && cockpit->substitutedUnit != nullptr && drawsHere() && pass != nullptr)
        for (Ogre::MovableObject* object : cockpitObjectsBelow(cockpit->substitutedUnit->getSceneNode()))
            if (object->getMovableType() == "Entity")
                pass->removeEntity(static_cast<Ogre::Entity*>(object));
    if (!visible)
        for (const auto& flash : cockpit->gunFlashes)
            flash->clearTracers();
    if (visible && drawsHere() && pass != nullptr)
        pass->moveMarkedUnitsToCockpitQueue();
}

// Needs an owner; its caller has checked that through drawsHere.
void TLUnitCockpitManager::returnOwnerToWorld()
{
    // The hull and the viewports go back to where the world draws them.
    if (auto* ship = dynamic_cast<TLShip*>(owner); ship != nullptr && ship->isSubmarine())
        ship->hideSubmarineHull();
    for (TLUnitComponent* port : owner->getComponentsByPrefix("VPort"))
        for (Ogre::MovableObject* object : cockpitComponentObjects(*port))
            object->setRenderQueueGroup(COCKPIT_VPORT_QUEUE);
    if (TLCockpitRenderPass* pass = installedCockpitPass())
    {
        pass->mEntities.clear();
        pass->reset(true);
    }
}

// The listed components hide while the cockpit shows and come back when it hides. An unknown name
// is logged and the rest still go through.
void TLUnitCockpitManager::switchOffComponents(const TLUnitCockpit& cockpit, bool visible)
{
    for (const std::string& name : cockpit.offComponents)
    {
        if (const TLUnitComponent* component = owner->getComponent(name))
            for (Ogre::MovableObject* object : cockpitComponentObjects(*component))
                object->setVisible(!visible);
        else
            logError(COCKPIT_MESHES_FUNCTION, "Component " + name + " not found.");
    }
}

void TLUnitCockpitManager::queueSubUnitBatches(const TLUnitCockpit& cockpit, bool visible)
{
    if (owner == nullptr)
        return;
    TLCockpitRenderPass* pass = installedCockpitPass();
    std::vector<TLUnit*> subUnits;
    owner->collectSubUnits(subUnits);
    for (TLUnit* sub : subUnits)
    {
        // The manned gun's batches are skipped, as its model is hidden while the player sits at
        // it.
        const UnitMeshBatch* batch = sub != cockpit.substitutedUnit ? sub->getMeshBatch() : nullptr;
        if (batch == nullptr || !batch->getBatches())
            continue;
        for (const auto& [material, renderable] : *batch->getBatches())
        {
            if (!renderable)
                continue;
            renderable->setRenderQueueGroup(visible ? TLCockpitRenderPass::COCKPIT_QUEUE : COCKPIT_MAIN_QUEUE);
            // The pass gets bare pointers and no ownership, so a batch must live until its entry
            // is cleared on hiding.
            if (visible && pass != nullptr)
                pass->mRenderables[renderable.get()] = material.get();
        }
    }
    if (!visible && pass != nullptr)
        pass->mRenderables.clear();
}

void TLUnitCockpitManager::removeCockpitAt(std::int32_t index)
{
    if (index < 0 || index >= getCockpitCount())
        return;
    // Hiding comes before the erase, while the cockpit still exists to give its gun back. Removing
    // index 0 with 2 active instead moves current to 1, still the same cockpit; a removal behind
    // the active one leaves it alone.
    if (index == current || cockpits.size() == 1)
    {
        setCockpitVisible(current, false);
        current = -1;
    }
    else if (index < current)
        // The active cockpit stays the active one as the list closes up.
        --current;
    cockpits.erase(cockpits.begin() + index);
    hasCockpits = !cockpits.empty();
}

// A null pointer or a cockpit of another manager is ignored. After a match the pointer is
// dangling, since the list owned the cockpit.
void TLUnitCockpitManager::removeCockpit(TLUnitCockpit* cockpit)
{
    const auto found = std::find_if(cockpits.begin(), cockpits.end(),
                                    [cockpit](const auto& owned) { return owned.get() == cockpit; });
    if (found != cockpits.end())
        removeCockpitAt(static_cast<std::int32_t>(found - cockpits.begin()));
}
