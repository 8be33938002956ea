#pragma once

#include "SLCombat.h"
#include "SharedRef.h"

#include <cstdint>
#include <string>
#include <vector>

// A ship attacking a ship: a gunnery duel at a range that closes with the
// attacker's speed, torpedoes by the tubes' reload and depth charges against
// a submerged submarine.  The battle's one object serves both sides, so the
// opening range, once the first engagement fixes it, holds for the battle.
// Every draw comes from the synchronised stream in a fixed order.  Main
// thread only.
class SLShipCombat final : public SLCombat
{
public:
    using SLCombat::SLCombat;

    // One engagement: every weapon of the attacker fires at the target once.
    // TARGET_DESTROYED, TARGET_NOT_DESTROYED, or NO_COMBAT when the
    // attacker's guns are not ready (nothing logged, nothing changed but the
    // fixed opening range).
    int combat(const SharedRef<SLUnit>& aggressor, const SharedRef<SLUnit>& victim);
    void noteGunRange(float range) { openingRange.noteGunRange(range); }

    // The smaller of the health share and the share of the crew above its
    // minimum.
    static float mainGunReadiness(const SLUnit& unit);
    // Every gun kind of the attacker in name order; TARGET_DESTROYED as soon
    // as the target is sunk, NO_COMBAT when nothing fired.
    int shooting();
    // TARGET_DESTROYED, TARGET_NOT_DESTROYED when fired (or silent while
    // reloading), NO_COMBAT when the tubes had nothing to fire.
    int torpedoShooting(const std::string& gun, const ObjectAttributeRef& tube, std::int32_t count);
    int deepBombing(const std::string& gun, const ObjectAttributeRef& launcher, std::int32_t count);
    // TARGET_DESTROYED when a torpedo set off the magazine.
    int torpedoHit(std::int32_t hitCount, float explosive, float mass, std::int32_t speed);

    SLOpeningRange openingRange;
    // The range of the engagement under way, in metres.
    float distance = 0.0f;
    float readiness = 1.0f;
    float sonarAccuracy = 0.002f;
    float sonarRangeAccuracy = 10.0f;
    std::string attackerTypeName;

private:
    void describeTarget(const SharedRef<SLUnit>& aggressor, const SharedRef<SLUnit>& victim);
    void logEngagement() const;
    // The shooting of one gun kind; `fired` is set when it fired anything.
    int fireGunKind(const std::string& gun, std::int32_t count, const std::vector<std::string>& codes, bool& fired);
    int fireGuns(const std::string& gun, const ObjectAttributeRef& rifle, std::int32_t count,
                 const std::vector<std::string>& codes);
    int depthHits(std::int32_t patternHits, float explosive);
    int underwaterWeapons(const std::string& gun, const ObjectAttributeRef& rifle, float calibre,
                          std::int32_t count);
    int scoreShells(std::int32_t hitCount, const ObjectAttributeRef& shell, std::int32_t speed);
    bool torpedoReloaded(const std::string& gun, const ObjectAttributeRef& tube);
    ObjectAttributeRef shellFor(const ObjectAttributeRef& rifle, const std::vector<std::string>& codes) const;
    std::vector<std::string> targetAmmoCodes() const;
    ObjectAttributeRef targetTypeEntry() const;
};
