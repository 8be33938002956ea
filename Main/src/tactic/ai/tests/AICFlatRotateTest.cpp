/*
 * Drives the level turn AICFlatRotate through its life: how it picks a side and a circle at its
 * start, flies that circle, banks into it and carries on after being loaded from a save. Some
 * tests send EVENT_STARTED and call update on the command themselves, to see its answers; the
 * others leave both to the aircraft's queue and watch what it does. The random table is shared
 * global state, so the start test rebuilds it from TABLE_SEED before each case.
 */
#include "AICFlatRotate.h"
#include "QMCC.h"
#include "OgreExt/Math.h"
#include "SteeringTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
class AICFlatRotateTest : public SteeringFixture
{
protected:
    // The side and the draws the synchronised table gives a straight-ahead turn.
    static std::pair<float, int> drawnSide()
    {
        // A draw whose sign is 0 is thrown away and another is made, so the number of draws is
        // part of the expected result as much as the side. Rebuilding the table before and after
        // makes the count start at a known place and leaves no trace of the draws made here.
        OgreExt::Math::buildRandTable(TABLE_SEED);
        int draws = 0;
        float side = 0.0f;
        while (side == 0.0f)
        {
            ++draws;
            side = AIFlightGeometry::signOf(OgreExt::Math::SymmetricRandom());
        }
        OgreExt::Math::buildRandTable(TABLE_SEED);
        return {side, draws};
    }
};
}

TEST_F(AICFlatRotateTest, theStartSkipsANearPointAndTurnsTowardsTheOtherOrADrawnSide)
{
    const std::pair<float, int> drawn = drawnSide();
    struct Case
    {
        const char* name;
        Ogre::Vector3 target;
        bool skipped;
        float side;
        int draws;
    };
    // Heading for +x, a target at +z is on the right and gives side -1, one at -z is on the left
    // and gives +1. Only the target dead ahead may draw from the table; a draw elsewhere would
    // shift the sequence for its next reader.
    const Case cases[] = {
        {"within 100 steps", Ogre::Vector3(1.9f, 100.0f, 0.0f), true, 0.0f, 0},
        {"on the right", Ogre::Vector3(0.0f, 100.0f, 500.0f), false, -1.0f, 0},
        {"on the left", Ogre::Vector3(100.0f, 100.0f, -500.0f), false, 1.0f, 0},
        {"dead ahead", Ogre::Vector3(1000.0f, 100.0f, 0.0f), false, drawn.first, drawn.second},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& plane = aircraft(c.name, Ogre::Vector3(0.0f, 100.0f, 0.0f));
        OgreExt::Math::buildRandTable(TABLE_SEED);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        auto* turn = new AICFlatRotate(c.target, 1);
        commands(plane).addCommand(turn);
        const int answer = turn->onEvent(AICommand::EVENT_STARTED);
        EXPECT_EQ(c.skipped ? AICommand::ANSWER_SKIP : AICommand::ANSWER_CONTINUE, answer);
        // The table position is held in 16 bits, so the difference is cut back to 16 bits too:
        // from 65535 on to 1 counts as 2 draws and not as -65534.
        EXPECT_EQ(c.draws, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before));
        if (c.skipped)
            continue;
        EXPECT_EQ(c.side, turn->getLeftRight());
        EXPECT_FLOAT_EQ(100.0f / YAW_RATE, static_cast<float>(turn->getTurnRadius()));
        // The centre lies on the side of the turn, one radius away.
        const Ogre::Vector3 centre(0.0f, 100.0f, -c.side * 100.0f / YAW_RATE);
        EXPECT_LT(turn->getTurnCenter().distance(centre), 1e-3f);
    }
}

TEST_F(AICFlatRotateTest, fliesTheCircleAtThePointsHeightAndEndsAfterPassingClosest)
{
    TLUnit& plane = aircraft("Zero", Ogre::Vector3(0.0f, 100.0f, 0.0f));
    const Ogre::Vector3 target(-300.0f, 250.0f, 400.0f);
    auto* turn = new AICFlatRotate(target, 1);
    AICommandsQueue& queue = run(plane, turn, 0);
    std::vector<float> distances{node(plane).getPosition().distance(target)};
    Ogre::Quaternion previous = node(plane).getOrientation();
    bool closedIn = false;
    for (int step = 0; step < 2000 && queue.getSize() == 1; ++step)
    {
        previous = node(plane).getOrientation();
        queue.update();
        const Ogre::Vector3 position = node(plane).getPosition();
        EXPECT_FLOAT_EQ(250.0f, position.y);
        // The command is read through the raw pointer only while the queue still holds it; after
        // the step that ends the turn the pointer must not be used.
        if (queue.getSize() == 1)
        {
            const Ogre::Vector3 centre = turn->getTurnCenter();
            EXPECT_NEAR(100.0f / YAW_RATE, Ogre::Vector2(position.x - centre.x, position.z - centre.z).length(),
                        1e-2f);
        }
        const float distance = position.distance(target);
        // A growing distance is a failure only if an earlier step had already come closer, which
        // is why closedIn is updated after this check and not before it.
        if (queue.getSize() == 1 && distance > distances.back() && closedIn)
            ADD_FAILURE() << "went on after moving away at step " << step;
        closedIn = closedIn || distance < distances.back();
        distances.push_back(distance);
    }
    ASSERT_EQ(0u, queue.getSize());
    EXPECT_TRUE(closedIn);
    EXPECT_GT(distances.back(), distances[distances.size() - 2]);
    // The step that ends the turn still moves the aircraft, as the larger last distance shows, but
    // keeps the orientation it had before that step.
    EXPECT_TRUE(previous.equals(node(plane).getOrientation(), Ogre::Radian(1e-6f)));
}

TEST_F(AICFlatRotateTest, rollsIntoTheTurnUpTo45Degrees)
{
    struct Case
    {
        float startBank;
        float bankAfter;
    };
    // A roll of the bank rate read as degrees each step, while below 45.
    const float stepRoll = ROLL_RATE * DT;
    // The limit is tested before a step is added and the sum is not cut: 44.99 takes one whole
    // step past 45 and then stays there, while 50 is neither raised nor brought back.
    for (const Case& c : {Case{0.0f, 5.0f * stepRoll}, Case{44.99f, 44.99f + stepRoll}, Case{50.0f, 50.0f}})
    {
        SCOPED_TRACE(c.startBank);
        TLUnit& plane = aircraft("bank" + std::to_string(c.startBank), Ogre::Vector3(0.0f, 100.0f, 0.0f),
                                 attitude(0.0f, c.startBank));
        // A turn to the left raises the wing on the right.
        run(plane, new AICFlatRotate(Ogre::Vector3(0.0f, 100.0f, -2000.0f), 1), 5);
        EXPECT_NEAR(c.bankAfter, degrees(bankOf(plane)), 2e-3f);
    }
}

// The radius and the start angle are single-precision values held in
// doubles: read back from a save's text they must still be those values,
// or the loaded aircraft drifts off the saved one's circle.
TEST_F(AICFlatRotateTest, aTurnLoadedFromItsSaveTextFliesOnAsTheSavedOneToTheBit)
{
    const Ogre::Vector3 start(0.0f, 100.0f, 0.0f);
    const Ogre::Vector3 target(100.0f, 100.0f, -500.0f);
    for (int savedAfter : {0, 40})
    {
        SCOPED_TRACE(savedAfter);
        const std::string suffix = std::to_string(savedAfter);
        TLUnit& saved = aircraft("saved" + suffix, start);
        TLUnit& loaded = aircraft("loaded" + suffix, start);
        // A rate whose radius takes all of a float's digits.
        saved.PlaneData->staticValues.handling.y = 0.7f;
        loaded.PlaneData->staticValues.handling.y = 0.7f;
        auto* turn = new AICFlatRotate(target, 1);
        commands(saved).addCommand(turn);
        ASSERT_EQ(AICommand::ANSWER_CONTINUE, turn->onEvent(AICommand::EVENT_STARTED));
        for (int step = 0; step < savedAfter; ++step)
            ASSERT_EQ(AICommand::RUNNING, turn->update());
        const ObjectAttributeRef written = makeObjectAttribute("Turn");
        ASSERT_TRUE(turn->save(written));
        const ObjectAttributeRef read(QMCC::parseText(QMCC::saveTreeToText(AttributeRef(written))));
        ASSERT_TRUE(read);
        auto* again = new AICFlatRotate();
        commands(loaded).addCommand(again);
        // The loaded command gets no EVENT_STARTED, so load alone must bring back all that the
        // turn needs to go on. The pose is copied by hand below, because only the command went
        // through the text.
        ASSERT_TRUE(again->load(read));
        node(loaded).setPosition(node(saved).getPosition());
        node(loaded).setOrientation(node(saved).getOrientation());
        EXPECT_EQ(turn->getTurnRadius(), again->getTurnRadius());
        // Both fly on to the end of the turn, in the same step.
        int answer = AICommand::RUNNING;
        int flown = 0;
        for (; flown < 2000 && answer == AICommand::RUNNING; ++flown)
        {
            answer = turn->update();
            ASSERT_EQ(answer, again->update()) << "step " << flown;
            ASSERT_EQ(node(saved).getPosition(), node(loaded).getPosition()) << "step " << flown;
            ASSERT_EQ(node(saved).getOrientation(), node(loaded).getOrientation()) << "step " << flown;
        }
        EXPECT_EQ(AICommand::FINISHED, answer);
        EXPECT_GT(flown, 100);
        const ObjectAttributeRef savedLater = makeObjectAttribute("Turn");
        const ObjectAttributeRef loadedLater = makeObjectAttribute("Turn");
        turn->save(savedLater);
        again->save(loadedLater);
        // Comparing the texts as well catches state that has drifted apart without yet showing in
        // a pose or an answer.
        EXPECT_EQ(QMCC::saveTreeToText(AttributeRef(savedLater)), QMCC::saveTreeToText(AttributeRef(loadedLater)));
    }
}
