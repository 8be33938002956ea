/*
 * Takes AIOrdersFactory through registration, creation by name, and the saving and loading of the
 * orders it makes. The local kinds at the top provoke two registration failures: a name already in
 * use and an order function that the registry turns down. Tests build a factory of their own,
 * while the order functions go to one shared registry reached through instance(). The last test
 * joins the factory to AIOrdersQueue and AICommandsFactory, since loading a queue recreates both
 * orders and their commands.
 */
#include "AICommandsFactory.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersFactory.h"
#include "AIOrdersQueue.h"
#include "AITestKinds.h"
#include "QMCC.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Inherits getName() from RecordingOrder, so registering it after RecordingOrder offers the same
// name a second time.
class SameNameOrder : public RecordingOrder
{
};

// A name of its own gets this kind past the duplicate name check, so ClashingStatesOrder can fail
// on its order function alone.
class OtherOrder : public RecordingOrder
{
public:
    const std::string& getName() const override
    {
        static const std::string name = "TestOtherOrder";
        return name;
    }
};

bool refusedState(AIOrder*) { return true; }
// Held by this test alone: a function another test registered first could
// not take the name, and the clash would not happen.
bool takenState(AIOrder*) { return false; }

// A kind whose order function takes a name that another function holds.
class ClashingStatesOrder : public OtherOrder
{
public:
    bool registerStates() override
    {
        AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
        // The result of this call is not used; it makes sure takenState holds the name before
        // refusedState asks for it. The refusal of the second call is what the method returns.
        registry.registerOrderFunction("OrdersFactoryTest::taken", &takenState);
        return registry.registerOrderFunction("OrdersFactoryTest::taken", &refusedState);
    }
};
}

TEST(AIOrdersFactory, registersTheBuiltKindsInTheGamesOrder)
{
    AIOrdersFactory factory;
    EXPECT_EQ(&factory, theAIOrdersFactory);
    ASSERT_TRUE(factory.registerAll());
    EXPECT_EQ((std::vector<std::string>{"AIOExecuteCommands", "AIOGroupMove", "AIOLandCarrier", "AIODiveBombing",
                                        "AIODiveBombingMoving", "AIOTorpedoing", "AIOImmelman", "AIOBarrelRoll",
                                        "AIOFallFuelOut", "AIOMissileAttack", "AIOGuidedMissileAttack",
                                        "AIWaterLanding"}),
              factory.getKindNames());
    // Creating from the listed name and asking the order for its name catches a creator filed
    // under the wrong kind.
    for (const std::string& name : factory.getKindNames())
    {
        const std::unique_ptr<AIOrder> made(factory.createOrder(name));
        ASSERT_NE(nullptr, made) << name;
        EXPECT_EQ(name, made->getName());
    }
    const std::unique_ptr<AIOrder> order(factory.createOrder("AIOExecuteCommands"));
    ASSERT_NE(nullptr, order);
    EXPECT_EQ("AIOExecuteCommands", order->getName());
}

TEST(AIOrdersFactory, aSecondKindOfOneNameOrRefusedStatesStopTheRegistration)
{
    struct Case
    {
        const char* name;
        AIOrdersFactory::Creator second;
    };
    const Case cases[] = {{"same name", &AIOrdersFactory::create<SameNameOrder>},
                          {"refused order function", &AIOrdersFactory::create<ClashingStatesOrder>}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AIOrdersFactory factory;
        // The middle creator is the one that fails. RecordingOrder before it stays registered and
        // AIOExecuteCommands after it is not added, so a single name is left.
        EXPECT_FALSE(factory.registerKinds(
            {&AIOrdersFactory::create<RecordingOrder>, c.second, &AIOrdersFactory::create<AIOExecuteCommands>}));
        EXPECT_EQ(std::vector<std::string>{RecordingOrder::NAME}, factory.getKindNames());
    }
}

TEST(AIOrdersFactory, anUnknownNameIsLoggedAndGivesNoOrder)
{
    RecordingLogSink log;
    AIOrdersFactory factory;
    factory.registerAll();
    EXPECT_EQ(nullptr, factory.createOrder("AIONoSuchOrder"));
    EXPECT_EQ(
        1, log.countContaining("ERROR: In function AIOrdersFactory::createOrder: createOrder failed: AIONoSuchOrder"));
}

// Saved plans name these; each must lead to its function and back.
TEST(AIOrdersFactory, everyOrderFunctionOfTheKindsIsFoundBothWays)
{
    AIOrdersFactory factory;
    ASSERT_TRUE(factory.registerAll());
    const AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    for (const char* name :
         {"AIOLandCarrier::addPlaneToAirstrip", "AIOLandCarrier::isAmmoExists", "AIOTorpedoing::computeManeurPos",
          "AIOTorpedoing::computeAttackPos", "AIOTorpedoing::moveDir", "AIOTorpedoing::checkDrop",
          "AIOImmelman::restoreVelocity", "AIODiveBombing::checkHeight", "AIODiveBombing::checkPos",
          "AIODiveBombing::checkHeightOut", "AIOMissileAttack::checkDistance", "AIOMissileAttack::checkDirection",
          "AIOMissileAttack::checkNoDrop", "AIOMissileAttack::checkRadius", "AIODiveBombingMoving::checkHeight",
          "AIODiveBombingMoving::checkPos", "AIODiveBombingMoving::setNoTurnBack",
          "AIODiveBombingMoving::checkHeightOut", "AIWaterLanding::addPlaneToCatapult"})
    {
        // Goes from name to function and back. Two names bound to one function would show up here,
        // as the reverse lookup gives a single name.
        const AIOrderFunction function = registry.getOrderFunction(name);
        ASSERT_NE(nullptr, function) << name;
        const std::string* back = registry.getOrderFunctionName(function);
        ASSERT_NE(nullptr, back) << name;
        EXPECT_EQ(name, *back);
    }
}

TEST(AIOrdersFactory, aSavedQueueOfEveryKindLoadsBackToAnEqualTree)
{
    AIOrdersFactory factory;
    ASSERT_TRUE(factory.registerAll());
    // The kinds' plans hold commands, which load through their own factory.
    AICommandsFactory commands;
    ASSERT_TRUE(commands.registerAll());
    const ObjectAttributeRef saved = makeObjectAttribute("OrdersQueue");
    {
        // This queue ends with the block, so its orders are gone before the load and the second
        // queue depends on the saved tree alone.
        AIOrdersQueue queue(nullptr);
        for (const std::string& name : factory.getKindNames())
            queue.addOrder(factory.createOrder(name), false);
        ASSERT_TRUE(queue.saveAll(saved));
    }
    AIOrdersQueue loaded(nullptr);
    ASSERT_TRUE(loaded.loadAll(saved));
    EXPECT_EQ(factory.getKindNames().size(), loaded.getSize());
    const ObjectAttributeRef again = makeObjectAttribute("OrdersQueue");
    ASSERT_TRUE(loaded.saveAll(again));
    // Comparing the text of both trees covers whatever the kinds save, without this test having to
    // know their values.
    EXPECT_EQ(QMCC::saveTreeToText(saved), QMCC::saveTreeToText(again));
}
