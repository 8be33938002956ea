#pragma once

// A battle at sea between a shipped sample cruiser of each side, with full
// crews of recruits, a hold of gun ammunition and a log that the test can
// read back.

#include "SLBattleTestSupport.h"
#include "SLCombatTestSupport.h"

#include "CargoHold.h"
#include "OgreExt/Math.h"
#include "SLCombat.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLShipCombat.h"
#include "TreeValues.h"

#include <memory>
#include <string>
#include <vector>

struct SLShipDuel
{
    using UnitRef = SharedRef<SLUnit>;
    static constexpr int SEAMEN = 0;

    SLShipDuel()
        : a(formed(world.force(SLBattleWorld::FIRST, {CRUISER}))),
          b(formed(world.force(SLBattleWorld::SECOND, {CRUISER}))),
          battle(std::make_unique<SLBattle>(0, a.getId(), b.getId())), combat(*battle->shipCombat),
          attacker(world.get(a.getAllUnits().at(0))), target(world.get(b.getAllUnits().at(0)))
    {
        setCrew(*attacker, attacker->getCrewSize(), 0);
        setCrew(*target, target->getCrewSize(), 0);
        attacker->getCargoHold()->add("Ammos", "Ammo", 100.0);
    }
    ~SLShipDuel() { closeLog(); }
    SLShipDuel(const SLShipDuel&) = delete;
    SLShipDuel& operator=(const SLShipDuel&) = delete;

    static SLFormation& formed(SLFormation& formation)
    {
        formation.updateParams();
        return formation;
    }
    ObjectAttributeRef param(const std::string& path) const { return world.node(path); }
    // The unit's seamen become `count` men of one experience level.
    static void setCrew(SLUnit& unit, std::int32_t count, int level)
    {
        SLMen& men = unit.getMen();
        men.removeFromKind(SEAMEN, men.getKindCount(SEAMEN), true);
        men.addMen(SEAMEN, level, count, 0.5f);
    }
    // The attacker carries only these guns.
    void arm(const std::vector<std::pair<std::string, std::int32_t>>& guns)
    {
        armUnit(*battle, *attacker, guns);
    }
    double gunAmmo() const { return attacker->getCargoHold()->getAmount("Ammos", "Ammo"); }
    // The engagement's state set by hand, as `combat` would: the attacker
    // against the target at `range`, every gun ready, every round on aim.
    void aim(float range)
    {
        combat.resetDamage();
        combat.attacker = attacker.get();
        combat.target = target.get();
        combat.distance = range;
        combat.readiness = 1.0f;
        combat.accuracy = 0.0f;
        combat.attackerExperience = 1.0f;
        combat.targetExperience = 1.0f;
        combat.targetEpr = 1.0e6f;
        combat.targetTypeName = "Cruiser";
        combat.targetLength = 100.0f;
        combat.targetManoeuvres = false;
        combat.explosiveFactor = 1.0f;
    }
    void setMinute(std::uint32_t minute) { world.ai->setUpdateCount(minute); }

    void openLog() { openBattleLog(*battle); }
    std::vector<std::string> logLines() const { return battleLogLines(*battle); }
    void closeLog() { closeBattleLog(*battle); }
    bool logged(const std::string& key, const std::string& value) const { return battleLogged(*battle, key, value); }
    float loggedValue(const std::string& key) const { return battleLoggedValue(*battle, key); }

    SLBattleWorld world;
    SLFormation& a;
    SLFormation& b;
    std::unique_ptr<SLBattle> battle;
    SLShipCombat& combat;
    UnitRef attacker;
    UnitRef target;
};
