// The aircraft's weapons: what it drops next, its bomb bays and the load they
// show, dropping and launching, and its guns.

#include "TLAirUnit.h"

#include "OgreExt/Math.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpit.h"
#include "TLUnitManager.h"
#include "TLUnitMovableComponentManager.h"
#include "TLUnitTemplateInfo.h"

#include <OgreQuaternion.h>

namespace
{
// The bomb-bay doors, looked at in every step; null when the aircraft has none.
const TLUnitMovableComponentManager::ComponentSet* baysOf(const TLUnitMovableComponentManager* sets)
{
    return sets != nullptr ? sets->getFlightSet(TLUnitMovableComponentManager::FlightSet::BAYS) : nullptr;
}

// A block stays until its event's own code clears it.
constexpr std::int32_t PILOT_EVENT_BLOCK = 500;

// How level an axis lies: the squared length of its horizontal part.
float levelness(const Ogre::Vector3& axis) { return axis.x * axis.x + axis.z * axis.z; }


// Initialises the type's parameters by name before asking for its template, so the lookup follows
// the load. The result can still be null, and callers test it before reading a flag.
const TLUnitTemplateInfo* ammoTypeInfo(const std::string& name)
{
    TLUnitManager::initBasicParamsForUnitFromFile(name, std::string());
    return TLUnitManager::getTemplateInfo(name);
}
} // namespace

// Keeps the type already selected when it is of the asked kind, otherwise asks the ammunition
// store for one that is. With a torpedo selected, asking for a bomb falls through to the SK_BOMB
// search. The selection itself is not changed here, and launchAmmo takes an empty name as nothing
// to launch.
std::string TLAirUnit::getCurrentBombName(bool bomb) const
{
    if (mUnitAmmo == nullptr)
        return std::string();
    const std::string& current = mUnitAmmo->CurrentAvailableBomb;
    if (!current.empty())
        if (const TLUnitTemplateInfo* info = ammoTypeInfo(current))
            if (bomb ? info->IsBomb : info->IsTorpedo)
                return current;
    return mUnitAmmo->findAvailableBombByType(bomb ? TLUnitAmmo::SK_BOMB : TLUnitAmmo::SK_TORPEDO);
}

// Same choice as getCurrentBombName, but judged by IsDeepBomb alone, so an ordinary bomb in the
// selection leads to the search.
std::string TLAirUnit::getCurrentDeepBombName() const
{
    if (mUnitAmmo == nullptr)
        return std::string();
    const std::string& current = mUnitAmmo->CurrentAvailableBomb;
    if (!current.empty())
        if (const TLUnitTemplateInfo* info = ammoTypeInfo(current); info != nullptr && info->IsDeepBomb)
            return current;
    return mUnitAmmo->findAvailableBombByType(TLUnitAmmo::SK_DEEP_BOMB);
}

bool TLAirUnit::hasAnyAmmo() const { return mUnitAmmo != nullptr && mUnitAmmo->getAmmoCount(std::string()) > 0; }

void TLAirUnit::setPartsVisible(bool visible)
{
    // updateBayParts asks for this repeatedly, so the models are touched only when the state
    // changes.
    if (IsBombsVisible == visible)
        return;
    if (PlaneData != nullptr)
        for (const std::string& name : PlaneData->hullPieces)
            hideComponentModel(name, !visible);
    IsBombsVisible = visible;
}

bool TLAirUnit::isPilotEventBlocked(std::int32_t event) const
{
    // An event outside the table counts as unblocked. The negative test must come before the cast,
    // which would turn -1 into a huge index.
    return event >= 0 && event < static_cast<std::int32_t>(PILOT_EVENTS)
           && PilotSoundBlocks[static_cast<std::size_t>(event)] != 0;
}

void TLAirUnit::setPilotEventBlock(std::int32_t event, std::int32_t value)
{
    if (event >= 0 && event < static_cast<std::int32_t>(PILOT_EVENTS))
        PilotSoundBlocks[static_cast<std::size_t>(event)] = value;
}

bool TLAirUnit::areBaysOpen() const
{
    const auto* set = baysOf(MovableComponents);
    // An aircraft without doors counts as open, so getDropReadiness does not hold its load back.
    // With doors, 0.995 is open enough and 0.99 is not yet.
    return set == nullptr || set->mCurrentState > 0.99f;
}

bool TLAirUnit::openBays(bool open)
{
    if (BaysPermanentState || PlaneData == nullptr)
        return false;
    // Only the wanted value is stored here; the doors themselves are set moving through
    // setTargetState in updateBays.
    PlaneData->bays = open ? 1.0f : 0.0f;
    return true;
}

bool TLAirUnit::isCurrentTypeInBay() const
{
    // A type not listed in hullTypes counts as hanging on the racks, and so does a missing
    // ammunition store.
    return PlaneData != nullptr && mUnitAmmo != nullptr && PlaneData->hullTypes.count(mUnitAmmo->CurrentAvailableBomb) != 0;
}

// Needs PlaneData, which the caller must have checked. One loaded piece of one bay type is enough.
bool TLAirUnit::hasBayAmmo() const
{
    if (mUnitAmmo == nullptr)
        return false;
    for (const std::string& type : PlaneData->hullTypes)
        if (mUnitAmmo->getAmmoCount(type) > 0)
            return true;
    return false;
}

void TLAirUnit::updateBays()
{
    const auto* set = baysOf(MovableComponents);
    if (BaysPermanentState || set == nullptr)
        return;
    // A point attack at the exact origin reads as no point attack at all.
    float wanted = Target != nullptr || PointAttack != Ogre::Vector3::ZERO ? 1.0f : 0.0f;
    // An empty bay overrides the target, so the doors close again once the last bay piece has
    // gone.
    if (PlaneData != nullptr && !hasBayAmmo())
        wanted = 0.0f;
    // Compared exactly with 0 or 1: doors halfway at 0.4 get their target set again at each call,
    // doors already at the end are left alone.
    if (set->mCurrentState == wanted)
        return;
    MovableComponents->setTargetState(TLUnitMovableComponentManager::FlightSet::BAYS, wanted);
    if (PlaneData != nullptr)
        PlaneData->bays = wanted;
}

void TLAirUnit::updateBayParts()
{
    const auto* set = baysOf(MovableComponents);
    if (set == nullptr)
    {
        setPartsVisible(true);
        return;
    }
    const float state = set->mCurrentState;
    // The bomb-aimer sees the load through closed doors; nobody else does.
    const TLUnitCockpit* cockpit = getActiveCockpit();
    const bool inBay = cockpit != nullptr && cockpit->kind == TLUnitCockpit::BOMB_BAY;
    // With the doors at 0.005 the load is hidden, unless the bomb-bay cockpit is active, which
    // shows it. At 0.02 it is shown from everywhere.
    if (state > 0.01f)
        setPartsVisible(true);
    else if (inBay && !IsBombsVisible)
        setPartsVisible(true);
    else if (state < 0.01f && !inBay && IsBombsVisible)
        setPartsVisible(false);
}

// A gunner's seat gives the unit it stands in for, even when that is null; the aircraft's own gun
// unit is used only from other seats.
TLUnit* TLAirUnit::getActiveGunUnit() const
{
    const TLUnitCockpit* cockpit = getActiveCockpit();
    if (cockpit != nullptr && cockpit->kind == TLUnitCockpit::GUNNER)
        return cockpit->substitutedUnit;
    return PlaneData != nullptr ? PlaneData->gunUnit : nullptr;
}

// Needs an ammunition store: getDropReadiness calls this only after hasAnyAmmo has ruled out null.
std::int32_t TLAirUnit::attitudeReadiness(bool bay) const
{
    const std::int32_t kind = mUnitAmmo->CurrentAmmoType;
    const std::int32_t refined = mUnitAmmo->getAmmoNameClass(true);
    const Ogre::Quaternion& orientation = getOrientation();
    if (kind != TLUnitAmmo::AK_MISSILE || refined == TLUnitAmmo::AK_MISSILE_PASSIVE)
    {
        const Ogre::Vector3 up = orientation * Ogre::Vector3::UNIT_Y;
        // For a unit axis the levelness is the squared cosine of its angle to the horizon, so 0.75
        // allows the Z axis 30 degrees up or down. Missiles other than passive ones skip this
        // test.
        if (up.y < 0.0f || levelness(orientation * Ogre::Vector3::UNIT_Z) < 0.75f)
            return DR_BAD_ATTITUDE;
    }
    // The class exemption covers bay loads only; a torpedo needs a level X axis from any aircraft.
    const bool levelRelease = (bay && kind != TLUnitAmmo::AK_MISSILE && getClassName() != "Pikir")
                              || kind == TLUnitAmmo::AK_TORPEDO;
    // 0.93 allows about 15 degrees of tilt, since the cosine of 15 degrees squared is about 0.933.
    if (levelRelease && levelness(orientation * Ogre::Vector3::UNIT_X) < 0.93f)
        return DR_BAD_ATTITUDE;
    return DR_READY;
}

// Tests run in a fixed order and the first that fails is the answer, so closed doors are reported
// before a bad attitude.
std::int32_t TLAirUnit::getDropReadiness() const
{
    if (PlaneData == nullptr)
        return DR_READY;
    const bool bay = isCurrentTypeInBay();
    if ((!DropBombFromBay && bay) || (!DropBombFromRack && !bay))
        return DR_NOT_ALLOWED;
    if (bay && !areBaysOpen())
        return DR_BAYS_CLOSED;
    // Also guards the lines below, which use mUnitAmmo without a test of their own.
    if (!hasAnyAmmo())
        return DR_NOT_ALLOWED;
    if (const std::int32_t attitude = attitudeReadiness(bay); attitude != DR_READY)
        return attitude;
    // The turning limit binds only aircraft flown by a player.
    if ((Flags & UF_PLAYER_FLOWN) != 0 && PlaneData->rigidBody.angularVelocity.length() > 1.0f)
        return DR_TURNING;
    if (mUnitAmmo->CurrentAmmoType == TLUnitAmmo::AK_TORPEDO && getPosition().y > 100.0f)
        return DR_TOO_HIGH_FOR_TORPEDO;
    const std::int32_t refined = mUnitAmmo->getAmmoNameClass(true);
    if ((refined == TLUnitAmmo::AK_MISSILE_RADAR || refined == TLUnitAmmo::AK_MISSILE_PASSIVE) && AimedUnit == nullptr)
        return DR_NO_AIMED_UNIT;
    return DR_READY;
}

bool TLAirUnit::dropPieceOfCurrentType()
{
    TLUnitAmmo* ammo = getAmmo();
    return !ammo->CurrentAvailableBomb.empty() && ammo->dropAmmo(ammo->CurrentAvailableBomb) != nullptr;
}

void TLAirUnit::dropBomb()
{
    bool dropped = dropPieceOfCurrentType();
    // The next type is selected once and tried once; a second failure leaves the reload time as it
    // was.
    if (!dropped && getAmmo()->selectNextType(true) > 0)
        dropped = dropPieceOfCurrentType();
    if (dropped)
        TimeToReloadBomb = 5;
    playSoundOnEvent(EVENT_BOMB_DROPPED);
    setPilotEventBlock(EVENT_BOMB_DROPPED, PILOT_EVENT_BLOCK);
}

void TLAirUnit::launchAmmo()
{
    const std::string torpedo = getCurrentBombName(false);
    if (torpedo.empty() || getAmmo()->dropAmmo(torpedo) == nullptr)
        return;
    // 50 plus a draw between 1 and 20, cut to a whole number: a draw of 7.6 gives 57. The draw is
    // made only after a torpedo has left.
    TimeToReloadTorpedo = static_cast<std::int32_t>(50.0f + OgreExt::Math::RangeRandom(1.0f, 20.0f));
}

void TLAirUnit::fire(std::int32_t mode, std::int32_t on)
{
    const bool firing = on != 0 && canFireNow(getControllingPlayer(), true, false, true);
    // The guns' effect slots belong to the aircraft's effects, which switch
    // them with the firing state.
    if (!firing)
    {
        setPilotEventBlock(EVENT_GUNS_FIRING, 0);
        // Ceasing fire is passed on once; further calls while the guns are silent stop here. While
        // firing, each call goes through.
        if (!IsNowFire)
            return;
    }
    IsNowFire = firing;
    TLUnit::fire(mode, firing ? 1 : 0);
}

void TLAirUnit::collectGunSubUnits()
{
    GunSubUnits.clear();
    std::vector<TLUnit*> all;
    getAllSubUnits(all, [](const TLUnit& unit) {
        if (!unit.isCannon() || (unit.Flags & UF_PRIMARY_WEAPON) == 0)
            return false;
        const TLUnitTemplateInfo* info = unit.getTemplateParams();
        // Mounts that throw bombs or torpedoes are left out; a unit without a template is kept as
        // a gun.
        return info == nullptr || (info->BombThrowSpeed <= 0.0f && info->TorpedoThrowSpeed <= 0.0f);
    });
    GunSubUnits = all;
    GunSubUnitsCollected = true;
}

// Searches the sub-units afresh and more widely than collectGunSubUnits: throwers and units that
// are not cannons are switched too if they carry the primary weapon flag.
void TLAirUnit::setGunFlashesEnabled(bool enabled)
{
    std::vector<TLUnit*> guns;
    getAllSubUnits(guns, [](const TLUnit& unit) { return (unit.Flags & UF_PRIMARY_WEAPON) != 0; });
    for (TLUnit* gun : guns)
        gun->IsFlashesEnabled = enabled;
}
