// The level's objects: built from the layout's section through the object
// cache, taken from map entries and templates, made and removed by the
// editor, saved back, and damaged by blasts.

#include "TLStaticObjectManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "MemoryStats.h"
#include "QMCC.h"
#include "TLStaticGeometryLoader.h"
#include "TLStaticObject.h"
#include "TLTreeManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace
{
const char* const RESTORE = "TLStaticObjectManager::restoreFromObject";
const char* const UID = "UID";
constexpr float HOUSE_UNIT_VISIBILITY_SQ = 2500.0f * 2500.0f;
constexpr float DESTROY_ALL_DAMAGE = 9.0e9f;

// "TLevel.HaveHouses" as each operation first read it in this run.
struct HouseSwitches
{
    std::optional<bool> restore;
    std::optional<bool> create;
    std::optional<bool> createStatic;
};

HouseSwitches& houseSwitches()
{
    static HouseSwitches switches;
    return switches;
}

bool haveHouses(std::optional<bool>& kept)
{
    // Which buildings exist is battle state: a machine of a network battle
    // cannot leave them out on its own.
    const TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr && host->isNetworkPlay())
        return true;
    if (!kept)
        kept = getBoolValue(TLUnitHost::configValue("TLevel.HaveHouses"), true);
    return *kept;
}

bool loadUnitsFromMap()
{
    return getBoolValue(TLUnitHost::configValue("LoadUnitsFromMap"), true);
}

bool fileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
}
}

bool TLStaticObjectManager::housesEnabledForRestore()
{
    return haveHouses(houseSwitches().restore);
}

void TLStaticObjectManager::resetRunSettings()
{
    houseSwitches() = HouseSwitches();
}

bool TLStaticObjectManager::isPrototype(const std::string& name) const
{
    return !name.empty() && mPrototypes->getChild(name) && mPrototypes->getChild(name)->typeCode() == ATTR_OBJECT;
}

bool TLStaticObjectManager::takeMapObject(const ObjectAttributeRef& description)
{
    if (!description)
        return true;
    const std::string prototype = getStringValue(description->getChild("OriginalPrototype"), std::string());
    if (!isPrototype(prototype))
        return true;
    if (mObjects.find(description->getName()) == mObjects.end())
        createObjectFromNode(description, false);
    return false;
}

bool TLStaticObjectManager::takeTemplate(const ObjectAttributeRef& templateNode)
{
    if (!templateNode || !isPrototype(templateNode->getName()))
        return true;
    createObjectFromNode(templateNode, false);
    return false;
}

TLStaticObjectManager::ObjectRef TLStaticObjectManager::createObjectFromNode(const ObjectAttributeRef& node,
                                                                             bool fromSave)
{
    if (!node)
        return ObjectRef();
    // A map entry names its prototype in "OriginalPrototype" and carries a
    // name of its own.
    std::string prototype = getStringValue(node->getChild("Prototype"), std::string());
    if (prototype.empty())
        prototype = getStringValue(node->getChild("OriginalPrototype"), node->getName());
    if (isPrototype(prototype))
    {
        if (!haveHouses(houseSwitches().create))
            return ObjectRef();
        const ObjectRef object = TLStaticObject::create(node, fromSave);
        addObject(object);
        return object;
    }
    if (!loadUnitsFromMap())
        return ObjectRef();
    TLUnitHost* host = TLUnitHost::get();
    TLUnit* unit = host != nullptr ? host->createSavedUnit(std::string(), prototype, 0, true) : nullptr;
    if (unit == nullptr)
        return ObjectRef();
    unit->VisibilityRangeSq = HOUSE_UNIT_VISIBILITY_SQ;
    if (theTLUnitManager != nullptr)
        theTLUnitManager->addToHouseIndex(*unit);
    unit->loadPlacement(node);
    return ObjectRef();
}

void TLStaticObjectManager::createFromSavedNode(const ObjectAttributeRef& node)
{
    if (mObjects.find(node->getName()) == mObjects.end())
        createObjectFromNode(node, true);
}

TLStaticObjectManager::ObjectRef TLStaticObjectManager::createStaticObject(const std::string& prototype,
                                                                           const Ogre::Vector3& position)
{
    if (isPrototype(prototype))
    {
        if (!haveHouses(houseSwitches().createStatic))
            return ObjectRef();
        const ObjectRef object = TLStaticObject::create(makeObjectAttribute(prototype), position);
        if (!object)
            return ObjectRef();
        addObject(object);
        prepareObject(*object);
        return object;
    }
    if (!loadUnitsFromMap())
        return ObjectRef();
    TLUnitHost* host = TLUnitHost::get();
    if (TLUnit* unit = host != nullptr ? host->createMapUnit(std::string(), prototype) : nullptr)
        if (Ogre::SceneNode* node = unit->getSceneNode())
            node->setPosition(position);
    return ObjectRef();
}

void TLStaticObjectManager::prepareObject(TLStaticObject& object)
{
    TLStaticCluster* cluster = object.getCluster();
    if (cluster == nullptr)
    {
        object.prepareGeometry();
        return;
    }
    // The loader may be freeing this cluster's renderables meanwhile.
    std::lock_guard<std::mutex> hold(cluster->getLock());
    object.prepareGeometry();
    cluster->unlockPending();
    if (mFastUpdate)
        cluster->setBuilt(false);
}

void TLStaticObjectManager::restoreFromObject(const ObjectAttributeRef& section)
{
    if (!section || !housesEnabledForRestore())
        return;
    // The tree may be built anew: the loader forgets the clusters it knew.
    if (mLoader != nullptr)
    {
        mLoader->terminate(0);
        mLoader->clearRequests();
    }
    const std::string folder = getStringValue(TLUnitHost::configValue("TLevel.PathToObjectCache"), std::string());
    const AttributeRef uid = section->getChild(UID);
    if (uid)
        section->removeChild(UID);
    mCacheStem = folder + (uid ? getStringValue(uid, std::string()) : std::string("tmp"));
    const std::string cache = mCacheStem + ".sog";
    const bool editor = TLUnitHost::editorModeOn();
    MemoryStats stats;
    if (uid && !editor && !mFastUpdate && fileExists(cache))
    {
        restoreObjectsFromCache(cache);
        stats.report(std::string(RESTORE) + " - objects was restored from cache.");
    }
    else
    {
        for (auto child = section->childrenBegin(); child != section->childrenEnd(); ++child)
            if (child->second->typeCode() == ATTR_OBJECT)
                createFromSavedNode(ObjectAttributeRef(child->second));
        stats.report(std::string(RESTORE) + " - objects was created from prototypes.");
        prepareAllGeometry();
        if (editor)
            return;
        if (!uid || !mFastUpdate)
            writeObjectsToCache(cache);
        if (!mFastUpdate)
            reloadFromCache(cache);
    }
    if (!editor)
        loadAllClusters();
    startLoader();
}

void TLStaticObjectManager::reloadFromCache(const std::string& cache)
{
    mSelectedMarks.clear();
    mRoot = std::make_unique<TLStaticQuadNode>(0, -AREA_HALF_SIZE, -AREA_HALF_SIZE, AREA_HALF_SIZE, AREA_HALF_SIZE);
    {
        // The cache's copies take the built objects' places: the objects
        // leave the map, and the level's building records, which listen to
        // them, let them go before they are deleted.
        const ObjectMap replaced = std::move(mObjects);
        mObjects.clear();
        for (const auto& entry : replaced)
            entry.second->notifyRemoved();
    }
    forgetClusters();
    {
        std::lock_guard<std::mutex> hold(mAttachLock);
        mAttachQueue.clear();
    }
    {
        std::lock_guard<std::mutex> hold(mDetachLock);
        mDetachQueue.clear();
    }
    restoreObjectsFromCache(cache);
}

void TLStaticObjectManager::prepareAllGeometry()
{
    mRoot->forEachCluster([this](TLStaticCluster& cluster) {
        std::lock_guard<std::mutex> hold(cluster.getLock());
        // A copy: an object that cannot be prepared must not disturb the walk.
        const std::vector<TLStaticObject*> objects = cluster.getObjects();
        for (TLStaticObject* object : objects)
            object->prepareGeometry();
        cluster.unlockPending();
        // Fast mode draws from lists the first visit writes.
        if (mFastUpdate)
            cluster.setBuilt(false);
    });
}

ObjectAttributeRef TLStaticObjectManager::save() const
{
    const ObjectAttributeRef section = makeObjectAttribute("StaticObjects");
    mRoot->forEachCluster([&](TLStaticCluster& cluster) {
        for (const TLStaticObject* object : cluster.getObjects())
            section->addChild(object->saveToTree());
    });
    section->createChild(ATTR_STRING, UID)->fromString(QMCC::makeUniqueName());
    return section;
}

void TLStaticObjectManager::explodeInSphere(const Ogre::Sphere& blast, float power)
{
    Ogre::Vector3 centre = blast.getCenter();
    centre.y = 0.0f;
    const Ogre::Sphere flat(centre, blast.getRadius());
    const float radiusSq = blast.getRadius() * blast.getRadius();
    // By name: the deaths draw from the battle's random table, and the
    // tree's slot order is no order every machine shares.  Kept as names:
    // a death script may remove objects.
    std::map<std::string, float> hit;
    mRoot->walk([&](const Ogre::AxisAlignedBox& box) { return flat.intersects(box); },
                [&](TLStaticCluster& cluster) {
                    for (const TLStaticObject* object : cluster.getObjects())
                    {
                        // Measured on the ground plane too: a house on a hill
                        // stands as close to a blast on that hill as one on
                        // the shore does to a blast on the beach.
                        Ogre::Vector3 at = object->getBoundingSphere().getCenter();
                        at.y = 0.0f;
                        const float distanceSq = at.squaredDistance(centre);
                        if (distanceSq <= radiusSq)
                            hit[object->getObjectName()] = (1.0f - distanceSq / radiusSq) * power;
                    }
                });
    for (const auto& entry : hit)
        if (TLStaticObject* object = getObject(entry.first))
            object->applyDamage(entry.second);
    if (theTLTreeManager != nullptr)
        theTLTreeManager->applyBlast(blast, power);
}

void TLStaticObjectManager::destroyAllStaticObjects()
{
    // A copy of the names: a death may remove objects.
    std::vector<std::string> names;
    for (const auto& entry : mObjects)
        names.push_back(entry.first);
    for (const std::string& name : names)
        if (TLStaticObject* object = getObject(name))
            object->applyDamage(DESTROY_ALL_DAMAGE);
}

void TLStaticObjectManager::saveHealth(const ObjectAttributeRef& section) const
{
    if (!section)
        return;
    for (const auto& entry : mObjects)
        writeChildValue<FloatAttribute>(section, entry.first, entry.second->getHealth());
}

void TLStaticObjectManager::restoreHealth(const ObjectAttributeRef& section)
{
    if (!section)
        return;
    for (auto child = section->childrenBegin(); child != section->childrenEnd(); ++child)
    {
        TLStaticObject* object = getObject(child->first);
        const bool number = child->second && child->second->typeCode() == ATTR_FLOAT;
        if (object == nullptr || !number)
        {
            logWarning("TLStaticObjectManager::restoreHealth",
                       "the saved health of '" + child->first + "' is skipped: " +
                           (number ? "there is no such static object" : "it is no float"));
            continue;
        }
        object->restoreHealth(static_cast<float>(static_cast<const FloatAttribute&>(*child->second).readValue()));
    }
}
