// The frame's preview of the way the selected formation would go to the
// cursor, and the distance text.

#include "SLFishSelectedState.h"

#include "SLFormation.h"
#include "SLGridPathSearch.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMapSelect.h"
#include "SLPlayer.h"
#include "SLRoute.h"
#include "SLStrategMap.h"
#include "TextConvert.h"

#include <vector>

namespace
{
const Ogre::ColourValue NO_RETURN_COLOUR(1.0f, 0.0f, 0.0f, 1.0f);
const Ogre::ColourValue SAFE_COLOUR(1.0f, 1.0f, 0.5f, 1.0f);

Ogre::Vector2 formationPosition(const SLFormation& formation)
{
    return Ogre::Vector2(formation.getPosX(), formation.getPosY());
}

bool isDefaultCursor()
{
    return SLLevelHost::get()->getCursorName() == SLMapSelect::CURSOR_DEFAULT;
}

// The scale is the number of map units in a kilometre, and the fraction is cut off: 1250 units at
// a scale of 100 are 12.5 and show as 12.
StringW distanceText(const Ogre::Vector2& from, const Ogre::Vector2& to)
{
    const auto kilometres = std::int64_t(SLStrategMap::distance2D(from, to) / theSLStrategMap->getScale());
    return utf8ToUtf16(std::to_string(kilometres)) + SLLevelHost::get()->getText("IDS_Km");
}
}

// Returns null on all paths, so the preview never changes the state. It works in a fixed order:
// cursor for a base, distance text, start and reach of the way, then the path itself. Later steps
// read the cursor that earlier ones set, or replace it.
SLMapState* SLFishSelectedState::update()
{
    SLFormation* formation = getFormation();
    if (formation == nullptr || theSLStrategMap == nullptr || !mPreview)
        return nullptr;
    SLLevelHost* host = SLLevelHost::get();
    const std::pair<float, float> offset = host->getCursorOffset();
    const std::int32_t baseId = theSLStrategMap->getBaseIdAt(offset.first, offset.second);
    // Set before the test for a preview, so the base cursors also appear in POPUP mode or while
    // Control is held.
    if (baseId != -1)
        SLMapSelect::setCursor(SLMapSelect::baseOwner(baseId) == formation->getPlayerId() ? SLMapSelect::CURSOR_TO_BASE
                                                                                         : SLMapSelect::CURSOR_ATTACK);
    if (!isPreviewWanted(*formation))
        return nullptr;
    const Ogre::Vector2 cursor = SLMapSelect::groundPointAt(offset.first, offset.second);
    showDistance(*formation, cursor);
    // The old line goes first, so that a frame which finds no path leaves nothing of the last one
    // on the map.
    mPreview->clear();
    mPreview->removeDrawing();
    const bool routeMode = SLMapSelect::isShiftDown();
    if (!routeMode)
        mRouteBuilding = true;
    // Until the first Shift click the preview still starts at the formation with its full range,
    // because that click will drop the old orders. Afterwards it starts at the last queued goal.
    const bool extending = routeMode && !mRouteBuilding;
    Ogre::Vector2 start = formationPosition(*formation);
    float reach = formation->getFuelRange();
    if (extending)
    {
        formation->getLastGoalPosition(start);
        // With a fuel range of 500 and queued legs of 300, the next leg can reach 200.
        reach -= formation->getRoute().getLength();
    }
    bool motionAllowed = true;
    if (SLStrategMap::distance2D(start, cursor) > reach && !host->isCursorOverInterface())
    {
        SLMapSelect::setCursor(SLMapSelect::CURSOR_NO_MOTION);
        // The distance is measured from the formation and not from the start of the leg, the same
        // as in showDistance().
        host->setMiscInfoText(distanceText(formationPosition(*formation), cursor), NO_RETURN_COLOUR);
        // Withholds the motion cursor further on; the path is still searched and cut to the reach.
        motionAllowed = false;
    }
    buildPreview(*formation, start, cursor, reach, routeMode, motionAllowed);
    return nullptr;
}

bool SLFishSelectedState::isPreviewWanted(const SLFormation& formation) const
{
    // The formation window, while it is shown, joins with the windows.
    return !SLMapSelect::isControlDown() && formation.canTakeOrders() && mMode != POPUP
           && theSLStrategMap->getSelectedCount() == 1;
}

void SLFishSelectedState::showDistance(const SLFormation& formation, const Ogre::Vector2& cursor) const
{
    SLLevelHost* host = SLLevelHost::get();
    if (isDefaultCursor())
        host->setMiscInfoText(StringW(), Ogre::ColourValue::White);
    else
        host->setMiscInfoText(distanceText(formationPosition(formation), cursor), Ogre::ColourValue::White);
}

// The path's cells come goal first; the preview runs from the start through
// the centres of the cells between the two ends to the cursor.
void SLFishSelectedState::buildPreview(SLFormation& formation, const Ogre::Vector2& start, const Ogre::Vector2& cursor,
                                       float reach, bool routeMode, bool motionAllowed)
{
    SLLevelHost* host = SLLevelHost::get();
    mPreview->addPoint(start);
    std::vector<SLGridCell> cells;
    SLPathCostModel* costs = formation.getPathProfile();
    // The tests stand in this order because the search needs the cost model. Without a path the
    // way is not drawn and the distance text is emptied.
    if (costs == nullptr || !theSLStrategMap->findPath(start, cursor, cells, *costs) || cells.empty())
    {
        if (!host->isCursorOverInterface() && theSLStrategMap->getBaseIdAt(host->getCursorOffset().first,
                                                                            host->getCursorOffset().second) == -1)
            SLMapSelect::setCursor(SLMapSelect::CURSOR_NO_MOTION);
        host->setMiscInfoText(StringW(), Ogre::ColourValue::White);
        return;
    }
    // Walks from the start towards the goal and leaves out both end cells, whose places the exact
    // start and cursor points take. Of five cells it visits 3, 2 and 1; with one or two cells it
    // adds none.
    for (std::size_t index = cells.size() - 1; index-- > 1;)
        mPreview->addPoint(theSLStrategMap->gridCellToMap(cells[index]));
    mPreview->addPoint(cursor);
    // Cut before colouring, since colourPreview() looks for a base near the last point that is
    // left.
    mPreview->clip(reach);
    colourPreview(formation, reach);
    // This reads the cursor before the lines below set the one for this frame, so a way found
    // under the default cursor is not drawn until a later frame.
    if (isDefaultCursor() || (!mShowRouteWithoutAlt && !SLMapSelect::isAltDown()))
        mPreview->clearLines();
    else
        mPreview->draw();
    if (routeMode)
        SLMapSelect::setCursor(SLMapSelect::CURSOR_SET_ROUTE);
    else if (motionAllowed)
        SLMapSelect::setCursor(SLMapSelect::CURSOR_MOTION);
}

// Yellow up to where the formation can still turn back to one of the local
// player's bases; red all along when the local player has no base near the
// preview's end.
void SLFishSelectedState::colourPreview(SLFormation& formation, float reach)
{
    Ogre::Vector2 last;
    mPreview->getLastPoint(last);
    // Without the main AI or a local player the way is red as well.
    const SLPlayer* player = theSLMainAI != nullptr ? theSLMainAI->getMyPlayer() : nullptr;
    if (player == nullptr || player->getNearestBase(last.x, last.y) == -1)
    {
        mPreview->setColour(0, NO_RETURN_COLOUR);
        return;
    }
    // The safe length is measured on the preview already cut to the reach, and it ends the piece
    // coloured next.
    mPreview->setPieceLimit(0, formation.getSafeRouteLength(*mPreview, reach));
    mPreview->setColour(0, SAFE_COLOUR);
}
