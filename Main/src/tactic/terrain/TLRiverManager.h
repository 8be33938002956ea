#pragma once

#include "ObjectAttribute.h"
#include "SharedRef.h"
#include "TLRiver.h"

#include <map>
#include <string>

class TLTerrainHost;

namespace Ogre
{
class SceneNode;
}

// The rivers of the current battle by name, hung on the level's "RiverRoot"
// node, and their section "Rivers" of the map layout file.  One per battle,
// made and destroyed by the tactical level, reached through
// `theTLRiverManager`; main thread only.  Rivers are scenery: nothing here
// touches battle logic or its random numbers.
class TLRiverManager
{
public:
    // `root` (not owned) carries every river; `host` (not owned, may be
    // null) tells the editor mode and lends the camera rectangles are seen by.
    explicit TLRiverManager(Ogre::SceneNode* root, const TLTerrainHost* host = nullptr);
    // Detaches every river and releases it.
    ~TLRiverManager();
    TLRiverManager(const TLRiverManager&) = delete;
    TLRiverManager& operator=(const TLRiverManager&) = delete;

    // The river of that name, made and attached when there is none.
    SharedRef<TLRiver> createRiver(const std::string& name);
    // Null when there is none.
    SharedRef<TLRiver> getRiver(const std::string& name) const;
    // Unknown names change nothing.
    void removeRiver(const std::string& name);
    const std::map<std::string, SharedRef<TLRiver>>& getRivers() const { return mRivers; }

    void unselectAll();
    // Null without a host or outside a battle's camera.
    Ogre::Camera* getCamera() const;

    // "Rivers": one child per river in name order.
    ObjectAttributeRef save() const;
    // Adds the rivers of a "Rivers" node; a river that exists gets more points.
    void restore(const ObjectAttributeRef& rivers);

private:
    void restoreRiver(const ObjectAttributeRef& node);

    std::map<std::string, SharedRef<TLRiver>> mRivers;
    Ogre::SceneNode* mRoot;
    const TLTerrainHost* mHost;
};

extern TLRiverManager* theTLRiverManager;
