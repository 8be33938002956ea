/*
 * Creates, numbers and destroys the markers on the map and owns the manager of their panels.
 * createFish() finds the mesh by type in the configuration, chooses an id, builds the class that
 * fits the kind and returns the id, by which callers reach the marker from then on. mLastId
 * carries the numbering through saving and loading. Markers have to go before the panel manager,
 * since they use it while being destroyed.
 */
#include "SLFishManager.h"

#include "SLFishInfoManager.h"

#include "AttributePath.h"
#include "ConfigValues.h"
#include "Log.h"
#include "SLBattleFish.h"
#include "SLFormationFish.h"
#include "TreeValues.h"

#include <OgreException.h>
#include <OgreMeshManager.h>

#include <algorithm>

SLFishManager* theSLFishManager = nullptr;

namespace
{
const float FISH_DISC_SIZE = 64.0f;
}

void SLFishManager::makeDiscMesh(const std::string& name)
{
    Ogre::MeshManager& meshes = Ogre::MeshManager::getSingleton();
    // The engine keeps the mesh by name beyond this manager's life, and creating a second one
    // under the same name would throw.
    if (meshes.resourceExists(name, Ogre::RGN_DEFAULT))
        return;
    // The plane faces up and so lies flat; its up vector must not be parallel to that normal,
    // hence negative Z.
    meshes.createPlane(name, Ogre::RGN_DEFAULT, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), FISH_DISC_SIZE,
                       FISH_DISC_SIZE, 1, 1, true, 1, 1.0f, 1.0f, Ogre::Vector3::NEGATIVE_UNIT_Z);
}

SLFishManager::SLFishManager(const ObjectAttributeRef& fishes) : mConfig(fishes)
{
    theSLFishManager = this;
    mInfoManager = std::make_unique<SLFishInfoManager>();
    makeDiscMesh(SLFormationFish::RANGE_MESH);
    makeDiscMesh(SLFormationFish::SELECTION_MESH);
}

SLFishManager::~SLFishManager()
{
    clear();
    // After the markers, which take their panels along.
    mInfoManager.reset();
    mConfig = ObjectAttributeRef();
    if (theSLFishManager == this)
        theSLFishManager = nullptr;
}

SLFish* SLFishManager::getFish(std::int32_t id) const
{
    const auto found = mFishes.find(id);
    return found == mFishes.end() ? nullptr : found->second.get();
}

std::unique_ptr<SLFish> SLFishManager::buildFish(const std::string& kind, std::int32_t id,
                                                 const std::string& mesh) const
{
    // update() casts by this same kind, so kind and class must stay matched here.
    if (kind == SLFormationFish::KIND)
        return std::make_unique<SLFormationFish>(id, mesh);
    if (kind == "battle")
        return std::make_unique<SLBattleFish>(id, mesh);
    return std::make_unique<SLFish>(id, mesh);
}

std::int32_t SLFishManager::createFish(const std::string& kind, const std::string& typeKey, std::int32_t savedId)
{
    // A missing configuration, a missing entry and an empty value all end as an empty mesh name,
    // and so as -1.
    const AttributeRef entry = mConfig ? mConfig->findByPath(AttributePath(typeKey + ".Mesh")) : AttributeRef();
    const std::string mesh = entry ? getStringValue(entry, "") : std::string();
    if (mesh.empty())
    {
        logError("SLFishManager::createFish", "no marker mesh for the type '" + typeKey + "'");
        return -1;
    }
    // A saved id is kept only if it is free. With mLastId at 3, saved id 7 gives 7 and the next
    // new marker gets 8; if 7 is taken, the marker gets 4, so callers must use the returned id.
    const bool reuse = savedId >= 0 && mFishes.count(savedId) == 0;
    const std::int32_t id = reuse ? savedId : mLastId + 1;
    std::unique_ptr<SLFish> fish;
    try
    {
        fish = buildFish(kind, id, mesh);
    }
    catch (const Ogre::Exception& error)
    {
        logError("SLFishManager::createFish",
                 "the marker of the type '" + typeKey + "' is not made: " + error.getDescription());
        // Neither the table nor mLastId has changed yet, so the failed id is free for the next
        // marker.
        return -1;
    }
    fish->setKind(kind);
    mLastId = std::max(mLastId, id);
    mFishes.emplace(id, std::move(fish));
    return id;
}

void SLFishManager::saveLastId(const ObjectAttributeRef& root) const
{
    writeChildValue<IntegerAttribute>(root, "LastFishId", mLastId);
}

void SLFishManager::loadLastId(const ObjectAttributeRef& root)
{
    if (!root || !root->getChild("LastFishId"))
        return;
    const std::int32_t saved = readChildValue<IntegerAttribute>(root, "LastFishId", mLastId, false,
                                                                "SLFishManager::loadLastId");
    // The map is sorted, so its last key is the highest id in use: a saved 5 with markers up to 9
    // gives 9, and the next new one is 10.
    mLastId = std::max(saved, mFishes.empty() ? -1 : mFishes.rbegin()->first);
}

void SLFishManager::removeFish(std::int32_t id)
{
    const auto found = mFishes.find(id);
    if (found == mFishes.end())
        return;
    // Out of the table first: the marker's destruction asks for the others.
    std::unique_ptr<SLFish> fish = std::move(found->second);
    mFishes.erase(found);
}

void SLFishManager::clear()
{
    // Removes one at a time and takes begin() afresh, because a marker's destruction may look into
    // the table.
    while (!mFishes.empty())
        removeFish(mFishes.begin()->first);
}

void SLFishManager::update()
{
    // Only formation markers are placed anew; the cast relies on the kind, so no other class may
    // carry it.
    for (const auto& [id, fish] : mFishes)
        if (fish->getKind() == SLFormationFish::KIND)
            static_cast<SLFormationFish*>(fish.get())->placeMarker();
}
