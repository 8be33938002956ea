/*
 * Checks how many people SLBase::recruit adds, by predicting its random draws and comparing the
 * head counts afterwards. The prediction comes from a twin generator started at the shared
 * stream's state, so it must be taken before recruit runs and moves the stream on. Two further
 * tests compare the stream's state itself, to fix how many draws an empty or a full base uses up.
 */
#include "SLBase.h"

#include "SLBaseBuilderTestSupport.h"
#include "SLRandom.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// The next draws of the strategic stream, the stream left untouched.
std::array<std::int32_t, 4> nextDraws()
{
    // The global pointer is kept and put back so that building a second SLRandom cannot leave the
    // twin as the strategic stream.
    SLRandom* stream = theSLRandom;
    SLRandom twin(stream->getState());
    theSLRandom = stream;
    std::array<std::int32_t, 4> draws{};
    for (std::int32_t& draw : draws)
        draw = twin.next();
    return draws;
}
}

TEST(SLBaseRecruitment, kindsBelowTheirShareAreRecruitedWithinTheFreeRoom)
{
    struct Case
    {
        const char* what;
        std::uint8_t owner;
        std::int32_t housing;
        bool capped;
    };
    const Case cases[] = {
        {"japan with room for 120", 1, 720, true},
        {"the usa with room for 120", 0, 720, true},
        {"japan with room to spare", 1, 100000, false},
        {"the usa with room to spare", 0, 100000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BuilderWorld world;
        // One house takes what the base houses above its 400.
        world.host.params->getOrCreateByPath(AttributePath("Buildings.House.Tag"), ATTR_FLOAT)
            ->fromString(std::to_string(c.housing));
        SLBase& base = world.base("Base1", c.owner);
        BuilderWorld::addBuilding(base, "House", "h1");
        // 1000 people: engineers 0.1 and soldiers 0.55 of them are short.
        SLMen& men = base.getMen();
        // The people present are at level index 2, while recruits arrive at index 0, so the counts
        // at index 0 below show newcomers only.
        men.addMen(3, 2, 100, 0.4f);
        men.addMen(0, 2, 200, 0.4f);
        men.addMen(1, 2, 150, 0.4f);
        men.addMen(2, 2, 550, 0.4f);
        const float mood = men.getMood();
        const std::array<std::int32_t, 4> draws = nextDraws();

        base.recruit();
        const std::int32_t factor = c.owner == 0 ? 2 : 1;
        // A draw of 80 gives 200 + 80 % 75 = 205 engineers, or 410 for owner 0. That exceeds 120
        // whatever is drawn, so in the capped cases engineers fill the room and soldiers, who come
        // second, get none.
        const std::int32_t engineers = c.capped ? 120 : (200 + draws[0] % 75) * factor;
        const std::int32_t soldiers = c.capped ? 0 : (750 + draws[1] % 250) * factor;
        EXPECT_EQ(engineers, men.getMen(3, 0));
        EXPECT_EQ(soldiers, men.getMen(2, 0));
        EXPECT_EQ(0, men.getMen(0, 0) + men.getMen(1, 0));
        EXPECT_EQ(1000 + engineers + soldiers, men.getTotal());
        EXPECT_FLOAT_EQ(mood, men.getMood());
    }
}

TEST(SLBaseRecruitment, anEmptyBaseRecruitsNobodyAndDrawsNothing)
{
    BuilderWorld world;
    SLBase& base = world.base();
    const std::uint64_t state = theSLRandom->getState();
    base.recruit();
    EXPECT_EQ(0, base.getMen().getTotal());
    EXPECT_EQ(state, theSLRandom->getState());
}

TEST(SLBaseRecruitment, aFullBaseDrawsForItsShortKindsButRecruitsNobody)
{
    BuilderWorld world;
    SLBase& base = world.base();
    // 500 soldiers are more than the 400 the base houses, so there is no room at all.
    base.getMen().addMen(2, 0, 500, 0.5f);
    const std::uint64_t state = theSLRandom->getState();
    base.recruit();
    EXPECT_EQ(500, base.getMen().getTotal());
    // Engineers, seamen and pilots are short; soldiers are not.
    SLRandom* stream = theSLRandom;
    // The expected state is reached by stepping a second generator three times from the saved
    // state, one step for each short kind.
    SLRandom expected(state);
    theSLRandom = stream;
    for (int draw = 0; draw < 3; ++draw)
        expected.next();
    EXPECT_EQ(expected.getState(), stream->getState());
}
