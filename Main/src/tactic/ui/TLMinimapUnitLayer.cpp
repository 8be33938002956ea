/*
 * Turns a list of units into a 256 × 256 picture: redraw clears the pixels, sifts the units by
 * flags, kind, place and visibility, and writes one coloured word for each that is left. indexOf
 * maps a world position to a pixel and colourOf picks the word. The colours sit in one table
 * shared by all layers, filled from the configuration at first use and kept until forgetColours
 * empties it.
 */
#include "TLMinimapUnitLayer.h"

#include "ConfigValues.h"
#include "Log.h"
#include "TLUnit.h"
#include "TLUnitHost.h"

#include <cmath>
#include <sstream>

namespace
{
const char* const READ_COLOUR = "TLUIMinimap::readPixelFromConfig";
// The shared airstrips the network simulator makes for all players are no
// one's units.
constexpr std::uint32_t SHARED_AIRSTRIP_FLAG = TLUnit::UF_INACTIVE;
constexpr std::int32_t LAST_PLAYER_COLOUR = TLMinimapUnitLayer::PLAYER_COLOURS - 1;

// Three decimal numbers separated by blanks, each cut to its low byte.
bool parseColour(const std::string& text, std::uint32_t& colour)
{
    std::istringstream in(text);
    std::string part;
    long long channels[3] = {0, 0, 0};
    int count = 0;
    while (in >> part)
    {
        if (count == 3)
            return false;
        std::size_t used = 0;
        try
        {
            channels[count++] = std::stoll(part, &used, 10);
        }
        catch (const std::exception&)
        {
            return false;
        }
        // stoll stops at the first character that is no digit, so "12x" would pass as 12 without
        // this.
        if (used != part.size())
            return false;
    }
    if (count != 3)
        return false;
    // "255 128 0" gives 0xFFFF8000, while a channel of 300 becomes 44 and -1 becomes 255. `colour`
    // is written only on success.
    colour = 0xFF000000u | std::uint32_t(channels[0] & 0xFF) << 16 | std::uint32_t(channels[1] & 0xFF) << 8 |
             std::uint32_t(channels[2] & 0xFF);
    return true;
}
}

std::uint32_t TLMinimapUnitLayer::readPixelFromConfig(const std::string& path)
{
    // The fallback text has two numbers, so a missing key fails the parse and ends as logged
    // white.
    const std::string text = getStringValue(TLUnitHost::configValue("TLevel." + path), "0 0");
    std::uint32_t colour = WHITE;
    if (!parseColour(text, colour))
    {
        logError(READ_COLOUR, "Cannot read colour from: " + path);
        return WHITE;
    }
    return colour;
}

TLMinimapUnitLayer::Colours& TLMinimapUnitLayer::sharedColours()
{
    static Colours shared;
    return shared;
}

bool& TLMinimapUnitLayer::coloursRead()
{
    static bool read = false;
    return read;
}

void TLMinimapUnitLayer::forgetColours()
{
    sharedColours() = Colours();
    coloursRead() = false;
}

const TLMinimapUnitLayer::Colours& TLMinimapUnitLayer::colours()
{
    Colours& shared = sharedColours();
    if (coloursRead())
        return shared;
    // Set whatever the reading yields, so an unreadable colour is logged once and stays white
    // until forgetColours.
    coloursRead() = true;
    shared.ground = readPixelFromConfig("PlayerColours.groundColour");
    shared.selected = readPixelFromConfig("PlayerColours.selectedColour");
    for (int player = 0; player < PLAYER_COLOURS; ++player)
        shared.players[std::size_t(player)] =
            readPixelFromConfig("PlayerColours.Player" + std::to_string(player) + ".colour");
    return shared;
}

int TLMinimapUnitLayer::indexOf(const Ogre::Vector3& position, const View& view)
{
    const float dx = position.x - view.centre.x;
    const float dz = position.z - view.centre.z;
    // Written as a negation so that a NaN position fails too; converting NaN to int would be
    // undefined.
    if (!(std::fabs(dx) < view.range && std::fabs(dz) < view.range))
        return -1;
    // Row and column 0 are never written: the panel's frame covers them.
    const int row = int((dz + view.range) * view.pixelsPerUnit);
    // With the default view a unit at the centre gets (0 + 12500) × 0.01024 = 128 for row and
    // column, index 32896.
    const int column = int((dx + view.range) * view.pixelsPerUnit);
    if (row < 1 || row > SIZE - 1 || column < 1 || column > SIZE - 1)
        return -1;
    return row * SIZE + column;
}

std::uint32_t TLMinimapUnitLayer::colourOf(const TLUnit& unit, const View& view)
{
    const Colours& shared = colours();
    if (unit.isGround())
        return shared.ground;
    if (unit.isSelected(view.myPlayer) || unit.Country == 0)
        return shared.selected;
    std::int32_t player = unit.getPlayerId();
    // Ids outside 0 to 8 share the last colour, which keeps the array index in range.
    if (player < 0 || player > LAST_PLAYER_COLOUR)
        player = LAST_PLAYER_COLOUR;
    if (view.network)
        return shared.players[std::size_t(player)];
    return player == view.myPlayer ? OWN_COLOUR : ENEMY_COLOUR;
}

std::size_t TLMinimapUnitLayer::redraw(const std::vector<TLUnit*>& units, const View& view)
{
    colours();
    mPixels.fill(0);
    std::size_t visited = 0;
    for (const TLUnit* unit : units)
    {
        ++visited;
        if (unit == nullptr || (unit->Flags & SHARED_AIRSTRIP_FLAG) != 0)
            continue;
        if (!unit->isShip() && (unit->Flags & TLUnit::UF_IS_PLANE) == 0)
            continue;
        const int index = indexOf(unit->getPosition(), view);
        // Visibility is asked last, so only for units that fall on the layer.
        if (index < 0 || !unit->isVisibleForPlayer(view.myPlayer))
            continue;
        mPixels[std::size_t(index)] = colourOf(*unit, view);
    }
    return visited;
}

std::uint32_t TLMinimapUnitLayer::pixel(int row, int column) const
{
    if (row < 0 || row >= SIZE || column < 0 || column >= SIZE)
        return 0;
    return mPixels[std::size_t(row) * SIZE + std::size_t(column)];
}
