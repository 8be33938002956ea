// The aircraft an airfield holds without their flying in: made or parked on
// it, refuelled from the base or the ship, lost with a hangar, lifted in
// from the water, and what becomes of them when the airfield dies or goes.

#include "AINode.h"
#include "Log.h"
#include "QMCC.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLPlayerAIData.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnitAmmo.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
const char* const ADD_PLANES = "TLAirstripUnit::addAirplanesToMe";
constexpr std::int32_t LAST_PLAYER = 7;
// Below this share of fuel a ship keeps its tanks to itself, and its
// aircraft are filled without asking it.
constexpr float SHIP_FUEL_RESERVE = 0.1f;

bool isWaterBased(const TLUnit& unit)
{
    const auto* air = dynamic_cast<const TLAirUnit*>(&unit);
    return air != nullptr && (air->Basing == TLAirUnit::BK_SHIP_WATER || air->Basing == TLAirUnit::BK_FLY_BOAT);
}

// Gives null when there is no host or no AI record for the player.
AINode* newAINode(std::int32_t player)
{
    TLUnitHost* host = TLUnitHost::get();
    TLPlayerAIData* record = host != nullptr ? host->getPlayerAIData(player) : nullptr;
    return record != nullptr ? appendNewAINode(record->aiRoots) : nullptr;
}
} // namespace

// The pointer holds no reference, so it must not be kept beyond a step that may remove the unit. A
// dead aircraft can still be found, which is why callers also ask isDead.
TLUnit* TLAirstripUnit::findPlane(const std::string& name)
{
    return theTLUnitManager != nullptr ? theTLUnitManager->getUnit(name).get() : nullptr;
}

std::int32_t TLAirstripUnit::parkingPlayer() const
{
    const TLUnit* top = getTopParent();
    return top != nullptr ? top->getPlayerId() : getPlayerId();
}

void TLAirstripUnit::placeOnStrip(TLUnit& plane) const
{
    Ogre::SceneNode* node = plane.getSceneNode();
    if (node == nullptr)
        return;
    node->setPosition(getWorldPosition());
    node->setOrientation(worldOrientation());
}

void TLAirstripUnit::refreshSelectionIfSelected()
{
    const TLUnitHost* host = TLUnitHost::get();
    // An airfield on a ship is shown through its parent, so the parent's selection is the one that
    // counts.
    const TLUnit* shown = Parent != nullptr ? Parent : this;
    if (theTLUnitManager != nullptr && host != nullptr && shown->isSelected(host->getMyPlayerNum()))
        theTLUnitManager->onSelectionChanged();
}

// Makes a fresh record even if the name already has one, so old progress is lost. ControlledUnits
// owns the record while PlaneUnits merely borrows the aircraft, and the two must be kept in step.
// The reference is good until the entry is erased or replaced.
TLAirstripPlaneRecord& TLAirstripUnit::addRecord(TLUnit& plane)
{
    auto& slot = ControlledUnits[plane.Name];
    slot = std::make_unique<TLAirstripPlaneRecord>();
    slot->Name = plane.Name;
    PlaneUnits[plane.Name] = &plane;
    return *slot;
}

// Makes the wanted number of each type and parks them. A catapult has room for one, so it does
// nothing if occupied, and otherwise cuts the caller's own map down: three of one type and two of
// another become one of the first.
void TLAirstripUnit::addAirplanesToMe(std::map<std::string, std::int32_t>& types, std::int32_t player)
{
    if (AirStripType == AS_CATAPULT)
    {
        if (!ControlledUnits.empty())
            return;
        if (!types.empty())
            types.erase(std::next(types.begin()), types.end());
        if (!types.empty())
            types.begin()->second = 1;
        setCatapultAreaVisible(false);
    }
    std::int32_t owner = player >= 0 ? player : parkingPlayer();
    const TLUnitHost* host = TLUnitHost::get();
    // Outside a net game the sides are 0 and 1, and any other owner falls back to 0.
    if ((host == nullptr || !host->hasNetClient()) && owner != 0 && owner != 1)
    {
        logError(ADD_PLANES, "PlayerID not 0 or 1");
        owner = 0;
    }
    AINode* node = newAINode(owner);
    std::vector<TLUnit*> made;
    for (const auto& [type, count] : types)
        for (std::int32_t i = 0; i < count; ++i)
        {
            const std::string name = "airstrip_unit" + QMCC::makeUniqueName(QMCC::NEXT_NAME);
            TLUnit* plane = TLAISupervisor::createDefaultUnitModification(name, type, owner, node, Ogre::Vector3::ZERO,
                                                                         false, std::string(), std::string());
            if (plane == nullptr)
                continue;
            if (AirStripType == AS_LAND && isWaterBased(*plane))
            {
                theTLUnitManager->remove(plane->Name);
                logError(ADD_PLANES, "Cannot add water basing units on ground airstrip");
                // Leaves the inner loop alone: further aircraft of this type would be refused
                // likewise, but the next type is still tried.
                break;
            }
            plane->setPlayerId(owner, true);
            placeOnStrip(*plane);
            made.push_back(plane);
        }
    // Parked once the making is over, as state 3, which is the state launchPlane looks for.
    for (TLUnit* plane : made)
        setPlaneState(addRecord(*plane), 3);
    refreshSelectionIfSelected();
}

void TLAirstripUnit::addAirplane(TLUnit* plane)
{
    if (plane == nullptr)
        return;
    std::int32_t owner = parkingPlayer();
    if (owner < 0 || owner > LAST_PLAYER)
        owner = 0;
    plane->setPlayerId(owner, true);
    placeOnStrip(*plane);
    if (AirStripType != AS_CATAPULT || ControlledUnits.empty())
        setPlaneState(addRecord(*plane), 3);
    else
    {
        // The catapult is taken, so the aircraft waits by name outside ControlledUnits, where it
        // does not count as occupying it.
        CatapultUnits.push_back(plane->Name);
        // A passing record that lets setPlaneState do its work for the waiting aircraft; it is not
        // kept in the map.
        TLAirstripPlaneRecord waiting;
        waiting.Name = plane->Name;
        setPlaneState(waiting, 3);
    }
    refreshSelectionIfSelected();
}

void TLAirstripUnit::removePlane(TLUnit* plane, bool alsoRecord)
{
    if (plane == nullptr)
        return;
    if (alsoRecord)
    {
        // Compares the aircraft found under each name rather than trusting the name of the one
        // given. PlaneUnits loses its entry whether or not a record was found.
        const auto found = std::find_if(ControlledUnits.begin(), ControlledUnits.end(),
                                        [plane](const auto& entry) { return findPlane(entry.first) == plane; });
        if (found != ControlledUnits.end())
            ControlledUnits.erase(found);
    }
    PlaneUnits.erase(plane->Name);
}

void TLAirstripUnit::removePlaneByName(const std::string& name)
{
    // The cached pointer goes also when its aircraft has gone already: it
    // would point at nothing.
    PlaneUnits.erase(name);
    // The name may belong to the very record erased here, as in passRings, so this comes last and
    // name is not read afterwards.
    ControlledUnits.erase(name);
}

// Appends the parked aircraft and, if asked, those waiting for the catapult after them. Names
// whose unit has gone are passed over.
void TLAirstripUnit::collectParkedPlanes(std::vector<TLUnit*>& out, bool alsoWaiting, bool clear) const
{
    if (clear)
        out.clear();
    for (const auto& [name, record] : ControlledUnits)
        if (record->UnitState == 3)
            if (TLUnit* plane = findPlane(name))
                out.push_back(plane);
    if (!alsoWaiting)
        return;
    for (const std::string& name : CatapultUnits)
        if (TLUnit* plane = findPlane(name))
            out.push_back(plane);
}

// Answers how much fuel is granted and takes it from its source: the base's oil for an airfield
// ashore or on water, the ship's tanks for a deck or catapult. Where there is no such source, the
// whole need is granted free.
float TLAirstripUnit::takeFuelFor(float need)
{
    if ((AirStripType == AS_LAND && Parent == nullptr) || AirStripType == AS_WATER)
    {
        TLUnitHost* host = TLUnitHost::get();
        return host != nullptr ? host->takeBaseOil(need) : need;
    }
    TLUnit* ship = getTopParent();
    if (ship == nullptr || (AirStripType != AS_LAND && AirStripType != AS_CATAPULT) || !ship->isShip()
        || ship->FuelPercent <= SHIP_FUEL_RESERVE)
        return need;
    // A ship of 1000 at half has 500: a need of 200 leaves it 300, while a need of 600 is refused.
    // At 5 percent it is not asked at all and the need is granted in full.
    const float held = ship->MaxFuel * ship->FuelPercent;
    // A ship short of the whole need gives nothing rather than run dry.
    if (held < need)
        need = 0.0f;
    ship->setFuel(held - need);
    return need;
}

void TLAirstripUnit::refuelAndRearm(TLUnit& plane)
{
    // FuelPercent is a share from 0 to 1: an aircraft of 400 at 0.25 holds 100 and needs 300. The
    // lower bound keeps an overfull one from handing fuel back.
    const float need = std::max(0.0f, plane.MaxFuel - plane.MaxFuel * plane.FuelPercent);
    plane.setFuel(plane.FuelPercent * plane.MaxFuel + takeFuelFor(need));
    // Outside a campaign's battle re-arming changes nothing.
    plane.getAmmo()->rearmFromCargo(rearmingStore());
}

// Chooses the source as takeFuelFor does, except that a ship's low fuel does not matter here. The
// store is borrowed, and null means there is none.
CargoHold* TLAirstripUnit::rearmingStore()
{
    if ((AirStripType == AS_LAND && Parent == nullptr) || AirStripType == AS_WATER)
    {
        TLUnitHost* host = TLUnitHost::get();
        return host != nullptr ? host->getBaseDryStore() : nullptr;
    }
    TLUnit* ship = getTopParent();
    if (ship == nullptr || (AirStripType != AS_LAND && AirStripType != AS_CATAPULT) || !ship->isShip())
        return nullptr;
    return ship->getAmmo()->getCargoStore();
}

bool TLAirstripUnit::isHangar(const std::string& objectName) const
{
    const TLStaticObject* object =
        theTLStaticObjectManager != nullptr ? theTLStaticObjectManager->getObject(objectName) : nullptr;
    return object != nullptr && object->getHouseTemplate() == "Hangar";
}

// Counted anew from the links to this airfield, because linked objects that are no hangars must
// not take a share.
void TLAirstripUnit::countHangars()
{
    CountHangars = 0;
    if (theTLUnitManager == nullptr)
        return;
    std::vector<std::string> linking;
    theTLUnitManager->getUnitsLinkingTo(Name, linking);
    for (const std::string& name : linking)
        if (isHangar(name))
            ++CountHangars;
}

void TLAirstripUnit::deadHangar()
{
    countHangars();
    if (CountHangars <= 0)
        return;
    // The share is reckoned from all records, but parked aircraft alone can be lost: 7 records
    // over 2 counted hangars cost up to 3. The division rounds down, so fewer records than hangars
    // cost nothing.
    auto lost = static_cast<std::int32_t>(ControlledUnits.size()) / CountHangars;
    std::vector<std::string> victims;
    for (auto it = ControlledUnits.begin(); it != ControlledUnits.end() && lost > 0; ++it)
        if (it->second->UnitState == 3)
        {
            --lost;
            victims.push_back(it->first);
        }
    // Killed after the walk: a death may reach back into the records.
    for (const std::string& name : victims)
        if (TLUnit* plane = findPlane(name))
            plane->makeMeDead(false, "TLAirstripUnit::deadHangar", -1, 0);
    --CountHangars;
}

void TLAirstripUnit::onLinkedObjectDestroyed(const std::string& objectName)
{
    if (!isHangar(objectName))
        return;
    if (theTLUnitManager != nullptr)
        theTLUnitManager->removeLink(Name, objectName);
    deadHangar();
}

// More than a question: unless the expected aircraft is alive with a LandingStatus of 4, the
// booking is cleared before the answer is given.
bool TLAirstripUnit::isWaterLandingFree()
{
    if (!PlaneToAdd.empty())
    {
        const auto* coming = dynamic_cast<const TLAirUnit*>(findPlane(PlaneToAdd));
        if (coming != nullptr && !coming->isDead() && coming->LandingStatus == 4)
            return false;
    }
    CadrsToAdd = -1;
    PlaneToAdd.clear();
    return ControlledUnits.empty();
}

void TLAirstripUnit::scheduleWaterLandedPlane(std::int32_t steps, const std::string& name)
{
    // The check comes first for the sake of that clearing. A water strip then takes the new
    // booking whatever the answer, replacing one still pending.
    if (isWaterLandingFree() || AirStripType == AS_WATER)
    {
        CadrsToAdd = steps;
        PlaneToAdd = name;
    }
}

// Counts a booking down and then swaps the floating aircraft for a parked one of the same
// template. With 3 steps the swap comes on the fourth call; -1 means that nothing is booked.
void TLAirstripUnit::takeInWaterLandedPlane()
{
    if (CadrsToAdd == 0 && !PlaneToAdd.empty())
    {
        // Held until the lifted copy is parked: the name may be its last owner.
        const TLUnitRef floating = theTLUnitManager != nullptr ? theTLUnitManager->getUnit(PlaneToAdd) : TLUnitRef();
        if (floating && !floating->isDead())
        {
            std::map<std::string, std::int32_t> types{{floating->TemplateName, 1}};
            addAirplanesToMe(types, floating->getPlayerId());
            // Done after the copy is parked, since the template name and the player are read from
            // the floating aircraft.
            theTLUnitManager->remove(floating->Name);
        }
        PlaneToAdd.clear();
        CadrsToAdd = -1;
    }
    if (CadrsToAdd != -1)
        --CadrsToAdd;
}

// Settles one aircraft when its airfield dies. Parked ones and those still queued are lost with
// it, those approaching in state 0 are left as they are, and those in the rings, rolling out or on
// their run become active, selectable units.
void TLAirstripUnit::releaseOnDeath(TLAirstripPlaneRecord& record)
{
    TLUnit* plane = findPlane(record.Name);
    if (plane == nullptr || plane->isDead())
        return;
    // State 4 covers both waiting and running, and the queue tells them apart.
    const bool queued = std::find(TakeOffQueue.begin(), TakeOffQueue.end(), plane->Name) != TakeOffQueue.end();
    if (record.UnitState != 3 && !queued)
    {
        if (record.UnitState == 0)
            return;
        plane->resetFlags(UF_INACTIVE);
        plane->Flags |= UF_SELECTABLE;
        theTLUnitManager->addActiveUnit(plane);
        return;
    }
    plane->writeOffStrategicRecord();
    plane->setDead(true);
    plane->Flags |= UF_REMOVE;
    plane->hide(1);
    theTLUnitManager->addLoss(*plane);
}

// The queue must outlast the walk over the records, as releaseOnDeath reads it to tell waiting
// aircraft from running ones.
void TLAirstripUnit::makeMeDead(bool shatter, const std::string& reason, std::int32_t killer, std::int32_t cause)
{
    clearRings();
    for (auto& [name, record] : ControlledUnits)
        releaseOnDeath(*record);
    ControlledUnits.clear();
    PlaneUnits.clear();
    // Every aircraft queued for take-off died with the airfield.
    TakeOffQueue.clear();
    TLUnit::makeMeDead(shatter, reason, killer, cause);
}

// For an airfield that goes without a battle death: parked aircraft and those waiting for the
// catapult leave the manager, while those in other states stay there and lose just their record.
void TLAirstripUnit::releasePlanesOnDestruction()
{
    for (const auto& [name, record] : ControlledUnits)
        if (record->UnitState == 3 && theTLUnitManager != nullptr)
            theTLUnitManager->remove(name);
    ControlledUnits.clear();
    for (const std::string& name : CatapultUnits)
        if (TLUnit* plane = findPlane(name))
        {
            // Written off before the removal, after which the pointer may no longer be valid.
            plane->writeOffStrategicRecord();
            // The manager needs no test of its own here, since findPlane gives null without one.
            theTLUnitManager->remove(name);
        }
    CatapultUnits.clear();
    PlaneUnits.clear();
}
