#pragma once

#include <cstdint>
#include <string>

class SLFormation;

// The orders of the map's input states that other parts of the campaign
// carry out: the attack, join and battle actions queued on a formation, the
// formation script's orders ("attack_formation", "attack_base", "escort")
// and the strategist's zone capture.  Whoever provides them installs an
// implementation; until then every order is refused, logged as not
// available, and the states go on as for a refused order.  Main thread only.
class SLMapOrders
{
public:
    virtual ~SLMapOrders() = default;

    // Each queues its action at the back of the actor's queue; false when no
    // action was queued.
    virtual bool attackFormation(SLFormation& actor, SLFormation& target);
    virtual bool joinFormation(SLFormation& actor, SLFormation& target);
    virtual bool attackBase(SLFormation& actor, std::int32_t baseId);
    // False as well for a battle the battles do not know.
    virtual bool goToBattle(SLFormation& actor, std::int32_t battleId);
    // The method of the actor's script object with one number.
    virtual bool runScriptOrder(SLFormation& actor, const std::string& method, std::int32_t argument);
    // The strategist of the actor's owner plans the capture of the zone with
    // the actor and goes over its tasks.
    virtual bool captureZone(SLFormation& actor, std::int32_t zoneId);

    // Not owned; null removes the implementation.
    static void install(SLMapOrders* orders) { msOrders = orders; }
    // The installed implementation, or the one that refuses; never null.
    static SLMapOrders* get();

private:
    static inline SLMapOrders* msOrders = nullptr;
};
