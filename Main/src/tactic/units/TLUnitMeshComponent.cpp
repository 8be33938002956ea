/*
 * Gives a unit's part its visible mesh and its hit bubbles. The constructor reads mesh names,
 * level distances and bubbles from the port; the entity is made later, when the part gets a unit
 * or is shown, and mEntityTried keeps a failed attempt from being repeated. Aircraft engine parts
 * borrow the shared mesh briefly to receive materials of their own, whose glow layers are
 * registered with the unit. Those layers must be unregistered before the materials go, and the
 * materials are released after the entity that uses them.
 */
#include "TLUnitMeshComponent.h"

#include "Log.h"
#include "OgreExt/Exception.h"
#include "QMCC.h"
#include "TLCockpitRenderPass.h"
#include "TLTemplateNumbers.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "ValueReaders.h"

#include <MeshLodGenerator/OgreLodConfig.h>
#include <MeshLodGenerator/OgreMeshLodGenerator.h>
#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSubMesh.h>
#include <OgreTechnique.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

namespace
{
// The setting may be stored as a float or as an integer; the type code is checked before each
// cast. A missing value or another type gives 1.0, which leaves the distances as authored.
double lodFactor()
{
    TLUnitHost* host = TLUnitHost::get();
    const AttributeRef value = host != nullptr ? host->getConfigValue("LODFactor") : AttributeRef();
    if (value && value->typeCode() == ATTR_FLOAT)
        return static_cast<const FloatAttribute*>(value.get())->readValue();
    if (value && value->typeCode() == ATTR_INTEGER)
        return static_cast<const IntegerAttribute*>(value.get())->readValue();
    return 1.0;
}

Ogre::MeshLodGenerator& lodGenerator()
{
    // The constructor registers the object as Ogre's singleton, so the bare new is not lost and
    // the next call finds it.
    if (Ogre::MeshLodGenerator::getSingletonPtr() == nullptr)
        new Ogre::MeshLodGenerator();
    return *Ogre::MeshLodGenerator::getSingletonPtr();
}
}

TLUnitMeshComponent::TLUnitMeshComponent(const ObjectAttributeRef& port, const std::string& templateName)
    : TLUnitSceneComponent(port)
{
    const SharedRef<StringAttribute> mesh = getChildAttribute<StringAttribute>(port, "Mesh", false);
    // The attribute must exist but may be empty. An empty name means a part without an entity, for
    // which the levels are not read either, though its bubbles still are.
    if (!mesh)
        QM_THROW(7, "Mesh name is not found", "TLUnitMeshComponent::TLUnitMeshComponent");
    mMeshName = mesh->readValue();
    if (!mMeshName.empty())
    {
        const double factor = lodFactor();
        readLevel(port, "LOD3", factor, mLod3Mesh, mLod3Depth, templateName);
        readLevel(port, "LOD4", factor, mLod4Mesh, mLod4Depth, templateName);
    }
    readBubbles(port, templateName);
}

TLUnitMeshComponent::~TLUnitMeshComponent()
{
    if (mEntity != nullptr)
    {
        // Done first, while the pointer still refers to a live entity.
        TLCockpitRenderPass::forgetDestroyedEntity(mEntity);
        // A destructor must not let an exception out, or the program terminates; a failed detach
        // is logged and the entity is destroyed all the same.
        try
        {
            if (mEntity->isAttached())
                mEntity->detachFromParent();
        }
        catch (const Ogre::Exception&)
        {
            logError("TLUnitMeshComponent::~TLUnitMeshComponent", "!!!ERROR ~TLUnitMeshComponent");
        }
        // The entity's own manager is asked, so neither the unit nor the scene node is needed
        // here.
        mEntity->_getManager()->destroyEntity(mEntity);
        mEntity = nullptr;
    }
    releaseOwnMaterials();
}

void TLUnitMeshComponent::readLevel(const ObjectAttributeRef& port, const std::string& key, double factor,
                                    std::string& mesh, double& depth, const std::string& templateName)
{
    // Written back into the shared template, so later units of it find them.
    const ObjectAttributeRef level = getChildObject(port, key, true);
    const SharedRef<StringAttribute> name = getChildAttribute<StringAttribute>(level, "Mesh", true);
    const SharedRef<FloatAttribute> distance = getChildAttribute<FloatAttribute>(level, "Depth", true);
    // A level without a Depth is read as distance 0.
    const double value = distance ? distance->readValue() : 0.0;
    // The engine orders a mesh's levels by their distances: a level at NaN
    // or past the battle's limit has no place among them.
    if (!TLTemplateNumbers::fitsLength(value))
    {
        TLTemplateNumbers::logRefused("TLUnit::createComponent", templateName, mName, key + ".Depth",
                                      "the level is left out");
        // The empty name is what makes addLevels pass over this level; depth keeps its former
        // value and is not used.
        mesh.clear();
        return;
    }
    mesh = name ? name->readValue() : std::string();
    // The limit was checked on the authored value, before scaling. A Depth of 500 with a factor of
    // 1.5 switches at 750.
    depth = value * factor;
}

void TLUnitMeshComponent::readBubbles(const ObjectAttributeRef& port, const std::string& templateName)
{
    const ObjectAttributeRef bubbles = getChildObject(port, "HitBubbles", false);
    if (!bubbles)
        return;
    for (auto child = bubbles->childrenBegin(); child != bubbles->childrenEnd(); ++child)
    {
        // A bubble that is no object is skipped before it is taken as one.
        if (!child->second || child->second->typeCode() != ATTR_OBJECT)
            continue;
        const ObjectAttributeRef bubble(child->second);
        // Two plain lookups: parsing the path "Radius.R" cost more than the
        // lookups, for every bubble of every unit.
        const SharedRef<FloatAttribute> radius =
            getChildAttribute<FloatAttribute>(getChildObject(bubble, "Radius", false), "R", false);
        if (!radius)
        {
            // An authoring fault: a bubble of no size would hit nothing or everything.
            logWarning("TLUnitMeshComponent::TLUnitMeshComponent",
                       "hit bubble '" + bubble->getName() + "' of port '" + mName + "' has no Radius.R; skipped");
            continue;
        }
        HitBubble hit;
        hit.radius = static_cast<float>(radius->readValue());
        // A bubble without a Translate sits at the part's origin.
        hit.centre = readVector3(getChildObject(bubble, "Translate", false), Ogre::Vector3::ZERO);
        // The unit's bounds and its engine node's box are built from the
        // bubbles: one far out or of no finite size would overflow them.
        const char* bad = !TLUnit::fitsTransform(TLUnit::TransformPart::PLACE, hit.centre) ? "Translate"
                          : !TLTemplateNumbers::fitsLength(radius->readValue())              ? "Radius.R"
                                                                                             : nullptr;
        // The place is tested first, so when both values are bad only Translate is named in the
        // log. The radius is tested as the double that was read, not as the narrowed float.
        if (bad != nullptr)
        {
            TLTemplateNumbers::logRefused("TLUnit::createComponent", templateName, mName,
                                          "HitBubbles." + bubble->getName() + "." + bad, "the bubble is left out");
            continue;
        }
        mHitBubbles.push_back(hit);
    }
}

// Ogre returns the resource it already has when the name is loaded again, so repeated calls share
// one mesh. The two false arguments ask for no shadow copies of the vertex and index buffers.
Ogre::MeshPtr TLUnitMeshComponent::loadMesh(const std::string& name)
{
    return Ogre::MeshManager::getSingleton().load(name, Ogre::ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME,
                                                  Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY,
                                                  Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false, false);
}

void TLUnitMeshComponent::addManualLevels(const Ogre::MeshPtr& mesh,
                                          const std::vector<std::pair<double, std::string>>& levels)
{
    if (levels.empty())
        return;
    // LodConfig takes a non-const reference, hence the copy of the pointer. It is still the same
    // shared mesh, so entities made from it later get these levels too.
    Ogre::MeshPtr target = mesh;
    Ogre::LodConfig config(target);
    for (const auto& level : levels)
        config.createManualLodLevel(static_cast<Ogre::Real>(level.first), level.second);
    lodGenerator().generateLodLevels(config);
}

void TLUnitMeshComponent::addLevels(const std::string& meshName)
{
    std::vector<std::pair<double, std::string>> levels;
    const std::pair<const std::string*, const char*> wanted[] = {{&mLod3Mesh, "Mesh for lod3 is not found: "},
                                                                 {&mLod4Mesh, "Mesh  for lod4 is not found: "}};
    const double depths[] = {mLod3Depth, mLod4Depth};
    for (int i = 0; i < 2; ++i)
    {
        const std::string& level = *wanted[i].first;
        if (level.empty())
            continue;
        // A name that failed once is remembered, so later parts only log the warning and do not
        // search for the file again.
        if (TLUnit::isMeshKnownMissing(level))
        {
            logWarning("TLUnitMeshComponent::createEntity", wanted[i].second + level);
            continue;
        }
        // Each level has its own try: if LOD3 cannot be loaded, LOD4 is still attempted.
        try
        {
            OgreExt::ScopedSilentMode silent;
            loadMesh(level);
            // Added only after the load succeeded, so the generator is given no level whose mesh
            // is missing.
            levels.emplace_back(depths[i], level);
        }
        catch (const Ogre::Exception&)
        {
            TLUnit::addKnownMissingMesh(level);
            logWarning("TLUnitMeshComponent::createEntity", wanted[i].second + level);
        }
    }
    addManualLevels(loadMesh(meshName), levels);
}

void TLUnitMeshComponent::createEntity()
{
    if (mMeshName.empty())
        return;
    // Set before the attempt, so a failure is not retried on every show. It also stops onShow,
    // reached through attachEntity below, from calling back into this method.
    mEntityTried = true;
    // A mesh name containing "Dummy" marks a part without an entity; attachEntity still runs for
    // it.
    if (mMeshName.find("Dummy") == std::string::npos && mUnit != nullptr && mSceneNode != nullptr)
    {
        Ogre::MeshPtr mesh;
        std::vector<Ogre::MaterialPtr> shared;
        try
        {
            OgreExt::ScopedSilentMode silent;
            mesh = loadMesh(mMeshName);
            // Must come before createEntity below, since the entity takes its materials from the
            // mesh at that moment.
            if (mPortKind == PORT_V && (mUnit->Flags & TLUnit::UF_IS_PLANE) != 0)
                shared = cloneEngineMaterials(*mesh);
            // Adding levels changes the shared mesh, so a mesh that already reports more than one
            // level is left as it is.
            if (mesh->getNumLodLevels() <= 1 && !mLod3Mesh.empty())
                addLevels(mMeshName);
            mEntityName = mUnit->getEngineName() + "/" + mName;
            mEntity = mSceneNode->getCreator()->createEntity(mEntityName, mMeshName);
            mEntity->setCastShadows(false);
        }
        catch (const Ogre::Exception& error)
        {
            logWarning("TLUnitMeshComponent::createEntity", "Cannot create the entity of " + mName + ": "
                                                                + error.getDescription());
            mEntity = nullptr;
        }
        // Placed after the catch, so the mesh gets its materials back when making the entity
        // failed, too. The pointer is null if the mesh itself did not load.
        if (mesh)
            restoreSharedMaterials(*mesh, shared);
        // Without an entity nothing uses the clones, and their glow layers must not stay
        // registered with the unit.
        if (mEntity == nullptr)
            releaseOwnMaterials();
    }
    attachEntity();
}

std::vector<Ogre::MaterialPtr> TLUnitMeshComponent::cloneEngineMaterials(Ogre::Mesh& mesh)
{
    // Each aircraft animates its own engine glow with its throttle: the
    // clones go on the shared mesh before the entity is made, so the new
    // entity starts with materials no other aircraft drives.
    std::vector<Ogre::MaterialPtr> shared;
    for (Ogre::SubMesh* subMesh : mesh.getSubMeshes())
    {
        const Ogre::MaterialPtr original = Ogre::MaterialManager::getSingleton().getByName(
            subMesh->getMaterialName(), mesh.getGroup());
        // A missing material is stored as null to keep the list in step with the sub-mesh indices,
        // on which restoreSharedMaterials relies.
        shared.push_back(original);
        if (!original)
            continue;
        // Ogre needs a distinct name for each material, so every clone gets a generated one.
        const Ogre::MaterialPtr clone = original->clone(QMCC::makeUniqueNumberedName());
        if (!clone->isLoaded())
            clone->load();
        subMesh->setMaterialName(clone->getName(), clone->getGroup());
        mOwnMaterials.push_back(clone);
        // The glow is the first texture unit of the first pass of the first technique. A clone
        // lacking any of these is still used, but adds no layer.
        Ogre::Technique* technique = clone->getNumTechniques() > 0 ? clone->getTechnique(0) : nullptr;
        Ogre::Pass* pass = technique != nullptr && technique->getNumPasses() > 0 ? technique->getPass(0) : nullptr;
        if (pass != nullptr && pass->getNumTextureUnitStates() > 0)
        {
            mGlowLayers.push_back(pass->getTextureUnitState(0));
            mUnit->addEngineTexture(mGlowLayers.back());
        }
    }
    // The owner is kept apart from mUnit, so the layers can be taken from the right unit after the
    // part has changed hands.
    if (!mGlowLayers.empty())
        mGlowOwner = mUnit;
    return shared;
}

void TLUnitMeshComponent::restoreSharedMaterials(Ogre::Mesh& mesh, const std::vector<Ogre::MaterialPtr>& shared)
{
    // The entity holds its clones by now: the mesh goes back to the
    // materials it was loaded with, so the next aircraft clones those and
    // the mesh never names a clone that leaves with its aircraft.
    for (std::size_t i = 0; i < shared.size() && i < mesh.getNumSubMeshes(); ++i)
        if (shared[i])
            mesh.getSubMesh(static_cast<unsigned short>(i))->setMaterial(shared[i]);
}

// Can be called repeatedly: after the first call there is no owner and no layer left.
void TLUnitMeshComponent::forgetEngineGlow()
{
    if (mGlowOwner != nullptr)
        for (Ogre::TextureUnitState* layer : mGlowLayers)
            mGlowOwner->removeEngineTexture(layer);
    mGlowOwner = nullptr;
    mGlowLayers.clear();
}

void TLUnitMeshComponent::releaseOwnMaterials()
{
    // The layers belong to the clones, so the unit must drop its pointers before the materials are
    // removed.
    forgetEngineGlow();
    // If the material manager no longer exists, dropping the references below is all that remains
    // to be done.
    if (Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr())
        for (const Ogre::MaterialPtr& clone : mOwnMaterials)
            materials->remove(clone->getHandle());
    mOwnMaterials.clear();
}

void TLUnitMeshComponent::attachEntity()
{
    // A part with its own node keeps its entity attached whether it is shown or not. Without one,
    // the entity is attached only while the part is visible, which onShow and onHide take care of.
    if (mOwnNode)
    {
        mAttachNode = mSceneNode;
        if (mEntity != nullptr && !mEntity->isAttached())
            mSceneNode->attachObject(mEntity);
        return;
    }
    if (mVisible)
        onShow();
    else
        onHide();
}

void TLUnitMeshComponent::destroyEntity(Ogre::SceneNode* node)
{
    if (mEntity == nullptr)
        return;
    if (mEntity->isAttached())
        mEntity->detachFromParent();
    (node != nullptr ? node->getCreator() : mEntity->_getManager())->destroyEntity(mEntity);
    mEntity = nullptr;
    // Follows the entity's destruction, because the entity still refers to the clones until then.
    releaseOwnMaterials();
}

void TLUnitMeshComponent::setUnit(TLUnit* unit)
{
    // Read before the base call replaces the unit, since the teardown below needs the previous
    // unit's scene node.
    TLUnit* previous = mUnit;
    // A part carried off as wreckage glows no more with its aircraft's throttle.
    if (unit != mGlowOwner)
        forgetEngineGlow();
    TLUnitSceneComponent::setUnit(unit);
    if (unit != nullptr)
    {
        // Moving from one unit straight to another keeps the existing entity; only a null unit
        // destroys it.
        if (mEntity == nullptr && !mEntityTried)
            createEntity();
        return;
    }
    destroyEntity(previous != nullptr ? previous->getSceneNode() : nullptr);
    // Lets the next unit try again, even if the mesh failed for the previous one.
    mEntityTried = false;
}

void TLUnitMeshComponent::onShow()
{
    TLUnitSceneComponent::onShow();
    if (mEntity == nullptr && mUnit != nullptr && !mEntityTried)
        createEntity();
    // The attachment test matters because Ogre throws when an object that already has a parent is
    // attached again.
    if (!mOwnNode && mEntity != nullptr && !mEntity->isAttached() && mSceneNode != nullptr)
        mSceneNode->attachObject(mEntity);
}

void TLUnitMeshComponent::onHide()
{
    TLUnitSceneComponent::onHide();
    // Detaches only from this part's current node; an entity hanging elsewhere is left there.
    if (!mOwnNode && mEntity != nullptr && mEntity->getParentSceneNode() == mSceneNode && mSceneNode != nullptr)
        mSceneNode->detachObject(mEntity);
}

void TLUnitMeshComponent::onDestroy(const std::shared_ptr<void>&)
{
    // Parts of these two kinds are only hidden: their health stays as it is and they do not break
    // off.
    if (mPortKind == PORT_P || mPortKind == PORT_V)
    {
        setVisible(false);
        return;
    }
    removeDamagedSmoke("TLUnitMeshComponent::onDestroy",
                       "detachParticleSystem (mDamagedFlame,mDamagedFlame->getName ()) failed");
    // A part at zero health has already been through this, so a second call goes no further than
    // the smoke removal.
    if (mHealth == 0.0)
        return;
    // On anything but an aircraft, or without a unit, the part stays in place and just loses its
    // health.
    if (mUnit == nullptr || (mUnit->Flags & TLUnit::UF_IS_PLANE) == 0)
    {
        setHealth(0.0);
        return;
    }
    // An aircraft's root part has nothing to break off from: the aircraft
    // itself falls, as every shot-down aircraft does.
    if (mParent == nullptr)
        return;
    // Reached only by an aircraft's part that has a parent and still has health.
    breakOffAircraftPart();
}
