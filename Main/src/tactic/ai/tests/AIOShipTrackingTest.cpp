/*
 * Checks how an order that follows a unit remembers its target: by name, with the position and
 * horizontal heading noted when the order starts or is checked. The fixture puts one posed unit
 * into the manager, and the tests take it out again to see the order ask for a drop or report a
 * null target. The last test drives the order through a queue while the unit is really destroyed.
 */
#include "AIOShipTracking.h"
#include "AIOrdersQueue.h"
#include "AITestKinds.h"
#include "UnitManagerTestSupport.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
class TrackingOrder : public AIOShipTracking
{
public:
    TrackingOrder() = default;
    explicit TrackingOrder(const TLUnit* target) : AIOShipTracking(target) {}
    const std::string& getName() const override
    {
        static const std::string name = "TestTrackingOrder";
        return name;
    }
};

// Compares by angle with a small tolerance, because a heading that went through trigonometry does
// not come back bit for bit.
bool sameRotation(const Ogre::Quaternion& a, const Ogre::Quaternion& b)
{
    return a.equals(b, Ogre::Radian(1e-4f));
}

class AIOShipTrackingTest : public UnitManagerFixture
{
protected:
    AIOShipTrackingTest()
    {
        make();
        target = unit("Carrier");
        manager->add(target);
        target->mRootUnitNode->setPosition(100.0f, 5.0f, -40.0f);
        // The 10 degree tilt is the right factor, so it acts first: the x axis becomes (cos 10,
        // sin 10, 0) and the yaw then turns it without changing its height. Its horizontal part
        // still points along 30 degrees, the heading the first test expects.
        target->mRootUnitNode->setOrientation(
            Ogre::Quaternion(Ogre::Degree(30.0f), Ogre::Vector3::UNIT_Y)
            * Ogre::Quaternion(Ogre::Degree(10.0f), Ogre::Vector3::UNIT_Z));
    }

    // This reference keeps the unit alive while it is out of the manager, so a test can add it
    // back. It must be released before the unit can be destroyed.
    TLUnitRef target;
};
}

TEST_F(AIOShipTrackingTest, startAndCheckNoteTheTargetOrAskToDropTheOrder)
{
    const Ogre::Quaternion heading(Ogre::Degree(30.0f), Ogre::Vector3::UNIT_Y);
    struct Case
    {
        const char* name;
        int event;
        bool targetThere;
        int answer;
    };
    const Case cases[] = {
        {"started", AIOrder::EVENT_STARTED, true, AIOrder::ANSWER_GO_ON},
        {"checked", AIOrder::EVENT_CHECK, true, AIOrder::ANSWER_GO_ON},
        {"started without target", AIOrder::EVENT_STARTED, false, AIOrder::ANSWER_DROP},
        {"checked without target", AIOrder::EVENT_CHECK, false, AIOrder::ANSWER_DROP},
        {"added", AIOrder::EVENT_ADDED, false, AIOrder::ANSWER_GO_ON},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrackingOrder order(target.get());
        if (!c.targetThere)
            manager->remove("Carrier");
        EXPECT_EQ(c.answer, order.onEvent(c.event));
        // An order that found no target keeps its starting values, so the position stays at zero
        // and the heading does not match.
        const bool noted = c.targetThere;
        EXPECT_EQ(noted, sameRotation(heading, order.getPreviousTargetOrientation()));
        EXPECT_EQ(noted ? Ogre::Vector3(100.0f, 5.0f, -40.0f) : Ogre::Vector3::ZERO, order.getPreviousTargetPosition());
        manager->add(target);
    }
}

TEST_F(AIOShipTrackingTest, theHeadingIsTheHorizontalTurnOfTheXAxis)
{
    struct Case
    {
        const char* name;
        Ogre::Quaternion orientation;
        Ogre::Quaternion heading;
    };
    // Turns on the right of the yaw act about the plane of the unit itself. A 40 degree pitch
    // shortens the horizontal part of the x axis to about 0.77 but leaves its direction, and a
    // roll leaves the x axis where it is.
    const Ogre::Quaternion yaw(Ogre::Degree(-75.0f), Ogre::Vector3::UNIT_Y);
    const Case cases[] = {
        {"no turn", Ogre::Quaternion::IDENTITY, Ogre::Quaternion::IDENTITY},
        {"a yaw", yaw, yaw},
        {"a pitch does not count", yaw * Ogre::Quaternion(Ogre::Degree(40.0f), Ogre::Vector3::UNIT_Z), yaw},
        {"a roll does not count", yaw * Ogre::Quaternion(Ogre::Degree(40.0f), Ogre::Vector3::UNIT_X), yaw},
        {"along minus x", Ogre::Quaternion(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Y), Ogre::Quaternion::IDENTITY},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameRotation(c.heading, AIOShipTracking::horizontalHeading(c.orientation)))
            << AIOShipTracking::horizontalHeading(c.orientation);
    }
}

TEST_F(AIOShipTrackingTest, aLoadedOrderFindsItsTargetByName)
{
    const ObjectAttributeRef saved = makeObjectAttribute("Saved");
    ASSERT_TRUE(TrackingOrder(target.get()).save(saved));
    TrackingOrder loaded;
    EXPECT_EQ(nullptr, loaded.getTarget());
    ASSERT_TRUE(loaded.load(saved));
    ASSERT_TRUE(loaded.postLoad());
    EXPECT_EQ(target.get(), loaded.getTarget());
    // The fixture still holds the unit here, so the null answer comes from the manager no longer
    // knowing the name.
    manager->remove("Carrier");
    EXPECT_EQ(nullptr, loaded.getTarget());
}

TEST_F(AIOShipTrackingTest, anOrderOutlivingItsDestroyedTargetNeverTouchesIt)
{
    AITestJournal journal;
    AIOrdersQueue queue(nullptr);
    auto* order = new TrackingOrder(target.get());
    order->addCommand(new RecordingCommand("c", 0));
    queue.addOrder(order, false);
    queue.addOrder(new RecordingOrder("next"), false);
    queue.update();
    const std::uint64_t destroyed = TLUnit::mDestructorCalled;
    manager->remove("Carrier");
    manager->onlyGraphUpdate();
    target = TLUnitRef();
    // The counter is shared by all units, hence the difference. One more destructor run proves
    // that nothing else still held the unit when the queue is updated next.
    ASSERT_EQ(destroyed + 1, TLUnit::mDestructorCalled);
    queue.update();
    // The order has to be read before checkOrders, which drops it from the queue and leaves the
    // pointer stale.
    EXPECT_EQ(nullptr, order->getTarget());
    queue.checkOrders();
    ASSERT_EQ(1u, queue.getSize());
    EXPECT_EQ("TestRecordingOrder", queue.getFront()->getName());
    EXPECT_EQ(1, journal.count("c~"));
}
