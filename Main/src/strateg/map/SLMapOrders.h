#pragma once

#include <cstdint>
#include <string>

class SLFormation;

// The orders of the map's input states that other parts of the campaign
// carry out: the attack, join and battle actions queued on a formation, the
// formation script's orders ("attack_formation", "attack_base", "escort")
// and the capture of a zone by the owner's strategist.  The built-in implementation gives them to the
// formations; tests install one that records them.  Each refuses, with a
// warning in the log, a formation that cannot take orders (held on its base
// by a problem) and a target that does not exist.  Main thread only.
class SLMapOrders
{
public:
    virtual ~SLMapOrders() = default;

    // Each queues its action at the back of the actor's queue; false when no
    // action was queued.
    virtual bool attackFormation(SLFormation& actor, SLFormation& target);
    virtual bool joinFormation(SLFormation& actor, SLFormation& target);
    virtual bool attackBase(SLFormation& actor, std::int32_t baseId);
    // The battles shown on the map are the ones known: a battle without a
    // marker is refused.
    virtual bool goToBattle(SLFormation& actor, std::int32_t battleId);
    // The method of the actor's script object with one number; false when
    // the method is missing, fails or answers false.
    virtual bool runScriptOrder(SLFormation& actor, const std::string& method, std::int32_t argument);
    // The actor's owner starts a capture of the zone with the actor, which
    // sets out at once to found the zone's base; false when the owner's
    // strategist refused it.  The caller has checked that the actor may.
    virtual bool captureZone(SLFormation& actor, std::int32_t zoneId);

    // Not owned; null brings back the built-in implementation.
    static void install(SLMapOrders* orders) { msOrders = orders; }
    // The installed implementation, or the built-in one; never null.
    static SLMapOrders* get();

private:
    static inline SLMapOrders* msOrders = nullptr;
};
