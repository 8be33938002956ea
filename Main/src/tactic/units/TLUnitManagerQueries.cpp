// The unit manager's lookups and switches over groups of units: what
// mission scripts, the level's victory test and the unit kinds ask.

#include "Log.h"
#include "StringUtils.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>

namespace
{
// Answers questions about groups of units and switches settings for a whole player's units. The
// counting lookups pass a test to collectUnits, which walks the registry, counts the matches and
// fills a list if one is given. The lookups by type name first sort the name into ships, aircraft,
// both or a single template, then hand over to a narrower lookup. Those built on the local side
// treat every other player number as an enemy, while arePlayersEnemies also weighs network play
// and teams. The switches walk the same registry and change the units in place.
bool isPlane(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }
// True when any of the given bits is set, so two flags joined with | ask for either of them.
bool hasFlag(const TLUnit& unit, std::uint32_t flag) { return (unit.Flags & flag) != 0; }
bool isShipOrPlane(const TLUnit& unit) { return unit.isShip() || isPlane(unit); }

// Without a host the local side is player 0.
std::int32_t localSide()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getMySidePlayerNum() : 0;
}

// The local side differs between the machines of a network game, so every
// answer built on it is suspect there; the log shows who asked.
void warnLocalSide(const char* function)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->hasNetClient())
        return;
    const std::string stars(54, '*');
    logError(function, stars);
    logError(function, std::string(function) + " used myPlayer");
    logError(function, stars);
}

// A negative player stands for all players: -1 matches every unit, 2 only those of player 2.
bool matchesPlayer(const TLUnit& unit, std::int32_t player) { return player < 0 || unit.getPlayerId() == player; }

// An aircraft's type is its template's name, the key of its entry under the
// game parameters' "Airplanes"; scripts spell it as they like.
bool isAircraftType(const TLUnit& unit, const std::string& type)
{
    // An empty type accepts every aircraft.
    return type.empty() || compareNoCase(unit.TemplateName, type);
}
}

// A null list asks for the count alone. A given list is emptied first, even when nothing matches.
// Its pointers do not own the units; the registry does.
std::int32_t TLUnitManager::collectUnits(UnitVector* out, const std::function<bool(const TLUnit&)>& test) const
{
    if (out != nullptr)
        out->clear();
    std::int32_t count = 0;
    for (const auto& [name, unit] : mUnits)
    {
        if (!test(*unit))
            continue;
        ++count;
        if (out != nullptr)
            out->push_back(unit.get());
    }
    return count;
}

// Like collectUnits, but it walks the name-ordered list and returns no count. The reserve is only
// a guess at the size that saves reallocations; more units may still be added.
void TLUnitManager::collectUnitsWhere(const std::function<bool(const TLUnit&)>& test, UnitVector& out,
                                     std::size_t reserve) const
{
    out.clear();
    out.reserve(reserve);
    for (TLUnit* unit : mUnitsInNameOrder)
        if (test(*unit))
            out.push_back(unit);
}

std::int32_t TLUnitManager::getAllUnits(UnitVector* out, std::int32_t player) const
{
    // Only -1 means all players here; any other negative number is compared like an ordinary
    // player.
    return collectUnits(out, [player](const TLUnit& unit) { return player == -1 || unit.getPlayerId() == player; });
}

// The group names are matched without regard to case, so "ship" works like "Ship". Any other text
// is taken as a template name and must match exactly.
std::int32_t TLUnitManager::getAllMyUnitsWithType(const std::string& type, UnitVector* out) const
{
    warnLocalSide("TLUnitManager::getAllMyUnitsWithType");
    if (compareNoCase(type, "Ship"))
        return getMyShips(out, false);
    // Here -1 stands for the local side, and the empty type takes in every kind of aircraft.
    if (compareNoCase(type, "Air"))
        return getPlanesByType(out, std::string(), false, -1);
    if (compareNoCase(type, "All"))
        return getShipsAndPlanes(out, 0);
    return unitsWithTemplate(type, out, false);
}

// Mirrors getAllMyUnitsWithType for the other side. A call that goes on to the ship or air lookup
// logs the local side warning twice in a network game, once under each name.
std::int32_t TLUnitManager::getAllEnemyUnitsWithType(const std::string& type, UnitVector* out) const
{
    warnLocalSide("TLUnitManager::getAllEnemyUnitsWithType");
    if (compareNoCase(type, "Ship"))
        return getAllEnemyShipUnits(out);
    if (compareNoCase(type, "Air"))
        return getAllEnemyAirUnits(out, std::string());
    if (compareNoCase(type, "All"))
        return getShipsAndPlanes(out, 1);
    return unitsWithTemplate(type, out, true);
}

std::int32_t TLUnitManager::unitsWithTemplate(const std::string& type, UnitVector* out, bool enemy) const
{
    const std::int32_t side = localSide();
    return collectUnits(out, [&](const TLUnit& unit) {
        // Unlike isAircraftType, this comparison is sensitive to case.
        if (!isShipOrPlane(unit) || unit.isDead() || unit.TemplateName != type)
            return false;
        // Units that left the battle still count against the enemy.
        return enemy ? unit.getPlayerId() != side
                     : unit.getPlayerId() == side && !hasFlag(unit, TLUnit::UF_LEFT_BATTLE);
    });
}

std::int32_t TLUnitManager::getAllEnemyShipUnits(UnitVector* out) const
{
    warnLocalSide("TLUnitManager::getAllEnemyShipUnits");
    const std::int32_t side = localSide();
    return collectUnits(out, [side](const TLUnit& unit) {
        // A unit that is both ship and ground is left out here, though getMyShips would count it
        // for the local side.
        return unit.isShip() && !unit.isGround() && unit.getPlayerId() != side && !unit.isDead()
               && !hasFlag(unit, TLUnit::UF_LEFT_BATTLE);
    });
}

std::int32_t TLUnitManager::getAllEnemyAirUnits(UnitVector* out, const std::string& type) const
{
    warnLocalSide("TLUnitManager::getAllEnemyAirUnits");
    const std::int32_t side = localSide();
    return collectUnits(out, [&](const TLUnit& unit) {
        // Inactive aircraft still count here, whereas getPlanesByType drops them.
        return isPlane(unit) && isAircraftType(unit, type) && unit.getPlayerId() != side && !unit.isDead()
               && !hasFlag(unit, TLUnit::UF_LEFT_BATTLE);
    });
}

std::int32_t TLUnitManager::getShipsAndPlanes(UnitVector* out, std::int32_t player) const
{
    return collectUnits(out, [player](const TLUnit& unit) {
        // Either flag is enough to drop a unit, so hidden units are not counted.
        return isShipOrPlane(unit) && !unit.isGround() && matchesPlayer(unit, player) && !unit.isDead()
               && !hasFlag(unit, TLUnit::UF_INACTIVE | TLUnit::UF_LEFT_BATTLE);
    });
}

// The returned count covers all living ships of the local side still in the battle; selectableOnly
// thins out just the list. With five ships of which two are selectable it returns 5 and lists 2.
std::int32_t TLUnitManager::getMyShips(UnitVector* out, bool selectableOnly) const
{
    const std::int32_t side = localSide();
    std::vector<TLUnit*> ships;
    const std::int32_t count = collectUnits(&ships, [side](const TLUnit& unit) {
        return unit.isShip() && unit.getPlayerId() == side && !unit.isDead()
               && !hasFlag(unit, TLUnit::UF_LEFT_BATTLE);
    });
    if (out != nullptr)
    {
        out->clear();
        for (TLUnit* ship : ships)
            if (!selectableOnly || ship->isSelectable())
                out->push_back(ship);
    }
    return count;
}

// Counts and lists in the same way as getMyShips: selectableOnly shortens the list, not the
// returned number.
std::int32_t TLUnitManager::getPlanesByType(UnitVector* out, const std::string& type, bool selectableOnly,
                                            std::int32_t player) const
{
    // Note that -1 means the local side here, not all players as in getAllUnits.
    const std::int32_t owner = player == -1 ? localSide() : player;
    std::vector<TLUnit*> planes;
    const std::int32_t count = collectUnits(&planes, [&](const TLUnit& unit) {
        return isPlane(unit) && isAircraftType(unit, type) && unit.getPlayerId() == owner && !unit.isDead()
               && !hasFlag(unit, TLUnit::UF_INACTIVE | TLUnit::UF_LEFT_BATTLE);
    });
    if (out != nullptr)
    {
        out->clear();
        for (TLUnit* plane : planes)
            if (!selectableOnly || plane->isSelectable())
                out->push_back(plane);
    }
    return count;
}

// Takes the units of the type lookups and keeps the damaged ones, so their type names, side rules
// and network warning apply here too. The count and the list always agree.
std::int32_t TLUnitManager::getDamagedUnitsWithType(const std::string& type, UnitVector* out, bool enemy) const
{
    std::vector<TLUnit*> units;
    if (enemy)
        getAllEnemyUnitsWithType(type, &units);
    else
        getAllMyUnitsWithType(type, &units);
    if (out != nullptr)
        out->clear();
    std::int32_t count = 0;
    for (TLUnit* unit : units)
    {
        // A unit at exactly half health is not yet damaged; one at 0.49 is.
        if (unit->getHealthFraction() >= 0.5f)
            continue;
        ++count;
        if (out != nullptr)
            out->push_back(unit);
    }
    return count;
}

std::int32_t TLUnitManager::countAliveUnits(std::int32_t player, bool withGround) const
{
    return collectUnits(nullptr, [=](const TLUnit& unit) {
        // The player is compared exactly, so a negative number does not mean all players here.
        return isShipOrPlane(unit) && unit.getPlayerId() == player && !unit.isDead()
               && (withGround || !unit.isGround()) && !hasFlag(unit, TLUnit::UF_LEFT_BATTLE);
    });
}

std::int32_t TLUnitManager::getPlanesWithoutAmmo(std::int32_t player, UnitVector* out) const
{
    return collectUnits(out, [player](const TLUnit& unit) {
        // Aircraft that carry no strike weapon are left out, since they have no ammunition to run
        // short of.
        return isPlane(unit) && !hasFlag(unit, TLUnit::UF_LEFT_BATTLE) && !unit.isDead() && unit.hasStrikeWeapon()
               && !unit.hasAnyAmmo() && matchesPlayer(unit, player);
    });
}

std::int32_t TLUnitManager::countPlanesWithAmmo(std::int32_t player) const
{
    return collectUnits(nullptr, [player](const TLUnit& unit) {
        // Looks at weapons, ammunition and owner only. Unlike getPlanesWithoutAmmo it does not ask
        // whether the aircraft is dead or has left the battle, so the two counts need not add up
        // to one total.
        return isPlane(unit) && unit.hasStrikeWeapon() && unit.hasAnyAmmo() && matchesPlayer(unit, player);
    });
}

// The result tells a name with no entry from one whose count is zero. The count is written in both
// cases, as 0 when there is no entry.
bool TLUnitManager::getPlayerLosses(const std::string& name, std::int32_t& count) const
{
    const auto it = PlayerLosses.find(name);
    count = it != PlayerLosses.end() ? it->second : 0;
    return it != PlayerLosses.end();
}

// Works as getPlayerLosses does, on the enemy's table.
bool TLUnitManager::getEnemyLosses(const std::string& name, std::int32_t& count) const
{
    const auto it = EnemyLosses.find(name);
    count = it != EnemyLosses.end() ? it->second : 0;
    return it != EnemyLosses.end();
}

float TLUnitManager::getPlayerDamageMultiplier() const
{
    const TLUnitHost* host = TLUnitHost::get();
    std::int32_t difficulty = 0;
    // A mission script sets its own balance; the profile's only counts before.
    if (host == nullptr || host->hasRunMissionScript() || !host->getDifficulty(difficulty))
        return PlayerDamageMultiplier;
    // A multiplier of 1 becomes 0.7 at difficulty 1 and 0.4 at difficulty 2; any other difficulty
    // leaves it unchanged.
    if (difficulty == 1)
        return PlayerDamageMultiplier * 0.7f;
    if (difficulty == 2)
        return PlayerDamageMultiplier * 0.4f;
    return PlayerDamageMultiplier;
}

bool TLUnitManager::areUnitsEnemies(const TLUnit& a, const TLUnit& b) const
{
    return arePlayersEnemies(a.getPlayerId(), b.getPlayerId());
}

TLUnitGrid::Players TLUnitManager::enemyPlayersOf(std::int32_t player) const
{
    TLUnitGrid::Players enemies = 0;
    // The mask has room only for players 0 to MASKED_PLAYERS - 1; an enemy with a number outside
    // that range cannot appear in it.
    for (std::int32_t other = 0; other < TLUnitGrid::MASKED_PLAYERS; ++other)
        if (arePlayersEnemies(player, other))
            enemies |= TLUnitGrid::playerBit(other);
    return enemies;
}

bool TLUnitManager::arePlayersEnemies(std::int32_t playerA, std::int32_t playerB) const
{
    const TLUnitHost* host = TLUnitHost::get();
    // Outside a network battle any two different numbers are enemies, negative ones included.
    if (host == nullptr || !host->hasNetClient() || host->isMainMenuActive())
        return playerA != playerB;
    // In a network battle a negative number is nobody's enemy. The test comes before the team
    // lookup, so that is never asked about such a player.
    if (playerA < 0 || playerB < 0)
        return false;
    // Cooperative games go by player number and do not consult the teams.
    if (host->isCooperativeGame())
        return playerA != playerB;
    return host->getPlayerTeam(playerA) != host->getPlayerTeam(playerB);
}

Ogre::Entity* TLUnitManager::markerEntity(const std::string& name) const
{
    // Ogre's getEntity throws for an unknown name, so hasEntity is asked first and a missing
    // marker comes back as null.
    return mScene->hasEntity(name) ? mScene->getEntity(name) : nullptr;
}

Ogre::Entity* TLUnitManager::getDirectUnitArrow() const { return markerEntity("DirectUnitArrow"); }

Ogre::Entity* TLUnitManager::getDirectSubUnitTargetArrow() const { return markerEntity("DirectSubUnitTargetArrow"); }

// A negative player switches the units of all players, as in the other switches below that take a
// player.
void TLUnitManager::setUnitsCanFire(std::int32_t player, bool enable)
{
    for (const auto& [name, unit] : mUnits)
        if (matchesPlayer(*unit, player))
            enable ? unit->enableFire() : unit->disableFire();
}

void TLUnitManager::setGroundUnitsFire(std::int32_t player, bool enable)
{
    for (const auto& [name, unit] : mUnits)
        if (unit->isGround() && matchesPlayer(*unit, player))
            enable ? unit->enableFire() : unit->disableFire();
}

void TLUnitManager::setFoolKoef(std::int32_t player, float value)
{
    // Dead units keep the value they had.
    for (const auto& [name, unit] : mUnits)
        if (!unit->isDead() && matchesPlayer(*unit, player))
            unit->setFoolKoef(value);
}

void TLUnitManager::setFoolNoMove(std::int32_t player, bool value)
{
    for (const auto& [name, unit] : mUnits)
        if (!unit->isDead() && matchesPlayer(*unit, player))
            unit->FoolCannotMove = value;
}

void TLUnitManager::setUnitsVisible(std::int32_t player, bool visible)
{
    for (const auto& [name, unit] : mUnits)
    {
        // Mounted units are passed over: their flags and their place among the active units stay
        // as they are.
        if (unit->Parent != nullptr || !matchesPlayer(*unit, player))
            continue;
        if (visible)
        {
            unit->resetFlags(TLUnit::UF_INACTIVE);
            unit->setFlags(TLUnit::UF_UPDATEABLE);
            unit->Flags |= TLUnit::UF_SELECTABLE;
            // Picking and shot tests walk the active units, so a unit shown again can be clicked
            // and hit only once it is back in that list.
            addActiveUnit(unit.get());
        }
        else
        {
            // This flag also takes the unit out of getShipsAndPlanes and getPlanesByType, which
            // skip inactive units.
            unit->setFlags(TLUnit::UF_INACTIVE);
            unit->Flags &= ~(TLUnit::UF_SELECTABLE | TLUnit::UF_UPDATEABLE);
            removeActiveUnit(unit.get());
        }
        unit->setVisible(visible);
    }
}

void TLUnitManager::toggleUnitsSwitch()
{
    // Each unit's own switch is flipped, not set to a common value: units that differed before
    // still differ, and a second call restores them all.
    for (const auto& [name, unit] : mUnits)
        unit->DisplaySwitch = !unit->DisplaySwitch;
}
