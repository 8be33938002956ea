// The cockpits' models: the pilot's seat with its instruments, the gun's
// turret with its movable sets and muzzles, and the meshes an aircraft loads
// ahead so that entering a cockpit never waits for them.

#include "Geometry.h"
#include "Log.h"
#include "OgreExt/EngineUtil.h"
#include "OgreExt/Exception.h"
#include "OgreExt/NodeBounds.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "SceneNodeWalk.h"
#include "TLCannonUnit.h"
#include "TLCockpitRenderPass.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitGunFlash.h"
#include "UOPlaneInstruments.h"
#include "ValueReaders.h"

#include <OgreEntity.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>
#include <cmath>

namespace
{
// The building steps all log under the constructor's name, because the constructor starts them.
const char* const COCKPIT_MODEL_FUNCTION = "TLUnitCockpit::TLUnitCockpit";
// Cockpit parts turn and move inside this box, which saves computing
// their bounds from the meshes every frame.
const Ogre::Vector3 COCKPIT_BOX_MIN(-80.0f, -80.0f, -80.0f);
const Ogre::Vector3 COCKPIT_BOX_MAX(80.0f, 80.0f, 80.0f);
constexpr float PILOT_FLASH_SCALE = 0.8f;
constexpr float MUZZLE_FLASH_SCALE = 0.2f;

ObjectAttributeRef readCockpitModel(const std::string& modelName)
{
    return ObjectAttributeRef(QMCC::restoreObject("res://" + modelName + ".qmu"));
}

// The same without a word when the model is missing: preloading leaves the
// reporting to the cockpit that needs it.
ObjectAttributeRef readCockpitModelQuietly(const std::string& modelName)
{
    // An empty name, an absent provider, a name outside the archives and a failed read all end in
    // the same empty reference, which preloading skips.
    ResourceProvider* provider = getResourceProvider();
    const std::string resource = modelName + ".qmu";
    std::string bytes;
    if (modelName.empty() || provider == nullptr || !isResourceNameInsideArchives(resource) ||
        !provider->readResource(resource, bytes))
        return ObjectAttributeRef();
    return ObjectAttributeRef(QMCC::parseText(bytes));
}

// A missing key yields the zero vector, so a part without "Translate" stands at the model's
// origin.
Ogre::Vector3 partVector(const ObjectAttributeRef& part, const char* key)
{
    return readVector3(getChildObject(part, key, false), Ogre::Vector3::ZERO);
}

std::string partString(const ObjectAttributeRef& part, const char* key)
{
    return getStringValue(part->getChild(key), std::string());
}

// The model gives degrees: 90 becomes about 1.571. A missing key gives 0, which moves no limit.
float partRadians(const ObjectAttributeRef& part, const char* key)
{
    return Ogre::Degree(static_cast<float>(getFloatValue(part->getChild(key), 0.0))).valueRadians();
}

// The engine stops at a node placed, turned or scaled by numbers out of
// range: a part with such numbers is left out of the model.
bool refusesPart(bool fits, const std::string& part, const std::string& modelName)
{
    // The result is the reverse of the argument: true tells the caller to drop the part.
    if (!fits)
        logError(COCKPIT_MODEL_FUNCTION,
                 "Part " + part + " of cockpit from " + modelName + " has numbers out of range; it is left out");
    return !fits;
}

// Such a part still gets its nodes in addGunPart, because other parts may hang on them, but no
// mesh.
bool namesDummy(const std::string& mesh) { return mesh.find("Dummy") != std::string::npos; }

// The parts of a model, in the file's order.
std::vector<ObjectAttributeRef> modelParts(const ObjectAttributeRef& model)
{
    std::vector<ObjectAttributeRef> parts;
    // Children that are null or not objects are skipped, so callers may use each part without
    // testing it.
    for (auto child = model->childrenBegin(); child != model->childrenEnd(); ++child)
        if (child->second && child->second->typeCode() == ATTR_OBJECT)
            parts.emplace_back(child->second);
    return parts;
}

// Throws an Ogre exception when the mesh cannot be loaded; both callers catch it.
Ogre::MeshPtr loadCockpitMesh(const std::string& mesh)
{
    return Ogre::MeshManager::getSingleton().load(mesh, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
}
} // namespace

// Where the turret's parts stand, remembered while the model is read so
// that the pitch part can be hung on the yaw part afterwards.
struct TLCockpitTurretPlaces
{
    // The yaw joint stands here in the model, so subtracting this makes a model position relative
    // to that joint.
    Ogre::Vector3 yawTranslate = Ogre::Vector3::ZERO;
    Ogre::Vector3 pitchPoint = Ogre::Vector3::ZERO;
    // Leads from the pitch part's own place to its axis point.
    Ogre::Vector3 pitchOffset = Ogre::Vector3::ZERO;
    std::vector<Ogre::Vector3> muzzles;
};

// Building may stop early. Without a root node there is no model node at all; with an empty or
// unreadable model name an empty one remains. destroyModel copes with both.
TLUnitCockpit::TLUnitCockpit(const std::string& modelName, TLUnitCockpitManager* owner, bool pilot)
    : manager(owner), viewYaw(-Ogre::Math::HALF_PI)
{
    Ogre::SceneNode* root = manager != nullptr ? manager->getRootNode() : nullptr;
    if (root == nullptr)
        return;
    modelNode = root->createChildSceneNode();
    OgreExt::NodeBounds::setAABB(modelNode, true, COCKPIT_BOX_MIN, COCKPIT_BOX_MAX);
    if (modelName.empty())
        return;
    const ObjectAttributeRef model = readCockpitModel(modelName);
    if (!model)
    {
        logError(COCKPIT_MODEL_FUNCTION, "Can't find cockpit from " + modelName);
        return;
    }
    if (pilot)
        buildPilotModel(model, modelName);
    else
        buildGunModel(model, modelName);
}

// Flashes and instruments were given nodes of this cockpit, so they must go before destroyModel
// takes the nodes away.
TLUnitCockpit::~TLUnitCockpit()
{
    for (const auto& flash : gunFlashes)
        flash->clearTracers();
    gunFlashes.clear();
    instruments.clear();
    destroyModel();
}

void TLUnitCockpit::destroyModel()
{
    if (modelNode == nullptr)
        return;
    Ogre::SceneManager* scene = modelNode->getCreator();
    // The objects are gathered first so that the tree does not change while it is walked. Entities
    // need destroying by hand: Ogre removes child nodes without destroying what is attached to
    // them.
    std::vector<Ogre::MovableObject*> objects;
    collectAttachedObjects(modelNode, &objects);
    for (Ogre::MovableObject* object : objects)
    {
        if (object->getMovableType() != "Entity")
            continue;
        // A cockpit shown until now is still in the cockpit pass's list.
        TLCockpitRenderPass::forgetDestroyedEntity(static_cast<Ogre::Entity*>(object));
        scene->destroyEntity(static_cast<Ogre::Entity*>(object));
    }
    modelNode->removeAndDestroyAllChildren();
    scene->destroySceneNode(modelNode);
    modelNode = nullptr;
}

// Ogre refuses two scene nodes of one name, and the prefix repeats from part to part, so a unique
// number is added. attachHiddenMesh relies on this to keep its entity names apart as well.
Ogre::SceneNode* TLUnitCockpit::makeModelNode(Ogre::SceneNode* parent, const std::string& prefix,
                                              const Ogre::Vector3& at)
{
    Ogre::SceneNode* node = parent->createChildSceneNode(prefix + QMCC::makeUniqueNumberedName(), at);
    OgreExt::NodeBounds::setAABB(node, true, COCKPIT_BOX_MIN, COCKPIT_BOX_MAX);
    return node;
}

// The mesh is attached invisible; showing it is a separate step. On false the node stays in the
// tree without a mesh.
bool TLUnitCockpit::attachHiddenMesh(Ogre::SceneNode* node, const std::string& mesh, const std::string& part,
                                     const std::string& modelName)
{
    Ogre::SceneManager* scene = node->getCreator();
    const std::string entityName = node->getName() + mesh;
    try
    {
        OgreExt::ScopedSilentMode silent;
        loadCockpitMesh(mesh);
        Ogre::Entity* entity = scene->createEntity(entityName, mesh);
        node->attachObject(entity);
        entity->setVisible(false);
        return true;
    }
    catch (const Ogre::Exception&)
    {
        // The entity may have been created before the throw; without this it would stay in the
        // scene under its name.
        if (scene->hasEntity(entityName))
            scene->destroyEntity(entityName);
        logError(COCKPIT_MODEL_FUNCTION, "Mesh for device " + part + " in cockpit from " + modelName + " not found!");
        return false;
    }
}

void TLUnitCockpit::buildPilotModel(const ObjectAttributeRef& model, const std::string& modelName)
{
    for (const ObjectAttributeRef& part : modelParts(model))
        addPilotPart(part, modelName);
    addPilotGunFlashes();
}

// A part without "NoTranslate" can turn: it gets a pivot, an entry in devices and, if its mesh
// loads, an instrument. A fixed part gets only a scaled mesh node; its pivot stays null, which
// makes the factory return nothing.
void TLUnitCockpit::addPilotPart(const ObjectAttributeRef& part, const std::string& modelName)
{
    const std::string& name = part->getName();
    const Ogre::Vector3 translate = partVector(part, "Translate");
    const bool fixed = getBoolValue(part->getChild("NoTranslate"), false);
    const Ogre::Vector3 scale = fixed ? partVector(part, "Scale") : Ogre::Vector3::UNIT_SCALE;
    if (refusesPart(OgreExt::isWithinWorld(translate) && OgreExt::isFinite(scale), name, modelName))
        return;
    Ogre::SceneNode* pivot = nullptr;
    Ogre::SceneNode* meshNode = nullptr;
    if (!fixed)
    {
        // The pivot turns the mesh about the instrument's axis point while
        // the mesh itself stays where the model put it.
        pivot = makeModelNode(modelNode, "deviceNode_", translate);
        // The two offsets cancel while the pivot is unturned. With Translate (2, 0, 0) a vertex at
        // (3, 0, 0) lands at 2 - 2 + 3 = 3; when the pivot turns, the vertex circles (2, 0, 0) at
        // a distance of one.
        meshNode = makeModelNode(pivot, "deviceNodeReal_", -translate);
        // Entered before the mesh is loaded, so a device may have no mesh. A second part of the
        // same name replaces the first one's entry.
        devices[name] = TLCockpitDevice{pivot, meshNode, translate};
    }
    else
    {
        meshNode = makeModelNode(modelNode, "deviceNodeReal_", translate);
        meshNode->setScale(scale);
    }
    if (!attachHiddenMesh(meshNode, partString(part, "Mesh"), name, modelName))
        return;
    if (std::unique_ptr<UOPlaneInstrument> instrument = UOPlaneInsturmentFactory::create(getOwner(), pivot, name))
        instruments.push_back(std::move(instrument));
}

// A gun with four barrels gives four flashes, one that lists none still gives one. All flashes of
// a gun share its node's place and orientation.
void TLUnitCockpit::addPilotGunFlashes()
{
    TLUnit* owner = getOwner();
    if (owner == nullptr)
        return;
    for (TLUnit* sub : owner->SubUnits)
    {
        auto* gun = dynamic_cast<TLCannonUnit*>(sub);
        if (gun == nullptr || (gun->Flags & TLUnit::UF_PRIMARY_WEAPON) == 0 || gun->getSceneNode() == nullptr)
            continue;
        const Ogre::SceneNode* node = gun->getSceneNode();
        const std::size_t barrels = std::max<std::size_t>(1, gun->getGunBarrels().size());
        for (std::size_t barrel = 0; barrel < barrels; ++barrel)
            gunFlashes.push_back(std::make_unique<TLUnitGunFlash>(modelNode, node->getPosition(),
                                                                  node->getOrientation(), PILOT_FLASH_SCALE, true));
    }
}

// The parts may come in any order, so they are only placed at first; joining pitch to yaw waits
// until both are known.
void TLUnitCockpit::buildGunModel(const ObjectAttributeRef& model, const std::string& modelName)
{
    TLCockpitTurretPlaces places;
    for (const ObjectAttributeRef& part : modelParts(model))
        addGunPart(part, modelName, places);
    if (yawSet.node != nullptr && pitchSet.node != nullptr)
    {
        mountPitchOnYaw(places);
        // By now the pitch part's Translate has been taken off eyeOffset. A muzzle at (5, 1, 0)
        // with that Translate at (3, 1, 0) is thus shifted by (-3, -1, 0) to (2, 0, 0).
        for (const Ogre::Vector3& muzzle : places.muzzles)
            gunFlashes.push_back(std::make_unique<TLUnitGunFlash>(getCameraNode(), muzzle + eyeOffset,
                                                                  Ogre::Quaternion::IDENTITY, MUZZLE_FLASH_SCALE,
                                                                  true));
    }
    // Yaw alone makes a turret; without it updateCockpitOrientation returns at once.
    hasTurret = yawSet.node != nullptr;
}

// A name containing "EPort" only records a muzzle, an "SPort1" child makes the part a movable set,
// and the rest are fixed. A part naming an unknown set is dropped without a message.
void TLUnitCockpit::addGunPart(const ObjectAttributeRef& part, const std::string& modelName,
                               TLCockpitTurretPlaces& places)
{
    const std::string& name = part->getName();
    const Ogre::Vector3 translate = partVector(part, "Translate");
    if (name.find("EPort") != std::string::npos)
    {
        if (!refusesPart(OgreExt::isWithinWorld(translate), name, modelName))
            places.muzzles.push_back(translate);
        return;
    }
    Ogre::SceneNode* joint = nullptr;
    if (const ObjectAttributeRef port = getChildObject(part, "SPort1", false))
    {
        const std::string setName = partString(port, "MovableSet");
        TLCockpitMovableSet* set = setName == "LeftRight" ? &yawSet
                                   : setName == "UpDown"  ? &pitchSet
                                   : setName == "Addition" ? &additionSet
                                                           : nullptr;
        if (set == nullptr)
            return;
        const Ogre::Vector3 point = partVector(port, "Point1");
        const Ogre::Vector3 rest = partVector(part, "Rotate");
        const float widen = partRadians(port, "PortMaxValue");
        const float narrow = partRadians(port, "PortMinValue");
        // Checked before any node is made or set changed, so a refused part leaves its set as it
        // was.
        const bool fits = OgreExt::isWithinWorld(translate) && OgreExt::isWithinWorld(point) &&
                          OgreExt::isFinite(rest) && std::isfinite(widen) && std::isfinite(narrow);
        if (refusesPart(fits, name, modelName))
            return;
        // The outer node stands on the axis point and does the turning; the joint carries the mesh
        // back to its place. With Point1 (2, 0, 0) and Translate (5, 0, 0) the joint sits at (3,
        // 0, 0) within the node.
        Ogre::SceneNode* node = makeModelNode(modelNode, "cmpNode_", point);
        joint = makeModelNode(node, "cmpJNode_", translate - point);
        readTurretSet(*set, point, translate, rest, places);
        set->node = node;
        set->jointNode = joint;
        // Must follow readTurretSet, which overwrites the yaw and pitch limits. With a yaw Rotate
        // of 30 degrees, PortMaxValue 60 and PortMinValue 45, max becomes 90 and min -30 + 45 =
        // 15, which clampTurret reads as a range from -15 to 90.
        set->max += widen;
        set->min += narrow;
    }
    else if (refusesPart(OgreExt::isWithinWorld(translate), name, modelName))
        return;
    else
        joint = makeModelNode(modelNode, "cmpJNode_", translate);
    const std::string mesh = partString(part, "Mesh");
    if (!mesh.empty() && !namesDummy(mesh))
        attachHiddenMesh(joint, mesh, name, modelName);
}

void TLUnitCockpit::readTurretSet(TLCockpitMovableSet& set, const Ogre::Vector3& point, const Ogre::Vector3& translate,
                                  const Ogre::Vector3& rest, TLCockpitTurretPlaces& places)
{
    // Yaw starts its limits from Rotate's y and pitch from its z. The addition set takes no limits
    // here, only the base orientation.
    if (&set == &yawSet)
    {
        yawSet.max = Ogre::Degree(rest.y).valueRadians();
        yawSet.min = -yawSet.max;
        yawSet.axis = Ogre::Vector3::UNIT_Y;
        places.yawTranslate = translate;
    }
    else if (&set == &pitchSet)
    {
        pitchSet.max = Ogre::Degree(rest.z).valueRadians();
        pitchSet.min = -pitchSet.max;
        pitchSet.axis = Ogre::Vector3::UNIT_Z;
        places.pitchOffset = point - translate;
        places.pitchPoint = point;
        eyeOffset -= translate;
        // Only marks the view as turned; the real turn comes with the
        // cockpit's description.
        if (translate != Ogre::Vector3::ZERO)
            viewRotation = Ogre::Quaternion(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // For yaw this takes the rest angle out again: with a rest of 30 degrees about y, a yaw of 30
    // leaves the node unturned.
    set.baseOrientation = eulerDegreesToQuaternion(rest).Inverse();
}

void TLUnitCockpit::mountPitchOnYaw(const TLCockpitTurretPlaces& places)
{
    Ogre::SceneNode* pitchNode = pitchSet.node;
    // Ogre does not accept a child that still has a parent, so the node must leave the model node
    // first.
    if (Ogre::Node* parent = pitchNode->getParent())
        parent->removeChild(pitchNode);
    else
        logError(COCKPIT_MODEL_FUNCTION, " cannot remove child");
    yawSet.jointNode->addChild(pitchNode);
    const TLUnit* owner = getOwner();
    if (owner != nullptr && (owner->Flags & TLUnit::UF_SHIP) != 0)
    {
        // Keeps the pitch node on its axis point: point (2, 1, 0) with yawTranslate (1, 0, 0)
        // gives (1, 1, 0) from the yaw joint.
        pitchNode->setPosition(places.pitchPoint - places.yawTranslate);
        pitchSet.jointNode->setPosition(Ogre::Vector3::ZERO);
    }
    else
    {
        // The offset and its negative cancel at rest, so the pitch mesh sits at the yaw joint's
        // origin and rises about a point pitchOffset away.
        pitchNode->setPosition(places.pitchOffset);
        pitchSet.jointNode->setPosition(-places.pitchOffset);
    }
}

// Loads each mesh through a throwaway entity; the mesh manager keeps the mesh after the entity is
// gone. False means only that no description was given, and true does not promise that anything
// was loaded.
bool TLUnitCockpitManager::preloadCockpitModels(const ObjectAttributeRef& node)
{
    if (!node)
        return false;
    if (owner == nullptr || owner->getSceneNode() == nullptr)
        return true;
    OgreExt::ScopedSilentMode silent;
    Ogre::SceneManager* scene = owner->getSceneNode()->getCreator();
    // A name taken already (by a preload that threw half-way) must not stop this one.
    Ogre::SceneNode* cache = scene->hasSceneNode("tmp_for_cache") ? scene->createSceneNode()
                                                                   : scene->createSceneNode("tmp_for_cache");
    std::vector<std::string> entities;
    for (auto entry = node->childrenBegin(); entry != node->childrenEnd(); ++entry)
    {
        const ObjectAttributeRef description(entry->second);
        if (!description)
            continue;
        const ObjectAttributeRef model =
            readCockpitModelQuietly(getStringValue(description->getChild("StructureFile"), std::string()));
        if (!model)
            continue;
        for (const ObjectAttributeRef& part : modelParts(model))
        {
            const std::string mesh = partString(part, "Mesh");
            const std::string name = "tmp_entity" + mesh;
            // The name depends on the mesh alone, so a mesh shared by several parts or cockpits is
            // loaded once.
            if (mesh.empty() || scene->hasEntity(name))
                continue;
            try
            {
                loadCockpitMesh(mesh);
                cache->attachObject(scene->createEntity(name, mesh));
                entities.push_back(name);
            }
            catch (const Ogre::Exception&)
            {
                // A mesh that cannot be had now is reported when a cockpit needs it.
            }
        }
    }
    // Detach first, then destroy the entities and last the node, so that neither side is left
    // holding a destroyed one.
    cache->detachAllObjects();
    for (const std::string& name : entities)
        scene->destroyEntity(name);
    scene->destroySceneNode(cache);
    return true;
}
