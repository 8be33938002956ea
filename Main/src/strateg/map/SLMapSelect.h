#pragma once

#include "SLMapState.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

class SLFish;
class SLFormation;

// What the map's input states share: picking a formation, a base or a zone
// under the cursor as a new state, the modifier keys, the cursors and the
// click sounds.  Each selection answers a new state (owned by the caller) or
// null when nothing of its kind lies under the cursor.
namespace SLMapSelect
{
constexpr const char* CURSOR_DEFAULT = "QM/Cursors/Default";
constexpr const char* CURSOR_ATTACK = "QM/Cursors/Attack";
constexpr const char* CURSOR_RETREAT = "QM/Cursors/Retreat";
constexpr const char* CURSOR_TO_BASE = "QM/Cursors/ToBase";
constexpr const char* CURSOR_NO_MOTION = "QM/Cursors/NoMotion";
constexpr const char* CURSOR_SET_ROUTE = "QM/Cursors/SetRoute";
constexpr const char* CURSOR_MOTION = "QM/Cursors/Motion";

// A formation marker: a new "FishSelected" of it; another marker: a new
// "Starting".
SLMapState* selectFishAtCursor(float cx, float cy, std::int32_t mode);
// The base under the cursor: everything deselected and a new "Starting"
// ("BaseClick" for one of the local player's).
SLMapState* selectBaseAtCursor(float cx, float cy, std::int32_t mode);
// The zone under the cursor: a new "ZoneSelected" in the mode.
SLMapState* selectZoneAtCursor(float cx, float cy, std::int32_t mode);

bool isControlDown();
bool isLeftControlDown();
bool isShiftDown();
bool isAltDown();

void setCursor(const std::string& material);
// The configured sound of a strategic event ("SendTo"), when there is one.
void playSound(const std::string& event);
// "AirplaneSelect", "SubmarineSelect" or "ShipSelect" for the formation.
std::string selectSoundOf(const SLFormation& formation);

// 255 without players.
std::uint8_t localPlayerId();
// The marker of the id and the formation it stands for; null for none.
SLFish* findFish(std::int32_t fishId);
SLFormation* findFormation(std::int32_t formationId);
// The formation behind a formation marker; null for other markers.
SLFormation* formationOfFish(std::int32_t fishId);
// The ground point under the cursor as a map point.
Ogre::Vector2 groundPointAt(float cx, float cy);
// The formation of the formation marker under the cursor; -1 for none, and
// for a battle's marker, whose id names no formation.
std::int32_t formationIdAtCursor(float cx, float cy);
// The formation script's "attack_formation" against the formation marker
// under the cursor, and "attack_base" against the base under it when
// `alsoBase` or when there was no such marker; true when an order was given.
bool orderAttackAtCursor(SLFormation& attacker, float cx, float cy, bool alsoBase);
// The owner of the base, or 255 when there is no such base.
std::uint8_t baseOwner(std::int32_t baseId);
}
