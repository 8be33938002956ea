/*
 * Tells what lies under the cursor and what a click there leads to. The three select functions
 * share one contract: null when nothing of their kind is there, so that a caller can try another,
 * and otherwise the state to go to. The rest are small queries over keys, sounds and managers, in
 * which a missing map, manager or marker comes back as null, -1, 255 or a point of no position.
 */
#include "SLMapSelect.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFish.h"
#include "SLFishManager.h"
#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLFormationManager.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMapOrders.h"
#include "SLMapStateMachine.h"
#include "SLStrategMap.h"
#include "SLZoneDrawing.h"
#include "SLZoneSelectedState.h"
#include "SLHelpers.h"

#include <OgreExt/KeyCode.h>

namespace SLMapSelect
{
SLMapState* selectFishAtCursor(float cx, float cy, std::int32_t mode)
{
    if (theSLStrategMap == nullptr)
        return nullptr;
    const std::int32_t fishId = theSLStrategMap->getFishIdAt(cx, cy);
    SLFish* fish = findFish(fishId);
    if (fish == nullptr)
        return nullptr;
    // A marker of another kind answers the starting state and not null, so it still counts as a
    // hit.
    if (fish->getKind() != SLFormationFish::KIND)
        return backToStarting();
    return new SLFishSelectedState(fishId, mode, true);
}

SLMapState* selectBaseAtCursor(float cx, float cy, std::int32_t mode)
{
    (void)mode;
    if (theSLStrategMap == nullptr)
        return nullptr;
    const std::int32_t baseId = theSLStrategMap->getBaseIdAt(cx, cy);
    if (baseId == -1)
        return nullptr;
    if (baseOwner(baseId) == localPlayerId())
        playSound("BaseClick");
    // A base is not selected on the map: the old selection is dropped, its window opens and the
    // starting state follows.
    theSLStrategMap->deselectAll();
    SLLevelHost::get()->openBaseWindow(baseId, std::string());
    return backToStarting();
}

SLMapState* selectZoneAtCursor(float cx, float cy, std::int32_t mode)
{
    if (theSLStrategMap == nullptr)
        return nullptr;
    const std::shared_ptr<SLZoneDrawing> drawing =
        theSLStrategMap->getZoneDrawingAt(theSLStrategMap->screenToMap(cx, cy));
    if (!drawing)
        return nullptr;
    return new SLZoneSelectedState(drawing, mode);
}

bool isControlDown()
{
    return SLLevelHost::get()->isKeyDown(OgreExt::KC_LCONTROL) || SLLevelHost::get()->isKeyDown(OgreExt::KC_RCONTROL);
}

bool isLeftControlDown()
{
    return SLLevelHost::get()->isKeyDown(OgreExt::KC_LCONTROL);
}

bool isShiftDown()
{
    return SLLevelHost::get()->isKeyDown(OgreExt::KC_LSHIFT) || SLLevelHost::get()->isKeyDown(OgreExt::KC_RSHIFT);
}

bool isAltDown()
{
    // KC_LMENU and KC_RMENU are the two Alt keys.
    return SLLevelHost::get()->isKeyDown(OgreExt::KC_LMENU) || SLLevelHost::get()->isKeyDown(OgreExt::KC_RMENU);
}

void setCursor(const std::string& material)
{
    SLLevelHost::get()->setCursor(material);
}

void playSound(const std::string& event)
{
    SLLevelHost* host = SLLevelHost::get();
    const std::string file = host->getSoundName(event);
    // An event without a sound file stays silent.
    if (!file.empty())
        host->playSoundFile(file);
}

std::string selectSoundOf(const SLFormation& formation)
{
    // The kind is asked first, so the type node is not read for aircraft. A type without FishType
    // counts as a ship. SLGroupSelectState compares these names as text, so a change here must be
    // made there too.
    if (formation.getKind() == FK_AIR)
        return "AirplaneSelect";
    if (getStringAttribute(formation.getTypeNode(), "FishType", "") == "Submarine")
        return "SubmarineSelect";
    return "ShipSelect";
}

std::uint8_t localPlayerId()
{
    return theSLMainAI != nullptr ? theSLMainAI->getMyPlayerId() : std::uint8_t(255);
}

SLFish* findFish(std::int32_t fishId)
{
    return theSLFishManager != nullptr && fishId != -1 ? theSLFishManager->getFish(fishId) : nullptr;
}

SLFormation* findFormation(std::int32_t formationId)
{
    return theSLFormationManager != nullptr && formationId != -1 ? theSLFormationManager->getFormation(formationId)
                                                                 : nullptr;
}

SLFormation* formationOfFish(std::int32_t fishId)
{
    // The cast of a null pointer is null, so an unknown id and a marker of another kind end the
    // same way.
    const auto* marker = dynamic_cast<const SLFormationFish*>(findFish(fishId));
    return marker != nullptr ? findFormation(marker->getFormationId()) : nullptr;
}

Ogre::Vector2 groundPointAt(float cx, float cy)
{
    if (theSLStrategMap == nullptr)
        return Ogre::Vector2(SLFish::NO_POSITION, SLFish::NO_POSITION);
    return SLStrategMap::vector3ToMapPoint(theSLStrategMap->screenToMap(cx, cy));
}

std::int32_t formationIdAtCursor(float cx, float cy)
{
    if (theSLStrategMap == nullptr)
        return -1;
    const auto* marker = dynamic_cast<const SLFormationFish*>(findFish(theSLStrategMap->getFishIdAt(cx, cy)));
    // The id is passed on as the marker holds it, without asking whether the formation still
    // exists.
    return marker != nullptr ? marker->getFormationId() : -1;
}

// The answer tells whether there was a target, not whether the script accepted the order, whose
// result is dropped. With formation 7 and base 3 both under the cursor, only the attack on 7 is
// ordered, unless alsoBase is set, when the attack on 3 follows it. With no formation there, the
// base is tried whatever alsoBase says.
bool orderAttackAtCursor(SLFormation& attacker, float cx, float cy, bool alsoBase)
{
    bool given = false;
    const std::int32_t targetId = formationIdAtCursor(cx, cy);
    if (targetId != -1)
    {
        SLMapOrders::get()->runScriptOrder(attacker, "attack_formation", targetId);
        given = true;
    }
    if (given && !alsoBase)
        return true;
    const std::int32_t baseId = theSLStrategMap != nullptr ? theSLStrategMap->getBaseIdAt(cx, cy) : -1;
    if (baseId != -1)
    {
        SLMapOrders::get()->runScriptOrder(attacker, "attack_base", baseId);
        given = true;
    }
    return given;
}

std::uint8_t baseOwner(std::int32_t baseId)
{
    const SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
    return base != nullptr ? base->getPlayerId() : std::uint8_t(255);
}
}
