/*
 * Keeps the map's selection of formations while the player commands them. The constructor changes
 * the selection, and onEnter() then judges the result: none leads back to the start, several stay
 * without a formation of the state's own, and a single one gives its id and an empty route for the
 * preview. A left press hands over to the state for what lies under the cursor.
 */
#include "SLFishSelectedState.h"

#include "ConfigValues.h"
#include "Log.h"
#include "SLFormation.h"
#include "SLFormationFish.h"
#include "SLGroupSelectState.h"
#include "SLLevelHost.h"
#include "SLMapSelect.h"
#include "SLMapStateMachine.h"
#include "SLRoute.h"
#include "SLStrategMap.h"

namespace
{
bool mayCommand(const SLFormation& formation)
{
    return formation.getPlayerId() == SLMapSelect::localPlayerId() || SLLevelHost::get()->isDebugMode();
}
}

SLFishSelectedState::SLFishSelectedState(std::int32_t fishId, std::int32_t mode, bool deselectOthers) : mMode(mode)
{
    if (theSLStrategMap != nullptr)
    {
        // Emptied before the marker's formation is added, or that one would be dropped too. With
        // marker -1 and no deselecting, the selection stays as it was.
        if (deselectOthers)
            theSLStrategMap->deselectAll();
        SLFormation* formation = SLMapSelect::formationOfFish(fishId);
        if (formation != nullptr && mayCommand(*formation))
            theSLStrategMap->selectFormation(formation);
    }
    // The setting is stored inverted: when it is absent it reads as false, and the way shows
    // without Alt.
    mShowRouteWithoutAlt =
        !getBoolValue(SLLevelHost::get()->getConfigValue("StrategLevel.StrategMap.ShowRouteOnlyWithAlt"), false);
}

SLFishSelectedState::~SLFishSelectedState()
{
    logInfo("SLFishSelectedState::~SLFishSelectedState", "destructing...");
    mPreview.reset();
    SLLevelHost::get()->setMiscInfoText(StringW(), Ogre::ColourValue::White);
    // The cursors of the preview speak of the formation; without it they
    // would stay over an empty map.  The state that follows has set its own
    // cursor already, which stays.
    const std::string cursor = SLLevelHost::get()->getCursorName();
    for (const char* own : {SLMapSelect::CURSOR_MOTION, SLMapSelect::CURSOR_NO_MOTION, SLMapSelect::CURSOR_SET_ROUTE,
                            SLMapSelect::CURSOR_TO_BASE})
        if (cursor == own)
            SLMapSelect::setCursor(SLMapSelect::CURSOR_DEFAULT);
}

SLFormation* SLFishSelectedState::getFormation() const
{
    return SLMapSelect::findFormation(mFormationId);
}

SLMapState* SLFishSelectedState::onEnter()
{
    const std::size_t count = theSLStrategMap != nullptr ? theSLStrategMap->getSelectedCount() : 0;
    if (count == 0)
        return backToStarting();
    // mFormationId stays -1 and mPreview null, so update() does nothing and right clicks address
    // the whole selection.
    if (count > 1)
        return nullptr;
    SLFormation* formation = theSLStrategMap->getSelectedFormation();
    if (!mayCommand(*formation))
        return backToStarting();
    mFormationId = formation->getId();
    // The formation window (mode 3 with Alt) joins with the windows.
    if (mMode == POPUP)
        if (SLFormationFish* fish = formation->getFish())
            fish->showPopup();
    mPreview = std::make_unique<SLRoute>();
    SLMapSelect::playSound(SLMapSelect::selectSoundOf(*formation));
    return nullptr;
}

SLMapState* SLFishSelectedState::onLeftPress(float cx, float cy)
{
    if (SLMapSelect::isControlDown())
        return nullptr;
    // A marker goes before a base; a press on neither starts a selection frame at that point.
    if (SLMapState* state = SLMapSelect::selectFishAtCursor(cx, cy, PLAIN))
        return state;
    if (SLMapState* state = SLMapSelect::selectBaseAtCursor(cx, cy, PLAIN))
        return state;
    return new SLGroupSelectState(cx, cy);
}
