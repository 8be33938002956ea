#pragma once

#include <OgreVector.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TLUnit;

// The minimap's top layer: one opaque pixel per ship and aircraft the local
// player sees, in 256 rows of 256 packed ARGB words, row by row.  It lives
// inside the minimap and never allocates while it redraws.  What colour a
// unit takes comes from the configuration's "TLevel.PlayerColours", read
// once per run of the game.  Main thread only.
class TLMinimapUnitLayer
{
public:
    static constexpr int SIZE = 256;
    static constexpr std::size_t BYTES = std::size_t(SIZE) * SIZE * 4;
    static constexpr std::uint32_t OWN_COLOUR = 0xFF00FF00;
    static constexpr std::uint32_t ENEMY_COLOUR = 0xFFFF0000;
    static constexpr std::uint32_t WHITE = 0xFFFFFFFF;
    static constexpr int PLAYER_COLOURS = 9;

    // The square the layer shows: `range` world units each way from the
    // centre's x and z, `pixelsPerUnit` = SIZE / (2 × range).
    struct View
    {
        Ogre::Vector3 centre = Ogre::Vector3::ZERO;
        float range = 12500.0f;
        float pixelsPerUnit = SIZE / 25000.0f;
        std::int32_t myPlayer = 0;
        // Network play colours every player by his configured colour.
        bool network = false;
    };

    TLMinimapUnitLayer() { mPixels.fill(0); }

    // Clears the layer and draws `units` in their order, a later unit
    // overwriting an earlier one on the same pixel.  Returns how many units
    // it looked at.
    std::size_t redraw(const std::vector<TLUnit*>& units, const View& view);
    // The word at (row, column); 0 outside the layer.
    std::uint32_t pixel(int row, int column) const;
    const std::uint32_t* data() const { return mPixels.data(); }

    // The colour "r g b" at the dotted path below "TLevel" as an opaque ARGB
    // word; opaque white, logged, when it is not three numbers (a missing
    // key included).
    static std::uint32_t readPixelFromConfig(const std::string& path);
    // The shared colours as the next redraw reads them again: a new run of
    // the game, for tests.
    static void forgetColours();

private:
    struct Colours
    {
        std::uint32_t ground = 0;
        std::uint32_t selected = 0;
        std::array<std::uint32_t, PLAYER_COLOURS> players{};
    };
    static const Colours& colours();
    static Colours& sharedColours();
    static bool& coloursRead();

    // 0 when the unit is not drawn.
    static std::uint32_t colourOf(const TLUnit& unit, const View& view);
    // The pixel index of a unit at `position`; -1 outside the layer.
    static int indexOf(const Ogre::Vector3& position, const View& view);

    std::array<std::uint32_t, std::size_t(SIZE) * SIZE> mPixels;
};
