/*
 * Builds and tears down the battle's store of static objects and answers where an object belongs
 * and which entity draws a mesh. The constructor reads the prototypes and settings first, because
 * the settings decide which worker is made: the editor thread in the editor, the loader in normal
 * play, neither in fast mode. Positions lead through the quadtree to a leaf, whose cluster is made
 * when first asked for and then listed for the workers. The destructor stops the workers before it
 * releases what they may be using.
 */
#include "TLStaticObjectManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "QMCC.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticEditorThread.h"
#include "TLStaticGeometryLoader.h"
#include "TLStaticObject.h"
#include "TLStaticRenderable.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreEntity.h>
#include <OgreException.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <sstream>

TLStaticObjectManager* theTLStaticObjectManager = nullptr;

namespace
{
// Into [-limit, limit]; a value that is not a number goes to -limit.
float clampToArea(float value, float limit)
{
    // Written as a negation because each comparison with NaN is false: NaN fails the test and
    // takes this branch, where a plain value < -limit would let it through.
    if (!(value >= -limit))
        return -limit;
    return value > limit ? limit : value;
}
}

TLStaticObjectManager::TLStaticObjectManager()
{
    theTLStaticObjectManager = this;
    mRoot = std::make_unique<TLStaticQuadNode>(0, -AREA_HALF_SIZE, -AREA_HALF_SIZE, AREA_HALF_SIZE, AREA_HALF_SIZE);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addObjectSource(this);
    readPrototypes();
    readSettings();
    if (TLUnitHost::editorModeOn())
    {
        if (TLUnitHost* host = TLUnitHost::get())
            host->addSelectionHandler(this);
        mEditorThread = std::make_unique<TLStaticEditorThread>(*this);
        mEditorThread->start();
        mEditorThread->setPriority(Thread::PRIORITY_NORMAL);
    }
    else if (!mFastUpdate)
    {
        // Started once a level's objects exist (restoreFromObject).
        mLoader = std::make_unique<TLStaticGeometryLoader>(*this);
    }
}

TLStaticObjectManager::~TLStaticObjectManager()
{
    // Before anything they touch goes; no cluster is left half loaded or freed.
    stopThreads();
    // These are bare pointers to the objects' marks, so they are dropped before the objects go.
    mSelectedMarks.clear();
    mObjects.clear();
    clearSharedEntities();
    if (TLUnitHost::editorModeOn())
        if (TLUnitHost* host = TLUnitHost::get())
            host->removeSelectionHandler(this);
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeObjectSource(this);
    mRoot.reset();
    mAttachQueue.clear();
    mDetachQueue.clear();
    mPrototypes = ObjectAttributeRef();
    // Cleared last, so that code run by the steps above can still reach the manager through the
    // global.
    theTLStaticObjectManager = nullptr;
}

void TLStaticObjectManager::readPrototypes()
{
    const AttributeRef library = QMCC::restoreObject(PROTOTYPE_LIBRARY);
    if (library && library->typeCode() == ATTR_OBJECT)
    {
        mPrototypes = ObjectAttributeRef(library);
        return;
    }
    // The battle goes on without buildings rather than not at all.
    logError("TLStaticObjectManager::TLStaticObjectManager",
             std::string("cannot read the static-object prototypes \"") + PROTOTYPE_LIBRARY +
                 "\"; no static object can be built");
    // An empty object rather than null: isPrototype calls getChild on it without a check and then
    // finds no prototype.
    mPrototypes = makeObjectAttribute("StaticObjects");
}

void TLStaticObjectManager::readSettings()
{
    mLodSwitchingDisabled = !getSwitchValue(TLUnitHost::configValue("TLevel.SOLODSwitchingEnabled"), true);
    // The editor shows every object as it is placed, never a prepared level.
    mFastUpdate = !TLUnitHost::editorModeOn() && getSwitchValue(TLUnitHost::configValue("TLevel.SOFastUpdateEnabled"), false);
    // Squaring drops the sign, so -2 and 2 both give 4; without the setting the result is 0.
    const float bias = static_cast<float>(getFloatValue(TLUnitHost::configValue("TLevel.SOLODBias"), 0.0));
    mLodBiasSquared = bias * bias;
}

// Digits come out lowest first, so each is put in front of the name. For 50, 50 % 36 = 14 gives
// "e", then 50 / 36 = 1 gives "1", making "1e". Zero needs its own case, as the loop would leave
// the name empty.
std::string TLStaticObjectManager::leafName(int id)
{
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (id <= 0)
        return "0";
    std::string name;
    for (; id > 0; id /= 36)
        name.insert(name.begin(), DIGITS[id % 36]);
    return name;
}

TLStaticCluster* TLStaticObjectManager::findCluster(const Ogre::Vector3& position, const std::string& objectName)
{
    const Ogre::Vector3 ground(clampToArea(position.x, AREA_HALF_SIZE), 0.0f,
                               clampToArea(position.z, AREA_HALF_SIZE));
    // Also true for NaN, which equals nothing, so such a position is reported as well.
    if (ground.x != position.x || ground.z != position.z)
    {
        std::ostringstream text;
        text << "the position (" << position.x << ", " << position.y << ", " << position.z << ") of '"
             << objectName << "' lies outside the static-object area; it is filed at the border";
        logWarning("TLStaticObjectManager::findCluster", text.str());
    }
    TLStaticQuadNode* leaf = mRoot->findLeaf(ground);
    if (leaf->getCluster() == nullptr)
    {
        const Ogre::Vector3 centre = leaf->getBox().getCenter() * Ogre::Vector3(1.0f, 0.0f, 1.0f);
        // The stem is read at this moment, so it must be set before the leaf's cluster is first
        // asked for. Stem "tmp" and leaf 50 give "tmp_1e.svb".
        const std::string fileName = mCacheStem + "_" + leafName(leaf->getId()) + ".svb";
        leaf->setCluster(std::make_unique<TLStaticCluster>(*this, centre, fileName));
        // Worker threads read this list through getClusters, hence the lock. The leaf owns the
        // cluster; the list holds a bare pointer.
        std::lock_guard<std::mutex> hold(mClusterListLock);
        mClusterList.push_back(leaf->getCluster());
    }
    return leaf->getCluster();
}

Ogre::SceneNode* TLStaticObjectManager::getUnitRoot() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getUnitRoot() : nullptr;
}

Ogre::SceneManager* TLStaticObjectManager::getSceneManager() const
{
    Ogre::SceneNode* root = getUnitRoot();
    return root != nullptr ? root->getCreator() : nullptr;
}

// The manager keeps ownership of the entity. A failure is not remembered, so the next call for the
// same mesh tries again and may log again.
Ogre::Entity* TLStaticObjectManager::getSharedEntity(const std::string& meshName)
{
    const auto cached = mSharedEntities.find(meshName);
    if (cached != mSharedEntities.end())
        return cached->second;
    Ogre::SceneManager* scene = getSceneManager();
    if (scene == nullptr)
        return nullptr;
    try
    {
        // Entity names must be unique within a scene manager, so the mesh name alone would not do.
        Ogre::Entity* entity = scene->createEntity(meshName + QMCC::makeUniqueNumberedName(), meshName);
        mSharedEntities[meshName] = entity;
        return entity;
    }
    catch (const Ogre::Exception& exception)
    {
        logError("TLStaticObjectManager::getSharedEntity",
                 "cannot make an entity of the mesh '" + meshName + "': " + exception.getDescription());
        return nullptr;
    }
}

void TLStaticObjectManager::clearSharedEntities()
{
    // Each entity is destroyed by the scene manager that made it, so this works even when the host
    // no longer offers a unit root. Pointers handed out earlier are invalid afterwards.
    for (const auto& entry : mSharedEntities)
        entry.second->_getManager()->destroyEntity(entry.second);
    mSharedEntities.clear();
}
