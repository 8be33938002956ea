#pragma once

#include "SLAITask.h"
#include "SLAITaskFormationRef.h"
#include "SLAITaskZoneRef.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

class SLBase;
class SLFormation;
class SLPlayer;
class SLZone;

// Takes one zone for its player: a formation able to found a base there (the
// doer) is marked busy and, every step, sent to the zone to found it until
// the zone is the player's, the doer has fought at a base or the task gives
// up.  A computer player's capture gathers an escort first, as a subtask.
// When the task ends its doer is free again.  Main thread only.
class SLZoneCaptureTask : public SLAITask, public SLAITaskZoneRef, public SLAITaskFormationRef
{
public:
    static constexpr const char* TYPE_NAME = "SLZoneCaptureTask";
    // Engineers it takes to found a base.
    static constexpr std::int32_t FOUNDING_ENGINEERS = 400;
    // The formation `Properties` value a battle at a base sets.
    static constexpr std::int32_t FOUGHT_AT_BASE = 8;

    // An empty task for the factory: no player, zone or doer.
    SLZoneCaptureTask();
    // `kind` is "capture" or "attack".  Without a formation one of the
    // player's is chosen; none suitable leaves the task without doer.
    SLZoneCaptureTask(SLPlayer* player, std::int32_t zoneId, const std::string& kind, SLFormation* formation);
    // The zone is no longer under capture by the player.
    ~SLZoneCaptureTask() override;

    using SLAITaskZoneRef::getZoneId;
    std::string getTypeName() const override { return TYPE_NAME; }
    // Finished once the doer is gone or unfit, has fought at a base, the
    // zone is the player's, or it belongs to another player in peace.
    bool update() override;
    // The task's keys, "ZoneID" and "FormationId".
    void save(const ObjectAttributeRef& object) const override;
    // A loaded zone is under capture by the player again.
    void load(const ObjectAttributeRef& object) override;

protected:
    // For the variants, which choose their zone and doer themselves.
    explicit SLZoneCaptureTask(SLPlayer* player);
    // Whether the task gives up a doer that is not combat-ready.
    virtual bool givesUpUnready(const SLZone& zone) const;
    // The doer is the task's and busy from now on.
    void takeDoer(SLFormation& doer);
    bool isLocalPlayer() const;
    // The zone's base site, or the map point (-1000, -1000) without one.
    static Ogre::Vector2 sitePosition(const SLZone& zone);
    // Free, combat-ready roots that are neither air formations nor
    // transporters: the formations a capture may take.
    static bool isFreeSurfaceRoot(const SLFormation& formation);
    // A task that ends while its doer is still marked as busy with it
    // frees that formation for other work.
    static void releaseFormation(SLFormation* formation);

private:
    bool step();
    bool stepAgainstZone(SLFormation& doer, SLZone& zone);
    bool giveUpInPeace(SLFormation& doer, const SLZone& zone);
    SLFormation* chooseDoer(const SLZone& zone, const std::string& kind) const;
    SLFormation* nearestAttacker(const SLZone& zone) const;
    SLFormation* firstFounder(const SLZone& zone) const;
    bool canFound(SLFormation& candidate) const;
    bool canLand(SLFormation& candidate, const SLBase* enemyBase) const;
};

// A capture of a random enemy zone near the player's own zones, with a
// formation chosen at random among the nearer ones.  The zone it is given is
// not used; without a zone or a doer it is left without zone.
class SLZoneCaptureTask_ForRandomZone : public SLZoneCaptureTask
{
public:
    static constexpr const char* TYPE_NAME = "SLZoneCaptureTask_ForRandomZone";
    // The zones and formations a choice is made among at most.
    static constexpr std::size_t CHOICES = 10;

    SLZoneCaptureTask_ForRandomZone();
    // A formation given is used (and logged as an error: the variants choose
    // their own).
    SLZoneCaptureTask_ForRandomZone(SLPlayer* player, std::int32_t zoneId, const std::string& kind,
                                    SLFormation* formation);
    std::string getTypeName() const override { return TYPE_NAME; }

protected:
    bool givesUpUnready(const SLZone& zone) const override;
    // The smallest distance from the point to a base site of the player's
    // zones; false when the player owns no zone.
    bool distanceToOwnZones(const Ogre::Vector2& point, float& distance) const;
    // A random one of the nearer formations of the player that fit: free
    // surface roots with units and at most that many ships and aircraft.
    // It takes soldiers aboard and, for a computer player, fuels up.
    SLFormation* findDoerNear(std::int32_t maxShips, std::int32_t maxAircraft, const std::string& kind) const;
    // The given formation, or one found near the zone; none leaves the
    // task without zone.
    void chooseDoer(SLFormation* given, std::int32_t maxShips, std::int32_t maxAircraft, const std::string& kind,
                    const char* function);

private:
    void chooseRandomZone();
};

// A capture of a weakly defended enemy zone: the bases with the fewest
// ships and aircraft near the player's zones, never one with more than 10
// ships or 200 aircraft.
class SLZoneCaptureTask_ForWeakZone : public SLZoneCaptureTask_ForRandomZone
{
public:
    static constexpr const char* TYPE_NAME = "SLZoneCaptureTask_ForWeakZone";
    // A base stronger than this is never attacked.
    static constexpr std::int32_t MAX_DEFENDING_SHIPS = 10;
    static constexpr std::int32_t MAX_DEFENDING_AIRCRAFT = 200;

    SLZoneCaptureTask_ForWeakZone();
    SLZoneCaptureTask_ForWeakZone(SLPlayer* player, std::int32_t zoneId, const std::string& kind,
                                  SLFormation* formation);
    std::string getTypeName() const override { return TYPE_NAME; }

private:
    // False when no zone qualifies or the chosen one is too strong.
    bool chooseWeakZone(std::int32_t& maxShips, std::int32_t& maxAircraft);
};
