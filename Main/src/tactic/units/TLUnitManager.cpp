/*
 * Registers a battle's units by name and keeps the structures derived from that register in step
 * with it. A unit enters through add, which first removes any holder of its name, and leaves
 * through remove, which takes it out of its player's list, group, active list and selections
 * before the map lets go. Active units are kept apart, with a cached list of aircraft. The
 * constructor publishes the manager in theTLUnitManager and makes the batches that units draw
 * their lines into; the destructor takes all this down in a fixed order, because dying units call
 * back.
 */
#include "TLUnitManager.h"

#include "ArchiveMesh.h"
#include "ConfigValues.h"
#include "LineBatch.h"
#include "LinesManager.h"
#include "Log.h"
#include "QMCC.h"
#include "TLGroupManager.h"
#include "TLObjectSource.h"
#include "TLPlaneFormation.h"
#include "TLPlayerUnits.h"
#include "TLUnitList.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitWatch.h"

#include <OgreEntity.h>
#include <OgreHardwareBufferManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <algorithm>

TLUnitManager* theTLUnitManager = nullptr;

namespace
{
float readFloat(const AttributeRef& value, float fallback)
{
    return static_cast<float>(getFloatValue(value, fallback));
}

// Difficulty 0 gives 0.75, 1 gives 1.0 and 2 gives 1.25. Without a host or a known difficulty it
// counts as 0.
float difficultyMultiplier()
{
    const TLUnitHost* host = TLUnitHost::get();
    std::int32_t difficulty = 0;
    if (host == nullptr || !host->getDifficulty(difficulty))
        difficulty = 0;
    return 0.25f * static_cast<float>(difficulty) + 0.75f;
}

bool inPlayerRange(std::int32_t player) { return player >= 0 && player < TLUnitManager::PLAYER_SLOTS; }
}

TLUnitManager::TLUnitManager(const ObjectAttributeRef& params, Ogre::SceneManager* scene, Ogre::SceneNode* unitRoot)
    : mScene(scene), mUnitRoot(unitRoot), mPlaneFormation(std::make_unique<TLPlaneFormation>()),
      mParams(params ? params : makeObjectAttribute("UnitManager"))
{
    // Set before anything else is built, so code called from this constructor already finds the
    // manager.
    theTLUnitManager = this;
    mEffectsNode = mScene->getRootSceneNode()->createChildSceneNode("UnManSFX");
    mIntersectionTest = [this](TLUnit& candidate) { checkUnitIntersection(candidate); };
    BomberAccuracy = readFloat(TLUnitHost::configValue("TLevel.BomberAccuracy"), 150.0f);
    for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
        mSelection[i].setPlayerId(i);
    // The last slot's selection belongs to no player, so its number from the loop is replaced by
    // -1. The unit list and group manager of that slot keep their index.
    mSelection[PLAYER_SLOTS - 1].setPlayerId(-1);
    mTemplates = getChildObject(mParams, "Templates", true);
    mGroups = makeObjectAttribute("Groups");
    for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
    {
        mPlayerUnits[i] = std::make_unique<TLPlayerUnits>(i, this);
        mGroupManagers[i] = std::make_unique<TLGroupManager>(i);
    }
    readSizeClasses();
    if (TLUnitHost* host = TLUnitHost::get())
        host->addSelectionHandler(this);
    // The units look up their batches by these two names.
    createMarker("DirectUnitArrow", "GUI/Empty", 50);
    createMarker("DirectSubUnitTargetArrow", "GUI/EmptyZEnabled", 90);
    SelfDamaging = getBoolValue(TLUnitHost::configValue("TLevel.SelfDamaging"), false);
    PlayerDamageMultiplier = difficultyMultiplier();
}

TLUnitManager::~TLUnitManager()
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->removeSelectionHandler(this);
    destroyMarkers();
    // Units still in the battle go before the player lists and groups: a
    // dying carrier takes its mounted units out of the battle, and that
    // reaches both.
    for (auto& lists : mUnitLists)
        lists.clear();
    for (TLUnitSelection& selection : mSelection)
        selection.clear();
    // The key list and the index point into the nodes of mUnits, so they are emptied before those
    // nodes are destroyed.
    mUnitsInNameOrder.clear();
    mNameOrderKeys.clear();
    mUnitIndex.clear();
    // The registry is emptied before its units die, so that such a removal
    // by name finds nothing rather than a map half way through its clear.
    std::map<std::string, TLUnitRef> registered;
    registered.swap(mUnits);
    // Watched: a unit still there once the battle's own lists let go is
    // held from outside the battle.
    std::vector<TLUnitWatch> survivors;
    survivors.reserve(registered.size());
    for (const auto& [name, unit] : registered)
        survivors.emplace_back(unit.get());
    registered.clear();
    // The grid was given bare pointers, so it is emptied before the update list drops its
    // references, which may be the last ones.
    mUnitGrid.clear();
    mUpdateList.clear();
    for (std::int32_t i = 0; i < PLAYER_SLOTS; ++i)
    {
        mPlayerUnits[i].reset();
        mGroupManagers[i].reset();
    }
    // Their holders may drop them after the scene has gone.
    for (const TLUnitWatch& survivor : survivors)
        if (survivor)
            survivor->releaseBattleObjects();
    mEffectsNode->getParentSceneNode()->removeChild(mEffectsNode);
    mScene->destroySceneNode(mEffectsNode);
    mPlaneFormation.reset();
    // No battle draws the previous battle's merged unit geometry.
    TLUnit::clearMeshBatches();
    theTLUnitManager = nullptr;
}

// Without a file name, or with a tree that is no object, there are simply no size classes. Entries
// that are no objects are skipped one by one.
void TLUnitManager::readSizeClasses()
{
    const AttributeRef file = mParams->getChild("SizeClasses");
    if (!file || file->typeCode() != ATTR_STRING)
        return;
    const AttributeRef tree = loadTree(static_cast<const StringAttribute*>(file.get())->readValue());
    if (!tree || tree->typeCode() != ATTR_OBJECT)
        return;
    const auto* classes = static_cast<const ObjectAttribute*>(tree.get());
    for (auto it = classes->childrenBegin(); it != classes->childrenEnd(); ++it)
    {
        if (!it->second || it->second->typeCode() != ATTR_OBJECT)
            continue;
        const auto* entry = static_cast<const ObjectAttribute*>(it->second.get());
        SharedRef<TLSizeClass> sizeClass(new TLSizeClass());
        sizeClass->Name = it->first;
        // The fallback is the new object's own value, so a missing entry keeps the default set by
        // TLSizeClass.
        sizeClass->VisibilityRange = readFloat(entry->getChild("VisibilityRange"), sizeClass->VisibilityRange);
        sizeClass->LOD2Depth = readFloat(entry->getChild("LOD2Depth"), sizeClass->LOD2Depth);
        sizeClass->LOD3Depth = readFloat(entry->getChild("LOD3Depth"), sizeClass->LOD3Depth);
        mSizeClasses[it->first] = sizeClass;
    }
}

void TLUnitManager::createMarker(const std::string& name, const std::string& mesh, std::uint8_t renderQueue)
{
    Ogre::SceneNode* node = mScene->createSceneNode(name + "Node");
    mUnitRoot->addChild(node);
    // The markers' mesh names are not file names: the archives hold them under their own.
    declareArchiveMesh(mesh);
    // The entity may be null. The marker is still built, since the lines need only the node and
    // the batch, and destroyMarkers then skips the entity.
    Ogre::Entity* entity = TLUnit::createEntity(node, name, mesh);
    if (entity != nullptr)
    {
        entity->setRenderQueueGroup(renderQueue);
        node->attachObject(entity);
    }
    Marker marker;
    marker.node = node;
    marker.entity = entity;
    // The markers' own meshes draw nothing; the lines take their looks.
    const Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        LineBatch::VERTEX_SIZE, LinesManager::BUFFER_VERTICES, Ogre::HardwareBuffer::HBU_DYNAMIC_WRITE_ONLY, false);
    // Named apart from the marker's entity: a node holds one object of a name.
    marker.lines = std::make_unique<LineBatch>(name + "Lines", buffer, mesh);
    marker.name = name;
    marker.lines->setRenderQueueGroup(renderQueue);
    node->attachObject(marker.lines.get());
    mMarkers.push_back(std::move(marker));
}

LineBatch* TLUnitManager::getLineBatch(const std::string& name) const
{
    for (const Marker& marker : mMarkers)
        if (marker.name == name)
            return marker.lines.get();
    return nullptr;
}

// The marker owns its batch, so the batch is detached before the scene destroys the node. Entities
// go in a second pass, once no node holds them, and the batches themselves last.
void TLUnitManager::destroyMarkers()
{
    for (Marker& marker : mMarkers)
    {
        marker.node->detachObject(marker.lines.get());
        if (marker.node->getParent() != nullptr)
            marker.node->getParent()->removeChild(marker.node);
        mScene->destroySceneNode(marker.node);
    }
    for (Marker& marker : mMarkers)
        if (marker.entity != nullptr)
            mScene->destroyEntity(marker.entity);
    // The units' lines outlive the batches: each forgets its batch here.
    mMarkers.clear();
}

// A registered unit wins. The slower walk over the update list can also find a unit that remove
// has taken from the register, because remove leaves that list alone.
TLUnitRef TLUnitManager::getUnit(const std::string& name, bool alsoUpdateList) const
{
    const auto it = mUnitIndex.find(name);
    if (it != mUnitIndex.end())
        return *it->second;
    if (alsoUpdateList)
        for (const TLUnitRef& unit : mUpdateList)
            if (unit && unit->getNameRef() == name)
                return unit;
    return TLUnitRef();
}

void TLUnitManager::add(const TLUnitRef& unit)
{
    if (!unit)
        return;
    // A copy, so the name stays valid whatever remove does to the unit that held it.
    const std::string name = unit->getNameRef();
    remove(name);
    registerUnit(name, unit);
    if ((unit->Flags & TLUnit::UF_UPDATEABLE) != 0)
    {
        mUpdateList.push_back(unit);
        mUnitGrid.enrol(unit.get(), unit->getPosition());
    }
}

// Gives the place where the name is or would be inserted. With keys "a" and "c", both "b" and "c"
// give 1 and "d" gives 2, so callers must check whether the name is really there.
std::size_t TLUnitManager::nameOrderIndex(const std::string& name) const
{
    // The map's own comparison, so that both orders agree for any bytes.
    const auto it = std::lower_bound(mNameOrderKeys.begin(), mNameOrderKeys.end(), name,
                                     [](const std::string* key, const std::string& value) { return *key < value; });
    return static_cast<std::size_t>(it - mNameOrderKeys.begin());
}

void TLUnitManager::registerUnit(const std::string& name, const TLUnitRef& unit)
{
    // A std::map never moves its nodes, so pointers to the key and the value stay valid until the
    // entry is erased. Replacing a unit keeps the node, and the index needs no change.
    const auto [entry, inserted] = mUnits.insert_or_assign(name, unit);
    if (inserted)
        mUnitIndex.emplace(entry->first, &entry->second);
    const std::size_t index = nameOrderIndex(name);
    // The name already has its place, so only the unit pointer changes.
    if (!inserted)
    {
        mUnitsInNameOrder[index] = unit.get();
        return;
    }
    const auto offset = static_cast<std::ptrdiff_t>(index);
    // Both vectors are changed at the same index, as position i in one must describe position i in
    // the other. Adding "b" between "a" and "c" inserts at 1 in each.
    mUnitsInNameOrder.insert(mUnitsInNameOrder.begin() + offset, unit.get());
    mNameOrderKeys.insert(mNameOrderKeys.begin() + offset, &entry->first);
}

// In a cooperative game players 2 and up share the group manager of player 0, while player 1 keeps
// its own. So player 3 maps to 0 there and to 3 in other games.
std::int32_t TLUnitManager::groupManagerIndex(std::int32_t player) const
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool cooperative = host != nullptr && host->isCooperativeGame();
    return cooperative && player > 1 ? 0 : player;
}

// Undoes add and the memberships gained since. An unknown name does nothing, which lets add call
// this without checking first.
void TLUnitManager::remove(const std::string& name)
{
    const auto it = mUnits.find(name);
    if (it == mUnits.end())
        return;
    // Keep the unit alive until its registry entry goes, whatever it holds.
    const TLUnitRef unit = it->second;
    const std::int32_t player = unit->getPlayerId();
    // A player number out of range reaches the last slot's list here, while groups exist only for
    // numbers in range.
    getPlayerUnits(player)->removeUnit(unit.get());
    if (inPlayerRange(player))
    {
        TLGroupManager* groups = getPlayerGroupManager(player);
        if (groups != nullptr && unit->GroupID >= 0)
        {
            // The group is left while GroupID still has its value; -1 afterwards marks the unit as
            // having none.
            unit->leaveGroup(groups);
            unit->GroupID = -1;
        }
    }
    removeActiveUnit(unit.get());
    dropFromSelections(*unit);
    unit->Flags |= TLUnit::UF_REMOVE;
    // Before the map's entry goes: `name` may be its key.
    const std::size_t index = nameOrderIndex(name);
    // nameOrderIndex returns a place even for an absent name, so the key is compared before
    // anything is erased.
    if (index < mNameOrderKeys.size() && *mNameOrderKeys[index] == name)
    {
        const auto offset = static_cast<std::ptrdiff_t>(index);
        mUnitsInNameOrder.erase(mUnitsInNameOrder.begin() + offset);
        mNameOrderKeys.erase(mNameOrderKeys.begin() + offset);
    }
    // The index entry points into the map's node, so it has to go first.
    mUnitIndex.erase(std::string_view(name));
    // After this `name` may refer to a destroyed key, so what follows uses only the local
    // reference.
    mUnits.erase(name);
    unit->onLeftBattle();
}

// Returns false for null or a unit already listed. A new one makes the impact scan and the
// aircraft list out of date.
bool TLUnitManager::addActiveUnit(TLUnit* unit)
{
    if (unit == nullptr || std::find(mActiveUnits.begin(), mActiveUnits.end(), unit) != mActiveUnits.end())
        return false;
    mActiveUnits.push_back(unit);
    // A pass of hit tests under way walks the whole list from here on.
    mImpactScan.ready = false;
    mImpactScan.placesCurrent = false;
    mActiveAircraftReady = false;
    unit->IsIntersectionUnit = true;
    return true;
}

// Rebuilt on the first request after a unit joined or left. The flags are read only then, so a
// later change of flags goes unnoticed until mActiveAircraftReady is cleared.
const std::vector<TLUnit*>& TLUnitManager::getActiveAircraft()
{
    if (!mActiveAircraftReady)
    {
        mActiveAircraft.clear();
        for (TLUnit* unit : mActiveUnits)
            if ((unit->Flags & (TLUnit::UF_IS_PLANE | TLUnit::UF_PLAYER_FLOWN)) != 0)
                mActiveAircraft.push_back(unit);
        mActiveAircraftReady = true;
    }
    return mActiveAircraft;
}

// The erase keeps the order of the others. A unit that is not listed changes nothing and gives
// false.
bool TLUnitManager::removeActiveUnit(TLUnit* unit)
{
    const auto it = std::find(mActiveUnits.begin(), mActiveUnits.end(), unit);
    if (it == mActiveUnits.end())
        return false;
    mActiveUnits.erase(it);
    mImpactScan.ready = false;
    mImpactScan.placesCurrent = false;
    mActiveAircraftReady = false;
    unit->IsIntersectionUnit = false;
    return true;
}

// Sources are held as bare pointers and not owned, so each has to be removed before it is
// destroyed. Null and duplicates are ignored.
void TLUnitManager::addObjectSource(TLObjectSource* source)
{
    if (source != nullptr && std::find(mObjectSources.begin(), mObjectSources.end(), source) == mObjectSources.end())
        mObjectSources.push_back(source);
}

void TLUnitManager::removeObjectSource(TLObjectSource* source)
{
    mObjectSources.erase(std::remove(mObjectSources.begin(), mObjectSources.end(), source), mObjectSources.end());
}

// Sources are asked in the order they were added. The first to return false ends the round, and
// the later ones never see the object. With no sources the result is true.
bool TLUnitManager::offerMapObject(const ObjectAttributeRef& description)
{
    for (TLObjectSource* source : mObjectSources)
        if (!source->takeMapObject(description))
            return false;
    return true;
}

bool TLUnitManager::offerTemplate(const ObjectAttributeRef& templateNode)
{
    for (TLObjectSource* source : mObjectSources)
        if (!source->takeTemplate(templateNode))
            return false;
    return true;
}

SharedRef<TLSizeClass> TLUnitManager::getSizeClass(const std::string& name) const
{
    const auto it = mSizeClasses.find(name);
    return it != mSizeClasses.end() ? it->second : SharedRef<TLSizeClass>();
}

// Gives null for a player out of range, unlike getPlayerUnits, which falls back to the last slot.
TLGroupManager* TLUnitManager::getPlayerGroupManager(std::int32_t player) const
{
    return inPlayerRange(player) ? mGroupManagers[groupManagerIndex(player)].get() : nullptr;
}

TLPlayerUnits* TLUnitManager::getPlayerUnits(std::int32_t player) const
{
    return mPlayerUnits[inPlayerRange(player) ? player : PLAYER_SLOTS - 1].get();
}

void TLUnitManager::replacePlayerUnits(std::int32_t player, std::unique_ptr<TLPlayerUnits> list)
{
    if (!inPlayerRange(player) || !list)
        return;
    std::unique_ptr<TLPlayerUnits>& slot = mPlayerUnits[static_cast<std::size_t>(player)];
    // The units are carried over while the old list still exists; the move below then destroys it.
    if (slot)
        for (TLUnit* unit : slot->getUnits())
            list->addUnit(unit);
    slot = std::move(list);
}
