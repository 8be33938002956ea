#include "AICAttackPlane.h"
#include "SteeringTestSupport.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
class AICAttackPlaneTest : public SteeringFixture
{
protected:
    // An attack as a saved queue names it.
    AICommand* loadedAttack(const std::string& target)
    {
        const ObjectAttributeRef saved = makeObjectAttribute("0");
        writeChildValue<StringAttribute>(saved, "TargetPlane", target);
        getChildObject(saved, "AICMoveTo", true);
        AICommand* command = kinds.createCommand("AICAttackPlane");
        EXPECT_TRUE(command->load(saved));
        return command;
    }
};
}

TEST_F(AICAttackPlaneTest, chasesItsTargetUntilItIsOutOfTheBattle)
{
    struct Case
    {
        const char* name;
        std::function<void(TLUnit& target)> leave;
    };
    const Case cases[] = {
        {"dies", [](TLUnit& target) { target.setDead(true); }},
        {"withdraws", [](TLUnit& target) { target.leaveBattle(false); }},
        {"is removed", [this](TLUnit& target) { manager->remove(target.getNameRef()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& hunter = steerable(std::string("hunter ") + c.name, Ogre::Vector3(0.0f, 500.0f, 0.0f));
        TLUnit& target = steerable(std::string("target ") + c.name, Ogre::Vector3(3000.0f, 500.0f, 3000.0f));
        AICommandsQueue& queue = run(hunter, loadedAttack(target.getNameRef()), 3);
        EXPECT_EQ(1u, queue.getSize());
        // It steers at the target: to the right.
        EXPECT_GT(headingOf(hunter), 0.0f);
        c.leave(target);
        queue.update();
        EXPECT_EQ(0u, queue.getSize());
    }
}

TEST_F(AICAttackPlaneTest, savesItsTargetByNameBesideTheAutopilotsPart)
{
    std::unique_ptr<AICommand> attack(loadedAttack("Kate"));
    const ObjectAttributeRef saved = makeObjectAttribute("0");
    ASSERT_TRUE(attack->save(saved));
    EXPECT_EQ("Kate", readChildValue<StringAttribute>(saved, "TargetPlane", std::string(), false, "test"));
    const ObjectAttributeRef autopilot = getChildObject(saved, "AICMoveTo", false);
    ASSERT_TRUE(autopilot);
    EXPECT_TRUE(readChildValue<BooleanAttribute>(autopilot, "IsCheckingHeight", false, false, "test"));
}
