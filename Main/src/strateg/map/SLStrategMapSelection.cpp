// The map's side of the selection: the set of selected formations, and
// picking bases by the cursor.

#include "SLStrategMap.h"

#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLFishSelectedState.h"
#include "SLFormation.h"
#include "SLFormationScriptClass.h"
#include "SLLevelHost.h"
#include "SLMapStateMachine.h"

namespace
{
// Bases are picked by a ball of this radius at the map's object scale.
const float BASE_PICK_RADIUS = 16.0f;

// The view line counts on both sides of the camera.
bool lineMeetsBall(const Ogre::Vector3& origin, const Ogre::Vector3& direction, const Ogre::Vector3& centre,
                   float radius)
{
    const Ogre::Vector3 offset = centre - origin;
    const float along = offset.dotProduct(direction);
    // By Pythagoras this is the squared distance from the centre to the line, which holds only for
    // a direction of length 1. An offset of (3, 4, 0) along (1, 0, 0) gives 25 - 9 = 16, so a
    // radius of 4 just meets it.
    return offset.squaredLength() - along * along <= radius * radius;
}
}

void SLStrategMap::selectFormation(SLFormation* formation)
{
    if (formation == nullptr || !mFormationSelectEnabled || mSelection.contains(formation))
        return;
    mSelection.link(formation);
    formation->select();
}

void SLStrategMap::deselectFormation(SLFormation* formation)
{
    if (formation == nullptr || !mSelection.contains(formation))
        return;
    // The last formation is still in the selection while the state changes; it is taken out
    // afterwards.
    if (mSelection.size() == 1)
        setState(backToStarting());
    formation->deselect();
    mSelection.unlink(formation);
    // With one formation left the current state runs its entry again, and the state it may return
    // is thrown away.
    if (mSelection.size() == 1 && mState)
        delete mState->onEnter();
}

void SLStrategMap::deselectAll()
{
    // The loop runs over a separate list, so the selection itself stays whole until unlinkAll. The
    // map state is not changed.
    for (SLFormation* formation : getSelectedFormations())
        formation->deselect();
    mSelection.unlinkAll();
}

// Unlike deselectFormation, this leaves the map state alone.
void SLStrategMap::dropFromSelection(SLFormation* formation)
{
    if (formation == nullptr)
        return;
    formation->deselect();
    mSelection.unlink(formation);
}

std::vector<SLFormation*> SLStrategMap::getSelectedFormations() const
{
    return mSelection.getTargetsAs<SLFormation>();
}

SLFormation* SLStrategMap::getSelectedFormation() const
{
    const std::vector<SLFormation*> selected = getSelectedFormations();
    return selected.empty() ? nullptr : selected.front();
}

void SLStrategMap::selectFormationImpl(const LuaObject& formation)
{
    if (formation.isNil())
        return;
    SLFormation* found = SLFormationScriptClass::findObjectPointer<SLFormation>(formation);
    if (found == nullptr)
        return;
    setState(new SLFishSelectedState(found->getFishId(), SLFishSelectedState::PLAIN, true));
}

std::int32_t SLStrategMap::getBaseIdAt(float cx, float cy) const
{
    Ogre::Vector3 origin;
    Ogre::Vector3 direction;
    if (theSLBaseManager == nullptr || !getViewLine(cx, cy, origin, direction))
        return -1;
    const float radius = BASE_PICK_RADIUS * SLLevelHost::get()->getMapObjectScale();
    // The first base that meets the line wins, in the manager's order, not the nearest one.
    for (const auto& [id, base] : theSLBaseManager->getBases())
        if (lineMeetsBall(origin, direction, mapPointToVector3(base->getPosition()), radius))
            return id;
    return -1;
}
