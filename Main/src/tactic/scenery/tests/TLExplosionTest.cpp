/*
 * Drives explosions made of fake effects through chosen ticks and compares the recorded calls with
 * the expected starts, updates and stops. `build` turns effect descriptions into a template,
 * creates one explosion from it and hands back the instance the manager holds. Tests then either
 * update that instance directly with `runAt`, which leaves the manager out, or call `step`, which
 * lets the manager remove it. The recorded calls and the `finished` flag are shared fixture state,
 * so a looping test has to set them again where they matter.
 */
#include "ExplosionTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class TLExplosionTest : public ExplosionFixture
{
protected:
    TLExplosionTest() { make(); }

    // One explosion of the fake effects, built at tick 0 as the manager does.
    TLExplosion& build(const std::string& effects)
    {
        // Each call has to begin with an empty explosion list, or the count of one below would
        // fail on the second case of a looping test. Use the returned reference only while the
        // manager keeps that explosion.
        makeExplosions(templateText("Test", effects));
        makeCamera();
        explosions->createExplosion("Test", Ogre::Vector3(0, 0, -100), nullptr, "", 1.0f, false, -1);
        EXPECT_EQ(1u, explosions->getExplosions().size());
        return *explosions->getExplosions().front();
    }
    // The elapsed count of each call of `what` to `effect`.
    std::vector<std::uint32_t> when(const std::string& effect, const std::string& what) const
    {
        std::vector<std::uint32_t> at;
        for (const EffectCall& call : calls)
            if (call.effect == effect && call.call == what)
                at.push_back(call.elapsed);
        return at;
    }
    // Runs the explosion on its own at each of the ticks.
    void runAt(TLExplosion& explosion, const std::vector<std::uint32_t>& ticks)
    {
        // Ticks may jump. They equal the elapsed counts, because `build` creates the explosion at
        // tick 0.
        for (std::uint32_t tick : ticks)
        {
            now = tick;
            explosion.update(tick);
        }
    }
};

TEST_F(TLExplosionTest, effectsStartWhenElapsedReachesStartAndStopOnceElapsedExceedsTheirEnd)
{
    struct Case
    {
        int start;
        int duration;
        std::uint32_t started;
        std::uint32_t stopped;
    };
    // The end is start plus duration, and the stop comes one tick after it: 3 + 2 = 5, so the stop
    // falls on 6. An effect of duration 0 still gets a start at 5 and a stop at 6.
    const Case cases[] = {{0, 10, 0, 11}, {5, 0, 5, 6}, {3, 2, 3, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("start " + std::to_string(c.start) + ", duration " + std::to_string(c.duration));
        calls.clear();
        // Holds the effect after its stop, so that the stopped count can still be read as 1 at the
        // end.
        finished = false;
        TLExplosion& explosion = build(effectText("A", c.start, c.duration));
        std::vector<std::uint32_t> ticks(20);
        for (std::uint32_t i = 0; i < ticks.size(); ++i)
            ticks[i] = i;
        runAt(explosion, ticks);
        EXPECT_EQ(std::vector<std::uint32_t>{c.started}, when("A", "start"));
        EXPECT_EQ(std::vector<std::uint32_t>{c.stopped}, when("A", "stop"));
        // Stepped from its start through the step that stops it.
        const std::vector<std::uint32_t> updates = when("A", "update");
        ASSERT_FALSE(updates.empty());
        EXPECT_EQ(c.started, updates.front());
        EXPECT_EQ(c.stopped, updates.back());
        // Both ends count: start 0 and duration 10 give updates at 0 to 11, which makes 12.
        EXPECT_EQ(c.stopped - c.started + 1, updates.size());
        // The start comes before the first step of the same update.
        EXPECT_EQ((EffectCall{"A", "start", c.started}), calls.front());
        EXPECT_EQ(1u, explosion.getStoppedCount());
    }
}

TEST_F(TLExplosionTest, anEndlessDurationEndsAfterEveryBoundedOneEvenWhenItsEndIsEarlier)
{
    // Long ends at 1000000 and Short at 10 + 999999 = 1000009, so by their ends alone Long would
    // go first. The duration of 1000000 makes it endless and puts it behind Short.
    TLExplosion& explosion = build(effectText("Long", 0, 1000000) + effectText("Short", 10, 999999));
    runAt(explosion, {0, 1000001});
    EXPECT_TRUE(when("Long", "stop").empty()) << "the endless one waits behind the bounded one";
    // One tick past Short's end. Once Short has stopped, Long no longer waits and stops in the
    // same update.
    runAt(explosion, {1000010});
    std::vector<std::string> stops;
    for (const EffectCall& call : calls)
        if (call.call == "stop")
            stops.push_back(call.effect);
    EXPECT_EQ((std::vector<std::string>{"Short", "Long"}), stops);
}

TEST_F(TLExplosionTest, anEffectWithoutTypeIsLoggedAndTheOthersAreBuilt)
{
    // The effect without a type stands between two good ones, which shows that building goes on
    // after the error.
    TLExplosion& explosion = build(effectText("A", 0, 1) + effectText("NoType", 0, 1, "") + effectText("Z", 0, 1));
    runAt(explosion, {0});
    EXPECT_EQ(1, world.log.countContaining("ERROR: Type of explosion effect NoType is not defined!"));
    EXPECT_EQ(2u, explosion.getRunningCount());
    EXPECT_EQ(1u, when("A", "start").size());
    EXPECT_EQ(1u, when("Z", "start").size());
}

TEST_F(TLExplosionTest, anEffectOfAnUnknownTypeIsLeftOut)
{
    TLExplosion& explosion = build(effectText("A", 0, 1) + effectText("B", 0, 1, "Nobody"));
    runAt(explosion, {0});
    EXPECT_EQ(1u, explosion.getRunningCount());
    EXPECT_EQ(1, world.log.countContaining("ERROR: Failed to create explosion effect 'Nobody' - factory not found."));
}

TEST_F(TLExplosionTest, theManagerRemovesAnExplosionOnceNothingOfItIsLeft)
{
    struct Case
    {
        const char* name;
        std::string effects;
        std::uint32_t stepsUntilGone;
    };
    // The count includes the step that removes the explosion. Start 4 and duration 1 give an end
    // of 5 and a stop at tick 6, and ticks 0 to 6 are seven steps.
    const Case cases[] = {
        {"no effects", "", 1},
        // Starts and stops in the steps 0 and 1, then is released at once.
        {"finished at its stop", effectText("A", 0, 0), 2},
        {"starting late", effectText("A", 4, 1), 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        finished = true;
        build(c.effects);
        // Halts one step short, to catch a removal that comes too early. Without effects this runs
        // zero steps.
        step(c.stepsUntilGone - 1);
        EXPECT_EQ(1u, explosions->getExplosions().size());
        step();
        EXPECT_TRUE(explosions->getExplosions().empty());
        EXPECT_EQ(0u, explosions->getRootNode()->numChildren()) << "the explosion's node went with it";
    }
}

TEST_F(TLExplosionTest, aStoppedEffectKeepsItsExplosionUntilItIsFinished)
{
    finished = false;
    build(effectText("Smoke", 0, 2));
    // The stop falls on tick 3. The remaining steps show that the effect is held without being
    // stopped again.
    step(20);
    ASSERT_EQ(1u, explosions->getExplosions().size());
    EXPECT_EQ(1u, explosions->getExplosions().front()->getStoppedCount());
    EXPECT_EQ(1u, when("Smoke", "stop").size()) << "told to stop once only";
    finished = true;
    step();
    EXPECT_TRUE(explosions->getExplosions().empty());
    for (const std::string& line : world.log.lines)
        EXPECT_EQ(std::string::npos, line.find("destroy")) << "an explosion that ends as it should is no news: " << line;
}

TEST_F(TLExplosionTest, theNodeIsNamedUniquelyBelowTheParentAtThePosition)
{
    makeExplosions(templateText("Test", ""));
    const ObjectAttributeRef tree(QMCC::parseText(treeText("Explosions", templateText("Test", ""))));
    const ObjectAttributeRef test = getChildObject(tree, "Test", false);
    Ogre::SceneNode* parent = world.root()->createChildSceneNode(Ogre::Vector3(10, 0, 0));
    // Both explosions share description, parent and position, so the names differ only if each
    // gets its own.
    TLExplosion first(test, parent, Ogre::Vector3(1, 2, 3), 7);
    TLExplosion second(test, parent, Ogre::Vector3(1, 2, 3), 7);
    EXPECT_EQ(0u, first.getNode()->getName().rfind("Explosion_un", 0));
    EXPECT_NE(first.getNode()->getName(), second.getNode()->getName());
    EXPECT_EQ(parent, first.getNode()->getParentSceneNode());
    // The position is relative to the parent, whose own offset of 10 does not appear in it.
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), first.getNode()->getPosition());
    EXPECT_EQ("Test", first.getName());
    EXPECT_EQ(7u, first.getStartTick());
}
}

namespace
{
TEST_F(TLExplosionTest, malformedDescriptionsAreReadAsFarAsTheyGo)
{
    struct Case
    {
        const char* name;
        std::string body;
        std::size_t running;
        int typeErrors;
    };
    // A start that is no number does not drop the effect: it already runs at tick 0. An effect
    // given as text is logged as having no type, while a type given as a table yields neither an
    // effect nor that message.
    const Case cases[] = {
        {"effects as text", "<string name=\"Effects\" value=\"x\" />", 0, 0},
        {"an effect as text", "<object name=\"Effects\"><string name=\"A\" value=\"x\" /></object>", 0, 1},
        {"steps as text",
         "<object name=\"Effects\"><object name=\"A\"><string name=\"Type\" value=\"Fake\" />"
         "<string name=\"Start\" value=\"soon\" /></object></object>",
         1, 0},
        {"a type that is a table",
         "<object name=\"Effects\"><object name=\"A\"><object name=\"Type\" /></object></object>", 0, 0},
    };
    makeCamera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        world.log.lines.clear();
        makeExplosions("<object name=\"Bad\">" + c.body + "</object>");
        explosions->createExplosion("Bad", Ogre::Vector3(0, 0, -100), nullptr, "", 1.0f, false, -1);
        ASSERT_EQ(1u, explosions->getExplosions().size());
        // Updated directly, since a step of the manager would remove an explosion without effects
        // before its counts could be read.
        explosions->getExplosions().front()->update(0);
        EXPECT_EQ(c.running, explosions->getExplosions().front()->getRunningCount());
        EXPECT_EQ(c.typeErrors, world.log.countContaining("is not defined!"));
    }
}
}
