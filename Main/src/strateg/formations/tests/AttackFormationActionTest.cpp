/*
 * Runs an attack order with one attacker and one target 100 map units apart and reads the outcome
 * from its result, its old goal, the attacker's route and the queue of orders. The tests build a
 * fresh ChaseWorld, queue the order through chase() except where saving is tested, then move, hide
 * or destroy the target before calling execute themselves. The number handed to execute decides
 * which of the order's checks are due.
 */
#include "AttackFormationAction.h"

#include "FormationOrderTestSupport.h"
#include "QMCC.h"
#include "ScriptContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr std::uint8_t ATTACKER = 1;
constexpr std::uint8_t DEFENDER = 0;

// Japanese ships at (60, 1000) chase American ones at (160, 1000) that the
// Japanese see.
struct ChaseWorld : OrderWorld
{
    ChaseWorld() : attacker(ships(60.0f, 1000.0f, ATTACKER)), target(ships(160.0f, 1000.0f, DEFENDER))
    {
        target.setVisibleForEnemy(1);
    }
    AttackFormationAction& chase()
    {
        // The queue takes ownership, so the order is fetched back from it. The reference cast
        // throws if another order, such as a march, had been put in front.
        attacker.addAction(std::make_unique<AttackFormationAction>(&attacker, &target), false);
        return dynamic_cast<AttackFormationAction&>(*attacker.getCurrentAction());
    }
    void loseInvisibleEnemies(bool lose)
    {
        scripts.getCurrentContext()->doString(std::string("sl_set_lose_invisible_enemy(") + (lose ? "true" : "false") +
                                              ")");
    }
    // Scales with the map: 30 * 0.512 = 15.36 map units on the small map.
    float meetingDistance() const { return 30.0f * map->getScale(); }

    SLFormation& attacker;
    SLFormation& target;
};
}

TEST(AttackFormationAction, theChaseStartsTowardsTheTarget)
{
    ChaseWorld world;
    const AttackFormationAction& chase = world.chase();
    EXPECT_EQ(Ogre::Vector2(160.0f, 1000.0f), chase.getOldGoal());
    EXPECT_EQ(world.target.getId(), chase.getTargetFormationId());
    EXPECT_EQ(FT_MARCH, world.attacker.getTask());
    EXPECT_EQ(Ogre::Vector2(160.0f, 1000.0f), OrderWorld::routeEnd(world.attacker));
}

TEST(AttackFormationAction, aTargetNobodySeesIsGivenUpForAMarchToItsLastPlace)
{
    struct Case
    {
        const char* what;
        std::int32_t seenBy;
        bool gameLosesThem;
        bool givenUp;
    };
    // Giving up needs both conditions, an unseen target and a game that loses such enemies; the
    // other two rows drop one condition each.
    const Case cases[] = {
        {"unseen, lost by the game", 0, true, true},
        {"seen, lost by the game", 1, true, false},
        {"unseen, kept by the game", 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChaseWorld world;
        world.loseInvisibleEnemies(c.gameLosesThem);
        AttackFormationAction& chase = world.chase();
        world.target.setVisibleForEnemy(c.seenBy);
        // Moved after the chase began, so that the last place (165, 1020) differs from the old
        // goal (160, 1000) and the march shows which one was used.
        world.target.setPosition(165.0f, 1020.0f);

        const int result = chase.execute(41);

        EXPECT_EQ(c.givenUp ? SLFormationAction::FINISHED : SLFormationAction::KEEP_GOING, result);
        if (!c.givenUp)
        {
            EXPECT_EQ((std::vector<std::string>{"AttackFormation"}), OrderWorld::names(world.attacker));
            continue;
        }
        // execute is called directly, so the finished attack order still sits at index 0 and the
        // march waits behind it at index 1.
        ASSERT_EQ((std::vector<std::string>{"AttackFormation", "GoToPoint"}), OrderWorld::names(world.attacker));
        EXPECT_EQ(Ogre::Vector2(165.0f, 1020.0f), OrderWorld::goal(world.attacker, 1));
        EXPECT_EQ(1, dynamic_cast<GoToPointAction&>(*world.attacker.getActions().back()).getTolerance());
    }
}

TEST(AttackFormationAction, everyFifthTurnReaimsAtTheLeadAndEveryTurnChecksTheDistance)
{
    struct Case
    {
        const char* what;
        unsigned int counter;
        bool near;
        int result;
        bool reaimed;
    };
    // Turns come every ten counts: 40 is turn 4 and checks the distance alone, 50 is turn 5 and
    // also reaims, 41 lies between turns.
    const Case cases[] = {
        {"c 40, far", 40, false, SLFormationAction::KEEP_GOING, false},
        {"c 40, met", 40, true, SLFormationAction::FINISHED, false},
        {"c 50, far", 50, false, SLFormationAction::KEEP_GOING, true},
        {"c 50, met", 50, true, SLFormationAction::FINISHED, true},
        {"c 41, met: no check between turns", 41, true, SLFormationAction::KEEP_GOING, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChaseWorld world;
        AttackFormationAction& chase = world.chase();
        // The target has moved 10 east since the chase began.
        world.target.setPosition(170.0f, 1000.0f);
        // Puts the attacker at 170 - 15.36 + 0.5 = 155.14, half a unit inside the meeting
        // distance; otherwise it stays 110 units away.
        if (c.near)
            world.attacker.setPosition(170.0f - world.meetingDistance() + 0.5f, 1000.0f);

        EXPECT_EQ(c.result, chase.execute(c.counter));

        // Reaiming stores the target's present place, 170, as the old goal but routes to a lead
        // point as far ahead as the target moved: 170 + (170 - 160) = 180.
        EXPECT_EQ(c.reaimed ? Ogre::Vector2(170.0f, 1000.0f) : Ogre::Vector2(160.0f, 1000.0f), chase.getOldGoal());
        EXPECT_EQ(c.reaimed ? Ogre::Vector2(180.0f, 1000.0f) : Ogre::Vector2(160.0f, 1000.0f),
                  OrderWorld::routeEnd(world.attacker));
    }
}

TEST(AttackFormationAction, aDestroyedTargetEndsItAtItsNextTurn)
{
    ChaseWorld world;
    AttackFormationAction& chase = world.chase();
    EXPECT_EQ(SLFormationAction::KEEP_GOING, chase.execute(40));
    world.formations->destroyFormation(world.target.getId(), false);
    EXPECT_EQ(nullptr, chase.getTarget());
    // Counter 41 is between turns, so the loss of the target does not wait for a distance check.
    EXPECT_EQ(SLFormationAction::FINISHED, chase.execute(41));
}

TEST(AttackFormationAction, theOldGoalAndTheTargetWhileItLivesRoundTrip)
{
    ChaseWorld world;
    const AttackFormationAction saved(&world.attacker, &world.target);
    const ObjectAttributeRef node = makeObjectAttribute("0");
    ASSERT_TRUE(saved.save(node));
    AttackFormationAction loaded;
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(&world.target, loaded.getTarget());
    EXPECT_EQ(Ogre::Vector2(160.0f, 1000.0f), loaded.getOldGoal());
    const ObjectAttributeRef again = makeObjectAttribute("0");
    loaded.save(again);
    // Comparing both saves as text also covers saved values that have no getter here.
    EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(node)), QMCC::saveTreeToText(AttributeRef(again)));

    world.formations->destroyFormation(world.target.getId(), false);
    const ObjectAttributeRef orphan = makeObjectAttribute("0");
    saved.save(orphan);
    // A dead target's id is left out of the save, so loading cannot tie the order to some other
    // formation.
    EXPECT_FALSE(orphan->getChild("FormId"));
    AttackFormationAction reloaded;
    reloaded.load(orphan);
    EXPECT_EQ(nullptr, reloaded.getTarget());
}
