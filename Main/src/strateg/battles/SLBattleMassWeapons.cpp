/*
 * Carries out nuclear and biological strikes on the battle's base. useMassWeapons counts each
 * carrier down and, when its time has come, spends the matching warheads from its loadout and
 * hold. A nuclear bomb then hits buildings, units and the zone in turn, and the morale of the
 * other players falls once for the whole load; a biological drop only spends the bombs, and its
 * effect comes from the mortality processes started with the first announcement. Buildings and
 * units can vanish in the middle of a strike, so the loops walk copies and look things up again.
 */
#include "SLBattle.h"

#include "CargoHold.h"
#include "Log.h"
#include "OgreExt/Math.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLMessageManager.h"
#include "SLRandom.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"
#include "TreeValues.h"
#include "ValueText.h"

#include <algorithm>

namespace
{
const char* const DESTROY_BUILDING = "SLBattle::destroyBaseBuilding";
const char* const MASS_WEAPON_VALUES = "SLBattle::dropNuclearBombs";
// How long a struck base's people go on dying, in strategic minutes.
constexpr std::int32_t MORTALITY_MINUTES = 129600;
// Kinds passed to addMortalityProcess: a nuclear strike starts one process, a biological one two.
// The 129600 minutes of each make 90 days.
constexpr std::int32_t NUCLEAR_MORTALITY = 1;
constexpr std::int32_t FIRST_BIO_MORTALITY = 2;
constexpr std::int32_t SECOND_BIO_MORTALITY = 3;
// A zone keeps at least this many people after a strike, unless it had no
// more.
constexpr std::int32_t ZONE_LOSS_FLOOR = 50000;
// A mood shaken to this or lower is redrawn among the shocked.
constexpr float SHATTERED_MOOD = 0.005f;
// An aircraft in a formation is harder to hit than one parked on its own.
constexpr float FORMED_AIRCRAFT_SHARE = 0.33333334f;

// Returns a sorted copy, so the caller may remove children while it walks the names, and the
// random draws fall on them in a fixed order. A null node gives an empty list.
std::vector<std::string> childNames(const ObjectAttributeRef& node)
{
    std::vector<std::string> names;
    if (node)
        for (auto child = node->childrenBegin(); child != node->childrenEnd(); ++child)
            names.push_back(child->first);
    std::sort(names.begin(), names.end());
    return names;
}

float shockedMood()
{
    return OgreExt::Math::RangeRandom(0.05f, 0.12f);
}

// A mood of 0.8 with a drop of 0.3 becomes 0.5; a mood of 0.3 would reach 0 and is redrawn between
// 0.05 and 0.12 instead.
float shakenMood(float mood, float drop)
{
    const float shaken = mood - drop;
    return shaken <= SHATTERED_MOOD ? shockedMood() : shaken;
}

void postMassWeaponMessage(const char* key, const SLBattle& battle)
{
    if (theSLMessageManager)
        theSLMessageManager->postMessage(key, u"\n" + makeBattleTitle(battle), StringW());
}
}

void SLBattle::useMassWeapons(int kind)
{
    std::map<std::int32_t, std::int32_t>& carriers =
        kind == MASS_WEAPON_BIOLOGICAL ? bioBombCarriers : nuclearBombCarriers;
    // The ids are copied because entries are erased during the walk. Each one is looked up again,
    // so an entry that has gone meanwhile is skipped.
    std::vector<std::int32_t> ids;
    for (const auto& entry : carriers)
        ids.push_back(entry.first);
    for (std::int32_t unitId : ids)
    {
        const auto entry = carriers.find(unitId);
        // The test also does the counting: a carrier with 3 strikes on the third call. One that is
        // held back below keeps its entry with a count of 0 or less, so each later call tries it
        // again.
        if (entry == carriers.end() || --entry->second > 0)
            continue;
        const UnitRef unit = lookUpUnit(unitId);
        if (!unit)
        {
            carriers.erase(entry);
            continue;
        }
        // Never on one's own base; and without a base neither weapon has
        // anything to strike, so the carrier keeps it.
        if (!base || base->getPlayerId() == unit->getPlayerId())
            continue;
        const std::int32_t dropped = kind == MASS_WEAPON_NUCLEAR ? dropNuclearBombs(unit) : dropBioBombs(unit);
        announceMassWeapon(kind, *unit, dropped);
        // Erased by id and not through the iterator: should the strike have removed the entry
        // already, this does nothing, while the iterator would be invalid.
        carriers.erase(unitId);
    }
}

void SLBattle::announceMassWeapon(int kind, const SLUnit& unit, std::int32_t dropped)
{
    const bool local = theSLMainAI && unit.getPlayerId() == theSLMainAI->getMyPlayerId();
    // Four counters: the local player's two come first, those of all other players share the next
    // two. The kind must be 0 or 1 to stay within its pair.
    std::int32_t& notices = massWeaponNotices.at(std::size_t((local ? 0 : 2) + kind));
    // Message and mortality follow only the first successful drop of this kind by this side. A
    // carrier that dropped nothing leaves the counter at 0, so a later one can still set them off.
    if (dropped > 0 && notices == 0)
    {
        if (kind == MASS_WEAPON_NUCLEAR)
        {
            if (base)
                base->addMortalityProcess(NUCLEAR_MORTALITY, MORTALITY_MINUTES);
            postMassWeaponMessage(local ? "IDS_MSG_OnNuclearBombingMyPlayer" : "IDS_MSG_OnNuclearBombingEnemy", *this);
        }
        else
        {
            if (base)
            {
                base->addMortalityProcess(FIRST_BIO_MORTALITY, MORTALITY_MINUTES);
                base->addMortalityProcess(SECOND_BIO_MORTALITY, MORTALITY_MINUTES);
            }
            postMassWeaponMessage(local ? "IDS_MSG_OnBioBombingMyPlayer" : "IDS_MSG_OnBioBombingEnemy", *this);
        }
    }
    notices += dropped;
}

// Returns the number spent, with fractions cut off: 2.9 gives 2. Ammunition that is unknown, has
// another warhead or amounts to less than one piece is left untouched and gives 0. The unit must
// have a loadout, which both callers check.
std::int32_t SLBattle::spendWarheads(SLUnit& unit, const std::string& ammo, float amount, const char* warhead)
{
    const std::int32_t count = std::int32_t(amount);
    const ObjectAttributeRef params = getChildObject(ammosParams, ammo, false);
    if (count == 0 || !params || getStringAttribute(params, "WarHeadTyp", "") != warhead)
        return 0;
    // The same count leaves the rack and the hold, so the two records stay in step.
    unit.getLoadout()->spend(ammo, count);
    if (CargoHold* hold = unit.getCargoHold())
        hold->takeCount("Ammos", ammo, count);
    return count;
}

std::int32_t SLBattle::dropBioBombs(UnitRef unit)
{
    if (!unit || !unit->getLoadout())
        return 0;
    std::int32_t dropped = 0;
    // Spending changes the amounts under the walk.
    const SLAmmoAmounts amounts = unit->getLoadout()->getLoadedAmounts();
    for (const auto& entry : amounts)
        dropped += spendWarheads(*unit, entry.first, entry.second, "Biolog");
    return dropped;
}

std::int32_t SLBattle::dropNuclearBombs(UnitRef unit)
{
    if (!unit || !unit->getLoadout())
        return 0;
    // The bomber may be among the units its own bombs destroy.
    const std::uint8_t bomber = unit->getPlayerId();
    std::int32_t dropped = 0;
    const SLAmmoAmounts amounts = unit->getLoadout()->getLoadedAmounts();
    for (const auto& entry : amounts)
    {
        const std::int32_t count = spendWarheads(*unit, entry.first, entry.second, "Atom");
        dropped += count;
        // Every bomb makes a full pass, so the second one meets the buildings, units and people
        // that the first has left.
        for (std::int32_t bomb = 0; bomb < count; ++bomb)
        {
            nukeBuildings();
            nukeUnits(bomber);
            nukeZone();
        }
    }
    // Runs once per call and not once per bomb, so a larger load does not lower morale further.
    shakeMorale(bomber);
    return dropped;
}

// The child is tested before it is read, so a stored 0 passes quietly and only a missing value is
// reported. The set's insert succeeds once for each owner and key, which limits the warning.
std::int32_t SLBattle::massWeaponValue(const ObjectAttributeRef& node, const std::string& owner, const char* key)
{
    if (node && node->getChild(key))
        return getIntAttribute(node, key, 0);
    // Told once a battle: a missing value would otherwise flood the log.
    if (missingMassWeaponValues.insert(owner + "." + key).second)
        logWarning(MASS_WEAPON_VALUES, owner + " has no \"" + key + "\"; battle " + std::to_string(id)
                                           + " takes it as 0");
    return 0;
}

std::int32_t SLBattle::buildingKindValue(const std::string& kind, const char* key)
{
    const ObjectAttributeRef kinds = getChildObject(SLLevelHost::get()->getGameParams(), "Buildings", false);
    return massWeaponValue(getChildObject(kinds, kind, false), "Building kind " + kind, key);
}

void SLBattle::nukeBuildings()
{
    for (const std::string& kind : childNames(baseBuildingTree))
    {
        const ObjectAttributeRef kindNode = getChildObject(baseBuildingTree, kind, false);
        // The value is in thousandths, so 300 means 0.3. It acts twice: as the chance of outright
        // destruction and as the share of full health that a surviving building loses. At a full
        // health of 1000 that is 300, so a building with 300 or less falls whatever the draw.
        const float chance = float(buildingKindValue(kind, "Nuc_Dest_Prob")) * 0.001f;
        const float maxHealth = float(massWeaponValue(kindNode, "Building kind " + kind, "MaxHealth"));
        const ObjectAttributeRef buildings = getChildObject(kindNode, "Buildings", false);
        for (const std::string& name : childNames(buildings))
        {
            const ObjectAttributeRef building = getChildObject(buildings, name, false);
            // Drawn before any test, so each building uses one random number whatever becomes of
            // it.
            const float draw = OgreExt::Math::UnitRandom();
            const float health = getFloatAttribute(building, "Health", 0.0f) - maxHealth * chance;
            // A chance of 0 must not destroy on a draw of exactly 0, hence the separate test.
            if ((chance > 0.0f && draw <= chance) || health <= 0.0f)
                destroyBaseBuilding(kind + ".Buildings." + name);
            else
                writeChildValue<FloatAttribute>(building, "Health", health);
        }
    }
}

// Aircraft use fixed chances: 0.9, or 0.3 on the bomber's own side, and a third of that when in a
// formation or a fight. Other units use their type's value in thousandths, halved for the bomber's
// own side: 600 gives 0.6 or 0.3.
float SLBattle::nuclearChance(const SLUnit& unit, bool bombersOwn)
{
    if (unit.isAirplane())
    {
        const float exposed = bombersOwn ? 0.3f : 0.9f;
        return unit.getFormationId() == -1 && !unit.isInFighting() ? exposed : exposed * FORMED_AIRCRAFT_SHARE;
    }
    const ObjectAttributeRef type = unit.getTypeNode();
    const std::string typeName = type ? type->getName() : std::string("?");
    return float(massWeaponValue(type, "Ship type " + typeName, "Nuc_Dest_Prob")) * (bombersOwn ? 0.5f : 1.0f)
           * 0.001f;
}

// Strikes the formations of all sides, the bomber's own included. Formations are checked against
// the live set and units are looked up one by one, since an earlier death may have removed them.
void SLBattle::nukeUnits(std::uint8_t bomber)
{
    for (std::size_t player = 0; player < Formations.size(); ++player)
    {
        // A unit's death may take an emptied formation out of the set.
        const std::set<std::int32_t> ids = Formations[player];
        for (std::int32_t formationId : ids)
        {
            const SLFormation* formation =
                Formations[player].count(formationId) != 0 ? lookUpFormation(formationId) : nullptr;
            if (!formation)
                continue;
            const std::vector<std::int32_t> unitIds = formation->getAllUnits();
            for (std::int32_t unitId : unitIds)
                if (const UnitRef unit = lookUpUnit(unitId))
                    nukeUnit(std::uint8_t(player), unit, player == bomber);
        }
    }
}

// The chance is also the share of full health lost: at 0.3 and a full health of 200 a survivor
// loses 60, and a unit with 60 or less dies without regard to the draw.
void SLBattle::nukeUnit(std::uint8_t player, const UnitRef& unit, bool bombersOwn)
{
    const float chance = nuclearChance(*unit, bombersOwn);
    const float draw = OgreExt::Math::UnitRandom();
    const float damage = chance * unit->getMaxHealth();
    if ((chance > 0.0f && draw <= chance) || damage >= unit->getHealth())
    {
        killUnit(player, unit, "Nuke");
        return;
    }
    // Anti-air vitality suffers double the share, but at most 98 percent: a chance of 0.3 takes
    // 0.6, one of 0.9 takes 0.98.
    unit->takeDamage(damage, std::min(2.0f * chance, 0.98f) * unit->getMaxAAVitality());
    if (!bombersOwn)
        unit->getMen().setMood(0.1f);
}

void SLBattle::nukeZone()
{
    const std::shared_ptr<SLZone> zone =
        base && theSLZoneManager ? theSLZoneManager->getZone(base->getZoneId()) : std::shared_ptr<SLZone>();
    if (!zone)
        return;
    const std::int32_t people = zone->getPopulation();
    // The floor is the smallest loss, not the smallest remainder. Of 1000000 people a fifth,
    // 200000, are lost; of 100000 a fifth would be 20000, so 50000 are lost instead.
    const std::int32_t loss = std::max(std::int32_t(double(people) * 0.2), ZONE_LOSS_FLOOR);
    // A zone with no more people than the loss keeps a random remnant below about one percent:
    // 40000 people give a divisor of 401, so at most 400 stay. The added 1.0 keeps the divisor
    // above 0 for an empty zone.
    if (people > loss)
        zone->setPopulation(people - loss);
    else
        zone->setPopulation(slRandom() % std::int32_t(double(people) * 0.01 + 1.0));
}

// Reaches beyond the battle to all bases and units that do not belong to the bomber. The struck
// base is set straight to a shocked mood; the others lose 0.5 if it was a metropoly, else 0.3.
void SLBattle::shakeMorale(std::uint8_t bomber)
{
    if (!base)
        return;
    const float drop = base->isMetropoly() ? 0.5f : 0.3f;
    if (theSLBaseManager)
        for (const auto& entry : theSLBaseManager->getBases())
        {
            SLBase* other = entry.second.get();
            if (!other || other->getPlayerId() == bomber)
                continue;
            SLMen& people = other->getMen();
            people.setMood(other == base ? shockedMood() : shakenMood(people.getMood(), drop));
        }
    if (!theSLUnitManager)
        return;
    std::vector<UnitRef> units;
    theSLUnitManager->getAllUnits(units);
    for (const UnitRef& unit : units)
        if (unit->getPlayerId() != bomber)
            unit->getMen().setMood(shakenMood(unit->getMen().getMood(), drop));
}

// Expects "kind.Buildings.name", as nukeBuildings builds it; a path with fewer than three parts is
// logged and changes nothing. The building leaves the battle's tree even when there is no base to
// be told of it.
void SLBattle::destroyBaseBuilding(const std::string& path)
{
    const std::vector<std::string> parts = splitList(path, '.');
    if (parts.size() < 3)
    {
        logError(DESTROY_BUILDING, "Battle " + std::to_string(id) + " cannot destroy \"" + path
                                       + "\": a building is named by its kind, \"Buildings\" and its name");
        return;
    }
    const std::string& kind = parts[0];
    const ObjectAttributeRef buildings = getChildObject(getChildObject(baseBuildingTree, kind, false), parts[1], false);
    if (buildings)
        buildings->removeChild(parts[2]);
    if (!base)
        return;
    base->onBuildingLost(kind);
    SLMen& people = base->getMen();
    const std::int32_t total = people.getTotal();
    // Leaves before the division below, which needs a total above 0.
    if (total <= 0)
        return;
    // Capped at the people present, so that staff divided by total cannot exceed 1.
    const std::int32_t staff = std::min(buildingKindValue(kind, "Personal"), total);
    people.scale(OgreExt::Math::RangeRandom(0.0f, 0.2f) * float(staff) / float(total));
}
