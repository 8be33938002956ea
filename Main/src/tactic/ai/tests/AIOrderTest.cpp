/*
 * Checks the tree layout in which orders are saved and that loading rebuilds the same orders.
 * Small test kinds cover the ways an order can arrange its own values around those of its base.
 * The fixture registers these kinds with the factories, saveOne turns one order into a saved
 * queue, and the tests read the nodes, load them into a new queue and compare. The last test
 * checks that a failing command makes the whole save fail.
 */
#include "AICommandsFactory.h"
#include "AIOExecuteCommands.h"
#include "AIOShipTracking.h"
#include "AIOrdersFactory.h"
#include "AIOrdersQueue.h"
#include "AITestKinds.h"
#include "ValueReaders.h"

#include "OgreExt/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A kind with a member of its own beside the "AIOrderEx" part.
class TestOrderEx : public AIOrderEx
{
public:
    const std::string& getName() const override
    {
        static const std::string name = "TestOrderEx";
        return name;
    }
    bool save(const ObjectAttributeRef& node) const override
    {
        // The base part goes into a child of its own and the speed beside it, so the two cannot
        // clash by name. A failed base save stops here and is passed on.
        if (!AIOrderEx::save(node))
            return false;
        writeChildValue<IntegerAttribute>(node, "Speed", speed);
        return true;
    }
    bool load(const ObjectAttributeRef& node) override
    {
        if (!AIOrderEx::load(node))
            return false;
        // A missing speed reads as 0, so a node without it still loads.
        speed = readChildValue<IntegerAttribute>(node, "Speed", 0, false, "test");
        return true;
    }
    std::int32_t speed = 0;
};

// A target-following kind with the base's own layout.
class TestTracking : public AIOShipTracking
{
public:
    TestTracking() = default;
    explicit TestTracking(const TLUnit* target) : AIOShipTracking(target) {}
    const std::string& getName() const override
    {
        static const std::string name = "TestTracking";
        return name;
    }
};

// A target-following kind with members of its own around the base's layout.
class TestNestedTracking : public AIOShipTracking
{
public:
    const std::string& getName() const override
    {
        static const std::string name = "TestNestedTracking";
        return name;
    }
    bool save(const ObjectAttributeRef& node) const override
    {
        // Unlike a kind with the base's own layout, this one puts the tracking values one level
        // down in a child, with the stage next to it.
        if (!saveTrackingPart(node))
            return false;
        writeChildValue<IntegerAttribute>(node, "Stage", stage);
        return true;
    }
    bool load(const ObjectAttributeRef& node) override
    {
        if (!loadTrackingPart(node))
            return false;
        stage = readChildValue<IntegerAttribute>(node, "Stage", 0, false, "test");
        return true;
    }
    std::int32_t stage = 0;
};

class AIOrderTest : public ::testing::Test
{
protected:
    AIOrderTest()
    {
        // A loaded queue makes its orders by their saved type, so each kind has to be registered
        // before a test loads it. The same goes for the command that saveOne adds.
        orders.registerKinds({&AIOrdersFactory::create<AIOExecuteCommands>, &AIOrdersFactory::create<TestOrderEx>,
                              &AIOrdersFactory::create<TestTracking>, &AIOrdersFactory::create<TestNestedTracking>});
        commands.registerCommand(&AICommandsFactory::create<RecordingCommand>);
        journal.entries.clear();
    }

    // Saves the queue of one order and loads it into a new queue.
    static ObjectAttributeRef saveOne(AIOrder* order)
    {
        // The order goes into a local queue that ends with this call. Callers must set its members
        // beforehand and work with the returned node afterwards, not with their old pointer.
        order->addCommand(new RecordingCommand("c", 0));
        AIOrdersQueue queue(nullptr);
        queue.addOrder(order, true);
        const ObjectAttributeRef saved = makeObjectAttribute("Saved");
        EXPECT_TRUE(queue.saveAll(saved));
        return saved;
    }
    // The orders are stored under their index, so "0" is the first and here the only one.
    static ObjectAttributeRef orderNode(const ObjectAttributeRef& saved)
    {
        return getChildObject(getChildObject(saved, "Orders", false), "0", false);
    }
    // The names come in the order of the node's children, and the lists are compared place by
    // place. The expected lists are therefore written alphabetically.
    static std::vector<std::string> childNames(const ObjectAttributeRef& node)
    {
        std::vector<std::string> names;
        for (auto it = node->childrenBegin(); it != node->childrenEnd(); ++it)
            names.push_back(it->first);
        return names;
    }

    AITestJournal journal;
    AIOrdersFactory orders;
    AICommandsFactory commands;
    OgreExt::ScopedSilentMode silent;
};

using Names = std::vector<std::string>;
}

TEST_F(AIOrderTest, eachBaseKeepsItsLayoutThroughASaveAndALoad)
{
    struct Case
    {
        const char* name;
        AIOrder* order;
        Names nodeChildren;
        const char* orderPart;   // the child holding "CommandsQueue" and "IsExclusive"; null: the node
    };
    auto* orderEx = new TestOrderEx();
    orderEx->speed = 7;
    auto* nested = new TestNestedTracking();
    nested->stage = 3;
    const Case cases[] = {
        {"plain", new AIOExecuteCommands(), Names{"CommandsQueue", "IsExclusive", "OrderType"}, nullptr},
        {"with members", orderEx, Names{"AIOrderEx", "OrderType", "Speed"}, "AIOrderEx"},
        {"following a target", new TestTracking(),
         Names{"AIOrderEx", "OrderType", "PreviousTargetOrientation", "PreviousTargetPosition", "TargetName"},
         "AIOrderEx"},
        {"around a target-following part", nested, Names{"AIOShipTracking", "OrderType", "Stage"}, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectAttributeRef saved = saveOne(c.order);
        const ObjectAttributeRef node = orderNode(saved);
        ASSERT_TRUE(node);
        EXPECT_EQ(c.nodeChildren, childNames(node));
        // A plain order keeps its command queue and exclusive flag directly on its node, the
        // others inside a part.
        ObjectAttributeRef part = c.orderPart != nullptr ? getChildObject(node, c.orderPart, false) : node;
        if (std::string(c.name) == "around a target-following part")
        {
            const ObjectAttributeRef tracking = getChildObject(node, "AIOShipTracking", false);
            ASSERT_TRUE(tracking);
            EXPECT_TRUE(tracking->getChild("TargetName"));
            // Here the order part lies two levels down: the tracking child holds the target's name
            // and, inside it, the part with the commands.
            part = getChildObject(tracking, "AIOrderEx", false);
        }
        ASSERT_TRUE(part);
        EXPECT_TRUE(getChildObject(part, "CommandsQueue", false));
        // The default is false, so true can only come from a stored value.
        EXPECT_TRUE(readChildValue<BooleanAttribute>(part, "IsExclusive", false, false, "t"));

        AIOrdersQueue loaded(nullptr);
        ASSERT_TRUE(loaded.loadAll(saved));
        ASSERT_EQ(1u, loaded.getSize());
        EXPECT_TRUE(loaded.getFront()->isExclusive());
        EXPECT_EQ(1u, loaded.getFront()->getCommands().getSize());
        const ObjectAttributeRef again = makeObjectAttribute("Again");
        ASSERT_TRUE(loaded.saveAll(again));
        // Saving the loaded order again must give the same children, which catches a layout that
        // can be read but is written differently.
        EXPECT_EQ(c.nodeChildren, childNames(orderNode(again)));
    }
}

TEST_F(AIOrderTest, membersOfEachLayoutComeBack)
{
    auto* orderEx = new TestOrderEx();
    orderEx->speed = 7;
    AIOrdersQueue loadedEx(nullptr);
    ASSERT_TRUE(loadedEx.loadAll(saveOne(orderEx)));
    EXPECT_EQ(7, static_cast<TestOrderEx*>(loadedEx.getFront())->speed);

    auto* nested = new TestNestedTracking();
    nested->stage = 3;
    const ObjectAttributeRef saved = saveOne(nested);
    const ObjectAttributeRef tracking = getChildObject(orderNode(saved), "AIOShipTracking", false);
    // No unit of this name exists; the test edits the saved tree, since loading has to bring back
    // the name without finding the target.
    writeChildValue<StringAttribute>(tracking, "TargetName", "Carrier");
    // The old child is taken out first, so that the name stands for one position when the new one
    // is added.
    tracking->removeChild("PreviousTargetPosition");
    tracking->addChild(writeVector3("PreviousTargetPosition", Ogre::Vector3(1, 2, 3)));
    AIOrdersQueue loaded(nullptr);
    ASSERT_TRUE(loaded.loadAll(saved));
    // The cast is unchecked and relies on the saved type having made the right kind.
    auto* order = static_cast<TestNestedTracking*>(loaded.getFront());
    EXPECT_EQ(3, order->stage);
    EXPECT_EQ("Carrier", order->getTargetName());
    EXPECT_EQ(Ogre::Vector3(1, 2, 3), order->getPreviousTargetPosition());
    EXPECT_EQ(Ogre::Quaternion::IDENTITY, order->getPreviousTargetOrientation());
}

TEST_F(AIOrderTest, anOrderWithACommandThatCannotSaveFailsTheQueueSave)
{
    auto* order = new AIOExecuteCommands();
    auto* refusing = new RecordingCommand("r", 0);
    // The refusal has to travel from the command through its order up to the queue, whose save
    // must then report failure.
    refusing->saveAnswer = false;
    order->addCommand(refusing);
    AIOrdersQueue queue(nullptr);
    queue.addOrder(order, false);
    EXPECT_FALSE(queue.saveAll(makeObjectAttribute("Saved")));
}
