// What projectiles and aircraft hit every logic step, and the blasts that
// spread over an area.  Every draw comes from the synchronised table and
// follows the active list's order, so all machines compute the same hits.

#include "CombatRules.h"
#include "NetClient.h"
#include "NetDebugInfo.h"
#include "OgreExt/Math.h"
#include "TLMissileUnit.h"
#include "TLShip.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLTorpedoUnit.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitComponent.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreSphere.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Finds what a unit touches and turns the contacts into damage, deaths and removals.
// prepareImpactScan brings the grid up to date, after which checkUnitIntersection takes candidates
// from impactNeighbours, drops the pairs impactMayMeet forbids and collects the touching mesh
// parts. Buildings are dealt with next, and applyHits then works through the parts, with one
// ImpactOutcome carrying the state from part to part. Spent projectiles are only flagged UF_REMOVE
// here, not deleted. The two explosion methods stand apart from this path: they go by distance to
// a centre and ignore mesh contact.
constexpr std::uint32_t IMPACT_PROJECTILE =
    TLUnit::UF_MISSILE | TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND | TLUnit::UF_DEPTH_CHARGE;
constexpr std::uint32_t IMPACT_FALLING = TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND | TLUnit::UF_DEPTH_CHARGE;
constexpr std::uint32_t IMPACT_UNDER_WATER = TLUnit::UF_TORPEDO | TLUnit::UF_DEPTH_CHARGE;
// Projectiles that fall or run are only tested close to the surface.
constexpr float IMPACT_TEST_HEIGHT = 30.0f;
constexpr std::int32_t IMPACT_SIT_OUT = 2;
constexpr std::int32_t CAUSE_COLLISION = 0;
constexpr std::int32_t CAUSE_BOMB = 2;
constexpr std::int32_t CAUSE_MISSILE = 3;
constexpr std::int32_t CAUSE_TORPEDO = 4;
// A blast larger than this is nuclear and spares what flies high above it.
constexpr float NUCLEAR_BLAST_POWER = 1000000.0f;
constexpr float NUCLEAR_CEILING = 1500.0f;
constexpr float AREA_SCALE = 5.0f;
constexpr float AIR_RADIUS = 50.0f;
constexpr float AIR_INNER_RADIUS = 100.0f;
constexpr float DEEP_REACH = 100.0f;
constexpr float DEEP_FULL_REACH = 50.0f;
constexpr float DEEP_FALL_OFF = 0.02f;
constexpr float DEEP_LOWER_BLAST = 10.0f;
// The flying bomb's hit as its launch data give it.
constexpr float PILOTED_SPEED = 207.0f;
constexpr float PILOTED_EXPLOSIVE = 900.0f;
constexpr float PILOTED_MASS = 1500.0f;

// A torpedo with a magnetic fuze or a homing head.
TLTorpedoUnit* sensingTorpedo(TLUnit& unit)
{
    const auto sensing = TLUnit::UF_TORPEDO_VARIANT | TLUnit::UF_TORPEDO_MARK;
    if ((unit.Flags & TLUnit::UF_TORPEDO) == 0 || (unit.Flags & sensing) == 0)
        return nullptr;
    // Null also when the flags say torpedo but the object is of another class.
    return dynamic_cast<TLTorpedoUnit*>(&unit);
}

bool impactIsProjectile(const TLUnit& unit) { return (unit.Flags & IMPACT_PROJECTILE) != 0; }
bool impactIsPlane(const TLUnit& unit) { return (unit.Flags & TLUnit::UF_IS_PLANE) != 0; }
bool impactIsPiloted(const TLUnit& unit)
{
    const std::string& type = unit.getTypeName();
    return type == "O11" || type == "O22";
}

float exploPowerOf(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateInfo();
    // A unit without a template uses the default one, here and in defenceOf.
    return info != nullptr ? info->ExploPower : TLUnitManager::getDefaultTemplateInfo().ExploPower;
}

float defenceOf(const TLUnit& unit)
{
    const TLUnitTemplateInfo* info = unit.getTemplateInfo();
    return info != nullptr ? info->DefenceKoef : TLUnitManager::getDefaultTemplateInfo().DefenceKoef;
}

// Contacts are tested between mesh parts only, so a unit without any can still be near another but
// never touch it.
bool hasMeshParts(const TLUnit& unit)
{
    for (auto part = unit.componentsBegin(); part != unit.componentsEnd(); ++part)
        if ((*part)->mPortKind == TLUnitComponent::PORT_MESH)
            return true;
    return false;
}

void explodeAt(const std::string& name, const Ogre::Vector3& where, const std::string& unitName)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->createExplosion(name, where, 1.0f, unitName, -1, 0.0f);
}

// A part loses a share of the unit's damage unless the damage is all it has.
void takeComponentShare(TLUnitComponent& part, float damage)
{
    // With damage 100, a part of health 150 loses between 40 and 80, while a part of health 100
    // loses all 100 and is destroyed.
    const double loss = damage < part.mHealth ? OgreExt::Math::RangeRandom(0.4f * damage, 0.8f * damage) : damage;
    part.setHealth(part.mHealth - loss);
}

std::int32_t creditedPlayer(const TLUnit& projectile)
{
    // The player who released the projectile gets the credit; -1 means none was recorded, and the
    // projectile's own player stands in.
    return projectile.mUnitWhoThrowBombPlayerId != -1 ? projectile.mUnitWhoThrowBombPlayerId
                                                      : projectile.getPlayerId();
}

// Whether P may hit U at all, before any distance is measured.
bool impactMayMeet(const TLUnit& p, const TLUnit& u, bool selfDamaging)
{
    if (&u == &p || !u.IsIntersectionUnit || u.getPlayerId() < 0)
        return false;
    const bool ownSide = u.getPlayerId() == p.getPlayerId();
    // Units of one side can hit each other only when self-damage is on or the moving unit is flown
    // by a player.
    if (ownSide && !selfDamaging && (p.Flags & TLUnit::UF_PLAYER_FLOWN) == 0)
        return false;
    if ((u.Flags & TLUnit::UF_MISSILE) != 0 && (p.Flags & TLUnit::UF_MISSILE) == 0)
        return false;
    if (impactIsProjectile(p) && impactIsProjectile(u))
        return false;
    // Checked both ways round, so a thrower and its projectile are spared whichever of the two is
    // being tested.
    if (u.UnitWhoThrowBombUnit == &p || p.UnitWhoThrowBombUnit == &u)
        return false;
    // Even with self-damage on, two planes of one side pass through each other unless a player
    // flies one of them.
    return !(ownSide && impactIsPlane(p) && impactIsPlane(u) &&
             ((p.Flags | u.Flags) & TLUnit::UF_PLAYER_FLOWN) == 0);
}

// Appends the parts of U that touch a part of P; a torpedo stops at its
// first contact.  True when the pass is to stop.
bool collectContacts(const TLUnit& p, const TLUnit& u, std::vector<TLUnitComponent*>& hits)
{
    const bool torpedo = (p.Flags & TLUnit::UF_TORPEDO) != 0;
    for (auto partU = u.componentsBegin(); partU != u.componentsEnd(); ++partU)
    {
        if ((*partU)->mPortKind != TLUnitComponent::PORT_MESH)
            continue;
        for (auto partP = p.componentsBegin(); partP != p.componentsEnd(); ++partP)
        {
            if ((*partP)->mPortKind != TLUnitComponent::PORT_MESH ||
                !(*partU)->intersectsComponent(**partP, 0.0f, true))
                continue;
            // The inner loop goes on after a contact, so a part that touches two parts of P is
            // entered twice and applyHits visits it twice.
            hits.push_back(*partU);
            if (torpedo)
                return true;
        }
    }
    return false;
}

// What one pass of hits decides: the unit to kill, by whom and why.
struct ImpactOutcome
{
    TLUnit* killed = nullptr;
    std::int32_t killer = -1;
    std::int32_t cause = 0;
    bool found = false;
    bool damageDone = false;
    bool exploded = false;
};

// The unit's health loss of a pass is taken from its first damaged part only.
void loseUnitHealth(TLUnit& p, TLUnit& hit, float damage, std::int32_t cause, ImpactOutcome& outcome)
{
    if (outcome.damageDone)
        return;
    // Torpedo damage reaches a ship through its own setter; a target that is no TLShip takes the
    // ordinary one.
    TLShip* ship = cause == CAUSE_TORPEDO ? dynamic_cast<TLShip*>(&hit) : nullptr;
    if (ship != nullptr)
        ship->setHealthByTorpedo(hit.getHealth() - damage);
    else
        hit.setHealth(hit.getHealth() - damage);
    // The health is read back after the setter, and exactly zero already counts as killed.
    if (hit.getHealth() <= 0.0f)
    {
        outcome.found = true;
        outcome.killed = &hit;
        outcome.cause = cause;
        outcome.killer = creditedPlayer(p);
    }
    outcome.damageDone = true;
}

// Deals the damage of one touched part by the first branch that fits, so the order matters:
// missiles and the piloted bomb come before the ship test and treat every kind of target alike. A
// projectile that fits no branch deals nothing here but is still used up.
void damageByHit(TLUnit& p, TLUnit& hit, TLUnitComponent& part, ImpactOutcome& outcome)
{
    auto* missile = (p.Flags & TLUnit::UF_MISSILE) != 0 ? dynamic_cast<TLMissileUnit*>(&p) : nullptr;
    if (missile != nullptr)
    {
        // Whatever it meets becomes its target, so that its burst hits it.
        missile->launchAt(&hit);
        const float damage = missile->getMissileHitDamage(&hit, true);
        loseUnitHealth(p, hit, damage, CAUSE_MISSILE, outcome);
        missile->makeDamage(0, "MissileExplosion", 0.0f);
        takeComponentShare(part, damage);
    }
    else if (impactIsPiloted(p))
    {
        const float damage =
            TLMissileUnit::getMissileHitDamageByValues(&hit, PILOTED_SPEED, PILOTED_EXPLOSIVE, PILOTED_MASS, "Ohka_22");
        loseUnitHealth(p, hit, damage, CAUSE_BOMB, outcome);
        takeComponentShare(part, damage);
        p.makeMeDead(false, "TLUnitManager::checkUnitIntersection", hit.getPlayerId(), CAUSE_BOMB);
    }
    else if (!hit.isShip())
    {
        const float power = exploPowerOf(p);
        // Power 100 against a defence of 2 costs the part between 15 and 50. The unit's own health
        // is not lowered in this branch.
        const float damage = OgreExt::Math::RangeRandom(0.3f * power, power) / defenceOf(hit);
        if (damage > 0.0f)
            part.setHealth(part.mHealth - damage);
    }
    else if ((p.Flags & TLUnit::UF_DROPPED_ROUND) != 0)
    {
        const float damage = TLMissileUnit::getDamageFromBombs(&hit, &p);
        loseUnitHealth(p, hit, damage, CAUSE_BOMB, outcome);
        takeComponentShare(part, damage);
    }
    else if ((p.Flags & TLUnit::UF_TORPEDO) != 0)
    {
        const float damage = TLMissileUnit::getTorpedoHitDamage(&hit, &p);
        loseUnitHealth(p, hit, damage, CAUSE_TORPEDO, outcome);
        takeComponentShare(part, damage);
    }
    else if (impactIsPlane(p))
    {
        float damage = TLMissileUnit::getAircraftCrashDamage(&hit, &p);
        // A crash the plane has more health than is weakened to between 60 and 100 percent;
        // otherwise the full value counts. This extra draw is made only in the first case.
        if (p.getHealth() > damage)
            damage *= OgreExt::Math::RangeRandom(0.6f, 1.0f);
        // The ramming plane dies whatever becomes of the target, and the target's player gets the
        // credit.
        p.makeMeDead(false, "TLUnitManager::checkUnitIntersection - 3", hit.getPlayerId(), CAUSE_COLLISION);
        if (damage > 0.0f)
            part.setHealth(part.mHealth - damage);
    }
    if (impactIsProjectile(p))
        p.Flags |= TLUnit::UF_REMOVE;
}
}

// The buildings' share of the hit test: what a unit that ran into one deals
// it, by the unit's kind.  A unit of no such kind (a depth charge) sets off
// the whole load it carries instead and deals nothing more.
namespace
{
float staticHitDamage(TLUnit& p, TLStaticObject& object)
{
    if (impactIsPlane(p))
        return TLMissileUnit::getAircraftCrashDamage(nullptr, &p);
    if ((p.Flags & TLUnit::UF_MISSILE) != 0)
    {
        auto* missile = dynamic_cast<TLMissileUnit*>(&p);
        return missile != nullptr ? missile->getMissileHitDamage(nullptr, false) : 0.0f;
    }
    if ((p.Flags & TLUnit::UF_DROPPED_ROUND) != 0)
        return TLMissileUnit::getDamageFromBombs(nullptr, &p);
    if ((p.Flags & TLUnit::UF_TORPEDO) != 0)
        return TLMissileUnit::getTorpedoHitDamage(nullptr, &p);
    if (TLUnitAmmo* ammo = p.getAmmo())
        object.applyDamage(ammo->getCarriedBombsDamage(nullptr));
    return 0.0f;
}

void hitStaticObjects(TLUnit& p)
{
    if (theTLStaticObjectManager == nullptr)
        return;
    for (const std::string& name : theTLStaticObjectManager->findObjectsHitAt(p.getPosition(), p.BoundingRadius))
    {
        // Looked up again and held: a death's script may remove objects.
        const auto& objects = theTLStaticObjectManager->getObjects();
        const auto found = objects.find(name);
        if (found == objects.end())
            continue;
        const TLStaticObjectManager::ObjectRef object = found->second;
        // A depth charge is not in this mask, and neither is a plane, so a building does not flag
        // them for removal here.
        if ((p.Flags & (TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND | TLUnit::UF_MISSILE)) != 0)
            p.Flags |= TLUnit::UF_REMOVE;
        object->applyDamage(staticHitDamage(p, *object));
        p.bombMakeExploByWaterOrLand(true);
    }
    TLUnitHost* host = TLUnitHost::get();
    // The buildings' health is written once after all objects are done, and only when the unit is
    // flagged for removal.
    if ((p.Flags & TLUnit::UF_REMOVE) != 0 && host != nullptr)
        host->writeBaseBuildingHealth();
}
}

// Tests one unit against its surroundings. Ships never start a test; they are only found by the
// others.
void TLUnitManager::checkUnitIntersection(TLUnit& p)
{
    if (p.isShip())
        return;
    // A torpedo still 45 above the surface is skipped, one at 20 is tested. Missiles are tested at
    // any height.
    if ((p.Flags & IMPACT_FALLING) != 0 && (p.Flags & TLUnit::UF_MISSILE) == 0 && p.HeightOverLand > IMPACT_TEST_HEIGHT)
        return;
    // Set before the search and put back to 0 by applyHits, so a unit that touched nothing keeps
    // this value.
    if ((p.Flags & TLUnit::UF_MISSILE) == 0)
        p.NotIntersectionTime = IMPACT_SIT_OUT;
    std::vector<TLUnitComponent*> hits;
    const bool withParts = hasMeshParts(p);
    // A homing head hears far beyond touching reach: it is shown every unit.
    auto* torpedo = sensingTorpedo(p);
    if (torpedo != nullptr && torpedo->isHoming())
        torpedo->startListening();
    std::vector<TLUnit*> near;
    // A sensing torpedo gets the whole active list, as the grid search covers only what could
    // touch it.
    if (torpedo != nullptr)
        near = mActiveUnits;
    else
        impactNeighbours(p, near);
    for (TLUnit* u : near)
    {
        if (!impactMayMeet(p, *u, SelfDamaging))
            continue;
        // Compared as squares, so the root is taken only for a sensing torpedo. Radii of 10 and 25
        // give 1225; a unit 30 away, at 900, is close.
        const float reach = p.BoundingRadius + u->BoundingRadius;
        const float squared = p.getPosition().squaredDistance(u->getPosition());
        const bool close = reach * reach > squared;
        if (close && theNetClient != nullptr)
            NetDebugInfo proximity("squaredProximity");
        const bool stop = close && withParts && collectContacts(p, *u, hits);
        // When the torpedo reports true the whole pass ends: contacts gathered so far are dropped
        // and buildings are not tested.
        if (torpedo != nullptr && torpedo->sense(*u, std::sqrt(squared), close))
            return;
        if (stop)
            break;
    }
    if (impactIsProjectile(p) || impactIsPlane(p))
        hitStaticObjects(p);
    if (!hits.empty())
        applyHits(p, hits);
}

// Must run after the units have moved and before they are tested, since impactNeighbours relies on
// the grid, the list places and the widest radius gathered here.
void TLUnitManager::prepareImpactScan()
{
    ImpactScan& scan = mImpactScan;
    scan.unfiled.clear();
    scan.widest = 0.0f;
    if (!scan.placesCurrent)
    {
        scan.places.clear();
        for (std::size_t i = 0; i < mActiveUnits.size(); ++i)
            scan.places.emplace_back(mActiveUnits[i], i);
        // Sorted by address so that a unit's place in the active list can be found by binary
        // search. The order is rebuilt only when placesCurrent has been cleared.
        std::sort(scan.places.begin(), scan.places.end());
        scan.placesCurrent = true;
    }
    for (std::size_t i = 0; i < mActiveUnits.size(); ++i)
    {
        TLUnit* unit = mActiveUnits[i];
        // A neighbour's radius is unknown before it is found, so the search must allow for the
        // largest.
        scan.widest = std::max(scan.widest, unit->BoundingRadius);
        // The units moved since the step began: the grid must answer for
        // where they are now.
        if (mUnitGrid.contains(unit))
            mUnitGrid.file(unit, unit->getPosition());
        else
            scan.unfiled.emplace_back(i, unit);
    }
    // Until this is set, impactNeighbours falls back to the full active list, which is slower but
    // leaves nobody out.
    scan.ready = true;
}

void TLUnitManager::impactNeighbours(const TLUnit& p, std::vector<TLUnit*>& out) const
{
    const ImpactScan& scan = mImpactScan;
    if (!scan.ready)
    {
        out = mActiveUnits;
        return;
    }
    // The grid measures horizontally, never more than the exact test; the
    // metre spares the rounding at the rim.
    std::vector<TLUnit*> filed;
    // With an own radius of 5 and a widest of 120 the search goes out to 126, so no unit that
    // could pass the exact test is missed.
    mUnitGrid.findNear(p.getPosition(), p.BoundingRadius + scan.widest + 1.0f, filed, nullptr);
    // Units the grid does not hold are candidates every time, whatever their distance.
    std::vector<std::pair<std::size_t, TLUnit*>> ordered = scan.unfiled;
    for (TLUnit* unit : filed)
    {
        // Index 0 makes this the smallest pair for the unit, so the search lands on its entry. A
        // unit in the grid but not in the active list fails the comparison below and is dropped.
        const auto place = std::lower_bound(scan.places.begin(), scan.places.end(),
                                            std::make_pair(static_cast<const TLUnit*>(unit), std::size_t(0)));
        if (place != scan.places.end() && place->first == unit)
            ordered.emplace_back(place->second, unit);
    }
    // The draws of the hits follow the active list's order on every machine.
    std::sort(ordered.begin(), ordered.end());
    out.clear();
    for (const auto& entry : ordered)
        out.push_back(entry.second);
}

// Works through the touched parts in order and stops after the first unit found to fall, so a pass
// kills at most one. Parts after that take no damage.
void TLUnitManager::applyHits(TLUnit& p, const std::vector<TLUnitComponent*>& hits)
{
    if (theNetClient != nullptr)
        NetDebugInfo scope("TLUnitManager::checkUnitIntersection");
    p.NotIntersectionTime = 0;
    ImpactOutcome outcome;
    for (TLUnitComponent* part : hits)
    {
        TLUnit* hit = part->mUnit;
        if (hit == nullptr || hit == &p)
            continue;
        hit->NotIntersectionTime = 0;
        outcome.cause = 0;
        if (part->mHealth > 0.0)
        {
            // One explosion for the whole pass, however many parts are touched.
            if (!outcome.exploded)
            {
                const bool underWater = (p.Flags & IMPACT_UNDER_WATER) != 0;
                explodeAt(underWater ? "ComponentsDeadUnderWater" : "ComponentsDead", p.getPosition(),
                          underWater ? std::string() : p.Name);
                outcome.exploded = true;
            }
            damageByHit(p, *hit, *part, outcome);
        }
        // A destroyed part brings down its unit even if the unit has health left. Units already
        // flagged for removal are not chosen again.
        if ((part->mHealth <= 0.0 || hit->getHealth() <= 0.0f) && (hit->Flags & TLUnit::UF_REMOVE) == 0)
        {
            if (outcome.killed != hit)
                outcome.found = true;
            outcome.killed = hit;
        }
        if (!outcome.found)
            continue;
        // A plane that brings down another plane takes random damage to its own parts as well.
        if (impactIsPlane(p) && outcome.killed != &p && impactIsPlane(*outcome.killed))
            p.debugMakeRandomDamageToComponents(100.0f, 20.0f, nullptr, hit->getPlayerId());
        // damageByHit may have killed the unit already, so death is not reported a second time.
        if (!outcome.killed->isDead())
            outcome.killed->makeMeDead(true, "TLUnitManager::checkUnitIntersection - 5", outcome.killer,
                                       outcome.cause);
        break;
    }
}

// Spreads a blast over the ships and planes in reach. Torpedoes, dropped rounds and units already
// dead are left out, and a power of zero or less does nothing at all.
void TLUnitManager::makeGlobalBombExplosion(const Ogre::Vector3& centre, float radius, float power, float innerRadius,
                                            bool byBombDamage, TLUnit* bomb, std::int32_t player)
{
    NetDebugInfo scope("TLUnitManager::makeGlobalBombExplosion");
    if (power <= 0.0f)
        return;
    // Buildings take the blast first.  An aircraft's blast (a negative
    // radius) reaches no building.
    if (theTLStaticObjectManager != nullptr && radius > 0.0f)
        theTLStaticObjectManager->explodeInSphere(Ogre::Sphere(centre, radius), power);
    const float scale = AREA_SCALE * power;
    // Judged by the bomb's template and not by the power passed in, so a blast without a bomb
    // never counts as nuclear.
    const bool nuclear = bomb != nullptr && exploPowerOf(*bomb) > NUCLEAR_BLAST_POWER;
    // A copy: the units killed here leave the active list.
    const std::vector<TLUnit*> reached = mActiveUnits;
    for (TLUnit* u : reached)
    {
        if (nuclear && u->getPosition().y > NUCLEAR_CEILING)
            continue;
        if ((u->Flags & (TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND)) != 0 || u->isDead() ||
            (!u->isShip() && !impactIsPlane(*u)))
            continue;
        if (impactIsPlane(*u) && radius < -0.1f)
        {
            radius = AIR_RADIUS;
            innerRadius = AIR_INNER_RADIUS;
        }
        // The distance is measured in space, so height above or below the centre counts too.
        const float distance = u->getPosition().distance(centre);
        if (!(distance < radius))
            continue;
        float share = scale;
        float floor = 0.8f;
        if (!(radius < innerRadius))
        {
            // The share falls in a straight line from the inner radius to the rim. Power 100 gives
            // a scale of 500; with radii 200 and 100, a unit 150 away gets 250.
            if (distance > innerRadius && radius > innerRadius)
                share = scale * (1.0f - (distance - innerRadius) / (radius - innerRadius));
            floor = share > 0.5f ? 0.5f : 0.0f;
        }
        if (byBombDamage && u->isShip())
        {
            // Bomb damage to a ship lowers the health of the whole unit; in the other case the
            // blast is spread over the components.
            u->setHealth(u->getHealth() - TLMissileUnit::getDamageFromBombs(u, bomb));
            if (u->getHealth() <= 0.0f)
                u->makeMeDead(false, "TLUnitManager::makeGlobalBombExplosion", player, CAUSE_BOMB);
        }
        else
            u->debugMakeRandomDamageToComponents(share, floor, nullptr, player, CAUSE_BOMB);
    }
}

// Harms submarines only, recognised by their template's icon; other units in reach are left alone.
void TLUnitManager::makeDeepBombExplosion(TLUnit& charge)
{
    const Ogre::Vector3 at = charge.getPosition();
    explodeAt("DeepBombExplosion", at, std::string());
    // A second burst is shown 10 below the first. Both are display only, and the damage is
    // measured from the upper one.
    explodeAt("DeepBombExplosion", at - Ogre::Vector3(0.0f, DEEP_LOWER_BLAST, 0.0f), std::string());
    const float raw = combatDamage(1, charge.getAmmo()->WeightExplosive, 0.0f, 0);
    const std::vector<TLUnit*> reached = mActiveUnits;
    for (TLUnit* u : reached)
    {
        const TLUnitTemplateInfo* info = u->getTemplateInfo();
        if (u->isDead() || info == nullptr || info->Icon != "Submarine")
            continue;
        const float distance = u->getPosition().distance(at);
        if (!(distance < DEEP_REACH))
            continue;
        const float low = distance <= DEEP_FULL_REACH ? raw : raw * (distance - DEEP_FULL_REACH) * DEEP_FALL_OFF;
        // The unit's health and that of its components are lowered separately.
        u->setHealth(u->getHealth() - raw);
        u->makeDamageToAllComponents(raw, low, true);
    }
    // The charge is only flagged, so it still exists when this returns.
    charge.Flags |= TLUnit::UF_REMOVE;
}
