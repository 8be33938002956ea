#include "MovableFormation.h"

#include "SLGridPathFinder.h"

#include <gtest/gtest.h>

namespace
{
class PlainMovableFormation : public MovableFormation
{
public:
    bool canPerform(std::uint32_t) const override { return false; }
};
}

TEST(MovableFormation, aPathProfileComesFromThePathFinder)
{
    PlainMovableFormation formation;
    EXPECT_FALSE(formation.setPathProfile(0));
    EXPECT_EQ(nullptr, formation.getPathProfile());

    SLGridPathFinder finder(nullptr);
    struct Case { std::int32_t index; bool chosen; };
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        formation.setPathProfile(1);
        EXPECT_EQ(c.chosen, formation.setPathProfile(c.index));
        EXPECT_EQ(c.chosen ? finder.getCostModel(c.index) : nullptr, formation.getPathProfile());
        EXPECT_EQ(c.chosen ? c.index : -1, formation.getPathProfileIndex());
    }
}

TEST(MovableFormation, theDetectionCountNeverGoesBelowZero)
{
    PlainMovableFormation formation;
    formation.setVisibleForEnemy(-3);
    EXPECT_EQ(0, formation.getVisibleForEnemy());
    EXPECT_EQ(-1, formation.getBaseId());
    EXPECT_EQ(-1, formation.getRegBaseId());
    EXPECT_EQ(-1, formation.getZoneId());
}
