// What a unit does when a player selects it: the selected flags, the mark
// the local player sees under it, and the rule of which units may be
// selected at all.

#include "TLSelectionMark.h"
#include "TLSelectionMarkManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"

#include <OgreCamera.h>
#include <OgreSceneNode.h>

#include <algorithm>

namespace
{
// Players outside the table, such as -1, share the last entry, so the result is always a valid
// index.
std::size_t selectionEntry(int player)
{
    return player < 0 || player >= AIUnit::VISIBILITY_ENTRIES ? AIUnit::VISIBILITY_ENTRIES - 1
                                                              : static_cast<std::size_t>(player);
}

// Without a host the local player is taken to be 0.
bool isLocalPlayer(int player)
{
    const TLUnitHost* host = TLUnitHost::get();
    return player == (host != nullptr ? host->getMyPlayerNum() : 0);
}

constexpr float MARK_SIZE = 50.0f;
}

void TLUnit::selectForPlayer(int player)
{
    if (theTLUnitManager != nullptr)
        theTLUnitManager->selectUnitByName(player, Name);
}

bool TLUnit::isSelectable() const
{
    const TLUnitHost* host = TLUnitHost::get();
    // In the editor a unit without a parent passes at once, even when it is dead or lacks
    // UF_SELECTABLE.
    if (host != nullptr && host->isEditorMode() && Parent == nullptr)
        return true;
    if (!isVisibleForPlayer(getPlayerId()))
        return false;
    // A ground unit that cannot move, or whose FoolKoef is below 0.001, is refused before its
    // flags are looked at.
    if (isGround() && (FoolCannotMove || FoolKoef < 0.001f))
        return false;
    return (Flags & UF_SELECTABLE) != 0 && getPlayerId() != -1 && !isDead()
           && (Flags & (UF_TORPEDO | UF_DROPPED_ROUND)) == 0;
}

void TLUnit::select(int player)
{
    const std::size_t entry = selectionEntry(player);
    // Only the local player gets a mark. The flag below is set for any player, with or without a
    // mark manager.
    if (isLocalPlayer(static_cast<int>(entry)) && theTLSelectionMarkManager != nullptr)
    {
        TLSelectionMark* mark = theTLSelectionMarkManager->addMark(this, getSceneNode(), getSelectionMaterial(false),
                                                                   Ogre::Vector3::ZERO, MARK_SIZE);
        if (mark != nullptr)
            mark->setOwner(this);
        // An aircraft's mark is resized at once from the camera distance instead of staying at
        // MARK_SIZE.
        if ((Flags & UF_IS_PLANE) != 0)
            updateSelectionMarkSize();
    }
    SelectedByPlayer[entry] = true;
}

void TLUnit::unselect(int player)
{
    const std::size_t entry = selectionEntry(player);
    // The old flag decides whether there is a mark to remove, so it must be read before it is
    // cleared below.
    if (isLocalPlayer(static_cast<int>(entry)) && SelectedByPlayer[entry] && theTLSelectionMarkManager != nullptr)
        theTLSelectionMarkManager->removeMark(this);
    SelectedByPlayer[entry] = false;
}

bool TLUnit::isSelected(int player) const { return SelectedByPlayer[selectionEntry(player)]; }

std::string TLUnit::getSelectionMaterial(bool white) const
{
    if (white)
        return "TL/UnitSelection/White";
    const TLUnitHost* host = TLUnitHost::get();
    const int mySide = host != nullptr ? host->getMySidePlayerNum() : 0;
    return getPlayerId() == mySide ? "TL/UnitSelection/Green" : "TL/UnitSelection/Red";
}

void TLUnit::updateSelectionMarkSize()
{
    TLSelectionMark* mark = getSelectionMark();
    const TLUnitHost* host = TLUnitHost::get();
    Ogre::Camera* camera = host != nullptr ? host->getMainCamera() : nullptr;
    if (mark == nullptr || camera == nullptr)
        return;
    const float distance = camera->getDerivedPosition().distance(getPosition());
    // The size grows with distance, so the mark keeps roughly the same size on screen: 2000 away
    // gives 100. BoundingRadius is the lower limit close up.
    mark->setSize(std::max(0.05f * distance, BoundingRadius));
}
