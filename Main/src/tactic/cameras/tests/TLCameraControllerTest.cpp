/*
 * Checks what the base camera controller does with its control points, and how it saves and loads
 * them. In a frame the camera's distance to the first point in the list is compared with the
 * radius; a reached point runs its script, leaves the list and hands the indicator to the next
 * one, and the last also runs the closing script. Scripts leave their marks in global variables
 * that the tests read back. The load tests tell a missing base section, which changes nothing,
 * from an incomplete one, which resets what it lacks.
 */
#include "CameraTestSupport.h"
#include "QMCC.h"
#include "TreeValues.h"

#include "OgreExt/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
class TLCameraControllerTest : public ::testing::Test
{
protected:
    TLCameraControllerTest()
    {
        // The scripts below add one 'p' for a reached point and count the runs of the closing
        // script, so both variables must exist first. EXPECT is used because a fatal ASSERT cannot
        // return from a constructor.
        EXPECT_EQ("", world.run("reached = '' done = 0"));
        controller.ScriptForOnePoint = "reached = reached .. 'p'";
        controller.ScriptForAllPoint = "done = done + 1";
    }
    void frame() { controller.processFrameEvent(Ogre::FrameEvent{0.02f, 0.02f}); }
    std::size_t indicatorCount() const { return world.indicators->getIndicators().size(); }
    const Ogre::Vector3& indicatorAt(const std::string& name) const
    {
        return world.indicators->getIndicator(name)->position;
    }

    // Declared before the controller and so destroyed after it: the controller takes its indicator
    // out of this scene when it goes.
    CameraTestScene world;
    std::vector<std::string> journal;
    JournalCameraController controller{"CCTest", journal, world.camera};
};
}

TEST_F(TLCameraControllerTest, aPointIsReachedOnlyStrictlyInsideTheRadius)
{
    struct Case
    {
        const char* label;
        float radius;
        float distance;
        bool reached;
    };
    // The comparison is a strict "less than", so a radius of 0 reaches nothing, not even a point
    // at distance 0.
    const Case cases[] = {
        {"199.9 away", 200.0f, 199.9f, true},
        {"exactly 200 away", 200.0f, 200.0f, false},
        {"beyond", 200.0f, 450.0f, false},
        {"at the point with no radius", 0.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CameraTestScene& w = world;
        // A new controller for each case, so a point that one case left unreached cannot count in
        // the next.
        JournalCameraController probe("CCProbe", journal, w.camera);
        probe.ScriptForOnePoint = "reached = reached .. 'p'";
        probe.ControlRadius = c.radius;
        ASSERT_EQ("", w.run("reached = ''"));
        w.placeCamera(Ogre::Vector3(1000, 500, 1000));
        // (0.6, 0, 0.8) has length 1, so the factor is the distance itself: 200 gives the offset
        // (120, 0, 160).
        probe.addControlPoint(Ogre::Vector3(1000, 500, 1000) + Ogre::Vector3(0.6f, 0.0f, 0.8f) * c.distance);
        probe.processFrameEvent(Ogre::FrameEvent{0.02f, 0.02f});
        EXPECT_EQ(c.reached ? 0u : 1u, probe.getControlPoints().size());
        EXPECT_EQ(c.reached ? "p" : "", w.global("reached"));
    }
}

TEST_F(TLCameraControllerTest, pointsWithinReachGoOnePerFrameAndTheLastRunsTheClosingScript)
{
    world.placeCamera(Ogre::Vector3(0, 100, 0));
    // This point is 10 from the camera and the next one 20, both within the default radius, so the
    // pace of one point per frame is what separates them.
    controller.addControlPoint(Ogre::Vector3(10, 100, 0));
    const std::string firstIndicator = controller.CurrentIndicator;
    ASSERT_FALSE(firstIndicator.empty());
    EXPECT_EQ(1u, indicatorCount());
    EXPECT_TRUE(indicatorAt(firstIndicator).positionEquals(Ogre::Vector3(10, 100, 0)));
    controller.addControlPoint(Ogre::Vector3(0, 100, 20));
    // A further point waits without an indicator; the first in the list is the one that is shown.
    EXPECT_EQ(firstIndicator, controller.CurrentIndicator);
    EXPECT_EQ(1u, indicatorCount());

    frame();
    EXPECT_EQ("p", world.global("reached"));
    // One point is left, so the closing script must not have run yet.
    EXPECT_EQ("0", world.global("done"));
    ASSERT_EQ(1u, controller.getControlPoints().size());
    // The second point has its indicator now, the first's is gone.
    EXPECT_EQ(nullptr, world.indicators->getIndicator(firstIndicator));
    ASSERT_EQ(1u, indicatorCount());
    EXPECT_TRUE(indicatorAt(controller.CurrentIndicator).positionEquals(Ogre::Vector3(0, 100, 20)));

    frame();
    EXPECT_EQ("pp", world.global("reached"));
    EXPECT_EQ("1", world.global("done"));
    EXPECT_TRUE(controller.getControlPoints().empty());
    EXPECT_TRUE(controller.CurrentIndicator.empty());
    EXPECT_EQ(0u, indicatorCount());

    // An empty list runs neither script again.
    frame();
    EXPECT_EQ("pp", world.global("reached"));
    EXPECT_EQ("1", world.global("done"));
}

// The script functions that reach the controller come with the battle's
// scripts; the test lends the script one of its own.
TEST_F(TLCameraControllerTest, theReachedPointIsStillListedForItsScriptAndNewPointsGoBehind)
{
    JournalCameraController* self = &controller;
    // The registered functions are lambdas turned into plain function pointers, which cannot
    // capture; a static pointer is their way to the controller.
    static JournalCameraController* active = nullptr;
    active = self;
    world.script.registerFunction("count_points", +[]() { return static_cast<int>(active->getControlPoints().size()); });
    world.script.registerFunction("add_point", +[](double x, double y, double z) {
        active->addControlPoint(Ogre::Vector3(float(x), float(y), float(z)));
    });
    world.placeCamera(Ogre::Vector3(0, 100, 0));
    controller.addControlPoint(Ogre::Vector3(0, 100, 0));
    controller.addControlPoint(Ogre::Vector3(5000, 100, 0));
    // Counting 2 shows that the reached point is still in the list while its script runs. The new
    // point then goes to the end, and after the script the first is removed, which leaves (5000,
    // 100, 0) before (7, 8, 9).
    controller.ScriptForOnePoint = "seen = count_points () if seen == 2 then add_point (7, 8, 9) end";
    frame();
    EXPECT_EQ("2", world.global("seen"));
    EXPECT_EQ((std::vector<Ogre::Vector3>{Ogre::Vector3(5000, 100, 0), Ogre::Vector3(7, 8, 9)}),
              controller.getControlPoints());
    EXPECT_EQ(1u, indicatorCount());
    EXPECT_TRUE(indicatorAt(controller.CurrentIndicator).positionEquals(Ogre::Vector3(5000, 100, 0)));
    // The static outlives the test, while the controller it points to does not.
    active = nullptr;
}

TEST_F(TLCameraControllerTest, theIndicatorGoesWithTheController)
{
    {
        // The inner scope destroys the controller while the scene lives on, so its indicator can
        // be seen to go.
        JournalCameraController passing("CCPassing", journal, world.camera);
        passing.addControlPoint(Ogre::Vector3(1, 2, 3));
        EXPECT_EQ(1u, indicatorCount());
    }
    EXPECT_EQ(0u, indicatorCount());
}

TEST_F(TLCameraControllerTest, loadingWithoutTheBaseChildKeepsTheBaseStateAndSaysSo)
{
    controller.addControlPoint(Ogre::Vector3(1, 2, 3));
    controller.ControlRadius = 50.0f;
    // A missing base section is no failure: the load succeeds, and a log line tells of it.
    EXPECT_TRUE(controller.load(makeObjectAttribute("CCTest")));
    EXPECT_EQ(1u, controller.getControlPoints().size());
    EXPECT_EQ(50.0f, controller.ControlRadius);
    EXPECT_EQ(1, world.log.countContaining("'CCTest' has no object 'TLCameraController'"));
}

TEST_F(TLCameraControllerTest, loadingReadsWhatASaveMayLackOrGetWrong)
{
    struct Case
    {
        const char* label;
        const char* tree;
        float radius;
        std::vector<Ogre::Vector3> points;
    };
    // Names of points need not follow on each other, as 0 and 7 show. Missing components count as
    // 0, and so do nan and numbers too large for a float, such as 1e40. An entry that is no object
    // still gives a point at zero, but a ControlPoints value that is no object gives no points.
    const Case cases[] = {
        {"nothing saved", "<object name='TLCameraController'/>", 0.0f, {}},
        {"a missing point and component",
         "<object name='TLCameraController'><float name='ControlRadius' value='80'/>"
         "<object name='ControlPoints'><object name='0'><float name='X' value='4'/></object>"
         "<object name='7'/></object></object>",
         80.0f, {Ogre::Vector3(4, 0, 0), Ogre::Vector3::ZERO}},
        {"points that are no places",
         "<object name='TLCameraController'><float name='ControlRadius' value='1e300'/>"
         "<object name='ControlPoints'><object name='0'><float name='Y' value='nan'/><float name='Z' value='1e40'/>"
         "</object><string name='1' value='x'/></object></object>",
         0.0f, {Ogre::Vector3::ZERO, Ogre::Vector3::ZERO}},
        {"points that are no object",
         "<object name='TLCameraController'><string name='ControlPoints' value='many'/></object>", 0.0f, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Set anew in each round, so a radius of 0 afterwards proves that the load overwrote it.
        // The points of the round before must be replaced as well, as the same controller is used
        // throughout.
        controller.ControlRadius = 200.0f;
        const ObjectAttributeRef node = makeObjectAttribute("CCTest");
        const AttributeRef base = QMCC::parseText(std::string("<root>") + c.tree + "</root>");
        ASSERT_TRUE(base);
        node->addChild(base);
        EXPECT_TRUE(controller.load(node));
        EXPECT_EQ(c.radius, controller.ControlRadius);
        EXPECT_EQ(c.points, controller.getControlPoints());
    }
}

// The tick clock starts anew with every process: a loaded controller was
// told as long before the loading clock's now as the saved one was before
// the saving clock's, and saves again alike; a save that kept the tick
// itself is still read as it stands.
TEST_F(TLCameraControllerTest, theActivationIsKeptAsItsAgeAcrossClocksThatStartApart)
{
    std::uint32_t ticks = 40000;
    // Puts the real clock back even when an ASSERT leaves the test early. Declared after the tick
    // value, it is destroyed first, so the source never refers to a value that is gone.
    struct RealClockAfter
    {
        ~RealClockAfter() { OgreExt::Clock::setSource(nullptr); }
    } realClockAfter;
    OgreExt::Clock::setSource([&ticks] { return ticks; });
    controller._notifyActivated(true);
    // The first save happens at 42500, an age of 2500; the second at 43200, an age of 3200.
    ticks += 2500;
    const ObjectAttributeRef saved = makeObjectAttribute("CCTest");
    ASSERT_TRUE(controller.save(saved));
    ticks += 700;
    const std::string savedLater = [&] {
        const ObjectAttributeRef node = makeObjectAttribute("CCTest");
        controller.save(node);
        return QMCC::saveTreeToText(AttributeRef(node));
    }();

    // Another process, its clock just started.
    ticks = 300;
    JournalCameraController loaded("CCTest", journal, world.camera);
    ASSERT_TRUE(loaded.load(saved));
    // The activation lies before this clock's zero: 300 - 2500 wraps round to 4294965096.
    // Subtracting that from 300 in unsigned arithmetic gives 2500 again.
    EXPECT_EQ(2500u, ticks - loaded.ActivationTime);
    // The clock now shows 1000 and the age is 3200, as in the later save, so both texts must be
    // equal.
    ticks += 700;
    const ObjectAttributeRef again = makeObjectAttribute("CCTest");
    ASSERT_TRUE(loaded.save(again));
    EXPECT_EQ(savedLater, QMCC::saveTreeToText(AttributeRef(again)));

    const ObjectAttributeRef older = makeObjectAttribute("CCTest");
    older->addChild(QMCC::parseText(
        "<root><object name='TLCameraController'><integer name='ActivationTime' value='9000'/></object></root>"));
    ASSERT_TRUE(loaded.load(older));
    // The older value is taken as a tick, although this clock has only come to 1000.
    EXPECT_EQ(9000u, loaded.ActivationTime);
}
