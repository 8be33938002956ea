/*
 * Checks how TLBattleInfo takes its fields from an attribute tree, given either the root that
 * holds a CommonInfo section or that section itself. The helpers build such a tree in memory,
 * readBattleInfo() reads it into an object whose fields were often set beforehand, and the checks
 * tell apart a value taken over, a field left as it was and a field put back to its fallback.
 * Malformed dates, player names and sizes must end in one of these outcomes or in a clamped
 * number, so the values set before a read matter as much as the input.
 */
#include "TLBattleInfo.h"

#include "TreeValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{
using Fill = std::function<void(const ObjectAttributeRef& common)>;

// The section is made inside the tree and filled in place. A fill that writes nothing still leaves
// an empty section, which the reader treats differently from a tree without one.
ObjectAttributeRef treeWith(const Fill& fill)
{
    ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
    fill(getChildObject(tree, "CommonInfo", true));
    return tree;
}

void text(const ObjectAttributeRef& common, const char* name, const std::string& value)
{
    writeChildValue<StringAttribute>(common, name, value);
}
} // namespace

// Without a section the read must stop before any fallback applies: the count is set to 4 here and
// has to stay 4, whereas a section that merely lacks PlayersCount puts it to 2.
TEST(TLBattleInfo, aTreeWithoutCommonInfoChangesNothing)
{
    const TLBattleInfo fresh;
    ObjectAttributeRef tree = makeObjectAttribute("BattleInfo");
    // Fields of the section at the wrong level must not be read.
    text(tree, "Date", "12/07/1941");
    writeChildValue<IntegerAttribute>(tree, "PlayersCount", 5);
    // Three inputs that offer no section: an object lacking the child, a null reference and an
    // attribute of the wrong type.
    for (const AttributeRef& given : {AttributeRef(tree), AttributeRef(), AttributeRef(new StringAttribute("CommonInfo"))})
    {
        TLBattleInfo info;
        info.playersCount = 4;
        info.readBattleInfo(given);
        EXPECT_EQ(fresh.date, info.date);
        EXPECT_EQ(fresh.month, info.month);
        EXPECT_EQ(4, info.playersCount);
        EXPECT_EQ(fresh.myPlayerText, info.myPlayerText);
        EXPECT_EQ(fresh.basePlayer, info.basePlayer);
    }
}

TEST(TLBattleInfo, readsTheSectionItselfOrTheTreeHoldingIt)
{
    ObjectAttributeRef tree = treeWith([](const ObjectAttributeRef& c) {
        text(c, "BaseName", "Midway");
        writeChildValue<FloatAttribute>(c, "GeoPosX", 12.5);
        writeChildValue<FloatAttribute>(c, "GeoPosY", -3.0);
        writeChildValue<IntegerAttribute>(c, "PlayersCount", 4);
        text(c, "Time", "17:45");
    });
    // Both forms must give the same result, so a caller may pass whichever it holds.
    for (const AttributeRef& given : {AttributeRef(tree), tree->getChild("CommonInfo")})
    {
        TLBattleInfo info;
        info.readBattleInfo(given);
        EXPECT_EQ("Midway", info.baseName);
        EXPECT_EQ(Ogre::Vector3(12.5f, -3.0f, 0.0f), info.geoPosition);
        EXPECT_EQ(4, info.playersCount);
        // The time is kept twice, split at the colon into 17 and 45 and as the text it came from.
        EXPECT_EQ(17, info.hour);
        EXPECT_EQ(45, info.minute);
        EXPECT_EQ("17:45", info.time);
    }
}

TEST(TLBattleInfo, dateNeedsThreePartsSplitAtSlashes)
{
    struct Case { const char* date; int month; int day; int year; };
    const Case cases[] = {
        {"12/07/1941", 12, 7, 1941},
        {"1941-12-07", 3, 4, 1942},   // no "/": only the text changes
        {"12/07", 3, 4, 1942},        // two parts
        {"1/2/3/4", 3, 4, 1942},      // four parts
        {"x/y/1943z", 0, 0, 1943},    // leading digits only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.date);
        TLBattleInfo info;
        // Starting from 3/4/1942 tells a date that was ignored from one that was parsed: "12/07"
        // leaves 3, 4 and 1942, while "x/y/1943z" has three parts and so overwrites month and day
        // with 0.
        info.month = 3;
        info.day = 4;
        info.year = 1942;
        info.readBattleInfo(treeWith([&](const ObjectAttributeRef& common) { text(common, "Date", c.date); }));
        EXPECT_EQ(c.date, info.date);
        EXPECT_EQ(c.month, info.month);
        EXPECT_EQ(c.day, info.day);
        EXPECT_EQ(c.year, info.year);
    }
}

// An empty text that is present means no base player, -1, while a missing one leaves the earlier
// player in place.
TEST(TLBattleInfo, basePlayerComesFromTheNumberAfterTheUnderscore)
{
    struct Case { const char* text; bool present; int before; int expected; };
    const Case cases[] = {
        {"", true, 1, -1},
        {"Player_1", true, -1, 1},
        {"Player_0", true, 1, 0},
        {"Player", true, 1, 1},   // no "_": the earlier number stays
        {"", false, 1, 1},        // missing: the earlier text and number stay
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + (c.present ? " present" : " missing"));
        TLBattleInfo info;
        // The earlier number differs from the expected one wherever the text should decide, so
        // "Player_1" starts from -1 and "Player_0" from 1.
        info.basePlayer = c.before;
        info.basePlayerText = "Player_" + std::to_string(c.before);
        info.readBattleInfo(treeWith([&](const ObjectAttributeRef& common) {
            if (c.present)
                text(common, "BasePlayer", c.text);
        }));
        EXPECT_EQ(c.expected, info.basePlayer);
        // Only basePlayer is set before the read, so the read itself has to bring the number at
        // the start into line with it.
        EXPECT_EQ(c.expected, info.basePlayerAtStart);
        EXPECT_EQ(c.expected, info.getBasePlayer());
    }
}

// The number after the underscore picks the nation too: 1 gives nation 1, Japan. The refused texts
// keep the values of a fresh object, player 0 and Usa; "Player_1_2" would show 1 if its second
// part were used.
TEST(TLBattleInfo, myPlayerDecidesPlayerAndNationOnlyWithTwoParts)
{
    struct Case { const char* text; int player; int nation; const char* nationName; };
    const Case cases[] = {
        {"Player_1", 1, 1, "Japan"},
        {"Player_0", 0, 0, "Usa"},
        {"Player_1_2", 0, 0, "Usa"},   // three parts: only the text changes
        {"Player1", 0, 0, "Usa"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TLBattleInfo info;
        info.readBattleInfo(treeWith([&](const ObjectAttributeRef& common) { text(common, "MyPlayer", c.text); }));
        EXPECT_EQ(c.text, info.myPlayerText);
        EXPECT_EQ(c.player, info.myPlayer);
        EXPECT_EQ(c.nation, info.nation);
        EXPECT_EQ(c.nationName, info.nationName);
    }
}

TEST(TLBattleInfo, baseSizeTruncatesAndMissingCountsFallBack)
{
    TLBattleInfo info;
    info.readBattleInfo(treeWith([](const ObjectAttributeRef& c) {
        writeChildValue<FloatAttribute>(c, "BaseSize", 2.9);
        writeChildValue<IntegerAttribute>(c, "PlayersCount", 6);
        writeChildValue<FloatAttribute>(c, "GeoPosX", 7.0);
    }));
    EXPECT_EQ(2, info.baseSize);
    EXPECT_EQ(6, info.playersCount);
    // A second tree without these: the count and position fall back, the
    // base size stays.
    info.readBattleInfo(treeWith([](const ObjectAttributeRef&) {}));
    // Both numbers are 2 for different reasons: the size is 2.9 cut off by the first read and
    // kept, the count is the fallback that replaced 6.
    EXPECT_EQ(2, info.baseSize);
    EXPECT_EQ(2, info.playersCount);
    EXPECT_EQ(Ogre::Vector3::ZERO, info.geoPosition);
}

// Converting a double outside the integer's range is undefined in C++, so the size has to be
// clamped before the cast. Player numbers clamp the same way: 99999999999 becomes the largest
// integer, and a part without digits counts as 0.
TEST(TLBattleInfo, hostileBaseSizesAndPlayerNumbersStayInTheIntegerRange)
{
    using Limits = std::numeric_limits<std::int32_t>;
    struct Case
    {
        double baseSize;
        const char* myPlayer;
        std::int32_t size;
        int player;
    };
    // The size read before is 5: a size that is no number keeps it.
    const Case cases[] = {
        {1e30, "Player_99999999999", Limits::max(), Limits::max()},
        {-1e30, "Player_-1", Limits::min(), -1},
        {std::numeric_limits<double>::infinity(), "Player_", Limits::max(), 0},
        {-std::numeric_limits<double>::infinity(), "Player_x", Limits::min(), 0},
        {std::nan(""), "Player_-99999999999", 5, Limits::min()},
        {-7.9, "Player_ 3", -7, 3},
    };
    // Size and player number are read in one pass, and a bad value in one must not disturb the
    // other: the size that is no number stays 5 while the player still becomes the smallest
    // integer. -7.9 gives -7, since the cut goes towards zero, and the blank in "Player_ 3" is
    // skipped.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.baseSize) + " " + c.myPlayer);
        TLBattleInfo info;
        info.baseSize = 5;
        info.readBattleInfo(treeWith([&](const ObjectAttributeRef& common) {
            writeChildValue<FloatAttribute>(common, "BaseSize", c.baseSize);
            text(common, "MyPlayer", c.myPlayer);
        }));
        EXPECT_EQ(c.size, info.baseSize);
        EXPECT_EQ(c.player, info.myPlayer);
    }
}
