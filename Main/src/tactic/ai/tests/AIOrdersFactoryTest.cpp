#include "AIOExecuteCommands.h"
#include "AIOrdersFactory.h"
#include "AITestKinds.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class SameNameOrder : public RecordingOrder
{
};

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
    EXPECT_EQ((std::vector<std::string>{"AIOExecuteCommands", "AIOGroupMove", "AIODiveBombing", "AIODiveBombingMoving",
                                        "AIOTorpedoing", "AIOImmelman", "AIOBarrelRoll", "AIOFallFuelOut",
                                        "AIOMissileAttack", "AIOGuidedMissileAttack"}),
              factory.getKindNames());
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
