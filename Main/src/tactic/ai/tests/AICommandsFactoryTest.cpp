/*
 * Covers the factory that creates commands by name: which kinds it registers, how it treats a
 * duplicate name, and how it sets and clears the global pointer to itself. Each kind is handed
 * over as a creating function, and the name it is filed under is the one its commands report.
 */
#include "AICommandsFactory.h"
#include "AITestKinds.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A second kind under the recording command's name.
class SameNameCommand : public RecordingCommand
{
};

// Has a name of its own, so it could be registered anywhere in a list; it shows whether
// registration went on after a refusal.
class OtherCommand : public RecordingCommand
{
public:
    const std::string& getName() const override
    {
        // Static because the name is returned by reference and must outlive the call.
        static const std::string name = "TestOtherCommand";
        return name;
    }
};
}

TEST(AICommandsFactory, registersTheBuiltKindsInTheGamesOrder)
{
    AICommandsFactory factory;
    EXPECT_EQ(&factory, theAICommandsFactory);
    ASSERT_TRUE(factory.registerAll());
    const std::vector<std::string> expected = {
        "AICPassToOrder",       "AICommandIF",       "AICJustFly",       "AICJustFlyDistance",
        "AICRollTo",            "AICPitchTo",        "AICFlyPitchTo",    "AICFlyRollTo",
        "AICDiveClimb",         "AICAdjustHeight",   "AICFlyStraight",   "AICFlyStraightCorrecting",
        "AICAddAsSubUnit",      "AICFlatRotate",     "AICFlatRotateToPoint", "AICMoveTo",
        "AICMoveToOrientation", "AICSpeedChange",    "AICAttackPlane",   "AICommandBlockSerial",
        "AICommandBlockAND",    "AICommandBlockOR",  "AICComponentMove", "AICMoveToMoving",
        "AICDropBomb",          "AICStallFall",      "AICShipStop"};
    // Compares the order too, since the names come back in the order of registration.
    EXPECT_EQ(expected, factory.getKindNames());
    for (const std::string& name : expected)
    {
        SCOPED_TRACE(name);
        const std::unique_ptr<AICommand> command(factory.createCommand(name));
        ASSERT_NE(nullptr, command);
        EXPECT_EQ(name, command->getName());
    }
    // An unknown name gives null, not an exception; the caller has to check.
    EXPECT_EQ(nullptr, factory.createCommand("AICNoSuchCommand"));
}

TEST(AICommandsFactory, aSecondKindOfOneNameIsRefusedAndStopsTheRegistration)
{
    AICommandsFactory factory;
    // The second kind inherits the first one's name and is refused. The third is then not reached,
    // and the first stays registered.
    EXPECT_FALSE(factory.registerKinds({&AICommandsFactory::create<RecordingCommand>,
                                        &AICommandsFactory::create<SameNameCommand>,
                                        &AICommandsFactory::create<OtherCommand>}));
    EXPECT_EQ(std::vector<std::string>{RecordingCommand::NAME}, factory.getKindNames());
    EXPECT_EQ(nullptr, factory.createCommand("TestOtherCommand"));
    const std::unique_ptr<AICommand> kept(factory.createCommand(RecordingCommand::NAME));
    // The cast fails because the name still creates the first kind, not the one that came later.
    EXPECT_EQ(nullptr, dynamic_cast<SameNameCommand*>(kept.get()));
}

TEST(AICommandsFactory, theCurrentFactoryGoesWithIt)
{
    {
        AICommandsFactory factory;
    }
    // The destructor resets the global pointer, so it does not dangle once the factory is gone.
    EXPECT_EQ(nullptr, theAICommandsFactory);
}
