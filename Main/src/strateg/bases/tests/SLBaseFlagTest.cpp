/*
 * Checks what a base's flag tells the user: exact counts for the user's own base, estimated ranges
 * for another's, and a width that follows the texts. The tests that need a world build a base
 * through FlagWorld, fetch its flag from theSLBaseInfoManager, drive it with refill, show or hide,
 * and read the outcome from the recorded element of the same base id. The text format of the
 * counts is also tested on its own, without a world.
 */
#include "SLBaseFlag.h"

#include "SLBaseFlagTestSupport.h"
#include "SLBaseInfoManager.h"
#include "SLBaseTestSupport.h"
#include "SLFormationPlayersTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The formations' world with both players (the user plays usa, 0) and
// flags on recorded elements; the user has no base, so the range of a
// base of japan is as wide as without a nearby base.
struct FlagWorld
{
    // Members are initialised in declaration order, so the world and the players come before
    // elements, whose constructor dereferences theSLBaseInfoManager and puts the factory there
    // before a test makes its base.
    FlagWorld() : ai(makeFormationTestPlayers(world)), elements(*theSLBaseInfoManager) {}

    SLBase& baseWith(std::uint8_t owner, int cruisers, int fighters)
    {
        SLBase& base = world.base("A");
        base.setOwner(owner);
        for (int k = 0; k < cruisers; ++k)
            base.addUnformedUnit(world.unit("Ships.Cruiser"));
        for (int k = 0; k < fighters; ++k)
            base.addUnformedUnit(world.unit("Airplanes.Fighter"));
        return base;
    }

    BaseFormationWorld world;
    std::unique_ptr<SLMainAI> ai;
    RecordedFlagElements elements;
};
}

TEST(SLBaseFlag, refillWritesExactNumbersForTheUserAndEstimatedRangesForOthers)
{
    struct Case
    {
        const char* name;
        std::uint8_t owner;
        int cruisers;
        int fighters;
        std::int32_t lastBattle;   // minute; the counter stands at 5000
        const char* ships;
        const char* airplanes;
    };
    const Case cases[] = {
        {"the user's base", 0, 10, 3, 0, "10", "3"},
        {"another's base, the user without a base", 1, 10, 0, 0, "6-22", "0-0"},
        {"another's base right after a battle", 1, 10, 3, 5000, "10", "3"},
        {"unformed units count by their kind", 1, 0, 10, 0, "0-0", "6-22"},
    };
    for (const Case& c : cases)
    {
        FlagWorld flags;
        flags.ai->setUpdateCount(5000);
        SLBase& base = flags.baseWith(c.owner, c.cruisers, c.fighters);
        // A battle at 5000 against a counter of 5000 leaves no error, so the third row reads 10
        // and 3 exactly. A battle at 0 leaves 10 units as 6-22, the range formatCount gives for an
        // error of 1.6.
        base.setLastBattleTime(c.lastBattle);
        theSLBaseInfoManager->getFlag(base.getId())->refill();
        const RecordedFlagElement& element = flags.elements.of(base.getId());
        EXPECT_EQ("A", element.caption(SLBaseFlag::NAME_PATH)) << c.name;
        EXPECT_EQ(c.ships, element.caption(SLBaseFlag::SHIPS_PATH)) << c.name;
        EXPECT_EQ(c.airplanes, element.caption(SLBaseFlag::AIRPLANES_PATH)) << c.name;
    }
}

TEST(SLBaseFlag, theFlagIsAsWideAsItsWidestTextWithRoomForIconsAndBorder)
{
    FlagWorld flags;
    SLBase& base = flags.baseWith(1, 10, 0);
    theSLBaseInfoManager->getFlag(base.getId())->refill();
    const RecordedFlagElement& element = flags.elements.of(base.getId());
    // Four glyphs of 6 make 24 and three make 18, each plus the icon room, so the ships' text is
    // the widest and sets the flag's width.
    const float ships = 4 * RecordedFlagElement::GLYPH_WIDTH + SLBaseFlag::COUNT_ICON_ROOM;       // "6-22"
    const float airplanes = 3 * RecordedFlagElement::GLYPH_WIDTH + SLBaseFlag::COUNT_ICON_ROOM;   // "0-0"
    EXPECT_EQ(ships, element.childWidths.at(SLBaseFlag::SHIPS_PATH));
    EXPECT_EQ(airplanes, element.childWidths.at(SLBaseFlag::AIRPLANES_PATH));
    EXPECT_EQ(ships + SLBaseFlag::BORDER_ROOM, element.width);
}

TEST(SLBaseFlag, countsAreWrittenAsRangesCutToWholeUnitsUnlessTheErrorIsNil)
{
    const SLBaseInfoManager manager;
    struct Case
    {
        std::int32_t count;
        float error;
        const char* text;
    };
    // With the default shares a range reaches a quarter of the error below
    // and three quarters above the number.
    const Case cases[] = {{10, 2.4f, "4-28"}, {10, 1.6f, "6-22"}, {10, 1.2f, "7-19"},
                          {10, 0.0009f, "10"}, {10, 0.0011f, "9-10"}, {0, 2.4f, "0-0"}, {7, 0.0f, "7"}};
    // For 10 and 1.6 the low end is 10 - 16 * 0.25 = 6 and the high end 10 + 16 * 0.75 = 22. An
    // error of 0.0009 counts as nil and gives one number, while 0.0011 already gives a range:
    // 9.997 is cut to 9 and 10.008 to 10.
    for (const Case& c : cases)
        EXPECT_EQ(c.text, SLBaseFlag::formatCount(c.count, c.error, manager.getLowShare(c.error),
                                                  manager.getHighShare(c.error)))
            << c.count << " " << c.error;
}

TEST(SLBaseFlag, showingShowsTheElementAndFillsItAndHidingOnlyHides)
{
    FlagWorld flags;
    SLBase& base = flags.baseWith(0, 2, 0);
    SLBaseFlag& flag = *theSLBaseInfoManager->getFlag(base.getId());
    RecordedFlagElement& element = flags.elements.of(base.getId());
    // A recorded element starts as shown, so false here proves that it was hidden when the flag
    // was made.
    EXPECT_FALSE(element.shown);
    EXPECT_FALSE(flag.isShown());
    flag.show();
    EXPECT_TRUE(element.shown);
    EXPECT_TRUE(flag.isShown());
    // show places the element once and fills the captions without a separate refill; hide must not
    // place it again.
    EXPECT_EQ(1, element.placements);
    EXPECT_EQ("2", element.caption(SLBaseFlag::SHIPS_PATH));
    flag.hide();
    EXPECT_FALSE(element.shown);
    EXPECT_FALSE(flag.isShown());
    EXPECT_EQ(1, element.placements);
}
