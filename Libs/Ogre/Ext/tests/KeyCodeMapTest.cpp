/*
 * Checks the translation between the game's key codes and SDL scancodes in both directions. The
 * list of all codes is verified first and then drives a round trip through the map, while a table
 * of fixed pairs pins actual values that a merely consistent map could get wrong. The rest covers
 * input with no translation and scancodes that share a code.
 */
#include "OgreExt/KeyCodeMap.h"

#include "OgreExt/KeyCode.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <set>

using OgreExt::KeyCodeMap;

TEST(KeyCodeMap, listsTheGamesKeyCodesOnceInAscendingOrder)
{
    const std::vector<int>& codes = KeyCodeMap::allKeyCodes();
    EXPECT_EQ(144u, codes.size());
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    // Sorting alone would let equal neighbours through; the set drops duplicates, so equal sizes
    // prove that each code occurs once.
    EXPECT_EQ(codes.size(), std::set<int>(codes.begin(), codes.end()).size());
    EXPECT_EQ(OgreExt::KC_ESCAPE, codes.front());
    EXPECT_EQ(OgreExt::KC_MEDIASELECT, codes.back());
}

TEST(KeyCodeMap, translatesOneToOneInBothDirections)
{
    std::set<int> scancodesSeen;
    for (int code : KeyCodeMap::allKeyCodes())
    {
        SCOPED_TRACE(code);
        const int scancode = KeyCodeMap::toScancode(code);
        if (scancode == SDL_SCANCODE_UNKNOWN)
            continue;
        // The insert fails if an earlier code already gave this scancode, which would make the way
        // back ambiguous.
        EXPECT_TRUE(scancodesSeen.insert(scancode).second) << "scancode used twice";
        EXPECT_EQ(code, KeyCodeMap::fromScancode(scancode));
    }
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
    {
        const int code = KeyCodeMap::fromScancode(scancode);
        // Mute and print screen are second keys for a code whose own scancode is a different one,
        // so their round trip cannot return to the start.
        if (code == 0 || scancode == SDL_SCANCODE_MUTE || scancode == SDL_SCANCODE_PRINTSCREEN)
            continue;
        SCOPED_TRACE(scancode);
        EXPECT_EQ(scancode, KeyCodeMap::toScancode(code));
    }
}

TEST(KeyCodeMap, mapsTheKeysTheGameTestsByNumber)
{
    struct Case { int code; SDL_Scancode scancode; };
    // Some pairs differ by 0x80: left control 0x1D and right control 0x9D, left alt 0x38 and right
    // alt 0xB8, return 28 and keypad enter 156. The shifts, 0x2A and 0x36, do not follow that
    // pattern.
    const Case cases[] = {
        {1, SDL_SCANCODE_ESCAPE},     {0x13, SDL_SCANCODE_R},      {20, SDL_SCANCODE_T},
        {0x1D, SDL_SCANCODE_LCTRL},   {0x9D, SDL_SCANCODE_RCTRL},  {0x2A, SDL_SCANCODE_LSHIFT},
        {0x36, SDL_SCANCODE_RSHIFT},  {0x38, SDL_SCANCODE_LALT},   {0xB8, SDL_SCANCODE_RALT},
        {0xD3, SDL_SCANCODE_DELETE},  {0xD2, SDL_SCANCODE_INSERT}, {0x29, SDL_SCANCODE_GRAVE},
        {0x40, SDL_SCANCODE_F6},      {0x43, SDL_SCANCODE_F9},     {0x41, SDL_SCANCODE_F7},
        {0x39, SDL_SCANCODE_SPACE},   {28, SDL_SCANCODE_RETURN},   {156, SDL_SCANCODE_KP_ENTER},
        {200, SDL_SCANCODE_UP},       {208, SDL_SCANCODE_DOWN},    {203, SDL_SCANCODE_LEFT},
        {205, SDL_SCANCODE_RIGHT},    {74, SDL_SCANCODE_KP_MINUS}, {78, SDL_SCANCODE_KP_PLUS},
        {55, SDL_SCANCODE_KP_MULTIPLY}, {181, SDL_SCANCODE_KP_DIVIDE}, {179, SDL_SCANCODE_KP_COMMA},
        {36, SDL_SCANCODE_J},         {48, SDL_SCANCODE_B},        {46, SDL_SCANCODE_C},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.scancode, KeyCodeMap::toScancode(c.code));
        EXPECT_EQ(c.code, KeyCodeMap::fromScancode(c.scancode));
    }
}

TEST(KeyCodeMap, keysWithoutCounterpartAndOutOfRangeValuesTranslateToNothing)
{
    for (int code : {126, 145, 146, 147, 148, 149, 150, 151, 227, 0, -1, 256, 1000})
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(SDL_SCANCODE_UNKNOWN, KeyCodeMap::toScancode(code));
    }
    EXPECT_EQ(0, KeyCodeMap::fromScancode(-5));
    // The count is the first value past the last scancode, so this probes the upper bound exactly.
    EXPECT_EQ(0, KeyCodeMap::fromScancode(SDL_NUM_SCANCODES));
    EXPECT_EQ(0, KeyCodeMap::fromScancode(SDL_SCANCODE_UNKNOWN));
}

TEST(KeyCodeMap, secondSdlKeysShareTheGamesCode)
{
    EXPECT_EQ(OgreExt::KC_MUTE, KeyCodeMap::fromScancode(SDL_SCANCODE_MUTE));
    EXPECT_EQ(OgreExt::KC_SYSRQ, KeyCodeMap::fromScancode(SDL_SCANCODE_PRINTSCREEN));
}
