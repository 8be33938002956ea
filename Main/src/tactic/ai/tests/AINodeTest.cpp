#include "AINode.h"
#include "AIUnit.h"
#include "AIUnitLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Records what the tree asks of a unit; aims at another unit as units do.
class FakeUnit : public AIUnit
{
public:
    explicit FakeUnit(std::string name) : mName(std::move(name)) {}
    std::string getName() const override { return mName; }
    void fire(std::int32_t a, std::int32_t b) override { fired.push_back(a * 10 + b); }
    void onUnitRemoved(AIUnit* unit) override
    {
        removed.push_back(unit);
        if (aim.getHeld() == unit)
            aim = nullptr;
    }
    void assignPosition(double x, double y, double z) override { placed.push_back({x, y, z}); }

    UnitLink<AIUnit> aim{this};
    std::vector<int> fired;
    std::vector<AIUnit*> removed;
    std::vector<std::vector<double>> placed;

private:
    std::string mName;
};

// root
//   a (container)
//     b (container)
//       leaf: unit u1
//   carrier: unit u2
//     escort: unit u3
struct Tree
{
    FakeUnit u1{"u1"}, u2{"u2"}, u3{"u3"}, other{"other"};
    AINodeList roots;
    AINode* root = nullptr;
    AINode* a = nullptr;
    AINode* b = nullptr;
    AINode* leaf = nullptr;
    AINode* carrier = nullptr;
    AINode* escort = nullptr;

    Tree()
    {
        root = appendNewAINode(roots);
        a = root->addChild(nullptr);
        a->setName("a");
        b = a->addChild(nullptr);
        b->setName("b");
        leaf = b->addChild(&u1);
        carrier = root->addChild(&u2);
        escort = carrier->addChild(&u3);
    }
};

std::vector<std::string> childNames(const AINode* node)
{
    std::vector<std::string> names;
    for (const AINodeRef& child : node->getChildren())
        names.push_back(child->getName());
    return names;
}
} // namespace

TEST(AINode, nodesTellTheirUnitWhereTheyAre)
{
    Tree tree;
    EXPECT_EQ(tree.leaf, tree.u1.getAINode());
    EXPECT_EQ(tree.escort, tree.u3.getAINode());
    EXPECT_EQ(tree.b, tree.leaf->getParent());
    EXPECT_EQ(nullptr, tree.root->getParent());
    EXPECT_FALSE(tree.a->hasUnit());
    EXPECT_EQ(&tree.u2, tree.carrier->getUnit());
}

TEST(AINode, removingAUnitPrunesOnlyWhatItLeftEmpty)
{
    struct Case
    {
        const char* what;
        int unit;   // 1: u1, 2: u2, 3: other
        std::vector<std::string> rootChildren;
        std::vector<std::string> carrierChildren;   // when the carrier stays
    };
    const Case cases[] = {
        // The leaf goes, then b and a, which held nothing else; the root stays.
        {"only unit of a leaf", 1, {"u2"}, {"u3"}},
        // The carrier's node keeps its escort; only the unit is let go.
        {"unit of a node with children", 2, {"a", ""}, {"u3"}},
        {"unit that is nowhere", 3, {"a", "u2"}, {"u3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Tree tree;
        AIUnit* units[] = {nullptr, &tree.u1, &tree.u2, &tree.other};
        AIUnit* gone = units[c.unit];
        tree.u3.aim = gone;
        EXPECT_FALSE(tree.root->removeUnit(gone));   // the root still holds other nodes
        EXPECT_EQ(c.rootChildren, childNames(tree.root));
        EXPECT_EQ(c.carrierChildren, childNames(tree.carrier));
        EXPECT_EQ(nullptr, tree.root->findNodeOfUnit(gone));
        EXPECT_EQ(nullptr, gone->getAINode());
        EXPECT_EQ(c.unit == 3 ? std::vector<int>{} : std::vector<int>{0}, static_cast<FakeUnit*>(gone)->fired);
        // The unit aiming at the one that goes hears of it; no other does.
        EXPECT_EQ(std::vector<AIUnit*>{gone}, tree.u3.removed);
        EXPECT_EQ(nullptr, tree.u3.aim.getHeld());
        for (const FakeUnit* unit : {&tree.u1, &tree.u2, &tree.other})
            EXPECT_TRUE(unit->removed.empty()) << unit->getName();
    }
}

TEST(AINode, aRootLeftEmptyStaysInTheRecord)
{
    FakeUnit unit("lone");
    AINodeList roots;
    appendNewAINode(roots)->addChild(&unit);
    // The root reports itself empty, but nothing erases a record's roots.
    EXPECT_TRUE(roots.front()->removeUnit(&unit));
    ASSERT_EQ(1u, roots.size());
    EXPECT_TRUE(roots.front()->getChildren().empty());
}

TEST(AINode, releasingUnitsErasesTheRootsTheyLeftEmptyAndNoOthers)
{
    // A battle that makes and removes a wave of units again and again.
    AINodeList roots;
    AINode* waiting = appendNewAINode(roots);
    FakeUnit keeper("keeper");
    AINode* kept = appendNewAINode(roots);
    kept->addChild(&keeper);
    kept->addChild(nullptr)->setName("group");
    for (int wave = 0; wave < 5; ++wave)
    {
        SCOPED_TRACE(wave);
        std::vector<std::unique_ptr<FakeUnit>> units;
        for (int i = 0; i < 50; ++i)
        {
            units.push_back(std::make_unique<FakeUnit>("w" + std::to_string(i)));
            appendNewAINode(roots)->addChild(nullptr)->addChild(units.back().get());
        }
        ASSERT_EQ(52u, roots.size());
        for (const auto& unit : units)
            releaseAIUnit(roots, unit.get());
        ASSERT_EQ(2u, roots.size());
        EXPECT_EQ(waiting, roots[0].get());
        EXPECT_EQ(kept, roots[1].get());
    }
    // A root that still holds a container after its unit went stays too.
    releaseAIUnit(roots, &keeper);
    ASSERT_EQ(2u, roots.size());
    EXPECT_EQ(std::vector<std::string>{"group"}, childNames(kept));
}

TEST(AINode, aUnitsNameWinsOverTheNodesOwn)
{
    Tree tree;
    tree.carrier->setName("renamed");
    EXPECT_EQ("u2", tree.carrier->getName());
    tree.a->setName("fleet");
    EXPECT_EQ("fleet", tree.a->getName());
    EXPECT_EQ(tree.a, AINode::findChild(tree.root->getChildren(), "fleet"));
    EXPECT_EQ(tree.carrier, AINode::findChild(tree.root->getChildren(), "u2"));
    EXPECT_EQ(nullptr, AINode::findChild(tree.root->getChildren(), "FLEET"));
}

TEST(AINode, findsUnitsDeepInTheTreesOfARecord)
{
    Tree tree;
    AINode* second = appendNewAINode(tree.roots);
    FakeUnit late("late");
    AINode* lateNode = second->addChild(nullptr)->addChild(&late);
    struct Case
    {
        const AIUnit* unit;
        AINode* node;
    };
    const Case cases[] = {{&tree.u1, tree.leaf}, {&tree.u3, tree.escort}, {&late, lateNode},
                          {&tree.other, nullptr}, {nullptr, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.unit ? c.unit->getName() : "null");
        EXPECT_EQ(c.node, findAINodeOfUnit(tree.roots, c.unit));
    }
    EXPECT_EQ(nullptr, tree.a->findNodeOfUnit(&tree.u2));
}

TEST(AINode, placingAUnitsNodeMovesOnlyThatUnit)
{
    struct Case
    {
        const char* what;
        int node;   // 0: root, 1: carrier
        std::size_t u1, u2, u3;
    };
    const Case cases[] = {{"root reaches every unit's node", 0, 1, 1, 0}, {"unit's node stops there", 1, 0, 1, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Tree tree;
        (c.node == 0 ? tree.root : tree.carrier)->assignPosition(1.0, 2.0, 3.0);
        EXPECT_EQ(c.u1, tree.u1.placed.size());
        EXPECT_EQ(c.u2, tree.u2.placed.size());
        EXPECT_EQ(c.u3, tree.u3.placed.size());
        EXPECT_EQ((std::vector<double>{1.0, 2.0, 3.0}), tree.u2.placed.at(0));
    }
}

TEST(AINode, everyNodeMadeIsDestroyedWithItsRecord)
{
    const std::uint32_t made = AINode::mConstructorCalled;
    const std::uint32_t destroyed = AINode::mDestructorCalled;
    FakeUnit survivor("survivor");
    {
        Tree tree;
        tree.escort->addChild(&survivor);
        EXPECT_EQ(made + 7, AINode::mConstructorCalled);
    }
    EXPECT_EQ(AINode::mConstructorCalled - made, AINode::mDestructorCalled - destroyed);
    // A unit that outlives its tree no longer points into it.
    EXPECT_EQ(nullptr, survivor.getAINode());
}

TEST(AINode, aUnitDestroyedInATreeLeavesItsNodeEmpty)
{
    AINodeList roots;
    AINode* node = nullptr;
    {
        FakeUnit shortLived("short");
        node = appendNewAINode(roots)->addChild(&shortLived);
    }
    EXPECT_FALSE(node->hasUnit());
    EXPECT_EQ(nullptr, findAINodeOfUnit(roots, nullptr));
}

TEST(AINode, releasingAUnitLetsEveryHoldGoAndTellsTheUnitAimingAtItOnce)
{
    // waiting (empty, its maker may fill it)
    // first:  group > near;  holder: gone [> inner: gone]
    // second: gone                      (when there)
    // last:   far
    struct Case
    {
        const char* what;
        bool second;
        bool nested;
    };
    const Case cases[] = {{"one hold", false, false},
                          {"holds in two trees", true, false},
                          {"a hold below another", false, true},
                          {"all of them", true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeUnit gone("gone"), near("near"), far("far");
        AINodeList roots;
        AINode* waiting = appendNewAINode(roots);
        AINode* first = appendNewAINode(roots);
        AINode* group = first->addChild(nullptr);
        group->setName("group");
        group->addChild(&near);
        AINode* holder = first->addChild(&gone);
        if (c.nested)
            holder->addChild(&gone);
        if (c.second)
            appendNewAINode(roots)->addChild(&gone);
        AINode* last = appendNewAINode(roots);
        last->addChild(&far);
        near.aim = &gone;

        releaseAIUnit(roots, &gone);

        // Emptied nodes and roots go; the waiting root and those still
        // holding something stay, in their order.
        ASSERT_EQ(3u, roots.size());
        EXPECT_EQ(waiting, roots[0].get());
        EXPECT_EQ(first, roots[1].get());
        EXPECT_EQ(last, roots[2].get());
        EXPECT_EQ(std::vector<std::string>{"group"}, childNames(first));
        EXPECT_EQ(nullptr, findAINodeOfUnit(roots, &gone));
        EXPECT_EQ(nullptr, gone.getAINode());
        // Each hold stops the unit's fire; the unit aiming at it hears once,
        // the others never.
        EXPECT_EQ(std::vector<int>(1 + (c.second ? 1 : 0) + (c.nested ? 1 : 0), 0), gone.fired);
        EXPECT_EQ(std::vector<AIUnit*>{&gone}, near.removed);
        EXPECT_TRUE(far.removed.empty());
        EXPECT_TRUE(gone.removed.empty());
    }
}

// A unit made again from a save leaves the nodes its build put it in when
// the saved battle had let it go: its fire and the units aiming at it stay
// as loaded, and only what it left empty is pruned.
TEST(AINode, forgettingAUnitLetsItsHoldsGoWithoutAWordToItOrItsReferrers)
{
    FakeUnit wreck("wreck"), turret("turret"), shell("shell"), near("near");
    AINodeList roots;
    AINode* ship = appendNewAINode(roots);
    AINode* hull = ship->addChild(&wreck);
    hull->addChild(&turret);
    AINode* lone = appendNewAINode(roots);
    lone->addChild(&shell);
    AINode* group = appendNewAINode(roots);
    group->addChild(&near);
    near.aim = &wreck;

    // The hull node keeps its turret; the shell's root goes from the record.
    forgetAIUnit(&wreck);
    forgetAIUnit(&shell);
    ASSERT_EQ(2u, roots.size());
    EXPECT_EQ(ship, roots[0].get());
    EXPECT_EQ(group, roots[1].get());
    EXPECT_FALSE(hull->hasUnit());
    ASSERT_NE(nullptr, turret.getAINode());
    EXPECT_EQ(hull, turret.getAINode()->getParent());
    EXPECT_EQ(nullptr, wreck.getAINode());
    EXPECT_EQ(nullptr, shell.getAINode());
    EXPECT_TRUE(wreck.fired.empty());
    EXPECT_TRUE(shell.fired.empty());
    EXPECT_EQ(&wreck, near.aim.getHeld());
    EXPECT_TRUE(near.removed.empty());

    // The turret let go as well: nothing of the ship's tree is left.
    forgetAIUnit(&turret);
    ASSERT_EQ(1u, roots.size());
    EXPECT_EQ(group, roots[0].get());
    EXPECT_TRUE(turret.fired.empty());
    forgetAIUnit(nullptr);
    EXPECT_EQ(1u, roots.size());
}

TEST(AINode, releasingAUnitThatIsNowhereChangesNoTree)
{
    Tree tree;
    AINode* empty = appendNewAINode(tree.roots);
    tree.u1.aim = &tree.other;
    releaseAIUnit(tree.roots, &tree.other);
    ASSERT_EQ(2u, tree.roots.size());
    EXPECT_EQ(empty, tree.roots[1].get());
    EXPECT_EQ((std::vector<std::string>{"a", "u2"}), childNames(tree.root));
    EXPECT_EQ(std::vector<AIUnit*>{&tree.other}, tree.u1.removed);
    EXPECT_TRUE(tree.other.fired.empty());
}

TEST(AINode, releasedUnitsLeaveNoNodesBehindWaveAfterWave)
{
    // A ship's node holds a container for its turrets; a turret that could
    // not be made leaves the container empty.  Wave after wave of such ships
    // must not leave their roots in the record, or every later release
    // walks them all.
    struct Case
    {
        const char* what;
        int turrets;   // made in the container
        bool turretsFirst;   // the turrets go before their ship
    };
    const Case cases[] = {{"no turret made", 0, false},
                          {"turrets go with the ship", 2, false},
                          {"turrets go first", 2, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AINodeList roots;
        AINode* waiting = appendNewAINode(roots);
        const std::uint32_t alive = AINode::mConstructorCalled - AINode::mDestructorCalled;
        for (int wave = 0; wave < 3; ++wave)
        {
            SCOPED_TRACE(wave);
            std::vector<std::unique_ptr<FakeUnit>> ships, turrets;
            for (int i = 0; i < 4; ++i)
            {
                ships.push_back(std::make_unique<FakeUnit>("ship" + std::to_string(i)));
                AINode* container = appendNewAINode(roots)->addChild(ships.back().get())->addChild(nullptr);
                for (int t = 0; t < c.turrets; ++t)
                {
                    turrets.push_back(std::make_unique<FakeUnit>("turret" + std::to_string(t)));
                    container->addChild(turrets.back().get());
                }
            }
            if (c.turretsFirst)
                for (const auto& turret : turrets)
                    releaseAIUnit(roots, turret.get());
            for (const auto& ship : ships)
                releaseAIUnit(roots, ship.get());
            for (const auto& turret : turrets)
                releaseAIUnit(roots, turret.get());
            ASSERT_EQ(1u, roots.size());
            EXPECT_EQ(waiting, roots.front().get());
            EXPECT_EQ(alive, AINode::mConstructorCalled - AINode::mDestructorCalled);
        }
    }
}

// A held formation waits for units still to come: losing the ones it has
// must not erase it, by any of the ways a unit leaves a tree.
TEST(AINode, aHeldNodeOutlivesItsLastUnitUntilItsHoldEnds)
{
    struct Way
    {
        const char* label;
        void (*remove)(AINodeList&, AINode*, AIUnit*);
    };
    const Way ways[] = {
        {"released", [](AINodeList& roots, AINode*, AIUnit* unit) { releaseAIUnit(roots, unit); }},
        {"forgotten", [](AINodeList&, AINode*, AIUnit* unit) { forgetAIUnit(unit); }},
        {"removed", [](AINodeList&, AINode* root, AIUnit* unit) { root->removeUnit(unit); }},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.label);
        AINodeList roots;
        AINode* root = appendNewAINode(roots);
        AINode* formation = root->addChild(nullptr);
        formation->setName("formation");
        FakeUnit first("first");
        formation->addChild(&first);
        formation->setHold(true);
        way.remove(roots, root, &first);
        ASSERT_EQ(1u, roots.size());
        EXPECT_EQ(std::vector<std::string>{"formation"}, childNames(root));
        EXPECT_TRUE(formation->getChildren().empty());

        // Without the hold the next unit to go takes the formation with it.
        formation->setHold(false);
        FakeUnit second("second");
        formation->addChild(&second);
        releaseAIUnit(roots, &second);
        EXPECT_TRUE(roots.empty());
    }
}
