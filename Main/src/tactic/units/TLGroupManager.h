#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <map>
#include <memory>

class TLGroup;

// One player's unit groups by id (owned).  The unit manager keeps one per
// player and saves them; units join and leave through AIUnit::setGroupID.
// Main thread only.
class TLGroupManager
{
public:
    explicit TLGroupManager(std::int32_t player);
    virtual ~TLGroupManager();
    TLGroupManager(const TLGroupManager&) = delete;
    TLGroupManager& operator=(const TLGroupManager&) = delete;

    // Null for a missing group unless `create`.
    TLGroup* getGroup(std::int32_t id, bool create);
    // The first id above max(after, 0) without a group; -1 when the million
    // ids after it are all taken.  Makes no group.
    std::int32_t getFreeGroupId(std::int32_t after) const;
    // Every group, in id order, hears that `player` dropped his selection.
    void unselectAll(std::int32_t player);
    std::int32_t getPlayer() const { return mPlayer; }
    std::size_t getGroupCount() const { return mGroups.size(); }

    // One string child per group, named by its id, holding its on-select
    // script; membership is saved by the units.  Both return true; a child
    // whose name is no id or whose value is no text is logged and skipped.
    bool save(const ObjectAttributeRef& section) const;
    bool load(const ObjectAttributeRef& section);

private:
    std::int32_t mPlayer;
    std::map<std::int32_t, std::unique_ptr<TLGroup>> mGroups;
};
