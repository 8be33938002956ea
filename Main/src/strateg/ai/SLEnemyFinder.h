#pragma once

#include "ObjectAttribute.h"
#include "TrackedObject.h"

#include <OgreVector.h>

#include <cstdint>
#include <set>

class SLBase;
class SLFormation;

// The enemy detection of one formation or base, owned by it: the distances
// it looks over and the set of enemy formations it has found.  A found
// formation counts this finder in its detection count unless it was in a
// battle when found; a destroyed one drops out of the set by itself.  Main
// thread only.
class SLEnemyFinder
{
public:
    // Exactly one owner is given; neither is owned.
    SLEnemyFinder(SLFormation* ownerFormation, SLBase* ownerBase);
    ~SLEnemyFinder() = default;
    SLEnemyFinder(const SLEnemyFinder&) = delete;
    SLEnemyFinder& operator=(const SLEnemyFinder&) = delete;

    // Map units; the search radius is the larger of the two.
    void setDistance(float visual, float radar);
    float getVisualDistance() const { return mVisualDistance; }
    float getRadarDistance() const { return mRadarDistance; }
    float getSearchRadiusSquared() const { return mSearchRadiusSquared; }

    // Every found formation's detection count this finder raised goes down
    // by one and the set empties.  Nothing changes while the campaign is being torn down.
    void forgetAll();
    // Drops, lowering their counts, the found formations that are children
    // or no longer within the search radius of `position`; those about to be
    // removed stay.
    void forgetDistant(const Ogre::Vector2& position);
    // Looks for other players' formations in `zone` and its neighbours;
    // each one found is counted once.  The local player hears of an enemy
    // nobody saw before.  Zone -1 finds nothing.
    void update(std::int32_t zone, const Ogre::Vector2& position);

    // The first formation of another player, not on a base, within `radius`
    // of `position`, searched through the zone at the position and its
    // neighbours.  With `submarineCheck` a submarine formation is taken only
    // when a draw of the synchronised table lets it.  Null outside every
    // zone.  Nothing is linked, counted or reported.
    static SLFormation* findEnemyNear(std::uint8_t playerId, const Ogre::Vector2& position, float radius,
                                      bool submarineCheck);

    // "EnemyFinder" under `parent`: the player, the squared search radius,
    // the found formations by id and those among them whose count this
    // finder raised.  False only for a null parent.
    bool save(const ObjectAttributeRef& parent) const;
    // Links the formations the section names again without touching their
    // detection counts; a section without the raised ones (an older save)
    // counts every found formation as raised.  A missing or damaged section
    // leaves the finder as it was (logged); true, since the finder stays
    // usable.
    bool load(const ObjectAttributeRef& parent);

    // The class-wide chances, read from the configuration by the first
    // finder.
    static float getSubmarineChanceForShip();
    static float getSubmarineChanceForAirplane();
    static float getAirplaneChanceForSubmarine();

    TrackedObject& getFound() { return mFound; }
    const TrackedObject& getFound() const { return mFound; }
    SLFormation* getOwnerFormation() const { return mOwnerFormation; }
    SLBase* getOwnerBase() const { return mOwnerBase; }
    std::uint8_t getPlayerId() const { return mPlayerId; }
    void setPlayerId(std::uint8_t playerId) { mPlayerId = playerId; }

private:
    // Whether the draws of the submarine and air chances let `candidate` be
    // looked at.
    bool passesChanceDraws(const SLFormation& candidate) const;
    // The squared radius after the candidate's jammers had their draw.
    float radiusAgainst(const SLFormation& candidate) const;
    void markFound(SLFormation& formation, float radiusSquared, std::int32_t zone);
    // Unlinks `formation`, lowering its count only when this finder raised
    // it: one found in a battle was never counted, and lowering it would
    // hide it from whoever still sees it.
    void forget(SLFormation& formation);
    std::set<int> raisedStillFound() const;
    // Without the list every found formation counts as raised.
    void loadRaised(const AttributeRef& list);

    SLFormation* mOwnerFormation;
    SLBase* mOwnerBase;
    std::uint8_t mPlayerId = 255;
    float mSearchRadiusSquared = 0.0f;
    TrackedObject mFound;
    // Ids of the found formations whose detection count this finder did not
    // raise (they were in a battle when found); every other one it did.
    std::set<std::int32_t> mUnraised;
    float mRadarDistance = 0.0f;
    float mVisualDistance = 0.0f;
};
