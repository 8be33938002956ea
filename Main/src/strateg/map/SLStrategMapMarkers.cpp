// The map's side of the markers: their looks each minute and picking them
// by the cursor.

#include "SLStrategMap.h"

#include "SLFish.h"
#include "SLFishManager.h"
#include "SLFormationFish.h"
#include "SLLevelHost.h"

#include <OgreExt/EventProcessor.h>

#include <algorithm>
#include <utility>

namespace
{
// Markers are picked by a ball around their middle, not their mesh.
const float FISH_PICK_RADIUS = 35.0f;
// The ball's middle is 30 above the marker's position, so with a radius of 35 it reaches 5 units
// below it.
const float FISH_PICK_RAISE = 30.0f;
}

// Hidden markers are updated as well, unlike in the picking below, which skips them.
void SLStrategMap::updateMarkerLooks()
{
    if (theSLFishManager == nullptr)
        return;
    for (const auto& [id, fish] : theSLFishManager->getFishes())
        fish->updateLook();
}

std::int32_t SLStrategMap::getFishIdAt(float cx, float cy, bool battleOnly) const
{
    Ogre::Vector3 origin;
    Ogre::Vector3 direction;
    if (theSLFishManager == nullptr || !getViewLine(cx, cy, origin, direction))
        return -1;
    std::vector<std::pair<float, const SLFish*>> met;
    for (const auto& [id, fish] : theSLFishManager->getFishes())
    {
        if (!fish->isVisible())
            continue;
        const Ogre::Vector3 centre = fish->getWorldPosition() + Ogre::Vector3(0.0f, FISH_PICK_RAISE, 0.0f);
        const Ogre::Vector3 offset = centre - origin;
        const float along = offset.dotProduct(direction);
        // Since the direction has unit length, this is the squared distance from the ball's middle
        // to the view line. An offset of (30, 0, 40) along (0, 0, 1) gives 2500 - 1600 = 900,
        // within 35 * 35 = 1225, so the marker is met.
        if (offset.squaredLength() - along * along <= FISH_PICK_RADIUS * FISH_PICK_RADIUS)
            met.emplace_back(offset.length(), fish.get());
    }
    // Nearest to the camera first; the stable sort keeps the manager's order between markers at
    // equal distance.
    std::stable_sort(met.begin(), met.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, fish] : met)
        if (!battleOnly || fish->getKind() == "battle")
            return fish->getId();
    return -1;
}

// With Ctrl the player reaches the battle under a crowd of formations.
std::int32_t SLStrategMap::getFishIdAt(float cx, float cy) const
{
    const SLLevelHost* host = SLLevelHost::get();
    const bool control = host->isKeyDown(OgreExt::KC_LCONTROL) || host->isKeyDown(OgreExt::KC_RCONTROL);
    return getFishIdAt(cx, cy, control);
}

// The corners must come ordered, since a rectangle with x1 above x2 holds nothing. The pointers
// returned still belong to the marker manager.
std::vector<SLFish*> SLStrategMap::getFishesInRect(float x1, float y1, float x2, float y2) const
{
    std::vector<SLFish*> fishes;
    if (theSLFishManager == nullptr)
        return fishes;
    const SLLevelHost* host = SLLevelHost::get();
    for (const auto& [id, fish] : theSLFishManager->getFishes())
    {
        if (!fish->isVisible() || fish->getKind() != SLFormationFish::KIND)
            continue;
        const Ogre::Vector3 pixel = host->projectToScreen(fish->getWorldPosition());
        // With x1 = 10 and x2 = 20, pixel 10 is inside and 20 is not, so rectangles side by side
        // never share a marker.
        if (x1 <= pixel.x && pixel.x < x2 && y1 <= pixel.y && pixel.y < y2)
            fishes.push_back(fish.get());
    }
    return fishes;
}
