// Selecting by a rectangle drawn on the screen: which units it catches, seen
// through the camera the rectangle was drawn with, and what Shift and Alt
// change about the selection that follows.

#include "OgreExt/ScreenProjection.h"
#include "TLShip.h"
#include "TLUnit.h"
#include "TLUnitComponent.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreCamera.h>

namespace
{
// DirectInput codes of the two Shift and the two Alt keys.
constexpr int KEY_LSHIFT = 42;
constexpr int KEY_RSHIFT = 54;
constexpr int KEY_LALT = 56;
constexpr int KEY_RALT = 184;

// Falls back to player 0 when there is no host.
int rectLocalPlayer()
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getMyPlayerNum() : 0;
}

// Units that are not ships fail the cast and are left alone, so callers may pass whatever was
// caught.
void showShipRanges(TLUnit& unit, bool on)
{
    if (auto* ship = dynamic_cast<TLShip*>(&unit))
        ship->setRangeCirclesVisible(on);
}
}

// Returns false without a host or main camera and leaves the query untouched, so callers must stop
// there. On success the query carries its own matrices, and the catch tests need no camera.
bool TLUnitManager::makeRectQuery(const OgreExt::ScreenRect& rect, std::uint32_t flagMask, TLRectQuery& query) const
{
    const TLUnitHost* host = TLUnitHost::get();
    const Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    if (camera == nullptr)
        return false;
    const OgreExt::ScreenProjection projection(*camera);
    query.projection = projection.getProjection();
    query.view = projection.getView();
    query.rect = rect;
    query.flagMask = flagMask;
    // Direction cross up gives the camera's right in world space: looking along (0, 0, -1) with up
    // (0, 1, 0) yields (1, 0, 0).
    query.cameraRight = camera->getDerivedDirection().crossProduct(camera->getDerivedUp());
    query.result.clear();
    return true;
}

void TLUnitManager::getUnitsInRect(TLRectQuery& query) const
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool deploying = host != nullptr && host->isDeployMode(host->getMyPlayerNum());
    collectUnitsInRect(query, deploying, host != nullptr ? host->getMySidePlayerNum() : 0);
}

// Judges deploy mode for the given commander instead of the local player. In a cooperative game
// the side is 0 whoever commands; the side only matters while deploying.
void TLUnitManager::getUnitsInRectFor(TLRectQuery& query, std::int32_t commander) const
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool deploying = host != nullptr && host->isDeployMode(commander);
    const std::int32_t side = host != nullptr && host->isCooperativeGame() ? 0 : commander;
    collectUnitsInRect(query, deploying, side);
}

// Appends in the order of mActiveUnits and does not clear the result first; makeRectQuery does
// that.
void TLUnitManager::collectUnitsInRect(TLRectQuery& query, bool deploying, std::int32_t side) const
{
    const TLUnitHost* host = TLUnitHost::get();
    const bool editor = host != nullptr && host->isEditorMode();
    for (TLUnit* unit : mActiveUnits)
    {
        // One shared bit is enough: a mask of 6 accepts a unit whose flags hold only 2, while a
        // mask of 0 catches nothing.
        if ((unit->Flags & query.flagMask) == 0 || (deploying && unit->getPlayerId() != side))
            continue;
        if (!editor && !unit->isSelectable())
            continue;
        if (rectCatches(*unit, query))
            query.result.push_back(unit);
    }
}

bool TLUnitManager::rectCatches(const TLUnit& unit, const TLRectQuery& query) const
{
    const OgreExt::ScreenProjection projection(query.projection, query.view);
    // A unit without components is tested as one disc of its bounding radius around its position.
    if (unit.Components.empty())
        return projection.discTouches(unit.getPosition(), unit.BoundingRadius, query.cameraRight, query.rect);
    for (auto it = unit.componentsBegin(); it != unit.componentsEnd(); ++it)
    {
        const TLUnitComponent* part = *it;
        // The first mesh part that overlaps decides. The size passed along is a tenth of the
        // unit's radius, 5 for a radius of 50.
        if (part->mPortKind == TLUnitComponent::PORT_MESH
            && part->overlapsScreenRect(projection, query.cameraRight, query.rect, 0.1f * unit.BoundingRadius, false))
            return true;
    }
    // A unit with components gets no second chance by its bounding disc.
    return false;
}

// Adds to what the player has already selected; nothing is cleared first.
void TLUnitManager::selectByRect(std::int32_t player, const OgreExt::ScreenRect& rect, std::uint32_t flagMask)
{
    TLRectQuery query;
    if (!makeRectQuery(rect, flagMask, query))
        return;
    getUnitsInRect(query);
    // Selecting may run commands at once; the caught units are found again
    // by name.
    std::vector<std::string> caught;
    for (const TLUnit* unit : query.result)
        caught.push_back(unit->getNameRef());
    // Shift toggles only a catch of exactly one unit; with three caught, all three are selected as
    // without it.
    const bool toggle = TLUnitHost::isEitherKeyDown(KEY_LSHIFT, KEY_RSHIFT) && caught.size() == 1;
    bool own = false;
    bool foreign = false;
    for (const std::string& name : caught)
    {
        const TLUnitRef unit = getUnit(name);
        // Commands run for earlier names may have removed this unit or made it unselectable.
        if (!unit || !unit->isSelectable())
            continue;
        if (toggle && getSelection(player).find(name))
        {
            unselectUnit(player, name);
            showShipRanges(*unit, false);
            continue;
        }
        selectUnitByName(player, name);
        const bool mine = unit->getPlayerId() == player;
        (mine ? own : foreign) = true;
        if (mine && ShowRanges)
            showShipRanges(*unit, true);
    }
    // A catch of both own and foreign units is narrowed to the player's side unless Alt is held.
    // The pass walks the whole selection, so foreign units selected earlier leave too.
    if (own && foreign && !TLUnitHost::isEitherKeyDown(KEY_LALT, KEY_RALT))
    {
        const TLUnitHost* host = TLUnitHost::get();
        const std::int32_t side = host != nullptr && host->isCooperativeGame() ? 0 : player;
        // Collected apart from the selection, which unselectUnit may change during the walk.
        std::vector<TLUnitRef> selected;
        getSelection(player).getUnits(selected, 100);
        for (const TLUnitRef& unit : selected)
            if (unit->getPlayerId() != side)
            {
                unselectUnit(player, unit->getNameRef());
                showShipRanges(*unit, false);
            }
    }
    if (player == rectLocalPlayer())
        playSelectionSound();
}

void TLUnitManager::unselectByRect(std::int32_t player, const OgreExt::ScreenRect& rect, std::uint32_t flagMask)
{
    TLRectQuery query;
    if (!makeRectQuery(rect, flagMask, query))
        return;
    getUnitsInRect(query);
    std::vector<std::string> caught;
    for (const TLUnit* unit : query.result)
        caught.push_back(unit->getNameRef());
    for (const std::string& name : caught)
    {
        // Looked up in the player's selection, not among all units, so a caught unit that was not
        // selected causes no command.
        const TLUnitRef unit = getSelection(player).find(name);
        if (unit && unit->isSelectable())
            unselectUnit(player, name);
    }
}
