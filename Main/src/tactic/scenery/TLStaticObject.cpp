/*
 * Builds a static object from a template, a saved tree, another object or a cache stream, and
 * feeds its geometry to its cluster. Building from a template leaves shared entities in mMeshes;
 * prepareGeometry puts their vertices into the cluster's renderables, keeps one set of index lists
 * per level of detail and lets the entities go. After that, updateLod appends the list chosen for
 * the distance at a visit, while in fast-update mode fillFastLods writes each level and leaves the
 * choice to the cluster. In editor mode a cloned entity and a drag node are made as well.
 */
#include "TLStaticObject.h"

#include "ConfigValues.h"
#include "Log.h"
#include "OgreExt/Exception.h"
#include "QMCC.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticCluster.h"
#include "TLStaticObjectManager.h"
#include "TLStaticRenderable.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "ValueReaders.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgreMesh.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreSubMesh.h>

#include <algorithm>
#include <cmath>

namespace
{
const char* const CREATE = "TLStaticObject::createFromPrototype";
const std::string TYPE_NAME = "StaticObject";
const char* const MISSING_MATERIAL = "BaseWhite";

// The source argument names the calling function in the exception, so a missing manager is
// reported where it was needed.
TLStaticObjectManager& manager(const char* source)
{
    if (theTLStaticObjectManager == nullptr)
        QM_THROW(9, "There is no static-object manager", source);
    return *theTLStaticObjectManager;
}

float floatChild(const ObjectAttributeRef& node, const std::string& name, float fallback)
{
    return static_cast<float>(getFloatValue(node->getChild(name), fallback));
}

// A null node and a node without a mesh both give an empty string, which the callers take as
// having no such level.
std::string meshOf(const ObjectAttributeRef& node)
{
    return node ? getStringValue(node->getChild("Mesh"), std::string()) : std::string();
}

// A temporary node at the object's place gives the engine's own transform.
class PlacementNode
{
public:
    PlacementNode(const Ogre::Vector3& position, const Ogre::Quaternion& orientation, const char* source)
    {
        Ogre::SceneNode* root = manager(source).getUnitRoot();
        if (root == nullptr)
            QM_THROW(9, "There is no unit root to place static objects under", source);
        mNode = root->createChildSceneNode(position, orientation);
    }
    // Tied to the scope, the temporary node also leaves the scene when an exception cuts
    // prepareGeometry short.
    ~PlacementNode() { mNode->getCreator()->destroySceneNode(mNode); }
    PlacementNode(const PlacementNode&) = delete;
    PlacementNode& operator=(const PlacementNode&) = delete;
    Ogre::SceneNode* operator->() const { return mNode; }
    // The full transform includes the parents' own, so the vertices come out in world space even
    // if the unit root is not at the origin.
    Ogre::Matrix4 transform() const { return mNode->_getFullTransform(); }

private:
    Ogre::SceneNode* mNode;
};
}

struct TLStaticObject::Prototype
{
    ObjectAttributeRef templateNode;
    ObjectAttributeRef component;
    bool hasSizeClass = false;
};

TLStaticObject::TLStaticObject(const ObjectAttributeRef& description, bool fromSave)
{
    if (!description)
        QM_THROW(9, "A static object needs a description to be built from", CREATE);
    if (!fromSave)
    {
        // With neither a position nor an orientation passed, both are read from the description
        // itself.
        createFromPrototype(description, std::nullopt, std::nullopt, false);
        finishConstruction();
        return;
    }
    const std::string prototype = getStringValue(description->getChild("Prototype"), std::string());
    // The result is not looked at here: a template that cannot be had shows as a null reference
    // from getTemplate and is refused below.
    if (theTLUnitManager != nullptr)
        theTLUnitManager->loadTemplate(prototype, std::string());
    ObjectAttributeRef templateNode = theTLUnitManager != nullptr ? theTLUnitManager->getTemplate(prototype)
                                                                  : ObjectAttributeRef();
    if (!templateNode)
        QM_THROW(7, "Cannot load the template of static object prototype '" + prototype + "'", CREATE);
    const Ogre::Vector3 position = readVector3(getChildObject(description, "Position", false), Ogre::Vector3::ZERO);
    const Ogre::Quaternion orientation =
        readQuaternion(getChildObject(description, "Orientation", false), Ogre::Quaternion::IDENTITY);
    setBuilding(getBoolValue(description->getChild("IsBuilding"), false));
    // The template node serves as the description, so the saved position and orientation must be
    // passed in, and true keeps DeltaH from being added again.
    createFromPrototype(templateNode, position, orientation, true);
    // createFromPrototype has just set a name taken from the template node or newly made; the
    // saved name replaces it before finishConstruction uses it.
    mObjectName = description->getName();
    finishConstruction();
}

TLStaticObject::TLStaticObject(const ObjectAttributeRef& description, const Ogre::Vector3& position)
{
    createFromPrototype(description, position, std::nullopt, false);
    // A fresh name replaces whatever createFromPrototype took from the description, so several
    // objects can be placed from one description.
    mObjectName = QMCC::makeUniqueName();
    finishConstruction();
}

TLStaticObject::TLStaticObject(const std::string& name, const TLStaticObject& other)
{
    ObjectAttributeRef templateNode =
        theTLUnitManager != nullptr ? theTLUnitManager->getTemplate(other.mPrototypeName) : ObjectAttributeRef();
    if (!templateNode)
        QM_THROW(7, "Cannot load the template of static object prototype '" + other.mPrototypeName + "'", CREATE);
    // A copy stands where its original stands: no second lift.
    createFromPrototype(templateNode, other.mPosition, other.mOrientation, true);
    setBuilding(other.isBuilding());
    mObjectName = name;
    finishConstruction();
}

TLStaticObject::TLStaticObject(std::istream& cache)
{
    readFromCache(cache);
    setName(mObjectName, false);
}

// Only the editor's clone and drag node are destroyed here. The meshes' shared entities come from
// the manager and are left alone.
TLStaticObject::~TLStaticObject()
{
    if (mEditorData)
    {
        if (mEditorData->entity != nullptr)
        {
            if (mEditorData->entity->isAttached())
                mEditorData->entity->detachFromParent();
            mEditorData->entity->_getManager()->destroyEntity(mEditorData->entity);
        }
        if (mEditorData->dragNode != nullptr)
            mEditorData->dragNode->getCreator()->destroySceneNode(mEditorData->dragNode);
    }
    // Undoes the addObject of finishConstruction; the check covers a mark manager that is absent.
    if (theTLSelectionMarkManager != nullptr)
        theTLSelectionMarkManager->removeObject(this);
}

// Turns an engine exception thrown by a constructor into an empty reference, which the caller has
// to check for. Exceptions of other types pass through.
template <class... A>
static SharedRef<TLStaticObject> makeRefusing(const A&... args)
{
    try
    {
        // Logged here once, not again by the exception.
        OgreExt::ScopedSilentMode silent;
        return SharedRef<TLStaticObject>(new TLStaticObject(args...));
    }
    catch (const Ogre::Exception& exception)
    {
        // The silent mode ended when the try block was left, so this message is written outside
        // it.
        logError("TLStaticObject::create", "the static object is refused: " + exception.getDescription());
        return SharedRef<TLStaticObject>();
    }
}

SharedRef<TLStaticObject> TLStaticObject::create(const ObjectAttributeRef& description, bool fromSave)
{
    return makeRefusing(description, fromSave);
}

SharedRef<TLStaticObject> TLStaticObject::create(const ObjectAttributeRef& description,
                                                 const Ogre::Vector3& position)
{
    return makeRefusing(description, position);
}

// Runs last in the constructors that build from a template, once the final name is in mObjectName.
void TLStaticObject::finishConstruction()
{
    if (theTLSelectionMarkManager != nullptr)
        theTLSelectionMarkManager->addObject(this);
    setName(mObjectName, false);
}

// Resolves the prototype, then the mesh component, the place, the shared entities and the cluster,
// in that order. Failures throw and leave no usable object; create turns them into an empty
// reference. No vertex is copied here: that waits for prepareGeometry.
void TLStaticObject::createFromPrototype(const ObjectAttributeRef& description,
                                         const std::optional<Ogre::Vector3>& position,
                                         const std::optional<Ogre::Quaternion>& orientation, bool fromSave)
{
    if (!description)
        QM_THROW(9, "A static object needs a description to be built from", CREATE);
    mCurrentBaseList = 0;
    // With OriginalPrototype the description is a placed object that has its own name and points
    // to its prototype. Without it the description is the prototype itself, so its name becomes
    // the prototype name and the object gets a new one.
    const AttributeRef& original = description->getChild("OriginalPrototype");
    if (original)
    {
        mPrototypeName = getStringValue(original, std::string());
        mObjectName = description->getName();
    }
    else
    {
        mPrototypeName = description->getName();
        mObjectName = QMCC::makeUniqueName();
    }
    Prototype prototype;
    if (theTLUnitManager != nullptr && theTLUnitManager->loadTemplate(mPrototypeName, std::string()))
        prototype.templateNode = theTLUnitManager->getTemplate(mPrototypeName);
    if (!prototype.templateNode)
        QM_THROW(7, "Cannot load the template of static object prototype '" + mPrototypeName + "'", CREATE);
    TLUnitManager::initBasicParamsForUnitFromFile(mPrototypeName, std::string());
    mTemplateInfo = TLUnitManager::getTemplateInfo(mPrototypeName);

    prototype.component = prototype.templateNode;
    // A template with a component list takes its meshes from the first component only; one without
    // a list holds the mesh keys itself.
    if (const ObjectAttributeRef components = getChildObject(prototype.templateNode, "Components", false))
    {
        if (components->childCount() == 0)
            QM_THROW(7, "Component list must contain at least one component.", CREATE);
        const AttributeRef& first = components->childrenBegin()->second;
        // A first child that is not an object becomes a null reference, which the mesh check below
        // refuses with code 9.
        prototype.component = first->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(first) : ObjectAttributeRef();
    }
    if (!prototype.component || !prototype.component->getChild("Mesh"))
        QM_THROW(9, "Mesh name is not found.", CREATE);
    readLevelsOfDetail(prototype);

    // A position passed without an orientation leaves mOrientation at its initial value; the
    // description's orientation is not read in that case.
    if (position)
    {
        mPosition = *position;
        if (orientation)
            mOrientation = *orientation;
    }
    else
    {
        mPosition = readVector3(getChildObject(description, "Position", false), Ogre::Vector3::ZERO);
        mOrientation = readQuaternion(getChildObject(description, "Orientation", false), Ogre::Quaternion::IDENTITY);
    }
    // A saved place already holds the lift: adding it again would raise the
    // building at every save and load.
    if (!TLUnitHost::editorModeOn() && !fromSave)
        mPosition.y += floatChild(prototype.templateNode, "DeltaH", 0.0f);

    TLStaticObjectManager& statics = manager(CREATE);
    TLStaticObjectMeshes meshes;
    meshes.main = statics.getSharedEntity(meshOf(prototype.component));
    if (meshes.main == nullptr)
        QM_THROW(7, "Cannot load the mesh '" + meshOf(prototype.component) + "' of static object prototype '" +
                        mPrototypeName + "'", CREATE);
    // The main mesh is required, the others are optional: a null entity for one of them is stored
    // and handled in prepareGeometry.
    const std::string deadMesh = getStringValue(prototype.component->getChild("DeadMesh"), std::string());
    if (!deadMesh.empty())
        meshes.dead = statics.getSharedEntity(deadMesh);
    // LOD4 is looked at only beneath a LOD3 that has a mesh, so a coarser level never exists
    // without the middle one.
    const std::string lod3Mesh = meshOf(getChildObject(prototype.component, "LOD3", false));
    if (!lod3Mesh.empty())
    {
        meshes.lod3 = statics.getSharedEntity(lod3Mesh);
        const std::string lod4Mesh = meshOf(getChildObject(prototype.component, "LOD4", false));
        if (!lod4Mesh.empty())
            meshes.lod4 = statics.getSharedEntity(lod4Mesh);
    }
    mMeshes = meshes;
    // The cluster is looked up after the lift has been added, so it is found from the final
    // position.
    mCluster = statics.findCluster(mPosition, mObjectName);
    mHealth = floatChild(prototype.templateNode, "Health", 100.0f);
    mDurability = floatChild(prototype.templateNode, "Durability", 1.0f);
    if (TLUnitHost::editorModeOn())
        makeEditorData();
}

// Fills the two switching distances, stored squared so that chooseList can compare them with a
// squared distance without a root. An absent level keeps NEVER as its threshold.
void TLStaticObject::readLevelsOfDetail(const Prototype& prototype)
{
    mLod3DistanceSq = mLod4DistanceSq = NEVER;
    const AttributeRef& sizeClassName = prototype.templateNode->getChild("SizeClass");
    const bool sizeClass = static_cast<bool>(sizeClassName);
    if (sizeClass)
    {
        const SharedRef<TLSizeClass> found =
            theTLUnitManager->getSizeClass(getStringValue(sizeClassName, std::string()));
        // The names are shifted by one: the size class's LOD2Depth governs the LOD3 mesh and its
        // LOD3Depth the LOD4 mesh. An unknown size class falls back to 1000 and 1300, stored as
        // 1,000,000 and 1,690,000.
        mLod3DistanceSq = found ? found->LOD2Depth : 1000.0f;
        mLod4DistanceSq = found ? found->LOD3Depth : 1300.0f;
        mVisibilityRange = found ? found->VisibilityRange : 3000.0f;
        mLod3DistanceSq *= mLod3DistanceSq;
        mLod4DistanceSq *= mLod4DistanceSq;
    }
    else
    {
        mVisibilityRange = floatChild(prototype.templateNode, "VisibilityRange", 3000.0f);
    }
    // Corrects one threshold by what the component holds: a missing level resets it to NEVER, and
    // a level's own Depth counts only when the template names no size class. A Depth of 200 is
    // stored as 40,000.
    auto reduced = [&](const char* key, float& distanceSq) {
        const ObjectAttributeRef level = getChildObject(prototype.component, key, false);
        if (!level)
        {
            distanceSq = NEVER;
            return;
        }
        if (!sizeClass && level->getChild("Depth"))
        {
            const float depth = floatChild(level, "Depth", 0.0f);
            distanceSq = depth * depth;
        }
    };
    reduced("LOD3", mLod3DistanceSq);
    // Without LOD3 the LOD4 threshold is reset too, even when a size class has supplied one.
    if (getChildObject(prototype.component, "LOD3", false))
        reduced("LOD4", mLod4DistanceSq);
    else
        mLod4DistanceSq = NEVER;
}

// Must run while mMeshes is still filled, because the clone is made from the main entity that
// prepareGeometry later drops.
void TLStaticObject::makeEditorData()
{
    TLStaticObjectManager& statics = manager(CREATE);
    Ogre::SceneNode* root = statics.getUnitRoot();
    mEditorData = std::make_unique<TLStaticObjectEditorData>();
    if (root != nullptr)
        mEditorData->dragNode = root->createChildSceneNode("Editor_" + QMCC::makeUniqueNumberedName(),
                                                           Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY);
    // A clone is needed since the shared entity may serve other objects; this one can be attached,
    // moved and destroyed for this object alone.
    if (mMeshes && mMeshes->main != nullptr)
        mEditorData->entity = mMeshes->main->clone(QMCC::makeUniqueName());
    mEditorData->cluster = mCluster;
}

// Runs once per build: it empties mMeshes at the end, and a further call throws code 7. Lists 0, 1
// and 2 take the main, LOD3 and LOD4 meshes, DEAD_LIST the ruin.
void TLStaticObject::prepareGeometry()
{
    if (!mMeshes)
        QM_THROW(7, "Cannot find temporary data for static object " + mObjectName + "!",
                 "TLStaticObject::prepareGeometry");
    const TLStaticObjectMeshes meshes = *mMeshes;
    const bool fast = theTLStaticObjectManager->isFastUpdate();
    {
        PlacementNode node(mPosition, mOrientation, "TLStaticObject::prepareGeometry");
        const Ogre::Matrix4 world = node.transform();
        prepareMesh(meshes.main, 0, world);
        mCoarsestList = 0;
        // Fast-update mode needs geometry on each level's node, so a missing level is filled from
        // the next finer mesh. mCoarsestList moves only for meshes that really exist, not for
        // these substitutes.
        if (meshes.lod3 != nullptr || fast)
            prepareMesh(meshes.lod3 != nullptr ? meshes.lod3 : meshes.main, 1, world);
        if (meshes.lod3 != nullptr)
            mCoarsestList = 1;
        // With no LOD4 mesh, level 2 falls back to LOD3 and then to the main mesh; this matters
        // only in fast-update mode.
        Ogre::Entity* level2 = meshes.lod4 != nullptr   ? meshes.lod4
                               : meshes.lod3 != nullptr ? meshes.lod3
                                                        : meshes.main;
        if (meshes.lod4 != nullptr || fast)
            prepareMesh(level2, 2, world);
        if (meshes.lod4 != nullptr)
            mCoarsestList = 2;
        if (meshes.dead != nullptr)
            prepareMesh(meshes.dead, DEAD_LIST, world);
    }
    mMeshes.reset();
    computeBounds();
}

namespace
{
Ogre::MaterialPtr materialOf(Ogre::SubEntity& subEntity, unsigned int index)
{
    Ogre::MaterialPtr material = subEntity.getMaterial();
    if (!TLUnitHost::editorModeOn() || !material || material->getName() != MISSING_MATERIAL)
        return material;
    // The editor shows a missing material loudly instead of plain white.
    // The engine forgets the name it could not find: the mesh and the
    // sub-mesh then name the stand-in.
    std::string wanted = subEntity.getSubMesh()->getMaterialName();
    // If the sub-mesh names nothing useful either, the name is built from the mesh and the index,
    // for example house.mesh#2 for index 2 of house.mesh.
    if (wanted.empty() || wanted == MISSING_MATERIAL)
        wanted = subEntity.getParent()->getMesh()->getName() + "#" + std::to_string(index);
    return TLSOIndexInfo::standInMaterial(wanted, "TLStaticObject::prepareMesh");
}
}

// A level of -1 asks for the cluster's ordinary renderable, 0 and up for the one on that level's
// node in fast-update mode. Callers must expect null.
TLStaticRenderable* TLStaticObject::renderableFor(const Ogre::MaterialPtr& material, int level) const
{
    if (mCluster == nullptr)
        return nullptr;
    return level >= 0 ? mCluster->getLodRenderable(level, material) : mCluster->getRenderable(material);
}

void TLStaticObject::prepareMesh(Ogre::Entity* entity, int list, const Ogre::Matrix4& world)
{
    if (entity == nullptr || mCluster == nullptr)
        return;
    // In fast-update mode the list number doubles as the level number, so each list has its own
    // renderables; otherwise all lists of a material share one.
    const int level = theTLStaticObjectManager->isFastUpdate() ? list : -1;
    for (unsigned int i = 0; i < entity->getNumSubEntities(); ++i)
    {
        Ogre::SubEntity& subEntity = *entity->getSubEntity(i);
        const Ogre::MaterialPtr material = materialOf(subEntity, i);
        TLStaticRenderable* renderable = renderableFor(material, level);
        if (renderable == nullptr)
            continue;
        // The value returned here goes into the index info together with the sub-mesh's indices,
        // tying the list to the vertices just added to the shared renderable.
        const int first = renderable->getImpl().addVertices(&subEntity, world, renderable->boundingBox());
        SharedRef<TLSOIndexInfo> info(new TLSOIndexInfo(material, *subEntity.getSubMesh()->indexData, first));
        mLists[list].push_back(info);
        // Fast-update mode writes the indices at once. Otherwise the list is only stored, and
        // updateLod appends it when the cluster is visited.
        if (level >= 0)
        {
            mCluster->openRenderable(*renderable);
            renderable->getImpl().appendIndices(info->getIndices().data(), info->getCount());
        }
    }
}

// Measures list 0 alone, so neither the coarser levels nor the ruin affect the bounds.
void TLStaticObject::computeBounds()
{
    theTLStaticObjectManager->drainAttachQueue();
    mBoundingBox.setNull();
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    int count = 0;
    const int level = theTLStaticObjectManager->isFastUpdate() ? 0 : -1;
    for (const SharedRef<TLSOIndexInfo>& info : mLists[0])
        if (TLStaticRenderable* renderable = renderableFor(info->getMaterial(), level))
            renderable->getImpl().accumulateBounds(info->getIndices().data(), info->getCount(), mBoundingBox, sum,
                                                   count);
    // When nothing was counted, the sphere shrinks to a point at the object's position and the box
    // stays null.
    if (count == 0)
    {
        mBoundingSphere = Ogre::Sphere(mPosition, 0.0f);
        return;
    }
    // The centre is the mean of what was summed, not the middle of the box, so the radius must
    // reach the farthest corner. With a centre of (2,0,0) and a box from (0,0,0) to (10,0,0), the
    // largest squared distance is 64 and the radius 8.
    const Ogre::Vector3 centre = sum / static_cast<float>(count);
    float largest = 0.0f;
    for (const Ogre::Vector3& corner : mBoundingBox.getAllCorners())
        largest = std::max(largest, centre.squaredDistance(corner));
    mBoundingSphere = Ogre::Sphere(centre, std::sqrt(largest));
}

void TLStaticObject::writeList(int list, int level)
{
    for (const SharedRef<TLSOIndexInfo>& info : mLists[list])
    {
        TLStaticRenderable* renderable = renderableFor(info->getMaterial(), level);
        if (renderable == nullptr)
            continue;
        // Opening comes before appending; a renderable already open in this visit stays open, so
        // the lists of several objects follow one another in it.
        mCluster->openRenderable(*renderable);
        renderable->getImpl().appendIndices(info->getIndices().data(), info->getCount());
    }
}

void TLStaticObject::switchToDeadMesh()
{
    // Opened now, the live mesh's renderables are refilled without it.
    for (const SharedRef<TLSOIndexInfo>& info : mLists[0])
        if (TLStaticRenderable* renderable = renderableFor(info->getMaterial(), -1))
            mCluster->openRenderable(*renderable);
    mCurrentBaseList = DEAD_LIST;
}

// Picks the list by precedence: ruin, then a running hold, then the manager's switch, then
// distance. With thresholds of 1,000,000 and 1,690,000 and no bias, a distance of 1200 gives
// 1,440,000 and list 1, while 1400 gives 1,960,000 and list 2.
int TLStaticObject::chooseList(float distanceSq)
{
    // A destroyed building shows its ruin at once, whatever level it held.
    if (mCurrentBaseList == DEAD_LIST)
        return DEAD_LIST;
    // The hold keeps an object near a threshold from flickering between two levels. It counts
    // calls of this method, and a negative last choice means there is nothing to hold yet.
    if (mLodHoldFrames > 0 && mLastChosenList >= 0)
    {
        --mLodHoldFrames;
        return mLastChosenList;
    }
    if (theTLStaticObjectManager->isLodSwitchingDisabled())
        return mCoarsestList;
    // The bias is added to the squared distance, so a larger one brings the coarser lists in
    // nearer to the camera.
    const float biased = theTLStaticObjectManager->getLodBiasSquared() + distanceSq;
    if (biased < mLod3DistanceSq)
        return mCurrentBaseList;
    return biased < mLod4DistanceSq ? 1 : 2;
}

void TLStaticObject::updateLod(float distanceSq)
{
    if (mCluster == nullptr)
        return;
    // Zero health alone does not bring the ruin: the frame counter must also have passed
    // mDeadMeshFrame. Testing for base list 0 keeps the switch from being repeated.
    if (mHealth <= 0.0f && mCurrentBaseList == 0 && theTLStaticObjectManager->getFrameCounter() > mDeadMeshFrame)
        switchToDeadMesh();
    if (mEditorData)
    {
        // During a drag no indices are written, so renderables refilled meanwhile do not contain
        // the object at its old place.
        if (mEditorData->dragging)
            return;
        // The first visit after the request takes the clone off its node, and the code below
        // writes the object into its cluster again.
        if (mEditorData->pendingDetach)
        {
            if (mEditorData->entity != nullptr && mEditorData->entity->isAttached())
                mEditorData->entity->detachFromParent();
            mEditorData->pendingDetach = false;
            moveMarkTo(mPosition);
        }
    }
    // Clusters that are unloaded or in transition get no indices; the choice and the hold stay as
    // they were until a visit finds the geometry loaded.
    if (mCluster->getState() != TLStaticCluster::STATE_LOADED)
        return;
    const int chosen = chooseList(distanceSq);
    writeList(chosen, -1);
    // Only a change of list starts a new hold, so an object that keeps its list is judged anew at
    // each visit.
    if (chosen != mLastChosenList)
    {
        mLastChosenList = chosen;
        mLodHoldFrames = LOD_HOLD_FRAMES;
    }
}

// Writes levels 0 to 2 in one go, since the cluster shows one of their nodes by distance. A
// destroyed object goes to the dead node instead and is left out of the three levels.
void TLStaticObject::fillFastLods()
{
    if (mCluster == nullptr)
        return;
    // Until mDeadMeshFrame is reached, an object with no health left is still written with its
    // live lists.
    const bool ruinDue = mCurrentBaseList == DEAD_LIST || theTLStaticObjectManager == nullptr ||
                         theTLStaticObjectManager->getFrameCounter() >= mDeadMeshFrame;
    if (mHealth <= 0.0f && ruinDue)
    {
        if (mCurrentBaseList == 0)
            mCurrentBaseList = DEAD_LIST;
        writeList(DEAD_LIST, DEAD_LIST);
        mCluster->attachDeadNode();
        return;
    }
    writeList(0, 0);
    // Lists a cache made without fast update may lack: the next finer one stands in.
    const int level1 = mLists[1].empty() ? 0 : 1;
    // With only list 0 filled, all three levels use it; with lists 0 and 1, level 2 uses list 1;
    // with lists 0 and 2, level 1 uses list 0.
    const int level2 = !mLists[2].empty() ? 2 : level1;
    writeList(level1, 1);
    writeList(level2, 2);
}

void TLStaticObject::notifyRemoved()
{
    // Copied: a listener may leave the set while it is told.
    const std::set<TLStaticObjectListener*> listeners = mListeners;
    for (TLStaticObjectListener* listener : listeners)
        listener->objectRemoved(this);
}

std::string TLStaticObject::getHouseTemplate() const
{
    return mTemplateInfo != nullptr ? mTemplateInfo->HouseTemplate : std::string();
}

const std::string& TLStaticObject::getTypeName() const
{
    return TYPE_NAME;
}

void TLStaticObject::selectForPlayer(int)
{
    if (theTLStaticObjectManager != nullptr)
        theTLStaticObjectManager->markSelected(this);
}

// The name is copied because removeObject may release this object; nothing after that call touches
// a member.
void TLStaticObject::remove()
{
    const std::string name = mObjectName;
    if (theTLStaticObjectManager != nullptr)
        theTLStaticObjectManager->removeObject(name);
    if (TLUnitHost* host = TLUnitHost::get())
        host->removeMapBuilding(name);
}

// Null outside editor mode, and also when there was no unit root to hang the drag node on.
Ogre::SceneNode* TLStaticObject::getSceneNode() const
{
    return mEditorData ? mEditorData->dragNode : nullptr;
}

// The highest filled list among 1 and 2 wins, so with lists 0 and 2 the result is 2. The ruin's
// list does not count as a level.
void TLStaticObject::setCoarsestFromLists()
{
    mCoarsestList = 0;
    for (int list = 1; list <= 2; ++list)
        if (!mLists[list].empty())
            mCoarsestList = list;
}

// Writes the keys that the constructor reads back when fromSave is true, so the two must change
// together. The position is saved as it stands, with any lift included; health is not saved.
ObjectAttributeRef TLStaticObject::saveToTree() const
{
    ObjectAttributeRef saved = makeObjectAttribute(mObjectName);
    saved->createChild(ATTR_STRING, "Prototype")->fromString(mPrototypeName);
    saved->createChild(ATTR_BOOLEAN, "IsBuilding")->fromString(isBuilding() ? "true" : "false");
    saved->addChild(writeVector3("Position", mPosition));
    saved->addChild(writeQuaternion("Orientation", mOrientation));
    return saved;
}
