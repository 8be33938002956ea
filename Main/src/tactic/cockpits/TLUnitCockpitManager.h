#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLUnit;
class TLUnitCockpit;

namespace Ogre
{
class SceneNode;
}

// A unit's crew places that a player may sit in, built from its template's
// "Cockpits", and which of them is active.  Showing a gun's cockpit hands
// the gun to the player: it stops aiming by itself and its model goes;
// hiding gives it back.  Which cockpit is active is battle state, so other
// code changes it through `setActiveCockpit`, which every machine runs in
// the same step.  Main thread only.
class TLUnitCockpitManager
{
public:
    // What `findCockpit` answers when no cockpit has the id.
    static constexpr std::int32_t NO_COCKPIT = -2;

    explicit TLUnitCockpitManager(TLUnit* owner);
    ~TLUnitCockpitManager();
    TLUnitCockpitManager(const TLUnitCockpitManager&) = delete;
    TLUnitCockpitManager& operator=(const TLUnitCockpitManager&) = delete;

    // The template's "Cockpits"; false for none or when no entry gives one.
    bool createCockpits(const ObjectAttributeRef& node);
    void destroyCockpits();
    // Loads the meshes of every model the template's "Cockpits" name, so
    // that building a cockpit later finds them loaded; a mesh that fails is
    // skipped without a word.  False only for a null node.
    bool preloadCockpitModels(const ObjectAttributeRef& node);

    TLUnit* getOwner() const { return owner; }
    // "cockpit_" + the owner's name below the owner's node; null without one.
    Ogre::SceneNode* getRootNode();
    TLUnitCockpit* getCurrentCockpit() const;
    std::int32_t getCurrentIndex() const { return current; }
    std::int32_t findCockpit(std::int32_t id) const;
    std::int32_t getCockpitCount() const { return static_cast<std::int32_t>(cockpits.size()); }
    // Built once from the template; the cockpits of dead guns go later.
    bool areCockpitsBuilt() const { return hasCockpits; }
    TLUnitCockpit* getCockpitAt(std::int32_t index) const;
    // The camera's stepping through a ship's guns, from the active one,
    // round the list; the index, or -1 without cockpits.
    std::int32_t selectNextCockpit() const;
    std::int32_t selectPreviousCockpit() const;
    void refreshSubstitutedUnits();
    bool isLocalPlayersUnit() const;

    // -2 is refused (false); an index outside the list shows none.
    bool setCurrentCockpit(std::int32_t index);
    // The same on every machine, through the battle's commands.
    bool setActiveCockpit(std::int32_t index);
    void setCockpitVisible(std::int32_t index, bool visible);
    void setCockpitMeshesVisible(std::int32_t index, bool visible);
    void removeCockpitAt(std::int32_t index);
    void removeCockpit(TLUnitCockpit* cockpit);

private:
    // One entry of "Cockpits"; null when it gives none.
    std::unique_ptr<TLUnitCockpit> buildCockpit(const ObjectAttributeRef& entry, bool isShip);
    void readGunLimits(TLUnitCockpit& cockpit, const ObjectAttributeRef& entry, bool isShip) const;
    void handGunToPlayer(TLUnitCockpit& cockpit, bool visible);
    bool drawsHere() const;
    void returnOwnerToWorld();
    void switchOffComponents(const TLUnitCockpit& cockpit, bool visible);
    void queueSubUnitBatches(const TLUnitCockpit& cockpit, bool visible);

    bool hasCockpits = false;
    std::int32_t current = -1;
    TLUnit* owner = nullptr;
    Ogre::SceneNode* rootNode = nullptr;
    std::vector<std::unique_ptr<TLUnitCockpit>> cockpits;
};
