// The player's orders to his selection: the send-to-point command built from
// this machine's camera, cursor, keys and pending order, and the point under
// the cursor.

#include "LuaTableReaders.h"
#include "OgreExt/CursorOverlay.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TLBattleFlowHost.h"
#include "TLScriptFunctions.h"
#include "TLSendToPointCommand.h"
#include "TLSendToPointOrders.h"
#include "TLTerrainManager.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLWorldPick.h"

#include <OgreCamera.h>
#include <OgreOverlayContainer.h>
#include <OgrePlane.h>

#include <tuple>

namespace
{
// DirectInput codes of the keys that change an order.
constexpr int KEY_LCONTROL = 0x1D;
constexpr int KEY_RCONTROL = 0x9D;
constexpr int KEY_LSHIFT = 0x2A;
constexpr int KEY_RSHIFT = 0x36;
// The action panel's pending orders.
constexpr std::int32_t PENDING_ATTACK = 1;
constexpr std::int32_t PENDING_PROTECT = 2;
constexpr std::int32_t PENDING_ROTATE = 3;

bool eitherKey(const TLUnitHost& host, int first, int second)
{
    return host.isKeyDown(first) || host.isKeyDown(second);
}

Ogre::Ray cursorRay(const TLUnitHost& host, const Ogre::Vector3& screen)
{
    const Ogre::Camera* camera = host.getMainCamera();
    // Without a camera the ray has no direction. Ogre reports no intersection with a plane for
    // such a ray, so seaHit then counts as a miss.
    return camera != nullptr ? makeScreenRay(*camera, screen) : Ogre::Ray(Ogre::Vector3::ZERO, Ogre::Vector3::ZERO);
}

// The sea is the horizontal plane at height 0. The answer pairs whether the ray meets it with the
// distance along the ray; a ray pointing up from above the sea misses.
TLRayHit seaHit(const Ogre::Ray& ray) { return ray.intersects(Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f)); }

TLRayHit terrainHit(const Ogre::Ray& ray)
{
    // A missing terrain manager is treated as a miss, so callers need no test of their own.
    return theTLTerrainManager != nullptr ? theTLTerrainManager->rayIntersect(ray, false) : TLRayHit(false, 0.0f);
}
}

bool TLScriptFunctions::bindOrderFunction(const TLScriptRegistration& entry)
{
    // The name is wrapped in a std::string so that the characters are compared and not the
    // pointers.
    if (std::string(entry.name) != "tl_send_units_to_point")
        return false;
    registerGlobalWithHelp(entry.name, entry.help, entry.args, &TLScriptFunctions::sendUnitsToPoint);
    return true;
}

// Gathers what the order needs from this machine into one command. The host and the unit manager
// are used without a test, so the caller must have checked both. The call has a side effect: it
// clears the pending order, so building a second command for the same click would lose it.
TLSendToPointCommand TLScriptFunctions::buildSendToPoint(const Ogre::Vector3& point, bool worldPoint)
{
    const TLUnitHost& host = *TLUnitHost::get();
    TLSendToPointCommand command;
    command.point = point;
    command.worldPoint = worldPoint;
    command.player = host.getMyPlayerNum();
    command.ctrlHeld = eitherKey(host, KEY_LCONTROL, KEY_RCONTROL);
    command.shiftHeld = eitherKey(host, KEY_LSHIFT, KEY_RSHIFT);
    // The pending order of the action panel is spent by this click, whatever
    // it hits.
    std::int32_t& pending = theTLUnitManager->ForcedCursorMode;
    // The three flags must be read before the reset, since pending refers to the manager's own
    // field. They do not exclude each other: a pending protect order clicked with Ctrl held sets
    // both attack and protect, while rotate comes only from the panel.
    command.attack = pending == PENDING_ATTACK || command.ctrlHeld;
    command.protect = pending == PENDING_PROTECT || command.shiftHeld;
    command.rotate = pending == PENDING_ROTATE;
    pending = 0;
    command.pickRay = cursorRay(host, point);
    // Both hits are measured along the same ray, so their distances can be compared with each
    // other.
    std::tie(command.seaHit, command.seaDistance) = seaHit(command.pickRay);
    std::tie(command.terrainHit, command.terrainDistance) = terrainHit(command.pickRay);
    command.otherUnit = theTLUnitManager->getUnitUnderCursor(command.player, nullptr, 0.0f, true);
    command.ownUnit = theTLUnitManager->getUnitUnderCursor(command.player, nullptr, 0.0f, false);
    // When both queries find a unit, the first one, otherUnit, is the subject.
    command.subjectUnit = command.otherUnit != nullptr ? command.otherUnit : command.ownUnit;
    return command;
}

void TLScriptFunctions::sendUnitsToPoint(const LuaObject& point, int worldPoint)
{
    const TLUnitHost* host = TLUnitHost::get();
    // These tests are what buildSendToPoint relies on. Returning here also leaves the pending
    // order unspent.
    if (host == nullptr || theTLUnitManager == nullptr || host->isObjectsEditorPreview())
        return;
    TLSendToPointCommand command = buildSendToPoint(readVector3FromTable(point, Ogre::Vector3::ZERO), worldPoint != 0);
    if (!command.hasTarget())
        return;
    // With a battle the command is handed to it to carry out; without one it is executed here at
    // once.
    if (mBattle != nullptr)
        mBattle->sendUnitsToPoint(command);
    else
        TLSendToPointOrders::execute(command);
}

// Returns a table with x, y and z, or the empty LuaObject when something needed is missing or the
// ray hits neither terrain nor sea.
LuaObject TLScriptFunctions::getPointUnderCursor()
{
    LuaObject answer;
    const TLUnitHost* host = TLUnitHost::get();
    const ScriptContextRef context = ScriptManager::getSingleton().getCurrentContext();
    const OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    const Ogre::OverlayContainer* element = cursor != nullptr ? cursor->getCursorGui() : nullptr;
    if (host == nullptr || !context || element == nullptr)
        return answer;
    // The element's corner is the cursor's hot spot.
    const Ogre::Ray ray = cursorRay(*host, Ogre::Vector3(element->getLeft(), element->getTop(), 0.0f));
    TLRayHit hit = terrainHit(ray);
    // The sea is tried only when the terrain is missed; the two distances are not compared.
    if (!hit.first)
        hit = seaHit(ray);
    if (!hit.first)
        return answer;
    // Origin plus direction times distance: from (0, 100, 0) straight down, a sea hit at distance
    // 100 gives (0, 0, 0).
    const Ogre::Vector3 at = ray.getPoint(hit.second);
    answer = context->newTable();
    answer.setNumber("x", at.x);
    answer.setNumber("y", at.y);
    answer.setNumber("z", at.z);
    return answer;
}
