/*
 * Checks the small picture in which the minimap shows units as single coloured pixels. A test
 * makes units through the fixture, describes the visible square with viewAt and calls redraw,
 * which clears the picture and writes the given units in order. It then reads pixels back one by
 * one or collects them with written. The colours come from settings and are kept once read, so a
 * test that changes a setting has to call forgetColours before a redraw can show it.
 */
#include "MinimapTestSupport.h"
#include "TLMinimapUnitLayer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Pixel = std::pair<int, int>;

// Every written pixel as (row, column).
std::vector<Pixel> written(const TLMinimapUnitLayer& layer)
{
    // The scan goes row by row, so the result is sorted by row and then by column. A pixel of 0
    // counts as unwritten. Colours read from the settings have 0xFF in their top byte, so even
    // black would be found.
    std::vector<Pixel> pixels;
    for (int row = 0; row < TLMinimapUnitLayer::SIZE; ++row)
        for (int column = 0; column < TLMinimapUnitLayer::SIZE; ++column)
            if (layer.pixel(row, column) != 0)
                pixels.emplace_back(row, column);
    return pixels;
}

// At zoom 1 the square reaches 12500 units from the centre, so 256 pixels over 25000 units make
// 0.01024 pixels per unit. Zoom 2 halves the range to 6250 and doubles the scale.
TLMinimapUnitLayer::View viewAt(float zoom, const Ogre::Vector3& centre = Ogre::Vector3::ZERO)
{
    TLMinimapUnitLayer::View view;
    view.centre = centre;
    view.range = 12500.0f / zoom;
    view.pixelsPerUnit = 256.0f / (2.0f * view.range);
    return view;
}
}

class TLMinimapUnitLayerTest : public MinimapUnitsFixture
{
protected:
    TLMinimapUnitLayer layer;
};

TEST_F(TLMinimapUnitLayerTest, aShipLandsOnThePixelItsOffsetFromTheCentreGivesAndOnlyInsideTheSquare)
{
    struct Case
    {
        const char* what;
        float zoom;
        Ogre::Vector3 centre;
        Ogre::Vector3 position;
        std::optional<Pixel> pixel;
    };
    // The offset times the scale, plus 128, is cut to a whole number; x gives the column and z the
    // row. 12499 × 0.01024 is 127.99, so column 255, and -6250 gives -64, so 64. At zoom 2, 6200 ×
    // 0.02048 is 126.98, so column 254. -12450 would land on 0, and row 0 and column 0 stay
    // unwritten although they lie inside the range.
    const Case cases[] = {
        {"at the centre", 1.0f, {0, 0, 0}, {0, 0, 0}, Pixel{128, 128}},
        {"just inside the east edge", 1.0f, {0, 0, 0}, {12499, 0, 0}, Pixel{128, 255}},
        {"on the east edge", 1.0f, {0, 0, 0}, {12500, 0, 0}, std::nullopt},
        {"on column 0", 1.0f, {0, 0, 0}, {-12450, 0, 0}, std::nullopt},
        {"on row 0", 1.0f, {0, 0, 0}, {0, 0, -12450}, std::nullopt},
        {"just inside the south edge", 1.0f, {0, 0, 0}, {0, 0, 12499}, Pixel{255, 128}},
        {"north-west, height ignored", 1.0f, {0, 0, 0}, {-6250, 900, -6250}, Pixel{64, 64}},
        {"zoom 2: inside", 2.0f, {0, 0, 0}, {6200, 0, 0}, Pixel{128, 254}},
        {"zoom 2: 6300 away", 2.0f, {0, 0, 0}, {6300, 0, 0}, std::nullopt},
        {"moved centre", 1.0f, {20000, 0, -5000}, {20000, 0, -5000}, Pixel{128, 128}},
        {"moved centre, far", 1.0f, {20000, 0, -5000}, {0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TorpedoTestShip& placed = ship(std::string("Ship ") + c.what, 0);
        placed.setPosition(c.position);
        layer.redraw({&placed}, viewAt(c.zoom, c.centre));
        // The whole picture is compared, so a stray pixel fails the test just as a missing one
        // does.
        const std::vector<Pixel> expected = c.pixel ? std::vector<Pixel>{*c.pixel} : std::vector<Pixel>{};
        EXPECT_EQ(expected, written(layer));
    }
}

TEST_F(TLMinimapUnitLayerTest, eachUnitTakesTheColourOfWhatItIsAndWhoseItIs)
{
    struct Case
    {
        const char* what;
        bool network;
        std::uint32_t colour;    // 0: not drawn
        // Called when the case runs, not when the table is built, so a change to the selection
        // comes into force with its own case.
        std::function<TLUnit&()> make;
    };
    // Ground, selection and country 0 override the enemy colour. In a network game the player's
    // number decides, for the own side too, and the numbers 12 and -1 fall back to entry 8.
    const Case cases[] = {
        {"own ship", false, TLMinimapUnitLayer::OWN_COLOUR, [&]() -> TLUnit& { return ship("Own", 0); }},
        {"own aircraft", false, TLMinimapUnitLayer::OWN_COLOUR, [&]() -> TLUnit& { return aircraft("Plane", 0); }},
        {"enemy ship", false, TLMinimapUnitLayer::ENEMY_COLOUR, [&]() -> TLUnit& { return ship("Enemy", 1); }},
        {"ground unit", false, GROUND,
         [&]() -> TLUnit& {
             TLUnit& gun = ship("Gun", 1);
             gun.IsGround = true;
             return gun;
         }},
        {"selected enemy", false, SELECTED,
         [&]() -> TLUnit& {
             TLUnit& enemy = ship("SelectedEnemy", 1);
             select({"SelectedEnemy"});
             return enemy;
         }},
        {"country 0", false, SELECTED,
         [&]() -> TLUnit& {
             TLUnit& neutral = ship("Neutral", 1);
             neutral.Country = 0;
             return neutral;
         }},
        {"network: player 3", true, playerColour(3), [&]() -> TLUnit& { return ship("Three", 3); }},
        {"network: own player 0", true, playerColour(0), [&]() -> TLUnit& { return ship("Zero", 0); }},
        {"network: player 12", true, playerColour(8), [&]() -> TLUnit& { return ship("Twelve", 12); }},
        {"network: player -1", true, playerColour(8), [&]() -> TLUnit& { return ship("Nobody", -1); }},
        {"shared airstrip unit", false, 0,
         [&]() -> TLUnit& {
             TLUnit& strip = aircraft("SharedStrip", 0);
             strip.Flags |= 0x800;
             return strip;
         }},
        {"neither ship nor aircraft", false, 0, [&]() -> TLUnit& { return airstrip("Strip", 0); }},
        {"invisible to the local player", false, 0,
         [&]() -> TLUnit& {
             TLUnit& hidden = ship("Hidden", 1);
             hidden.setVisibleForPlayer(0, false);
             return hidden;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLUnit& unit = c.make();
        TLMinimapUnitLayer::View view = viewAt(1.0f);
        view.network = c.network;
        // The layer gets just this unit, so the ones left at the centre by earlier rounds cannot
        // cover it.
        layer.redraw({&unit}, view);
        EXPECT_EQ(c.colour, layer.pixel(128, 128));
        EXPECT_EQ(c.colour != 0 ? 1u : 0u, written(layer).size());
    }
}

TEST_F(TLMinimapUnitLayerTest, aLaterUnitOnTheSamePixelWinsAndEveryRedrawStartsClear)
{
    TorpedoTestShip& own = ship("Own", 0);
    TorpedoTestShip& enemy = ship("Enemy", 1);
    // 20 × 0.01024 is about 0.2, which still cuts to row and column 128.
    enemy.setPosition(Ogre::Vector3(20, 0, 20));    // the same pixel
    layer.redraw({&own, &enemy}, viewAt(1.0f));
    EXPECT_EQ(TLMinimapUnitLayer::ENEMY_COLOUR, layer.pixel(128, 128));
    layer.redraw({&enemy, &own}, viewAt(1.0f));
    EXPECT_EQ(TLMinimapUnitLayer::OWN_COLOUR, layer.pixel(128, 128));
    // At zoom 4 the range is 3125, so both ships lie outside a square centred on x = 9000. The
    // result is 2 all the same, so it is no count of written pixels.
    EXPECT_EQ(2u, layer.redraw({&enemy, &own}, viewAt(4.0f, Ogre::Vector3(9000, 0, 0))));
    EXPECT_TRUE(written(layer).empty());
}

TEST_F(TLMinimapUnitLayerTest, aColourIsThreeNumbersOfWhichTheLowByteCountsAndAnythingElseIsLoggedWhite)
{
    struct Case
    {
        const char* text;    // null: the key is missing
        std::uint32_t colour;
        bool logged;
    };
    // The bytes are 0xFF, red, green, blue, and 10, 200, 30 become 0A, C8, 1E. 266 keeps its low
    // byte, 10, and -1 becomes FF. Extra spaces do no harm, but too few or too many numbers, stray
    // letters or a number too large to read give white and a log line.
    const Case cases[] = {
        {"10 200 30", 0xFF0AC81E, false},
        {"  10   200 30 ", 0xFF0AC81E, false},
        {"266 -1 0", 0xFF0AFF00, false},
        {"10 200", 0xFFFFFFFF, true},
        {"10 200 30 40", 0xFFFFFFFF, true},
        {"10 green 30", 0xFFFFFFFF, true},
        {"10 2x 30", 0xFFFFFFFF, true},
        {"99999999999999999999 1 1", 0xFFFFFFFF, true},
        {"", 0xFFFFFFFF, true},
        {nullptr, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(missing)");
        if (c.text != nullptr)
            setColour("groundColour", c.text);
        else
            removeColour("groundColour");
        // Lines from earlier rounds would otherwise be counted with this one.
        world.log.lines.clear();
        EXPECT_EQ(c.colour, TLMinimapUnitLayer::readPixelFromConfig("PlayerColours.groundColour"));
        EXPECT_EQ(c.logged ? 1 : 0, world.log.countContaining("Cannot read colour from: PlayerColours.groundColour"));
    }
}

TEST_F(TLMinimapUnitLayerTest, theColoursAreReadOncePerRunOfTheGame)
{
    // The gun belongs to player 3 but keeps the ground colour even in a network game, so two
    // settings can be watched in one picture.
    TorpedoTestShip& gun = ship("Gun", 3);
    gun.IsGround = true;
    TorpedoTestShip& other = ship("Other", 3);
    other.setPosition(Ogre::Vector3(1000, 0, 0));
    TLMinimapUnitLayer::View network = viewAt(1.0f);
    network.network = true;
    // Makes sure the colours have been read before the settings change below.
    layer.redraw({&gun, &other}, network);
    setColour("groundColour", "40 50 60");
    setColour("Player3.colour", "70 80 90");
    layer.redraw({&gun, &other}, network);
    EXPECT_EQ(GROUND, layer.pixel(128, 128));
    // The other ship is 1000 units to the east, and 1000 × 0.01024 is 10.24, so it is in column
    // 138.
    EXPECT_EQ(playerColour(3), layer.pixel(128, 138));

    // The kept colours are not tied to one layer. After this call the next redraw reads the
    // settings again, and 40, 50, 60 appear as 28, 32, 3C.
    TLMinimapUnitLayer::forgetColours();
    layer.redraw({&gun, &other}, network);
    EXPECT_EQ(0xFF28323Cu, layer.pixel(128, 128));
    EXPECT_EQ(0xFF46505Au, layer.pixel(128, 138));
}
