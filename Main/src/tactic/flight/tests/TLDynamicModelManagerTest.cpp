/*
 * Checks how dynamic models are registered and found by name, how they attach flight data to an
 * aircraft, and how flyTo() drives the aircraft's order queue. A template can name its model,
 * which then attaches while the aircraft is made, or a test can call attachUnit() directly.
 * flyTo() needs an attached unit: it runs the queue or gives it a move order, and reports whether
 * the queue has run empty. A counting order makes the number of runs visible.
 */
#include "TLDynamicModelManager.h"

#include "AIOrder.h"
#include "AIOrdersQueue.h"
#include "PlaneTestSupport.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneFirstDynamicModel.h"

#include <gtest/gtest.h>

namespace
{
using TLDynamicModelManagerTest = PlaneFixture;

// An order that stays in its queue for a number of runs, counting them.
class CountedOrder : public AIOrder
{
public:
    // The counter is held by reference and must outlive the updates of the order.
    CountedOrder(int runs, int& counter) : mRuns(runs), mCounter(counter) {}
    int update() override
    {
        ++mCounter;
        // A result of 0 ends the order. Started with 2, it answers 1 on the first run and 0 on the
        // second, so it runs exactly twice.
        return --mRuns > 0 ? 1 : 0;
    }
    const std::string& getName() const override
    {
        // Static, because the caller gets a reference that must stay valid after the return.
        static const std::string NAME = "CountedOrder";
        return NAME;
    }

private:
    int mRuns;
    int& mCounter;
};
}

TEST_F(TLDynamicModelManagerTest, namesFindTheirModelsAndUnknownNamesNothing)
{
    TLDynamicModelManager models;
    // Creating a manager is enough to make it the global one.
    EXPECT_EQ(&models, theTLDynamicModelManager);
    models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
    models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneFirstDynamicModel()));
    // An empty reference is accepted without a fault but must not be counted.
    models.registerModel(SharedRef<TLDynamicModel>());
    EXPECT_EQ(2u, models.getModelCount());
    EXPECT_EQ("DMPlaneArcade", models.getModel("DMPlaneArcade")->getName());
    EXPECT_EQ("DMPlaneFirst", models.getModel("DMPlaneFirst")->getName());
    EXPECT_FALSE(models.getModel("DMPlaneAdvanced"));
    // The failed lookup above must not have added an entry.
    EXPECT_EQ(2u, models.getModelCount());
}

TEST_F(TLDynamicModelManagerTest, templateNamesTheModelThatAttachesOnUpgrade)
{
    TLDynamicModelManager models;
    models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
    struct Case
    {
        const char* type;
        const char* modelName;
        bool withModel;
    };
    for (const Case& c : {Case{"NamesArcade", "DMPlaneArcade", true}, Case{"NamesUnknown", "DMPlaneNone", false}})
    {
        SCOPED_TRACE(c.type);
        // Set before the aircraft is made, because the model is looked up while it is built. A
        // name that is not registered leaves the unit without a model and without flight data, and
        // that is no failure.
        setTreeText(planeTemplate(c.type, {}), "DynamicModel.ModelName", c.modelName);
        TLUnit& unit = aircraft(c.type, std::string(c.type) + "_1");
        EXPECT_EQ(c.withModel, unit.getDynamicModel() != nullptr);
        EXPECT_EQ(c.withModel, unit.getPlaneData() != nullptr);
        if (c.withModel)
        {
            EXPECT_EQ(&unit, unit.getPlaneData()->owner);
        }
    }
}

TEST_F(TLDynamicModelManagerTest, attachGivesFlightDataOnceEvenWithoutUnitData)
{
    TLPlaneFirstDynamicModel first;
    TLPlaneArcadeDynamicModel arcade;
    planeTemplate("Bare", {});
    TLUnit& unit = aircraft("Bare", "Bare_1");
    // The template names no model, so nothing has been attached yet.
    ASSERT_EQ(nullptr, unit.getPlaneData());
    EXPECT_TRUE(first.attachUnit(&unit));
    TLPlaneUnitData* data = unit.getPlaneData();
    ASSERT_NE(nullptr, data);
    // The template holds no values of its own, so these are the defaults.
    EXPECT_EQ(Ogre::Vector3(5, 5, 5), data->staticValues.inertiaMoments);
    EXPECT_EQ(Ogre::Vector3::UNIT_SCALE, data->staticValues.cmBase);
    // The first model to attach keeps the unit. Any later attempt is refused, even by the same
    // model, and must leave the existing flight data in place.
    EXPECT_FALSE(arcade.attachUnit(&unit));
    EXPECT_FALSE(first.attachUnit(&unit));
    EXPECT_EQ(data, unit.getPlaneData());
}

TEST_F(TLDynamicModelManagerTest, flyToRunsTheQueueOnceAndAnswersWhetherItIsEmpty)
{
    TLPlaneArcadeDynamicModel arcade;
    planeTemplate("Flying", {});
    TLUnit& unit = aircraft("Flying", "Flying_1");
    ASSERT_TRUE(arcade.attachUnit(&unit));
    int runs = 0;
    unit.getOrdersQueue()->setOrder(new CountedOrder(2, runs), false);
    // The point the aircraft was last sent to (none yet: zero) keeps its orders.
    const Ogre::Vector3 point = Ogre::Vector3::ZERO;
    // False while the order still has a run left; the next call finishes it and finds the queue
    // empty.
    EXPECT_FALSE(arcade.flyTo(&unit, point, 0));
    EXPECT_EQ(1, runs);
    EXPECT_TRUE(arcade.flyTo(&unit, point, 0));
    EXPECT_EQ(2, runs);
    // The emptied queue gets the move to the point again.
    EXPECT_FALSE(arcade.flyTo(&unit, point, 0));
    EXPECT_EQ(2, runs);
    EXPECT_EQ("AIOExecuteCommands.AICMoveTo", unit.getOrdersQueue()->getDescription());
}

TEST_F(TLDynamicModelManagerTest, flyToGivesANewPointOnceAndAgainWhenTheQueueEmptied)
{
    TLPlaneArcadeDynamicModel arcade;
    planeTemplate("Sent", {});
    TLUnit& unit = aircraft("Sent", "Sent_1");
    ASSERT_TRUE(arcade.attachUnit(&unit));
    AIOrdersQueue& queue = *unit.getOrdersQueue();
    const Ogre::Vector3 point(3000.0f, 500.0f, 1000.0f);
    arcade.flyTo(&unit, point, 0);
    // The pointer is used only for comparison, to tell a kept order from a new one of the same
    // kind.
    const AIOrder* order = queue.getFront();
    ASSERT_NE(nullptr, order);
    EXPECT_EQ("AIOExecuteCommands.AICMoveTo", queue.getDescription());
    // Sending the aircraft to the same point in every step must not restart the move.
    for (int step = 0; step < 5; ++step)
        EXPECT_FALSE(arcade.flyTo(&unit, point, 0));
    EXPECT_EQ(order, queue.getFront());
    // With the queue emptied, even an unchanged point has to bring a new order.
    queue.clear(false);
    arcade.flyTo(&unit, point, 0);
    EXPECT_EQ("AIOExecuteCommands.AICMoveTo", queue.getDescription());
    // A new point replaces the order, unless the front order is exclusive.
    order = queue.getFront();
    arcade.flyTo(&unit, point + Ogre::Vector3(0.0f, 0.0f, 500.0f), 0);
    EXPECT_NE(order, queue.getFront());
    // The new move takes the old one's place and is not queued behind it.
    EXPECT_EQ(1u, queue.getSize());
    int runs = 0;
    // The second argument makes the order exclusive, so the new point below may not push it out.
    queue.setOrder(new CountedOrder(10, runs), true);
    order = queue.getFront();
    arcade.flyTo(&unit, point, 0);
    EXPECT_EQ(order, queue.getFront());
    // Although the new point was turned away, the call still ran the exclusive order once.
    EXPECT_EQ(1, runs);
}
