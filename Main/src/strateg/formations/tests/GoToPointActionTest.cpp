/*
 * Tests the march to a point on a bare formation without a world: how one turn is judged, and
 * whether the order survives saving.
 */
#include "GoToPointAction.h"

#include "MovableFormation.h"
#include "QMCC.h"

#include <gtest/gtest.h>

namespace
{
// The least formation the action can work on; it answers no to every ability asked about.
class StandingFormation : public MovableFormation
{
public:
    bool canPerform(std::uint32_t) const override { return false; }
};
}

// Only x differs, so distances are plain: -999.1 is 0.9 away, -998 is exactly 2 and still inside a
// tolerance of 2, -990 is 10 away.
TEST(GoToPointAction, executeFailsOnARefusedMoveAndFinishesWithinTheTolerance)
{
    struct Case
    {
        const char* what;
        bool refused;
        float x;
        std::int32_t tolerance;
        int result;
    };
    // The formation stands at (-1000, -1000) until it is placed.
    const Case cases[] = {
        {"refused move", true, -1000.0f, 1, SLFormationAction::FAILED},
        {"stopped 0.9 short of tolerance 1", false, -999.1f, 1, SLFormationAction::FINISHED},
        {"on the edge", false, -998.0f, 2, SLFormationAction::FINISHED},
        {"still on the way", false, -990.0f, 1, SLFormationAction::KEEP_GOING},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StandingFormation formation;
        GoToPointAction action(&formation, Ogre::Vector2(c.x, -1000.0f), c.tolerance);
        // The refused case aims at the formation's own place, so FAILED shows that this flag
        // outweighs a distance of 0.
        action.setDone(c.refused);
        EXPECT_EQ(c.result, action.execute(10));
        Ogre::Vector2 goal;
        ASSERT_TRUE(action.getGoalPosition(goal));
        EXPECT_EQ(Ogre::Vector2(c.x, -1000.0f), goal);
    }
}

TEST(GoToPointAction, thePointAndToleranceRoundTrip)
{
    StandingFormation formation;
    formation.setId(7);
    GoToPointAction saved(&formation, Ogre::Vector2(12.5f, -3.25f), 4);
    saved.setActivated(true);
    const ObjectAttributeRef node = makeObjectAttribute("0");
    ASSERT_TRUE(saved.save(node));

    GoToPointAction loaded;
    loaded.setActor(&formation);
    ASSERT_TRUE(loaded.load(node));
    Ogre::Vector2 goal;
    ASSERT_TRUE(loaded.getGoalPosition(goal));
    EXPECT_EQ(Ogre::Vector2(12.5f, -3.25f), goal);
    EXPECT_EQ(4, loaded.getTolerance());
    EXPECT_TRUE(loaded.isActivated());
    EXPECT_FALSE(loaded.isDone());

    const ObjectAttributeRef again = makeObjectAttribute("0");
    loaded.save(again);
    // Comparing a second save also covers saved values that have no getter. Both nodes are named
    // "0", so a difference can only come from their content.
    EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(node)), QMCC::saveTreeToText(AttributeRef(again)));
}
