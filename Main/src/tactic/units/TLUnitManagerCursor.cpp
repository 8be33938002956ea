// The mouse cursor's look: what a click of the local player would do with
// his selection.  Only the picture changes; no order is given here.

#include "Log.h"
#include "OgreExt/CursorOverlay.h"
#include "TLAirUnit.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreOverlayContainer.h>

#include <exception>

namespace
{
// Decides which picture the mouse cursor shows and puts it on the overlay. updateCursor takes the
// first case that applies: a forced mode, an empty selection, a target under the pointer, then an
// own unit whose airfield can take selected aircraft; otherwise the default picture stays. The
// helpers boil the local player's selection down to one owner and to the kinds of aircraft in it.
// setCursor compares the result with CurrentCursorType, so a repeated update with the same answer
// does not touch the overlay.
const char* const CURSOR_MATERIALS[] = {"QM/Cursors/Default", "QM/Cursors/Attack", "QM/Cursors/Union",
                                        "QM/Cursors/Guarding", "QM/Cursors/Rotate"};
constexpr std::int32_t CURSOR_TYPES = 5;
constexpr std::int32_t CURSOR_DEFAULT = 0;
constexpr std::int32_t CURSOR_ATTACK = 1;
constexpr std::int32_t CURSOR_UNION = 2;
// The cursor of each forced mode 1, 2 and 3: attack, guarding, rotate.
constexpr std::int32_t FORCED_CURSORS[] = {1, 3, 4};
constexpr std::int32_t NO_OWNER = -1;
constexpr std::int32_t OTHER_OWNER_SLOT = 8;

// The one player whose units are selected, or NO_OWNER for several.
std::int32_t cursorSelectionOwner(const TLUnitSelection& selection)
{
    // Owners outside 0 to 8 count as slot 8, so a unit of player -1 cannot be mistaken for
    // NO_OWNER. Owners 3 and 3 give 3, while 3 and 5 give NO_OWNER, as does an empty selection.
    std::int32_t owner = NO_OWNER;
    for (const auto& entry : selection.getMembers())
    {
        std::int32_t player = entry.second->getPlayerId();
        if (player < 0 || player > OTHER_OWNER_SLOT)
            player = OTHER_OWNER_SLOT;
        if (owner != NO_OWNER && owner != player)
            return NO_OWNER;
        owner = player;
    }
    return owner;
}

struct SelectedAircraft
{
    bool any = false;
    bool carrierBased = false;
};

SelectedAircraft selectedAircraft(const TLUnitSelection& selection)
{
    SelectedAircraft aircraft;
    for (const auto& entry : selection.getMembers())
    {
        if ((entry.second->Flags & TLUnit::UF_IS_PLANE) == 0)
            continue;
        aircraft.any = true;
        // A unit that has the plane flag but is no TLAirUnit still counts as an aircraft, only not
        // as a carrier-based one.
        const auto* plane = dynamic_cast<const TLAirUnit*>(entry.second.get());
        aircraft.carrierBased = aircraft.carrierBased || (plane != nullptr && plane->Basing == TLAirUnit::BK_CARRIER);
    }
    return aircraft;
}

// An own unit with an airfield that could take the selected aircraft in:
// a ship's only when one of them is carrier-based.
bool takesAircraft(TLUnit& unit, const SelectedAircraft& aircraft)
{
    std::vector<TLUnit*> airfields;
    unit.getAllSubUnits(airfields, [](const TLUnit& sub) { return (sub.Flags & TLUnit::UF_AIRSTRIP) != 0; });
    if (airfields.empty())
        return false;
    // Without a root unit the host cannot be shown to be on land, so it needs a carrier-based
    // aircraft just as a ship does.
    const TLUnit* root = unit.getRootUnit(false);
    return (root != nullptr && !root->isShip()) || aircraft.carrierBased;
}
}

void TLUnitManager::setCursor(std::int32_t type)
{
    if (type == CurrentCursorType)
        return;
    // Without an overlay the type is not recorded, so the next call tries again.
    OgreExt::CursorOverlay* cursor = OgreExt::CursorOverlay::getSingletonPtr();
    Ogre::OverlayContainer* element = cursor != nullptr ? cursor->getCursorGui() : nullptr;
    if (element == nullptr)
        return;
    const char* material = CURSOR_MATERIALS[CURSOR_DEFAULT];
    if (type >= 0 && type < CURSOR_TYPES)
        material = CURSOR_MATERIALS[type];
    else
        logInfo("TLUnitManager::setCursor", "unknown cursor type " + std::to_string(type));
    try
    {
        element->setMaterialName(material);
    }
    catch (const std::exception& error)
    {
        logError("TLUnitManager::setCursor", error.what());
    }
    // Recorded even if the type was unknown or the material failed, so the same request is not
    // repeated and logged at every update.
    CurrentCursorType = type;
}

void TLUnitManager::updateCursor()
{
    // Modes 1 to 3 index the table from zero, so mode 2 shows cursor 3. Other values leave the
    // choice to the selection.
    if (ForcedCursorMode >= 1 && ForcedCursorMode <= 3)
    {
        setCursor(FORCED_CURSORS[ForcedCursorMode - 1]);
        return;
    }
    const TLUnitHost* host = TLUnitHost::get();
    const TLUnitSelection& selection = getSelection(host != nullptr ? host->getMyPlayerNum() : 0);
    if (selection.empty())
    {
        setCursor(CURSOR_DEFAULT);
        return;
    }
    const std::int32_t owner = cursorSelectionOwner(selection);
    if (getUnitUnderCursor(owner, nullptr, 0.0f, true) != nullptr)
    {
        setCursor(CURSOR_ATTACK);
        return;
    }
    // The second search under the pointer is made only when aircraft are selected, as nothing else
    // can lead to the union cursor.
    const SelectedAircraft aircraft = selectedAircraft(selection);
    TLUnit* own = aircraft.any ? getUnitUnderCursor(owner, nullptr, 0.0f, false) : nullptr;
    setCursor(own != nullptr && takesAircraft(*own, aircraft) ? CURSOR_UNION : CURSOR_DEFAULT);
}
