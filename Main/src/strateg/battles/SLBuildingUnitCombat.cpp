/*
 * Resolves one engagement of a base's building with a ship or an aircraft, from the building's
 * node to the damage dealt. combat() finds the device and its weapon, describes the target and
 * picks a gun or missile phase by the unit's kind and the device's type. The phases read weapon,
 * store, target, ranges and fire times from members, so findDevice, describeTarget and then
 * describeShip or setApproach must run before a phase fires. A phase turns aim and spread into a
 * hit chance, takes ammunition from the store and leaves its effect in damage, which combat()
 * applies at the end.
 */
#include "SLBuildingUnitCombat.h"

#include "CargoHold.h"
#include "CombatRules.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "SLAmmoLoadout.h"
#include "SLBase.h"
#include "SLBattle.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace
{
const char* const BUILDING_LOG = "SLBuildingUnitCombat::combat";
// Metres per second in one knot: 30 knots become about 15.4 m/s.
constexpr float BUILDING_KNOTS = 0.5144445f;
constexpr float BUILDING_KMH_TO_MS = 0.2777778f;
// Floor in metres for the range to a ship, however long the ship has been closing in.
constexpr float BUILDING_CLOSEST_RANGE = 3000.0f;
constexpr double BUILDING_PI = 3.141592653589793;
// What a proximity fuse or a missile's burst adds to the target's area.
constexpr float BUILDING_BURST_AREA = 707.0f;

float buildingNumber(const ObjectAttributeRef& node, const char* key)
{
    return static_cast<float>(ammoNumberValue(node, key));
}

// Gives a null node for missing game parameters or an empty path, so callers test the node and not
// the path they built.
ObjectAttributeRef buildingParamAt(const std::string& path)
{
    const ObjectAttributeRef params = SLLevelHost::get()->getGameParams();
    if (!params || path.empty())
        return ObjectAttributeRef();
    return ObjectAttributeRef(params->findByPath(AttributePath(path)));
}

// Accepts a null parent or an empty name and answers null, so a lookup can be chained onto one
// that may have failed.
ObjectAttributeRef buildingChild(const ObjectAttributeRef& parent, const std::string& name)
{
    return parent && !name.empty() ? getChildObject(parent, name, false) : ObjectAttributeRef();
}

// Empty parts at the start or in the middle are kept, while a trailing separator adds none:
// "a;;b;" gives "a", "" and "b". An empty text gives no parts. Callers that look names up must
// therefore skip empty ones.
std::vector<std::string> buildingSplit(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

// The name is a std::string, so each comparison is by content and case-sensitive, not by pointer.
bool buildingOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}
}

// The order of steps matters: findDevice sets weapon, and base must be set before describeTarget
// reads its men and player. The early returns all come before logEngagement opens the log object,
// so none of them leaves one open.
int SLBuildingUnitCombat::combat(const SharedRef<SLUnit>& unit, const ObjectAttributeRef& building,
                                 const std::string& kind, SLBase& firing)
{
    if (unit->isUnderWater())
        return NO_COMBAT;
    buildingKind = kind;
    std::string gun;
    // Besides returning the device, this fills weapon and gun; the phases read weapon without
    // testing it for null.
    const ObjectAttributeRef device = findDevice(building, gun);
    if (!device)
        return NO_COMBAT;
    gunCount = getIntAttribute(device, "Amount", 0);
    mDeviceType = getStringAttribute(device, "Type", "");
    // Clears what the last engagement left, since the gun phases add to damage and the object is
    // used again.
    resetDamage();
    base = &firing;
    store = firing.getCargoStore(0);
    if (!store || store->isEmpty() || !hasRequired(device, "device " + gun, {"Amount", "Type"}, BUILDING_LOG))
        return NO_COMBAT;
    if (!describeTarget(*unit))
        return NO_COMBAT;
    logEngagement(gun);
    const bool gunDevice = mDeviceType == "Gun";
    // Kind 0 is handled as an aircraft and any other kind as a ship.
    int result = unit->getKind() != 0 ? fireAtShip(unit, gunDevice) : fireAtAircraft(gunDevice);
    // Here a phase's result counts only as engaged or not. Once a phase has engaged, applyDamage
    // decides between destroyed and not destroyed.
    if (result != NO_COMBAT)
        result = applyDamage() ? TARGET_DESTROYED : TARGET_NOT_DESTROYED;
    logValue(logDepth + 1, "Result", combatResultName(result));
    // An empty name closes the log object that logEngagement opened at the same depth; the phases
    // pair their own objects in the same way one level down.
    battle.writeXmlObject(logDepth, "");
    return result;
}

// The "Device" path needs at least two parts, and later ones are ignored: "A.B.C" looks up the
// node "A.B" and sets gun to "B". The device's "Content" is in turn the path of the weapon node. A
// device whose weapon is not found is answered as null, so a non-null return means weapon is set.
ObjectAttributeRef SLBuildingUnitCombat::findDevice(const ObjectAttributeRef& building, std::string& gun)
{
    const std::string path = getStringAttribute(building, "Device", "");
    const std::vector<std::string> parts = buildingSplit(path, '.');
    if (parts.size() < 2)
    {
        const std::string name = building ? building->getName() : std::string();
        reportOnce(BUILDING_LOG, "Device " + name,
                   "Building " + name + " has the device \"" + path + "\" of fewer than two parts: it holds fire");
        return ObjectAttributeRef();
    }
    gun = parts[1];
    const ObjectAttributeRef device = buildingParamAt(parts[0] + "." + parts[1]);
    const std::string content = getStringAttribute(device, "Content", "");
    weapon = buildingParamAt(content);
    return weapon ? device : ObjectAttributeRef();
}

// Needs base to be set. On false the speed, the EPR and the type name still belong to the previous
// target, so the caller must not go on to fire.
bool SLBuildingUnitCombat::describeTarget(SLUnit& unit)
{
    target = &unit;
    // A base without men still aims, as green as men can be.
    attackerExperience = std::max(1.0f, base->getMen().getExperienceTotal());
    targetExperience = crewExperience(unit);
    const ObjectAttributeRef& type = unit.getTypeNode();
    if (!hasRequired(type, "unit type " + (type ? type->getName() : std::string()), {"MaxSpeed"}, BUILDING_LOG))
        return false;
    targetSpeed = getFloatAttribute(type, "MaxSpeed", 0.0f) * BUILDING_KNOTS;
    // The area used for hits is twice the type's "EPR"; a type without the value counts as 7 and
    // so gives 14.
    targetEpr = 2.0f * getFloatAttribute(type, "EPR", 7.0f);
    // Without a unit manager the name is empty; setApproach then uses its last branch and
    // samStrike the evasion of a type other than "Fighter".
    targetTypeName = theSLUnitManager ? theSLUnitManager->getTypeName(unit.getUnitTypeNumber()) : std::string();
    setExplosiveFactor(base->getPlayerId());
    return true;
}

// Opens the log object that combat() closes, and dereferences target, so it may run only after
// describeTarget has succeeded.
void SLBuildingUnitCombat::logEngagement(const std::string& gun) const
{
    const int level = logDepth + 1;
    battle.writeXmlObject(logDepth, "SLBuildingUnitCombat::combat()");
    logValue(level, "CurrentTime", battleTimeText());
    logValue(level, "BuildingType", buildingKind);
    logValue(level, "Gun", gun);
    logValue(level, "GunCount", gunCount);
    logValue(level, "Target", combatUnitName(*target));
    logValue(level, "AggrExp", attackerExperience);
    logValue(level, "TargExp", targetExperience);
    logValue(level, "EPR", targetEpr);
}

bool SLBuildingUnitCombat::describeShip(const SharedRef<SLUnit>& ship)
{
    const ObjectAttributeRef& type = ship->getTypeNode();
    if (!hasRequired(type, "unit type " + (type ? type->getName() : std::string()),
                        {"Length", "Width", "Crew", "HullArmorTop", "HullArmorSide"}, BUILDING_LOG))
        return false;
    // The opening range has to be fixed before getRange is read two lines below.
    openingRange.fix();
    const std::uint32_t elapsed = std::uint32_t(currentBattleMinute() - ship->getBattleZeroTime());
    // The ship is taken to close at its top speed since its zero time, minutes being turned into
    // seconds. From 20000 m at 15 m/s, 10 minutes leave 20000 - 9000 = 11000 m; 20 minutes would
    // leave 2000 m, which the floor raises to 3000 m.
    distance = std::max(openingRange.getRange() - targetSpeed * float(elapsed) * 60.0f, BUILDING_CLOSEST_RANGE);
    targetLength = float(getIntAttribute(type, "Length", 1));
    targetWidth = float(getIntAttribute(type, "Width", 1));
    fireRisk = getFloatAttribute(type, "FireRisk", 10000.0f);
    const std::int32_t crew = getIntAttribute(type, "Crew", 0);
    // Share of the nominal crew still aboard, counting men of kind 0. A type with a crew of 0
    // counts as fully manned, which avoids dividing by zero.
    crewFraction = crew != 0 ? float(ship->getMen().getKindCount(0)) / float(crew) : 1.0f;
    armourDeck = float(getIntAttribute(type, "HullArmorTop", 1));
    armourSide = float(getIntAttribute(type, "HullArmorSide", 1));
    // The better the crew, the likelier it manoeuvres: an experience of 1 gives a chance of 0.1,
    // and 3 gives 0.7.
    targetManoeuvres = OgreExt::Math::UnitRandom() < 1.0f - 0.9f / targetExperience;
    return true;
}

int SLBuildingUnitCombat::fireAtShip(const SharedRef<SLUnit>& ship, bool gun)
{
    // Must come first: it sets the distance and both armour values that are logged here and used
    // by the phases.
    if (!describeShip(ship))
        return NO_COMBAT;
    const int level = logDepth + 1;
    logValue(level, "Distance", distance);
    logValue(level, "ArmourDeck", armourDeck);
    logValue(level, "ArmourSide", armourSide);
    logValue(level, "Accuracy", accuracy);
    logValue(level, "TargManoeuvre", targetManoeuvres);
    logValue(level, "TargUnderWater", false);
    return gun ? antiShipGunShooting() : antiShipMissileShooting();
}

int SLBuildingUnitCombat::fireAtAircraft(bool gun)
{
    if (!gun)
    {
        // A launcher fires on the approach only, so there is no second pass as there is for guns.
        setApproach(1);
        return antiAircraftMissileShooting();
    }
    // Aim error as a share of the distance. It is a member, and antiShipGunShooting reads the same
    // one.
    accuracy = 0.01f;
    logValue(logDepth + 1, "Accuracy", accuracy);
    if (!gunValues({"Caliber"}))
        return NO_COMBAT;
    const float calibre = buildingNumber(weapon, "Caliber");
    if (calibre > 127.0f)
        return NO_COMBAT;
    // Both passes run whatever the first one returns, and one that engages is enough. Against a
    // "DiveBomber" an 88 mm gun fires at 4000 m in the first pass and refuses the second at 500 m,
    // so the engagement still counts.
    const int first = gunPass(1, calibre);
    const int second = gunPass(2, calibre);
    return first == NO_COMBAT && second == NO_COMBAT ? NO_COMBAT : TARGET_NOT_DESTROYED;
}

// From 75 up the big-gun phase fires and below that the light one. setApproach comes first because
// both phases check the distance before anything else.
int SLBuildingUnitCombat::gunPass(int pass, float calibre)
{
    setApproach(pass);
    return calibre >= 75.0f ? antiAircraftBigGunShooting(calibre) : antiAircraftGunShooting(calibre);
}

void SLBuildingUnitCombat::setApproach(int pass)
{
    // As a public method this can be called before a target is set; it then goes on as for an
    // aircraft without classed ammunition.
    const SLAmmoLoadout* loadout = target ? target->getLoadout() : nullptr;
    std::string code;
    const ObjectAttributeRef classed =
        loadout ? findClassedAmmo(loadout->getLoadedAmounts(), ammosParams, code) : ObjectAttributeRef();
    // Classed ammunition other than "SA" makes the aircraft a stand-off carrier. Its second pass
    // sets only the distance, so pass 1 must have run for the same target, or fireTime would be
    // that of an earlier one.
    if (classed && code != "SA")
    {
        // The attack run of a stand-off carrier keeps the times of its approach.
        if (pass == 2)
            approachDistance = 0.0f;
        else
        {
            const float range = buildingNumber(classed, "Range");
            // The speed is cut to a whole number before the division. If that gives 0, fireTime
            // becomes 0 and approachDistance is simply the range.
            const auto speed = std::int32_t(buildingNumber(classed, "MaxSpeed"));
            fireTime = speed != 0 ? range / float(speed) : 0.0f;
            approachDistance = (2.0f * range - targetSpeed * fireTime) * 0.5f;
            manoeuvreFireTime = 0.0f;
        }
        return;
    }
    // The passes differ only for the types handled last. A fire time of 0 in a second pass makes
    // antiAircraftGunShooting count shells by manoeuvreFireTime instead.
    const bool first = pass == 1;
    const auto set = [this](float at, float time, float manoeuvre) {
        approachDistance = at;
        fireTime = time;
        manoeuvreFireTime = manoeuvre;
    };
    // These types, and carriers of "SA", stay at 6000 m in both passes, within reach of the big
    // guns but beyond the 5500 m limit of the smaller ones.
    const bool levelBomber =
        buildingOneOf(targetTypeName, {"MediumBomber", "HeavyBomber", "TorpedoBomber", "TorpedoBomber_Carrier"});
    if (classed || levelBomber)
        set(6000.0f, 30.0f, 30.0f);
    else if (buildingOneOf(targetTypeName, {"DiveBomber", "DiveBomber_Carrier"}))
        first ? set(4000.0f, 30.0f, 30.0f) : set(500.0f, 0.0f, 5.0f);
    else
        first ? set(500.0f, 6.0f, 0.0f) : set(100.0f, 0.0f, 4.0f);
}

bool SLBuildingUnitCombat::gunValues(std::initializer_list<const char*> keys)
{
    return hasRequired(weapon, "weapon " + weapon->getName(), keys, BUILDING_LOG);
}

// The kind's "AmmoWH" lists warhead codes in order of preference: with "Ammo" of "X" and the codes
// "A;B", "X_A" is tried before "X_B". The first entry that exists wins, and null means no shell
// fits.
ObjectAttributeRef SLBuildingUnitCombat::coastalShell() const
{
    const std::string name = getStringAttribute(weapon, "Ammo", "");
    if (name.empty())
        return ObjectAttributeRef();
    const std::string codes = ammoTextValue(buildingParamAt("UnitsType." + buildingKind), "AmmoWH");
    for (const std::string& code : buildingSplit(codes, ';'))
        if (const ObjectAttributeRef shell = buildingChild(ammosParams, name + "_" + code))
            return shell;
    return ObjectAttributeRef();
}

int SLBuildingUnitCombat::antiShipGunShooting()
{
    const std::string kindPath = "UnitsType." + buildingKind;
    if (!hasRequired(buildingParamAt(kindPath), kindPath, {"AmmoWH"}, BUILDING_LOG)
        || !gunValues({"ROF", "AmmoWeight", "StartSpeed"}))
        return NO_COMBAT;
    // coastalHits compares the shell's piercing with this value, so it has to be set before any
    // hit is worked out.
    targetArmour = armourSide;
    int result = NO_COMBAT;
    battle.writeXmlObject(logDepth + 1, "antiShipGunShooting()");
    const ObjectAttributeRef shell = coastalShell();
    // "Range" is in kilometres and distance in metres. A ship out of range still counts as
    // engaged, only without shots, whereas a missing shell or an empty store leaves NO_COMBAT.
    if (buildingNumber(weapon, "Range") * 1000.0f < distance)
        result = TARGET_NOT_DESTROYED;
    else if (shell && hasRequired(shell, "Ammos." + shell->getName(), {"Weight", "WeightExplosive", "WarHeadTyp"},
                                  BUILDING_LOG))
    {
        // The aim error grows with distance and shrinks with experience. With an accuracy of 0.01,
        // an experience of 2 and 10000 m it is drawn between 0 and 250 m.
        const float miss = OgreExt::Math::UnitRandom() * (accuracy / attackerExperience) * distance * 5.0f;
        // "Dispersion" is in thousandths of the distance and is treated as three standard
        // deviations: 10 at 9000 m is 90 m, so the spread is 30 m.
        const float spread = getFloatAttribute(weapon, "Dispersion", 10.0f) * 0.001f * distance * 0.33333334f;
        const float chance = hitProbability(miss, spread, targetEpr);
        const float weight = buildingNumber(weapon, "AmmoWeight") * 0.001f;
        // One minute of fire from the whole battery: 4 guns with a "ROF" of 6 make 24 shots before
        // the stock limits them.
        const auto shots = std::int32_t(float(gunCount) * buildingNumber(weapon, "ROF"));
        // A shell without weight could not be charged to the store, so it is not fired at all.
        const std::int32_t fired = weight > 0.0f ? ammoLimitedShots(*store, shots, weight) : 0;
        if (fired > 0)
        {
            store->take("Ammos", "Ammo", double(float(fired) * weight));
            result = TARGET_NOT_DESTROYED;
            // The product is the expected number of hits, say 24 shells at 0.05 = 1.2, which
            // randomRound turns into a whole count.
            const std::int32_t hitCount = randomRound(float(fired) * chance);
            const int level = logDepth + 2;
            logValue(level, "Dist", distance);
            logValue(level, "AmmoName", shell->getName());
            logValue(level, "AmmoCount", fired);
            logValue(level, "Mat", miss);
            logValue(level, "Sig", spread);
            logValue(level, "HitProb", chance);
            logValue(level, "Hits", hitCount);
            if (hitCount > 0)
                coastalHits(hitCount, shell, result);
        }
    }
    battle.writeXmlObject(logDepth + 1, "");
    return result;
}

// The ratio of piercing to side armour picks the effect. For 100 mm of armour, piercing up to 120
// stays outside and goes to deckAADamage, more than that reaches the magazine test or the hull,
// and above 300 an "AP" or "APC" shell passes right through. result changes only on a magazine
// hit.
void SLBuildingUnitCombat::coastalHits(std::int32_t hitCount, const ObjectAttributeRef& shell, int& result)
{
    const int level = logDepth + 2;
    const float mass = buildingNumber(shell, "Weight") * 1000.0f;
    const auto speed = std::int32_t(buildingNumber(weapon, "StartSpeed"));
    const std::string warhead = ammoTextValue(shell, "WarHeadTyp");
    const float piercing = ammoArmourPenetration(float(speed), shell);
    logValue(level, "MaxArmourPiercing", piercing);
    const bool armourPiercing = warhead == "AP" || warhead == "APC";
    if (armourPiercing && piercing > 3.0f * targetArmour)
    {
        // A shell that passes through does not burst inside, so only a third of its kinetic energy
        // counts. One hit with a mass of 100000 at 800 m/s gives 0.05 * 640000 / 3, about 10667.
        const float through = float(hitCount) * 5e-7f * mass * float(speed) * float(speed) * 0.33333334f;
        damage += through;
        logValue(level, "ThroughArmourPiercingDamage", through);
        return;
    }
    const float explosive = buildingNumber(shell, "WeightExplosive") * 1000.0f;
    // "Frag" ends here whatever its piercing. The negated comparison also sends a piercing that is
    // not a number this way.
    if (warhead == "Frag" || !(piercing > 1.2f * targetArmour))
        return deckAADamage(hitCount, shell, explosive, mass, speed);
    // One chance in a hundred per hit, so 3 hits give 3 percent. The draw is made only for shells
    // that got through the armour.
    if (OgreExt::Math::UnitRandom() < float(hitCount) * 0.01f)
    {
        logValue(level, "AmmoStorageHit", true);
        result = sinkTarget();
        return;
    }
    gatherHullHit(level, "ArmourPiercingDamage", hitCount, explosive, mass, speed);
}

// The order of the weapon's "Ammo" list is the order of preference: the first missile in stock is
// chosen, and an empty string means none is left. The store must be set.
std::string SLBuildingUnitCombat::storedMissile() const
{
    for (const std::string& name : buildingSplit(getStringAttribute(weapon, "Ammo", ""), ';'))
        if (!name.empty() && store->getCount("Ammos", name) > 0)
            return name;
    return std::string();
}

bool SLBuildingUnitCombat::missileWorks(const ObjectAttributeRef& missile) const
{
    const int level = logDepth + 2;
    // "Unreliability" is in thousandths: 50 fails one launch in twenty. The jamming draw below is
    // made only for a missile that passes this one.
    if (buildingNumber(missile, "Unreliability") * 0.001f > OgreExt::Math::UnitRandom())
    {
        logValue(level, "ReliabilityTest", false);
        return false;
    }
    if (OgreExt::Math::UnitRandom() < battle.getJammingChance(target->getPlayerId()))
    {
        logValue(level, "JammerTest", false);
        return false;
    }
    return true;
}

int SLBuildingUnitCombat::antiShipMissileShooting()
{
    int result = NO_COMBAT;
    battle.writeXmlObject(logDepth + 1, "antiShipMissileShooting()");
    const std::string name = storedMissile();
    const ObjectAttributeRef missile = buildingChild(ammosParams, name);
    // An entry lacking one of these values is not fired: the missile stays in the store and the
    // result stays NO_COMBAT.
    const bool described =
        missile && hasRequired(missile, "Ammos." + name,
                               {"Unreliability", "Weight", "WeightExplosive", "MaxSpeed", "DamagePlace"}, BUILDING_LOG);
    if (name.empty())
        logValue(logDepth + 2, "Ammo", std::string("No"));
    else if (!missile)
        requiredEntry(ammosParams, "Ammos", name, BUILDING_LOG);
    else if (described)
    {
        // Taken before the reliability and jamming tests, so a missile that fails them is spent
        // all the same and the engagement counts.
        store->takeCount("Ammos", name, 1);
        logValue(logDepth + 2, "Ammo", name);
        if (missileWorks(missile))
            antiShipMissileHit(missile, result);
        else
            result = TARGET_NOT_DESTROYED;
    }
    battle.writeXmlObject(logDepth + 1, "");
    return result;
}

void SLBuildingUnitCombat::antiShipMissileHit(const ObjectAttributeRef& missile, int& result)
{
    const int level = logDepth + 2;
    result = TARGET_NOT_DESTROYED;
    impactAngle = float(BUILDING_PI / 2.0);
    // At a right angle the sine is 1 and the cosine practically 0, so the width drops out: a
    // length of 150 gives 150 * 150 / 3 = 7500.
    const float eprAcross = (std::sin(impactAngle) * targetLength + std::cos(impactAngle) * targetWidth)
                            * targetLength * 0.33333334f;
    const float chance = ammoDispersion(missile, ammoNameClass(missile->getName()));
    const bool hit = OgreExt::Math::UnitRandom() < chance;
    logValue(level, "TargEpr", eprAcross);
    logValue(level, "HitProb", chance);
    logValue(level, "Hit", hit);
    if (!hit)
        return;
    const float mass = buildingNumber(missile, "Weight") * 1000.0f;
    const float explosive = buildingNumber(missile, "WeightExplosive") * 1000.0f;
    const auto speed = std::int32_t(buildingNumber(missile, "MaxSpeed"));
    const std::string place = ammoTextValue(missile, "DamagePlace");
    // "Deck" and "Side" settle the place without a draw; any other text leaves it to an even
    // chance.
    const bool deck = place == "Deck" || (place != "Side" && OgreExt::Math::UnitRandom() < 0.5f);
    // Must precede the comparison below, which asks for more than twice the armour of the place
    // that was hit. With 50 mm, a piercing of 100 still goes to deckAADamage.
    targetArmour = deck ? armourDeck : armourSide;
    const float piercing = ammoArmourPenetration(float(speed), missile);
    logValue(level, "Armour", targetArmour);
    logValue(level, "MaxArmourPiercing", piercing);
    if (!(2.0f * targetArmour < piercing))
        return deckAADamage(1, missile, explosive, mass, speed);
    if (hitAmmoStorage(1, explosive, mass, speed))
        result = sinkTarget();
}

// Needs both the side named "usa" and its technology "RadioProxi"; without the AI object or the
// player the answer is no.
bool SLBuildingUnitCombat::proximityFuses() const
{
    const std::uint8_t side = base->getPlayerId();
    if (!theSLMainAI || theSLMainAI->getPlayerName(side) != "usa")
        return false;
    const SLPlayer* player = theSLMainAI->getPlayer(side);
    return player && player->hasTechnology("RadioProxi");
}

// A "_VT" shell is used only if the side has the fuses and the entry exists; otherwise the gun
// falls back to "_Fr". proximity is cleared first, so it is defined on every return and true only
// together with a "_VT" shell.
ObjectAttributeRef SLBuildingUnitCombat::bigGunShell(bool& proximity) const
{
    const std::string name = getStringAttribute(weapon, "Ammo", "");
    proximity = false;
    if (name.empty())
        return ObjectAttributeRef();
    if (proximityFuses())
        if (const ObjectAttributeRef shell = buildingChild(ammosParams, name + "_VT"))
        {
            proximity = true;
            return shell;
        }
    return buildingChild(ammosParams, name + "_Fr");
}

// Cuts the number of shots down to a whole one, which is why callers add 0.5 to round to the
// nearest. It also charges the store, so it may be called only once for each volley.
std::int32_t SLBuildingUnitCombat::firedShells(float shots)
{
    const float weight = buildingNumber(weapon, "AmmoWeight") * 0.001f;
    const std::int32_t fired = weight > 0.0f ? ammoLimitedShots(*store, std::int32_t(shots), weight) : 0;
    store->take("Ammos", "Ammo", double(float(fired) * weight));
    return fired;
}

int SLBuildingUnitCombat::antiAircraftBigGunShooting(float calibre)
{
    logValue(logDepth + 1, "Distance", approachDistance);
    // Big guns reach from just above 500 m to 12000 m. Aircraft whose passes are set to 500 m or
    // less are left to the smaller calibres.
    if (approachDistance <= 500.0f || approachDistance > 12000.0f || calibre < 75.0f || calibre > 127.0f
        || !gunValues({"ROF", "AmmoWeight", "StartSpeed"}))
        return NO_COMBAT;
    battle.writeXmlObject(logDepth + 1, "antiAircraftBigGunShooting()");
    int result = TARGET_NOT_DESTROYED;
    bool proximity = false;
    const ObjectAttributeRef shell = bigGunShell(proximity);
    if (!shell || !hasRequired(shell, "Ammos." + shell->getName(), {"Weight", "WeightExplosive"}, BUILDING_LOG))
    {
        logValue(logDepth + 2, "AmmoCount", std::string("NoAmmo"));
        result = NO_COMBAT;
    }
    else
        bigGunVolley(shell, proximity);
    battle.writeXmlObject(logDepth + 1, "");
    return result;
}

// Shells that hit directly and shells that burst nearby are counted apart: direct hits come first,
// and only the rest can throw splinters, so no shell is counted twice.
void SLBuildingUnitCombat::bigGunVolley(const ObjectAttributeRef& shell, bool proximity)
{
    const int level = logDepth + 2;
    const auto speed = std::int32_t(buildingNumber(weapon, "StartSpeed"));
    const float mass = buildingNumber(shell, "Weight") * 1000.0f;
    const float explosive = buildingNumber(shell, "WeightExplosive") * 1000.0f;
    const float miss = OgreExt::Math::UnitRandom() * accuracy * approachDistance;
    const float spread = getFloatAttribute(weapon, "Dispersion", 10.0f) * 0.001f * approachDistance * 0.33333334f;
    const float chance = hitProbability(miss, spread, targetEpr);
    // "ROF" is per minute and fireTime in seconds, hence the sixtieth. 6 guns firing for 30 s at
    // 15 make 45 shells.
    const std::int32_t fired =
        firedShells(float(gunCount) * fireTime * buildingNumber(weapon, "ROF") * 0.016666668f + 0.5f);
    const std::int32_t direct = randomRound(float(fired) * chance);
    logValue(level, "AmmoName", shell->getName());
    logValue(level, "AmmoCount", fired);
    logValue(level, "Mat", miss);
    logValue(level, "HitProb", chance);
    logValue(level, "DirectHits", direct);
    if (direct > 0)
    {
        const float dealt = armouredCombatDamage(targetArmour, direct, explosive, mass, speed);
        damage += dealt;
        logValue(level, "DirectDamage", dealt);
    }
    logValue(level, "MaxArmourPiercing", ammoArmourPenetration(float(speed), shell));
    const std::int32_t rest = fired - direct;
    const std::int32_t splinters = proximity ? proximitySplinters(miss, spread, mass, rest)
                                             : timeFusedSplinters(miss, spread, mass, rest);
    if (splinters != 0)
    {
        // Splinters are passed through the same damage rule as shells, but with no explosive and a
        // fixed small mass and speed.
        const float dealt = armouredCombatDamage(targetArmour, splinters, 0.0f, 0.01f, 835);
        damage += dealt;
        logValue(level, "SplintersCount", splinters);
        logValue(level, "SplintersDamage", dealt);
    }
}

// Two bell curves shrink the effect: the aim error against the spread, and a drawn burst error
// from 0 to 100 with a deviation of 20. With no aim error, u = 0, a spread of 20 and an area of
// 14, reach is 14 and the divisor 62.83 * 20 / 28 - 1, about 43.9.
std::int32_t SLBuildingUnitCombat::timeFusedSplinters(float miss, float spread, float mass, std::int32_t rest) const
{
    const double u = OgreExt::Math::UnitRandom();
    const double s = spread;
    const double offAim = s > 0.0 ? std::exp(-double(miss) * miss / (2.0 * s * s)) : 0.0;
    const double reach = offAim * std::exp(-0.00125 * (100.0 * u) * (100.0 * u)) * targetEpr;
    // A spread of 0, or errors so large that the curves vanish, end here before reach is divided
    // by.
    if (!(reach > 0.0))
        return 0;
    // A burst so close that the divisor falls to 1 or below gives the most
    // splinters the law allows, never a negative or endless count.
    const double divisor = std::max(20.0 * BUILDING_PI * s / (2.0 * reach) - 1.0, 1.0);
    // The cap keeps the conversion within the range of a 32-bit integer.
    return std::int32_t(std::min(double(rest) * 25.0 * mass / divisor, 1.0e9));
}

std::int32_t SLBuildingUnitCombat::proximitySplinters(float miss, float spread, float mass, std::int32_t rest) const
{
    // The enlarged area counts shells that pass close enough to set off the fuse, not only those
    // that would strike.
    const float chance = hitProbability(miss, spread, targetEpr + BUILDING_BURST_AREA);
    const std::int32_t bursts = randomRound(float(rest) * chance);
    // Splinters spread over a sphere, so the share meeting the target falls with the square of the
    // burst's distance, which the loop divides by.
    const double perBurst = 200.0 * double(mass) * targetEpr / (4.0 * BUILDING_PI);
    double splinters = 0.0;
    for (std::int32_t i = 0; i < bursts; ++i)
    {
        const double u = OgreExt::Math::UnitRandom();
        // Squaring the draw favours close bursts: the distance runs from 3 to 18, and u = 0.5
        // gives 6.75.
        const double d = 3.0 + 15.0 * u * u;
        splinters = std::trunc(splinters + perBurst / (d * d));
    }
    return std::int32_t(std::min(splinters, 1.0e9));
}

int SLBuildingUnitCombat::antiAircraftGunShooting(float calibre)
{
    logValue(logDepth + 1, "Distance", approachDistance);
    // Guns from 7 to under 30 mm reach 3000 m, and those from 35 to under 75 mm reach the 5500 m
    // tested below. A calibre in neither band does not engage.
    const bool light = calibre >= 7.0f && calibre < 30.0f && approachDistance <= 3000.0f;
    const bool medium = calibre >= 35.0f && calibre < 75.0f;
    if (approachDistance > 5500.0f || !(light || medium) || !gunValues({"ROF", "AmmoWeight", "StartSpeed"}))
        return NO_COMBAT;
    const int level = logDepth + 2;
    battle.writeXmlObject(logDepth + 1, "antiAircraftGunShooting()");
    const std::string name = getStringAttribute(weapon, "Ammo", "");
    ObjectAttributeRef shell;
    // The order of the suffixes is the order of preference: the first entry found is kept and the
    // others are not looked up.
    for (const char* suffix : {"_AP", "_HE", "_Fi", "_Com"})
        if (!shell && !name.empty())
            shell = buildingChild(ammosParams, name + suffix);
    int result = NO_COMBAT;
    if (!shell || !hasRequired(shell, "Ammos." + shell->getName(), {"Weight", "WeightExplosive"}, BUILDING_LOG))
        logValue(level, "AmmoCount", std::string("NoAmmo"));
    else
    {
        result = TARGET_NOT_DESTROYED;
        const auto speed = std::int32_t(buildingNumber(weapon, "StartSpeed"));
        const float rate = buildingNumber(weapon, "ROF");
        float miss = OgreExt::Math::UnitRandom() * accuracy * approachDistance;
        // Only light guns depend on the crew's skill here: an experience of 1 makes the aim error
        // five times as large, and 5 leaves it unchanged.
        if (light)
            miss = miss / attackerExperience * 5.0f;
        const float spread = getFloatAttribute(weapon, "Dispersion", 10.0f) * 0.001f * approachDistance * 0.33333334f;
        const float chance = hitProbability(miss, spread, targetEpr);
        float perBarrel = fireTime * rate * 0.016666668f;
        // Fire at a manoeuvring target runs at a third of the rate, 1/180 instead of 1/60. It
        // applies when there is a manoeuvre time and either no steady fire time or a manoeuvring
        // target. With times of 0 and 5 s and a "ROF" of 120, each barrel fires 3.33 shells, so 4
        // guns fire 13.
        if (manoeuvreFireTime > 0.01f && (fireTime <= 0.01f || targetManoeuvres))
            perBarrel = manoeuvreFireTime * rate * 0.0055555557f;
        const std::int32_t fired = firedShells(perBarrel * float(gunCount) + 0.5f);
        const std::int32_t hitCount = randomRound(float(fired) * chance);
        logValue(level, "TargManoeuvre", targetManoeuvres);
        logValue(level, "AmmoName", shell->getName());
        logValue(level, "AmmoCount", fired);
        logValue(level, "Mat", miss);
        logValue(level, "HitProb", chance);
        logValue(level, "Hits", hitCount);
        if (hitCount > 0)
        {
            const float mass = buildingNumber(shell, "Weight") * 1000.0f;
            const float dealt = armouredCombatDamage(targetArmour, hitCount,
                                                     buildingNumber(shell, "WeightExplosive") * 1000.0f, mass, speed);
            damage += dealt;
            logValue(level, "Damage", dealt);
            logValue(level, "MaxArmourPiercing", ammoArmourPenetration(float(speed), shell));
        }
    }
    battle.writeXmlObject(logDepth + 1, "");
    return result;
}

int SLBuildingUnitCombat::antiAircraftMissileShooting()
{
    logValue(logDepth + 1, "Distance", approachDistance);
    // Passes set to 500 m, as for aircraft that are not bombers, give a launcher no time to
    // engage.
    if (approachDistance <= 500.0f)
        return NO_COMBAT;
    const int level = logDepth + 2;
    battle.writeXmlObject(logDepth + 1, "antiAircraftMissileShooting()");
    int result = NO_COMBAT;
    const std::string name = storedMissile();
    const ObjectAttributeRef missile = buildingChild(ammosParams, name);
    const bool described =
        missile && hasRequired(missile, "Ammos." + name,
                               {"Range", "Unreliability", "Weight", "WeightExplosive", "MaxSpeed"}, BUILDING_LOG);
    if (!missile)
        logValue(level, "AmmoCount", std::string("NoAmmo"));
    else if (!described)
        result = NO_COMBAT;
    else if (buildingNumber(missile, "Range") * 1000.0f < approachDistance)
        logValue(level, "OutOfRange", true);
    else
    {
        store->takeCount("Ammos", name, 1);
        logValue(level, "AmmoName", name);
        result = TARGET_NOT_DESTROYED;
        if (missileWorks(missile))
            samStrike(name, missile);
    }
    battle.writeXmlObject(logDepth + 1, "");
    return result;
}

// Two chances in turn: a direct hit, and only if that fails a burst near enough to throw
// splinters. Each sets damage outright, so at most one of them counts.
void SLBuildingUnitCombat::samStrike(const std::string& name, const ObjectAttributeRef& missile)
{
    const int level = logDepth + 2;
    const float mass = buildingNumber(missile, "Weight") * 1000.0f;
    const float explosive = buildingNumber(missile, "WeightExplosive") * 1000.0f;
    const auto closing = std::int32_t(buildingNumber(missile, "MaxSpeed") - BUILDING_KMH_TO_MS * targetSpeed);
    const std::string code = ammoNameLastPart(name);
    // A "Fighter" evades far better than other types: with an experience of 3 the chances are 0.7
    // and about 0.33, with 1 they are 0.1 and 0.
    const float evasion =
        targetTypeName == "Fighter" ? 1.0f - 0.9f / targetExperience : 0.5f - 0.5f / targetExperience;
    const bool evading = OgreExt::Math::UnitRandom() < evasion;
    const float chance = missileHitProbability(code, targetEpr, approachDistance, attackerExperience, evading,
                                               missileMiss, missileSpread);
    const bool hit = OgreExt::Math::UnitRandom() < chance;
    logValue(level, "TargManoeuvre", evading);
    logValue(level, "Mat", missileMiss);
    logValue(level, "Sig", missileSpread);
    logValue(level, "HitProb", chance);
    logValue(level, "Hit", hit);
    if (hit)
    {
        damage = missileDamage(1, explosive, mass, closing);
        return logValue(level, "DirectDamage", damage);
    }
    // Same test with the burst's area added to the target's. missileMiss and missileSpread are
    // handed over again, and the burst distance below uses them as this call leaves them.
    const float near = missileHitProbability(code, targetEpr + BUILDING_BURST_AREA, approachDistance,
                                             attackerExperience, evading, missileMiss, missileSpread);
    logValue(level, "DistBlowingUpHitProb", near);
    if (!(OgreExt::Math::UnitRandom() < near))
        return;
    const float u = OgreExt::Math::UnitRandom();
    // The burst lies at the miss distance plus up to three times the spread, more often close: a
    // miss of 5 and a spread of 4 with u = 0.5 give 5 + 12 * 0.25 = 8.
    const double burst = double(missileMiss) + 3.0 * double(missileSpread) * u * u;
    // The part of the splinter sphere that the target covers at that distance. A mass of 1000, an
    // area of 14 and a burst at 8 give about 1740 splinters; the cap below holds back the huge
    // values of a very close burst.
    const double share = double(mass) * targetEpr * 100.0 / (4.0 * BUILDING_PI * burst * burst);
    const auto splinters = std::int32_t(std::min(share, 1.0e9));
    damage = missileDamage(splinters, 0.0f, 0.01f, 835);
    logValue(level, "DistPodr", float(burst));
    logValue(level, "SplintersHits", splinters);
    logValue(level, "SplintersDamage", damage);
}
