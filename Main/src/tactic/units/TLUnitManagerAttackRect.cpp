// The attack by rectangle: the local player's selection attacks the enemies
// inside a rectangle drawn on his screen.  Every machine tests the
// rectangle with the sender's camera matrices and the commander's side, so
// that all find the same targets.

#include "NetDataChunk.h"
#include "OgreExt/Exception.h"
#include "OgreExt/Math.h"
#include "TLRectQuery.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitSelection.h"

namespace
{
// Ammunition in flight is no target.
constexpr std::uint32_t NO_TARGET_FLAGS =
    TLUnit::UF_TORPEDO | TLUnit::UF_DROPPED_ROUND | TLUnit::UF_DEPTH_CHARGE | TLUnit::UF_MISSILE;
constexpr std::int32_t RECT_EVERY_PLAYER = 100;

// Writes row by row and moves the caller's cursor along; readMatrix must walk the elements in the
// same order. Elements travel as float, whatever precision Ogre::Matrix4 holds.
void appendMatrix(NetDataChunk& chunk, std::uint8_t*& cursor, const Ogre::Matrix4& matrix)
{
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 4; ++column)
            cursor = chunk.putValue(cursor, static_cast<float>(matrix[row][column]));
}

const std::uint8_t* readMatrix(const NetDataChunk& chunk, const std::uint8_t* cursor, Ogre::Matrix4& matrix)
{
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 4; ++column)
        {
            float value = 0.0f;
            cursor = chunk.getValue(cursor, value);
            matrix[row][column] = value;
        }
    return cursor;
}
}

// The field order is the wire format: projection, view, left, right, bottom, top, flag mask,
// camera right vector. A change here needs the same change in readRectQuery and in
// RECT_QUERY_WIRE_SIZE.
void appendRectQuery(NetDataChunk& chunk, const TLRectQuery& query)
{
    std::uint8_t* cursor = chunk.data + chunk.size;
    appendMatrix(chunk, cursor, query.projection);
    appendMatrix(chunk, cursor, query.view);
    for (float edge : {query.rect.left, query.rect.right, query.rect.bottom, query.rect.top})
        cursor = chunk.putValue(cursor, edge);
    cursor = chunk.putValue(cursor, query.flagMask);
    for (std::size_t i = 0; i < 3; ++i)
        cursor = chunk.putValue(cursor, static_cast<float>(query.cameraRight[i]));
}

bool readRectQuery(const NetDataChunk& chunk, TLRectQuery& query)
{
    // The size is checked once before the first read, because the reads below do not check it
    // again. A refused chunk leaves the caller's query untouched.
    if (chunk.size > NetDataChunk::MAX_DATA || chunk.size < RECT_QUERY_WIRE_SIZE)
        return false;
    query = TLRectQuery();
    const std::uint8_t* cursor = readMatrix(chunk, chunk.data, query.projection);
    cursor = readMatrix(chunk, cursor, query.view);
    for (float* edge : {&query.rect.left, &query.rect.right, &query.rect.bottom, &query.rect.top})
        cursor = chunk.getValue(cursor, *edge);
    cursor = chunk.getValue(cursor, query.flagMask);
    for (std::size_t i = 0; i < 3; ++i)
    {
        float value = 0.0f;
        cursor = chunk.getValue(cursor, value);
        query.cameraRight[i] = value;
    }
    return true;
}

// Builds the query from the local camera and hands it to the network command. Nothing happens when
// the selection is empty or no query can be made.
void TLUnitManager::attackByRect(const OgreExt::ScreenRect& rect, std::uint32_t flagMask)
{
    TLUnitHost* host = TLUnitHost::get();
    const std::int32_t player = host != nullptr ? host->getMyPlayerNum() : 0;
    if (getSelection(player).empty())
        return;
    TLRectQuery query;
    if (!makeRectQuery(rect, flagMask, query))
        return;
    // Without a host, or when the command is not sent, the attack runs here at once; after a
    // successful send it must not, or it would be ordered outside the command.
    if (host == nullptr || !host->sendAttackByRectCommand(player, query))
        sendInAttackByRectFromNet(player, query);
}

// Carries out the attack in two passes: first it collects target names from the rectangle, then it
// orders the selected units of the commanding side to attack them.
void TLUnitManager::sendInAttackByRectFromNet(std::int32_t player, TLRectQuery& query)
{
    if (getSelection(player).empty())
        return;
    const TLUnitHost* host = TLUnitHost::get();
    // In a cooperative game the selection is still looked up by player, but the units belong to
    // side 0. For player 2 this reads selection 2, spares side 0's units as targets and gives
    // orders to side 0's units.
    const std::int32_t side = host != nullptr && host->isCooperativeGame() ? 0 : player;
    const bool networkPlay = host != nullptr && host->isNetworkPlay();
    query.result.clear();
    getUnitsInRectFor(query, player);
    std::vector<std::string> targets;
    for (const TLUnit* unit : query.result)
    {
        if (unit->getPlayerId() == side || (unit->Flags & NO_TARGET_FLAGS) != 0)
            continue;
        // Visibility differs between machines: only single play asks it.
        if (!networkPlay && !unit->isVisibleForPlayer(player))
            continue;
        // The result is dropped, so the call matters for advancing the random sequence. It runs
        // once per accepted target and once per ordered unit; a changed filter or an early exit
        // would shift later draws.
        OgreExt::Math::UnitRandom();
        targets.push_back(unit->getNameRef());
    }
    // With no target found, the selected units keep their present orders.
    if (targets.empty())
        return;
    std::vector<TLUnitRef> selected;
    getSelection(player).getUnits(selected, RECT_EVERY_PLAYER);
    for (const TLUnitRef& unit : selected)
    {
        if (unit->getPlayerId() != side)
            continue;
        OgreExt::Math::UnitRandom();
        unit->IsUserTarget = false;
        unit->stop(0, 0);
        unit->attackTargets(targets);
    }
}
