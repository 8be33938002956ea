/*
 * Keeps the ships by player slot and carries out the changes to them and to their cockpits.
 * Activation puts the camera and the sight into the local ship's remembered cockpit; deactivation
 * remembers the current one and then vacates the local slot. The logic step walks the slots in
 * ascending order, replaces cockpits whose gun is dead and asks for the release of a ship that has
 * none left. Commands that the host does not send are carried out directly through their
 * receivers. Ships and remembered cockpits are saved by unit name, so the units must exist before
 * they are loaded.
 */
#include "TLShipCameraController.h"

#include "Log.h"
#include "NetDebugInfo.h"
#include "BoundValues.h"
#include "QMCC.h"
#include "TLAimIndicator.h"
#include "TLCameraControllerManager.h"
#include "TLCannonUnit.h"
#include "TLGroupManager.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"
#include "TLUnitCockpitManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include "OgreExt/Math.h"

#include <OgreSceneNode.h>

namespace
{
const char* const SHIP_CAMERA_SAVE = "TLShipCameraController::save";
const char* const SHIP_CAMERA_LOAD = "TLShipCameraController::load";
const char* const SHIP_ICONS_FILE = "res://cockpits_icons.xml";
const char* const SHIP_BACKGROUND = "TL/ShipCockpits/Background";
const float SHIP_ICON_RANGE = 250.0f;

bool isShipNetworkBattle()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->isNetworkPlay();
}

TLUnit* shipUnitNamed(const std::string& name)
{
    // An empty name is what a save holds for a vacant slot and what deactivation passes to clear
    // one; it gives null without a lookup.
    return name.empty() || theTLUnitManager == nullptr ? nullptr : theTLUnitManager->getUnit(name).get();
}

// The gun is refreshed by the step, so a dead gun still counts as dead here.
bool hasLiveGun(const TLUnitCockpit* cockpit)
{
    return cockpit != nullptr && cockpit->substitutedUnit != nullptr && !cockpit->substitutedUnit->isDead();
}

// The reload of one gun: its shots start again from the first.
void reloadGun(TLUnit& gun)
{
    gun.TimeFiringCurrent = 0.0f;
    gun.playReloadSound(gun.TimeReloading);
}
}

void TLShipCameraController::PreviousCockpits::set(TLUnitCockpitManager* cockpits, int id)
{
    if (cockpits == nullptr)
        return;
    // Listening starts only with a manager's first entry, so a changed id does not register a
    // second time. The test has to come before the assignment below, which creates the entry.
    if (mIds.count(cockpits) == 0 && cockpits->getOwner() != nullptr)
        cockpits->getOwner()->addListener(this);
    mIds[cockpits] = id;
}

int TLShipCameraController::PreviousCockpits::get(const TLUnitCockpitManager* cockpits) const
{
    const auto found = mIds.find(cockpits);
    return found != mIds.end() ? found->second : NEXT_COCKPIT;
}

void TLShipCameraController::PreviousCockpits::clear()
{
    // The owners are reached through the map's keys, so listening has to end before the map is
    // emptied, and the managers must still exist at this point.
    for (const auto& entry : mIds)
        if (TLUnit* owner = entry.first->getOwner())
            owner->removeListener(this);
    mIds.clear();
}

// Entries are matched by their manager's owner, so the manager must still be readable when its
// unit announces its removal. Erasing hands back the following entry, which keeps the walk valid.
void TLShipCameraController::PreviousCockpits::onUnitRemoved(TLUnit* unit)
{
    // The unit forgets its listeners itself as it goes.
    for (auto entry = mIds.begin(); entry != mIds.end();)
        entry = entry->first->getOwner() == unit ? mIds.erase(entry) : std::next(entry);
}

// Zero means that no frame has run yet: the first one sets the current tick, so keys are ignored
// for one full gap after it.
std::uint32_t TLShipCameraController::KeyTime = 0;

TLShipCameraController::TLShipCameraController(OgreExt::InputReader* input, Ogre::Camera* camera)
    : TLCameraController(input, camera), mGunSight(std::make_unique<TLGunAimIndicator>(camera))
{
    mGunSight->setOwnElements();
    mIcons = ObjectAttributeRef(QMCC::restoreObject(SHIP_ICONS_FILE));
    // Without the file no ship has its buttons placed.
    if (!mIcons)
        mIcons = makeObjectAttribute("cockpits_icons");
}

TLShipCameraController::~TLShipCameraController()
{
    mPrevious.clear();
}

TLShipCameraController* TLShipCameraController::registered()
{
    if (theTLCameraControllerManager == nullptr)
        return nullptr;
    // The cast also gives null when the controller registered under this name is of another class.
    return dynamic_cast<TLShipCameraController*>(theTLCameraControllerManager->getController(NAME).get());
}

int TLShipCameraController::keypadCockpitId(int digit)
{
    // The ids do not follow the digits: 1 gives 13, 4 gives 12 and 7 gives 14. Each id from 12 to
    // 20 stands here once, which is what lets keypadDigitOf invert the table.
    static const int IDS[10] = {-1, 13, 16, 18, 12, 15, 20, 14, 17, 19};
    return digit >= 0 && digit < 10 ? IDS[digit] : -1;
}

int TLShipCameraController::keypadDigitOf(int cockpitId)
{
    // The search starts at 1 because digit 0 maps to -1 and would otherwise be found for an id of
    // -1. For id 20 the result is 6.
    for (int digit = 1; digit < 10; ++digit)
        if (keypadCockpitId(digit) == cockpitId)
            return digit;
    return -1;
}

TLUnit* TLShipCameraController::getUnitOfPlayer(int slot) const
{
    return mUnits[static_cast<std::size_t>(clampSlot(slot))].get();
}

void TLShipCameraController::setUnitOfPlayer(int slot, TLUnit* unit)
{
    const auto index = static_cast<std::size_t>(clampSlot(slot));
    // A new unit in the slot may be released in its turn, so the old mark goes. Setting the same
    // unit again keeps the mark and so prevents a second request. The comparison needs the old
    // entry and must precede the assignment.
    if (mUnits[index].get() != unit)
        mReleaseSent[index] = nullptr;
    mUnits[index] = unit;
}

int TLShipCameraController::getLocalSlot()
{
    const TLUnitHost* host = TLUnitHost::get();
    // Without a host slot 0 is the local one.
    return clampSlot(host != nullptr ? host->getMyPlayerNum() : 0);
}

TLUnit* TLShipCameraController::getLocalUnit() const
{
    return getUnitOfPlayer(getLocalSlot());
}

int TLShipCameraController::countUnits() const
{
    int count = 0;
    for (const TLUnitWatch& unit : mUnits)
        count += unit.get() != nullptr ? 1 : 0;
    return count;
}

std::int32_t TLShipCameraController::getShipPlayerSlot(const TLUnit& unit) const
{
    const TLUnitHost* host = TLUnitHost::get();
    if (!isShipNetworkBattle() || host == nullptr || unit.getPlayerId() != host->getMySidePlayerNum())
        return unit.getPlayerId();
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (mUnits[static_cast<std::size_t>(slot)].get() == &unit)
            return slot;
    return unit.getPlayerId();
}

int TLShipCameraController::getPreviousCockpit(const TLUnitCockpitManager* cockpits) const
{
    return mPrevious.get(cockpits);
}

bool TLShipCameraController::hasDebugControls() const
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr && host->getDebugControlUnits();
}

int TLShipCameraController::setActiveCockpit(int slot, int cockpitId, bool previous)
{
    TLUnit* unit = getUnitOfPlayer(slot);
    if (unit == nullptr)
    {
        logError("TLShipCameraController::setActiveCockpit", "getUnit (PlayerID) == NULL");
        return -1;
    }
    TLUnitCockpitManager& cockpits = *unit->getCockpitManager(true);
    std::int32_t index = -1;
    // With no cockpit current there is nothing to step from, so next and previous both begin at
    // index 0; a unit without cockpits gives -1.
    if (cockpitId == NEXT_COCKPIT && cockpits.getCurrentIndex() < 0)
        index = cockpits.getCockpitCount() > 0 ? 0 : -1;
    else if (cockpitId == NEXT_COCKPIT)
        index = previous ? cockpits.selectPreviousCockpit() : cockpits.selectNextCockpit();
    else
        index = cockpits.findCockpit(cockpitId);
    // An id the ship has no cockpit for ends here, before the command and before the view moves.
    if (index < 0)
        return -1;
    cockpits.setActiveCockpit(index);
    // The view is given the chosen index instead of asking for the current cockpit, because the
    // switch itself goes through a command.
    followCockpit(slot, index);
    return index;
}

int TLShipCameraController::setNextActiveCockpitForced(int slot)
{
    TLUnit* unit = getUnitOfPlayer(slot);
    if (unit == nullptr)
    {
        logError("TLShipCameraController::setNextActiveCockpitForced", "unit == NULL");
        return -1;
    }
    TLUnitCockpitManager& cockpits = *unit->getCockpitManager(true);
    const std::int32_t count = cockpits.getCockpitCount();
    // An empty list must leave before the remainder below, which would divide by zero.
    if (count == 0)
        return -1;
    const std::int32_t current = cockpits.getCurrentIndex();
    // The step wraps round: with 3 cockpits, index 2 is followed by 0. A lone cockpit is simply
    // chosen again.
    const std::int32_t index = current < 0 ? 0 : (current + 1) % count;
    cockpits.setCurrentCockpit(index);
    followCockpit(slot, index);
    return index;
}

void TLShipCameraController::followCockpit(int slot, int index) const
{
    const TLUnit* unit = getUnitOfPlayer(slot);
    // Cockpits of other players' ships are switched on this machine too, and those switches must
    // not move the local camera or sight.
    if (clampSlot(slot) != getLocalSlot() || unit == nullptr)
        return;
    const TLUnitCockpitManager* cockpits = const_cast<TLUnit*>(unit)->getCockpitManager(false);
    TLUnitCockpit* cockpit = cockpits != nullptr ? cockpits->getCockpitAt(index) : nullptr;
    if (cockpit == nullptr)
        return;
    cockpit->camera = getCamera();
    mGunSight->AimingNode = cockpit->getCameraNode();
    TLUnitHost* host = TLUnitHost::get();
    // With debug control on, the console names the template and the unit of the gun just taken.
    if (hasDebugControls() && cockpit->substitutedUnit != nullptr && host != nullptr)
    {
        host->logConsoleMessage(cockpit->substitutedUnit->TemplateName);
        host->logConsoleMessage(cockpit->substitutedUnit->getNameRef());
    }
}

void TLShipCameraController::_notifyActivated(bool activated)
{
    TLCameraController::_notifyActivated(activated);
    TLUnit* unit = getLocalUnit();
    if (activated)
        activate(unit);
    else
        deactivate(unit);
}

void TLShipCameraController::activate(TLUnit* unit)
{
    TLUnitHost* host = TLUnitHost::get();
    TLUnitCockpitManager* cockpits = unit != nullptr ? unit->getCockpitManager(true) : nullptr;
    if (unit != nullptr)
    {
        // An existing entry is kept, since it holds the cockpit to return to. A new one also
        // starts listening for the unit's removal.
        if (!mPrevious.has(cockpits))
            mPrevious.set(cockpits, NEXT_COCKPIT);
        // If the product of the two values is 0.5 the range is 1.5 * 250 = 375, and the host
        // receives its square, 140625.
        const float range = (unit->ProfessionalismPercent * unit->Mood + 1.0f) * SHIP_ICON_RANGE;
        if (host != nullptr)
            host->setHintRangeSquared(range * range);
        unit->setLODLevel(0);
    }
    if (Ogre::SceneNode* node = getCameraNode())
    {
        // Any turn left on the node by earlier use is undone before the cockpit places the camera.
        node->setOrientation(Ogre::Quaternion::IDENTITY);
        node->setFixedYawAxis(true, Ogre::Vector3::UNIT_Y);
    }
    TLAimIndicator::setCursorShown(false);
    if (host != nullptr)
        host->setCockpitMode(true);
    TLAimIndicator::setOverlayShown(SHIP_BACKGROUND, true);
    updateCockpitButtons();
    TLGroupManager::hidePanel();
    // A missing unit or one without cockpits stops here, with the overlay and cockpit mode already
    // on. The sight is not shown; deactivate reverses the rest whether or not there is a unit.
    if (cockpits == nullptr || cockpits->getCockpitCount() == 0)
        return;
    // When nothing is remembered, or the remembered cockpit is no longer found, the first one is
    // taken. The list was checked above, so index 0 exists.
    std::int32_t index = cockpits->findCockpit(mPrevious.get(cockpits));
    if (index < 0)
        index = 0;
    cockpits->setActiveCockpit(index);
    TLUnitCockpit* cockpit = cockpits->getCockpitAt(index);
    cockpit->camera = getCamera();
    cockpit->placeCamera();
    cockpit->rotateView(0.0f, 0.0f, false);
    mGunSight->setUnit(unit);
    mGunSight->AimingNode = cockpit->getCameraNode();
    mGunSight->show(true);
    updateActiveButton();
}

void TLShipCameraController::deactivate(TLUnit* unit)
{
    TLAimIndicator::setOverlayShown(SHIP_BACKGROUND, false);
    if (unit != nullptr)
    {
        TLUnitCockpitManager* cockpits = unit->getCockpitManager(true);
        // The id has to be read before the active cockpit is set to -1 below, and likewise the
        // index whose meshes are hidden.
        const TLUnitCockpit* active = cockpits->getCurrentCockpit();
        mPrevious.set(cockpits, active != nullptr ? active->id : NEXT_COCKPIT);
        cockpits->setCockpitMeshesVisible(cockpits->getCurrentIndex(), false);
        cockpits->setActiveCockpit(-1);
    }
    TLGroupManager::showPanel();
    TLAimIndicator::setCursorShown(true);
    mGunSight->show(false);
    TLUnitHost* host = TLUnitHost::get();
    if (host != nullptr)
        host->setCockpitMode(false);
    // Every machine clears the local player's entry when the command runs.
    const int slot = getLocalSlot();
    // The empty name vacates the slot. This comes last because the steps above work on the unit
    // seated there. If there is no host or it does not send the command, the receiver is called
    // directly.
    if (host == nullptr || !host->sendShipCameraSetUnit(slot, std::string()))
        setUnitFromNet(slot, std::string());
}

void TLShipCameraController::processFrameEventEveryFrame()
{
    const NetDebugInfo scope("TLShipCameraController::processFrameEventEveryFrame");
    // One count runs across all the slots, so the limit holds for the whole step. A false from one
    // slot also ends the step for the slots after it.
    int removals = 0;
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (!updateSlotCockpits(slot, removals))
            return;
}

bool TLShipCameraController::updateSlotCockpits(int slot, int& removals)
{
    TLUnit* ship = mUnits[static_cast<std::size_t>(slot)].get();
    if (ship == nullptr)
        return true;
    Ogre::SceneNode* node = ship->getSceneNode();
    // In a network battle the node and its children are brought up to date within the logic step
    // instead of waiting for a rendered frame.
    if (isShipNetworkBattle() && node != nullptr)
    {
        node->needUpdate(true);
        node->_update(true, false);
    }
    TLUnitCockpitManager& cockpits = *ship->getCockpitManager(true);
    // Guns that went away since the last step must not be read through
    // their cockpits; a dead gun is still found and counts as dead.
    cockpits.refreshSubstitutedUnits();
    const std::int32_t before = cockpits.getCockpitCount();
    const bool local = slot == getLocalSlot();
    TLUnitCockpit* cockpit = cockpits.getCurrentCockpit();
    // Tells the loss of a manned gun from a first choice: a ship that had no cockpit current gets
    // one without the message.
    const bool had = cockpit != nullptr;
    // Each pass removes the dead cockpit, if there is one, and moves to another. The loop ends
    // with a live gun, with no cockpits left or at the removal limit.
    while (!hasLiveGun(cockpit))
    {
        if (cockpit != nullptr)
        {
            cockpits.removeCockpit(cockpit);
            ++removals;
        }
        // This is reached again in later steps while the ship stays seated; releaseSlot lets only
        // the first request through.
        if (cockpits.getCockpitCount() == 0)
            releaseSlot(slot);
        // This has to precede the next choice: for an empty list setNextActiveCockpitForced
        // returns -1, which is no index to fetch a cockpit by.
        if (removals >= MAX_REMOVALS || cockpits.getCockpitCount() == 0)
            return false;
        cockpit = cockpits.getCockpitAt(setNextActiveCockpitForced(slot));
        if (local && had)
        {
            if (TLUnitHost* host = TLUnitHost::get())
                host->showText("IDS_AAGUN_WAS_DESTROYED", -1);
            updateCockpitButtons();
        }
    }
    // Catches the removals made when no cockpit was current at the start, for which the loop does
    // not redraw the buttons.
    if (local && cockpits.getCockpitCount() < before)
        updateCockpitButtons();
    return true;
}

void TLShipCameraController::releaseSlot(int slot)
{
    TLUnitHost* host = TLUnitHost::get();
    const auto index = static_cast<std::size_t>(clampSlot(slot));
    TLUnit* ship = mUnits[index].get();
    // The release takes its cycles to come back: it is asked for once.
    if (host == nullptr || ship == nullptr || mReleaseSent[index].get() == ship)
        return;
    // The mark is set on every machine that gets here, including those that leave the request to
    // another.
    mReleaseSent[index] = ship;
    const bool network = host->isNetworkPlay();
    // Outside a network battle this machine always asks. Within one, a player's own machine asks
    // for its slot and the network host for slots no human plays: if slot 5 has no human player,
    // only the host sends its release.
    const bool mine = !network || slot == host->getMyPlayerNum()
                      || (host->isNetworkHost() && !host->isHumanPlayer(slot));
    if (mine)
        host->sendDirectControlRelease(slot);
}

void TLShipCameraController::setUnitFromNet(int player, const std::string& name)
{
    const NetDebugInfo scope("TLShipCameraController::setUnitFromNet");
    // Kept so that every machine's synchronised stream stays where the
    // battle's saved games and logs expect it.
    OgreExt::Math::UnitRandom();
    // An empty name gives null and so vacates the slot, which deactivate relies on.
    setUnitOfPlayer(player, shipUnitNamed(name));
}

void TLShipCameraController::handleReloadingFromNet(int slot)
{
    const NetDebugInfo scope("TLShipCameraController::handleReloadingFromNet");
    const TLUnit* ship = getUnitOfPlayer(slot);
    const TLUnitCockpit* cockpit = ship != nullptr ? ship->getActiveCockpit() : nullptr;
    TLUnit* gun = cockpit != nullptr ? cockpit->substitutedUnit : nullptr;
    if (gun == nullptr)
        return;
    // For a cannon each living barrel starts its shots again as well; the gun itself follows in
    // either case.
    if (auto* cannon = dynamic_cast<TLCannonUnit*>(gun))
        for (TLCannonUnit* barrel : cannon->getGunBarrels())
            if (barrel != nullptr && !barrel->isDead())
                reloadGun(*barrel);
    reloadGun(*gun);
}

void TLShipCameraController::sendReload()
{
    TLUnitHost* host = TLUnitHost::get();
    const int slot = getLocalSlot();
    // Without a host, or when it does not send the command, the reload is carried out here at
    // once.
    if (host == nullptr || !host->sendShipCameraReload(slot))
        handleReloadingFromNet(slot);
}

// Reads the slot table and the remembered ids, so load must have filled both before this is
// called.
void TLShipCameraController::restoreAfterLoad()
{
    TLUnit* ship = getLocalUnit();
    if (ship == nullptr)
        return;
    TLUnitCockpitManager& cockpits = *ship->getCockpitManager(true);
    // Cockpits are built from the template only when there are none, so existing ones are not
    // doubled.
    if (cockpits.getCockpitCount() == 0)
        cockpits.createCockpits(getChildObject(ship->TemplateNode, "Cockpits", false));
    std::int32_t index = cockpits.findCockpit(mPrevious.get(&cockpits));
    cockpits.setCurrentCockpit(index < 0 ? 0 : index);
    if (TLUnitCockpit* cockpit = cockpits.getCurrentCockpit())
    {
        cockpit->camera = getCamera();
        mGunSight->AimingNode = cockpit->getCameraNode();
    }
    mGunSight->setUnit(ship);
}

// A position asked for from outside has no effect, because the active cockpit places this camera.
void TLShipCameraController::moveTo(float /*x*/, float /*y*/, float /*z*/)
{
}

void TLShipCameraController::setPosForNextFrame(const Ogre::Vector3& /*position*/)
{
}

bool TLShipCameraController::save(const ObjectAttributeRef& node)
{
    if (!saveBase(node))
        return false;
    writeChildValue<BooleanAttribute>(node, "IsInterfaceCompactMode", IsInterfaceCompactMode);
    const ObjectAttributeRef table = boundObjectChild(node, "UnitArr", SHIP_CAMERA_SAVE);
    // Every slot is written, a vacant one with an empty name, so that loading can tell it apart
    // and clear it.
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        const TLUnit* unit = mUnits[static_cast<std::size_t>(slot)].get();
        writeChildValue<StringAttribute>(table, std::to_string(slot), unit != nullptr ? unit->getNameRef() : "");
    }
    const ObjectAttributeRef previous = boundObjectChild(node, "PreviousCockpits", SHIP_CAMERA_SAVE);
    // The unit's name is the key and the cockpit id the value. A manager without an owner has no
    // name to be saved under and is left out.
    for (const auto& [cockpits, id] : mPrevious.all())
        if (const TLUnit* owner = cockpits->getOwner())
            writeChildValue<IntegerAttribute>(previous, owner->getNameRef(), id);
    return true;
}

bool TLShipCameraController::load(const ObjectAttributeRef& node)
{
    if (!loadBase(node))
        return false;
    IsInterfaceCompactMode =
        readChildValue<BooleanAttribute>(node, "IsInterfaceCompactMode", false, true, SHIP_CAMERA_LOAD);
    const ObjectAttributeRef table = objectChild(node, "UnitArr", false, SHIP_CAMERA_LOAD);
    // All slots are assigned even when the table is absent: the names are then empty and whatever
    // was seated before is removed.
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        const std::string name =
            table ? readChildValue<StringAttribute>(table, std::to_string(slot), "", false, SHIP_CAMERA_LOAD) : "";
        setUnitOfPlayer(slot, shipUnitNamed(name));
    }
    // Cleared before the section is looked for, so entries from before the load do not survive
    // when the save has none.
    mPrevious.clear();
    const ObjectAttributeRef previous = objectChild(node, "PreviousCockpits", false, SHIP_CAMERA_LOAD);
    if (!previous)
        return true;
    for (const auto& [name, key] : previous->children())
    {
        TLUnit* owner = shipUnitNamed(name);
        if (owner == nullptr)
        {
            // One unit gone from the save costs only its remembered cockpit.
            logWarning(SHIP_CAMERA_LOAD, "No unit '" + name + "' for its remembered cockpit");
            continue;
        }
        // Setting the id through the map's own method also registers for the unit's removal.
        mPrevious.set(owner->getCockpitManager(true),
                      readChildValue<IntegerAttribute>(previous, name, NEXT_COCKPIT, false, SHIP_CAMERA_LOAD));
    }
    return true;
}
