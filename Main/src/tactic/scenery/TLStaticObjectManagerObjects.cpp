// The manager's objects: filing, removal, copies, selection and picking,
// and what runs into them or fires along a line through them.  The tree
// hands over its leaves in an order that follows the lookups, so the hits
// collect names first and act in name order: the damage's draws and the
// deaths' come alike on every machine.

#include "TLStaticObjectManager.h"

#include "Log.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "OgreExt/ScreenProjection.h"
#include "QMCC.h"
#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLStaticObject.h"
#include "TLUnitHost.h"

#include <OgreCamera.h>
#include <OgreRay.h>
#include <OgreSceneNode.h>
#include <OgreSphere.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>

namespace
{
const char* const SELECTION_MATERIAL = "TL/UnitSelection/Green";
// How far around a unit the tree is searched for buildings it may touch,
// and how far a building may reach out of its square.
constexpr float HIT_REACH = 50.0f;

// Null when there is no host or the host has no camera, so callers must test the result.
Ogre::Camera* mainCamera()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getMainCamera() : nullptr;
}

// Writes to the host's console when a host exists, otherwise to the log sink. With neither, the
// text is dropped.
void consoleLine(const std::string& text)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->logConsoleMessage(text);
    else if (LogSink* sink = getLogSink())
        sink->write(text, 3);
}

// Takes the cluster's lock itself, so a caller must not already hold it: a std::mutex can't be
// locked twice by one thread. A null cluster is accepted, which lets callers pass a cluster
// pointer untested.
void eraseFrom(TLStaticCluster* cluster, TLStaticObject* object)
{
    if (cluster == nullptr)
        return;
    std::lock_guard<std::mutex> hold(cluster->getLock());
    cluster->removeObject(object);
}
}

// Lists the object in the cluster under its position and files it by name. A different object
// already filed under that name is replaced.
void TLStaticObjectManager::addObject(const ObjectRef& object)
{
    if (!object)
        return;
    TLStaticObject* raw = object.get();
    // Object lists change on the main thread only: no lock is needed to add.
    findCluster(raw->getPosition(), raw->getObjectName())->addObject(raw);
    // The lookup creates an empty entry for a new name, so a null here means that nothing is
    // replaced. Comparing with the raw pointer keeps an object that is added again from being
    // taken out of its own cluster.
    ObjectRef& filed = mObjects[raw->getObjectName()];
    // No cluster and no listener may keep the object the map lets go.
    if (filed && filed.get() != raw)
    {
        // The cluster that lists an object and the one that holds its geometry can differ after a
        // move, so both are cleared.
        eraseFrom(filed->getListedCluster(), filed.get());
        eraseFrom(filed->getCluster(), filed.get());
        filed->notifyRemoved();
    }
    // This lets go of the map's hold on the replaced object, so it must follow the clean-up above,
    // which still uses that object.
    filed = object;
    if (TLUnitHost* host = TLUnitHost::get())
        host->addMapBuilding(raw);
}

void TLStaticObjectManager::removeObject(const std::string& name)
{
    const auto found = mObjects.find(name);
    if (found == mObjects.end())
        return;
    consoleLine("Removing static object \"" + name + "\"");
    // This copy keeps the object alive to the end of the function, past the erasing of its map
    // entry.
    const ObjectRef kept = found->second;
    kept->notifyRemoved();
    // An object with no listed cluster is looked for in the square under its present position.
    TLStaticCluster* cluster = kept->getListedCluster() != nullptr ? kept->getListedCluster()
                                                                   : findCluster(kept->getPosition(), name);
    eraseFrom(cluster, kept.get());
    if (kept->getCluster() != cluster)
        eraseFrom(kept->getCluster(), kept.get());
    // In fast mode a visit rebuilds a cluster that isn't marked built, and so draws it without the
    // removed object.
    if (kept->getCluster() != nullptr)
        kept->getCluster()->setBuilt(false);
    unmarkSelected(kept.get());
    mObjects.erase(name);
    consoleLine("End Removing static object");
}

// The map keeps ownership: the pointer holds good while the object stays filed, and an unknown
// name gives null.
TLStaticObject* TLStaticObjectManager::getObject(const std::string& name) const
{
    const auto found = mObjects.find(name);
    return found != mObjects.end() ? found->second.get() : nullptr;
}

// Makes a copy under a fresh name, files it and prepares its geometry. A refused copy gives an
// empty reference, and since nothing was filed by then, nothing has to be undone.
TLStaticObjectManager::ObjectRef TLStaticObjectManager::cloneObject(const TLStaticObject& source)
{
    ObjectRef copy;
    try
    {
        // Silent mode covers the construction alone: unwinding ends it before the handler below
        // writes its error.
        OgreExt::ScopedSilentMode silent;
        copy = ObjectRef(new TLStaticObject(QMCC::makeUniqueName(), source));
    }
    catch (const Ogre::Exception& exception)
    {
        logError("TLStaticObjectManager::cloneObject", "the copy is refused: " + exception.getDescription());
        return ObjectRef();
    }
    addObject(copy);
    copy->prepareGeometry();
    if (mFastUpdate && copy->getCluster() != nullptr)
    {
        copy->getCluster()->unlockPending();
        copy->getCluster()->setBuilt(false);
    }
    return copy;
}

// Moves the listing to the square the object now stands in. The cluster holding its geometry is
// left as it is, which is why the two can differ.
void TLStaticObjectManager::updateObjectCluster(TLStaticObject* object)
{
    TLStaticCluster* before = object->getListedCluster();
    TLStaticCluster* now = findCluster(object->getPosition(), object->getObjectName());
    if (before == now)
        return;
    eraseFrom(before, object);
    {
        // The old cluster's lock is already released here, so two cluster locks are never held
        // together. For a moment the object is in neither list.
        std::lock_guard<std::mutex> hold(now->getLock());
        now->addObject(object);
    }
    object->setListedCluster(now);
}

void TLStaticObjectManager::getObjectPositions(std::vector<Ogre::Vector3>& positions) const
{
    positions.clear();
    for (const auto& entry : mObjects)
        positions.push_back(entry.second->getPosition());
}

void TLStaticObjectManager::markSelected(TLStaticObject* object)
{
    if (theTLSelectionMarkManager == nullptr || object == nullptr)
        return;
    TLSelectionMark* mark = theTLSelectionMarkManager->addMark(object, getUnitRoot(), SELECTION_MATERIAL,
                                                               object->getPosition(), MARK_SIZE);
    if (mark == nullptr)
        return;
    // The list records which marks came from selection; unselectAll removes no others.
    mSelectedMarks.push_back(mark);
    mark->setOwner(object);
    // The mark takes the object's orientation at this moment; nothing here turns it later.
    if (mark->getNode() != nullptr)
        mark->getNode()->setOrientation(object->getOrientation());
}

// Unlike markSelected, this needs a non-null object.
void TLStaticObjectManager::unmarkSelected(TLStaticObject* object)
{
    TLSelectionMark* mark = object->getSelectionMark();
    const auto entry = std::find(mSelectedMarks.begin(), mSelectedMarks.end(), mark);
    // The list entry goes before the mark is removed, so the list doesn't keep a pointer to a
    // removed mark.
    if (mark != nullptr && entry != mSelectedMarks.end())
        mSelectedMarks.erase(entry);
    if (theTLSelectionMarkManager != nullptr)
        theTLSelectionMarkManager->removeMark(object);
}

// Gathers the matching objects first and applies the method after the walk, so selecting and
// unselecting share one search.
void TLStaticObjectManager::forObjectsInRect(const OgreExt::ScreenRect& rect,
                                             void (TLStaticObjectManager::*apply)(TLStaticObject*))
{
    Ogre::Camera* camera = mainCamera();
    if (camera == nullptr)
        return;
    const OgreExt::ScreenProjection projection(*camera);
    const Ogre::Sphere near(camera->getDerivedPosition(), SELECTION_RADIUS);
    std::vector<TLStaticObject*> inside;
    // Distance is tested on the squares alone: an object beyond the radius still counts if its
    // square touches the sphere.
    mRoot->walk([&](const Ogre::AxisAlignedBox& box) { return camera->isVisible(box) && near.intersects(box); },
                [&](TLStaticCluster& cluster) {
                    for (TLStaticObject* object : cluster.getObjects())
                    {
                        Ogre::Vector2 screen;
                        // The object's position decides, not its outline. The comparisons are
                        // strict and take y as growing upwards, so a rectangle with left equal to
                        // right catches nothing.
                        if (projection.project(object->getPosition(), screen) && rect.left < screen.x &&
                            screen.x < rect.right && rect.bottom < screen.y && screen.y < rect.top)
                            inside.push_back(object);
                    }
                });
    // Buildings are always selectable, in the editor and out of it.
    for (TLStaticObject* object : inside)
        (this->*apply)(object);
}

void TLStaticObjectManager::selectByRect(std::int32_t, const OgreExt::ScreenRect& rect, std::uint32_t)
{
    forObjectsInRect(rect, &TLStaticObjectManager::markSelected);
}

void TLStaticObjectManager::unselectByRect(std::int32_t, const OgreExt::ScreenRect& rect, std::uint32_t)
{
    forObjectsInRect(rect, &TLStaticObjectManager::unmarkSelected);
}

void TLStaticObjectManager::unselectAll(std::int32_t)
{
    // Marks are reached through their objects: a mark the registry already
    // destroyed is never touched.
    for (const auto& entry : mObjects)
    {
        // The search compares pointers without following them, so stale entries in the list do no
        // harm.
        TLSelectionMark* mark = entry.second->getSelectionMark();
        if (mark != nullptr && std::find(mSelectedMarks.begin(), mSelectedMarks.end(), mark) != mSelectedMarks.end() &&
            theTLSelectionMarkManager != nullptr)
            theTLSelectionMarkManager->removeMark(entry.second.get());
    }
    mSelectedMarks.clear();
}

// Turns the screen point into a ray from the camera through the world point under it. A miss here
// gives distance 0, while a miss on the ray gives NO_PICK_DISTANCE, so callers should test the
// pointer and not the distance.
TLStaticObjectManager::Pick TLStaticObjectManager::pickObject(const Ogre::Vector3& screenPoint)
{
    const TLUnitHost* host = TLUnitHost::get();
    Ogre::Camera* camera = mainCamera();
    Ogre::Vector3 world = Ogre::Vector3::ZERO;
    if (host == nullptr || camera == nullptr || !host->pickWorldPointUnder(screenPoint, world) ||
        world == Ogre::Vector3::ZERO)
        return Pick(0.0f, nullptr);
    const Ogre::Vector3& origin = camera->getDerivedPosition();
    return pickObjectOnRay(Ogre::Ray(origin, world - origin));
}

TLStaticObjectManager::Pick TLStaticObjectManager::pickObjectOnRay(const Ogre::Ray& ray) const
{
    Pick best(NO_PICK_DISTANCE, nullptr);
    // A node's square is flat, but its buildings stand on hills: a ray that
    // meets a roof may reach the ground only in another square.
    auto reaches = [&](const Ogre::AxisAlignedBox& box) { return ray.intersects(columnOf(box)).first; };
    mRoot->walk(reaches,
                [&](TLStaticCluster& cluster) {
                    for (TLStaticObject* object : cluster.getObjects())
                    {
                        // Objects without health can't be picked. The sphere is tested before the
                        // box, and both must be met.
                        if (object->getHealth() <= 0.0f || !ray.intersects(object->getBoundingSphere()).first ||
                            !ray.intersects(object->getBoundingBox()).first)
                            continue;
                        // Measured to the object's position, not to where the ray enters it: a
                        // wide building entered at 10 but positioned at 25 loses to a small one
                        // positioned at 20.
                        const float distance = ray.getOrigin().distance(object->getPosition());
                        // The walk's order follows the lookups: a tie goes by name.
                        if (distance < best.first ||
                            (best.second != nullptr && distance == best.first &&
                             object->getObjectName() < best.second->getObjectName()))
                            best = Pick(distance, object);
                    }
                });
    return best;
}

void TLStaticObjectManager::writeDigest(std::ostream& out) const
{
    for (const auto& entry : mObjects)
    {
        const float health = entry.second->getHealth();
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof health, "32-bit floats");
        // Health is written as its raw bits, so digests match only when the values are identical,
        // with no rounding in print: 100.0 comes out as 1120403456.
        std::memcpy(&bits, &health, sizeof bits);
        out << "static " << entry.first << ' ' << bits << '\n';
    }
}

Ogre::AxisAlignedBox TLStaticObjectManager::columnOf(const Ogre::AxisAlignedBox& box)
{
    // Objects are filed by their position, so a building reaches over its
    // square's edge; and a ray straight down the edge itself would touch
    // neither square.
    const Ogre::Vector3& low = box.getMinimum();
    const Ogre::Vector3& high = box.getMaximum();
    // The box's own height is replaced by the full height range. Sideways, a square from 0 to 100
    // becomes -50 to 150.
    return Ogre::AxisAlignedBox(low.x - HIT_REACH, -AREA_HALF_SIZE, low.z - HIT_REACH, high.x + HIT_REACH,
                                AREA_HALF_SIZE, high.z + HIT_REACH);
}

// Returns the names in sorted order without duplicates. Health isn't tested, so destroyed objects
// are reported too.
std::vector<std::string> TLStaticObjectManager::findObjectsHitAt(const Ogre::Vector3& point, float radius) const
{
    const Ogre::Sphere reach(point, HIT_REACH);
    const Ogre::Sphere body(point, radius);
    std::set<std::string> hit;
    mRoot->walk([&](const Ogre::AxisAlignedBox& box) { return reach.intersects(columnOf(box)); },
                [&](TLStaticCluster& cluster) {
                    for (const TLStaticObject* object : cluster.getObjects())
                    {
                        const Ogre::Sphere& sphere = object->getBoundingSphere();
                        // The point itself must lie inside the bounding sphere; the radius counts
                        // against the box alone. With a sphere of radius 10, a point 12 away is no
                        // hit even for a body of radius 5, as 144 is not below 100.
                        if (point.squaredDistance(sphere.getCenter()) < sphere.getRadius() * sphere.getRadius() &&
                            body.intersects(object->getBoundingBox()))
                            hit.insert(object->getObjectName());
                    }
                });
    return std::vector<std::string>(hit.begin(), hit.end());
}

// The walk only collects names and damage follows afterwards, so a death can't change a cluster's
// list while it is being read. Each object found gets its own random share of the damage.
void TLStaticObjectManager::damageAlongRay(const Ogre::Ray& ray, float damage, float maxDistance)
{
    std::set<std::string> met;
    mRoot->walk([&](const Ogre::AxisAlignedBox& box) { return ray.intersects(columnOf(box)).first; },
                [&](TLStaticCluster& cluster) {
                    for (const TLStaticObject* object : cluster.getObjects())
                        if (ray.getOrigin().distance(object->getPosition()) < maxDistance &&
                            ray.intersects(object->getBoundingSphere()).first &&
                            ray.intersects(object->getBoundingBox()).first)
                            met.insert(object->getObjectName());
                });
    // Looked up again: a death's script may remove objects.
    for (const std::string& name : met)
        if (TLStaticObject* object = getObject(name))
            object->applyDamage(OgreExt::Math::UnitRandom() * damage);
}
