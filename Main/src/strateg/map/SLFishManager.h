#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class SLFish;
class SLFishInfoManager;

// Owns the board's markers by id (a new marker never takes the id of one
// made before while it lives; only a loaded formation takes back its own) and
// builds them from the game parameters' "Fishes": for each type key the mesh
// at "<key>.Mesh".  Places the formation markers once a frame.  The module
// makes it with its environment, empties it with each campaign and deletes it
// with the environment; `theSLFishManager` reaches it.  Main thread only.
class SLFishManager
{
public:
    // Sets theSLFishManager; makes the range and selection discs' meshes and
    // the panel manager.
    explicit SLFishManager(const ObjectAttributeRef& fishes);
    // Removes every marker; clears theSLFishManager.
    ~SLFishManager();
    SLFishManager(const SLFishManager&) = delete;
    SLFishManager& operator=(const SLFishManager&) = delete;
    // The flat disc of the markers' range and selection, which the bases'
    // rings share; made once, by whoever needs it first.
    static void makeDiscMesh(const std::string& name);

    // Null for an id without a marker.
    SLFish* getFish(std::int32_t id) const;
    // "formation" and "battle" make their markers; any other kind a plain
    // one.  -1 (logged) for a key without a mesh or a mesh that cannot be
    // loaded.  A loaded formation asks for the id its saved marker had
    // (`savedId`), so that the campaign saves again as it was saved; it gets
    // it unless a marker holds it now, else a new one.
    std::int32_t createFish(const std::string& kind, const std::string& typeKey, std::int32_t savedId = -1);
    // An id without a marker does nothing.
    void removeFish(std::int32_t id);
    void clear();
    // Once a frame: every formation marker whose formation moved finds its
    // place.
    void update();

    const std::map<std::int32_t, std::unique_ptr<SLFish>>& getFishes() const { return mFishes; }
    // The formation markers' screen panels.
    SLFishInfoManager& getInfoManager() const { return *mInfoManager; }
    std::int32_t getLastId() const { return mLastId; }
    // "LastFishId" under the campaign's root: new markers count on from it,
    // so that a loaded campaign numbers them as the saved one would have.
    void saveLastId(const ObjectAttributeRef& root) const;
    // A save without it leaves the count as it is; no new marker takes the
    // id of one standing.
    void loadLastId(const ObjectAttributeRef& root);

private:
    std::unique_ptr<SLFish> buildFish(const std::string& kind, std::int32_t id, const std::string& mesh) const;

    std::int32_t mLastId = -1;
    std::map<std::int32_t, std::unique_ptr<SLFish>> mFishes;
    ObjectAttributeRef mConfig;
    std::unique_ptr<SLFishInfoManager> mInfoManager;
};

extern SLFishManager* theSLFishManager;
