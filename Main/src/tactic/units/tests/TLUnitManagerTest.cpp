/*
 * Drives a unit manager through its life and checks what it leaves in the scene, the registry, the
 * update list, the player lists and the groups. Each test has make() build the manager on the
 * fixture's scene and settings, and a test that needs another one drops the old with
 * manager.reset() first. Values checked straight after construction, such as the bomber accuracy,
 * need their settings written before make(). A unit can sit in several lists at once, so many
 * checks ask what one list still holds after another has let it go.
 */
#include "TLGroup.h"
#include "TLGroupManager.h"
#include "TLObjectSource.h"
#include "TLPlaneFormation.h"
#include "TLPlayerUnits.h"
#include "UnitManagerTestSupport.h"

#include <OgreEntity.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using TLUnitManagerTest = UnitManagerFixture;

// Creates the float attribute at the dotted path if it is missing, then writes the value. The cast
// is unchecked, so the path must not already hold an attribute of another type.
void setNumber(const ObjectAttributeRef& node, const std::string& path, double value)
{
    static_cast<FloatAttribute*>(node->getOrCreateByPath(AttributePath(path), ATTR_FLOAT).get())->setValue(value);
}

// Takes what its flag says and notes each offer.
class RecordingSource : public TLObjectSource
{
public:
    // The call list is kept by reference and must outlive the source. Several sources can share
    // one list, which makes the order between them visible.
    RecordingSource(std::vector<std::string>& calls, std::string name, bool takes)
        : mCalls(calls), mName(std::move(name)), mTakes(takes)
    {
    }
    bool takeMapObject(const ObjectAttributeRef&) override
    {
        mCalls.push_back(mName + ":map");
        // The result is the reverse of the flag: false means the object was taken and ends the
        // offer, true passes it on to the next source.
        return !mTakes;
    }
    bool takeTemplate(const ObjectAttributeRef&) override
    {
        mCalls.push_back(mName + ":template");
        return !mTakes;
    }

private:
    std::vector<std::string>& mCalls;
    std::string mName;
    bool mTakes;
};
}

TEST_F(TLUnitManagerTest, constructionBuildsItsNodesAndDestructionLeavesTheSceneAsItWas)
{
    // Both counts are taken before make(), so the same numbers after the reset prove that every
    // node and entity the manager added has gone again.
    const std::size_t nodes = world.scene->nodeCount();
    const std::size_t entities = world.scene->objectCount("Entity");
    make();
    EXPECT_EQ(manager.get(), theTLUnitManager);
    Ogre::SceneNode* effects = manager->getEffectsNode();
    ASSERT_NE(nullptr, effects);
    EXPECT_EQ("UnManSFX", effects->getName());
    EXPECT_EQ(world.root(), effects->getParent());
    // The nodes and entities are looked up by fixed names, so renaming one in the manager breaks
    // this table.
    struct Marker
    {
        const char* node;
        const char* entity;
        std::uint8_t queue;
    };
    for (const Marker& marker : {Marker{"DirectUnitArrowNode", "DirectUnitArrow", 50},
                                 Marker{"DirectSubUnitTargetArrowNode", "DirectSubUnitTargetArrow", 90}})
    {
        SCOPED_TRACE(marker.node);
        Ogre::SceneNode* node = world.scene->getSceneNode(marker.node);
        EXPECT_EQ(unitRoot, node->getParent());
        Ogre::Entity* entity = world.scene->getEntity(marker.entity);
        EXPECT_EQ(node, entity->getParentSceneNode());
        // Ogre draws lower render queue groups first, so the target arrow in group 90 comes after
        // the unit arrow in group 50.
        EXPECT_EQ(marker.queue, entity->getRenderQueueGroup());
    }
    EXPECT_EQ(-1, manager->getPlaneFormation()->getCurrentGroupId());
    EXPECT_EQ("Groups", manager->getGroupsTree()->getName());
    // The manager holds the groups tree itself; it must not turn up as a child of the parameters,
    // unlike the template store.
    EXPECT_FALSE(params->getChild("Groups"));
    manager.reset();
    // Destruction has to clear the global pointer too, or later code would reach a dead manager
    // through it.
    EXPECT_EQ(nullptr, theTLUnitManager);
    EXPECT_EQ(nodes, world.scene->nodeCount());
    EXPECT_EQ(entities, world.scene->objectCount("Entity"));
}

TEST_F(TLUnitManagerTest, destructionReleasesAShipStillHoldingItsGun)
{
    // A battle may end with units still in it: the manager lets them go
    // itself, and a dying carrier takes its mounted gun out of the battle.
    // Which unit dies first follows from the registry's name order and from
    // whether the update list holds the ship as well.
    struct Case
    {
        const char* what;
        bool shipUpdated;
        const char* gunName;
    };
    const Case cases[] = {
        {"ship held by the registry alone, gun named before it", false, "AGun"},
        {"ship held by the registry alone, gun named after it", false, "ZGun"},
        {"ship also in the update list, gun named before it", true, "AGun"},
        {"ship also in the update list, gun named after it", true, "ZGun"},
    };
    // Gives each case its own template names: dt_ship0 and dt_gun0 for the first, up to dt_ship3
    // and dt_gun3 for the last.
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::size_t nodes = world.scene->nodeCount();
        const std::size_t entities = world.scene->objectCount("Entity");
        make();
        // Template records last for the whole run: each case names its own.
        const std::string suffix = std::to_string(index++);
        const ObjectAttributeRef shipTemplate = storeTemplate("dt_ship" + suffix, "ship");
        // The flag has to be in the template before instantiate runs, because the unit made from
        // it joins the update list or stays out accordingly.
        static_cast<BooleanAttribute*>(
            getChildObject(shipTemplate, "Flags", false)->getChildOrCreate("Updatable", ATTR_BOOLEAN).get())
            ->setValue(c.shipUpdated);
        storeTemplate("dt_gun" + suffix, "cannon");
        {
            // The inner block ends this reference before the manager is reset. Held any longer, it
            // would keep the ship alive past the manager and the order of release under test would
            // not occur.
            const TLUnitRef ship = manager->instantiate(unitRoot, "dt_ship" + suffix, "Ship", true);
            ASSERT_TRUE(ship);
            ship->setPlayerId(1, true);
            ASSERT_TRUE(manager->instantiateSubUnit(ship, "dt_gun" + suffix, c.gunName, true));
            // The gun is a registered unit of its own, hence two entries. The update list counts
            // the ship at most, and the player's list holds the ship without the gun.
            ASSERT_EQ(2u, manager->getUnits().size());
            ASSERT_EQ(c.shipUpdated ? 1u : 0u, manager->getUpdateList().size());
            ASSERT_EQ(std::vector<TLUnit*>{ship.get()}, manager->getPlayerUnits(1)->getUnits());
        }
        manager.reset();
        EXPECT_EQ(nullptr, theTLUnitManager);
        EXPECT_EQ(nodes, world.scene->nodeCount());
        EXPECT_EQ(entities, world.scene->objectCount("Entity"));
    }
}

// Without the configuration key the accuracy is 150. The key is written between two managers, and
// the second one shows 80 as soon as it is built.
TEST_F(TLUnitManagerTest, bomberAccuracyComesFromTheConfigurationOr150)
{
    EXPECT_EQ(150.0f, make().BomberAccuracy);
    manager.reset();
    setNumber(host.config, "TLevel.BomberAccuracy", 80.0);
    EXPECT_EQ(80.0f, make().BomberAccuracy);
}

TEST_F(TLUnitManagerTest, playerDamageGrowsWithTheProfilesDifficulty)
{
    struct Case
    {
        bool profile;
        std::int32_t difficulty;
        float multiplier;
    };
    // With a profile the factor is 0.75 plus 0.25 for each difficulty step, so difficulty 2 gives
    // 0.75 + 0.5 = 1.25. Without a profile the difficulty is ignored: the same 2 gives 0.75.
    for (const Case& c : {Case{true, 0, 0.75f}, Case{true, 1, 1.0f}, Case{true, 2, 1.25f}, Case{false, 2, 0.75f}})
    {
        SCOPED_TRACE(std::to_string(c.difficulty) + (c.profile ? " with profile" : " without profile"));
        host.hasProfile = c.profile;
        host.difficulty = c.difficulty;
        EXPECT_FLOAT_EQ(c.multiplier, make().PlayerDamageMultiplier);
        manager.reset();
    }
}

// The store is put under the parameters, which live longer than the manager. A second manager must
// pick up that same object instead of making a new one, which is why the pointers are compared and
// not the contents.
TEST_F(TLUnitManagerTest, templateStoreIsMadeWhenMissingAndOutlivesTheManager)
{
    ASSERT_FALSE(params->getChild("Templates"));
    make();
    const ObjectAttributeRef store = manager->getTemplateStore();
    EXPECT_EQ(store.get(), params->getChild("Templates").get());
    manager.reset();
    EXPECT_EQ(store.get(), params->getChild("Templates").get());
    EXPECT_EQ(store.get(), make().getTemplateStore().get());
}

TEST_F(TLUnitManagerTest, sizeClassesTakeTheirDefaultsForMissingKeys)
{
    // Small leaves out one depth and Big leaves out everything, so defaults are tested key by key
    // as well as for a whole empty entry.
    provider.resources["sizes.xml"] = treeText(
        "Sizes", "<object name=\"Small\"><float name=\"VisibilityRange\" value=\"1200\"/>"
                 "<float name=\"LOD2Depth\" value=\"300\"/></object><object name=\"Big\"/>");
    params->createChild(ATTR_STRING, "SizeClasses")->fromString("res://sizes.xml");
    make();
    const SharedRef<TLSizeClass> small = manager->getSizeClass("Small");
    ASSERT_TRUE(small);
    EXPECT_EQ(1200.0f, small->VisibilityRange);
    EXPECT_EQ(300.0f, small->LOD2Depth);
    EXPECT_EQ(9e9f, small->LOD3Depth);
    const SharedRef<TLSizeClass> big = manager->getSizeClass("Big");
    ASSERT_TRUE(big);
    EXPECT_EQ(3000.0f, big->VisibilityRange);
    // This is the same float as 9e9f above. Floats of this size lie 1024 apart, and 9000000000
    // falls halfway between two of them; the tie goes to 8789062 x 1024 = 8999999488.
    EXPECT_EQ(8999999488.0f, big->LOD2Depth);
    // A name that is not listed gives an empty reference, not a size class filled with defaults.
    EXPECT_FALSE(manager->getSizeClass("Huge"));
}

TEST_F(TLUnitManagerTest, registryCases)
{
    make();
    // add over a registered name: the old unit is marked and replaced.
    const TLUnitRef first = unit("Alpha");
    const TLUnitRef second = unit("Alpha");
    manager->add(first);
    manager->add(second);
    EXPECT_NE(0u, first->Flags & TLUnit::UF_REMOVE);
    EXPECT_EQ(0u, second->Flags & TLUnit::UF_REMOVE);
    EXPECT_EQ(second.get(), manager->getUnit("Alpha").get());
    // Replacing a unit only marks the old one. It stays in the update list beside its successor
    // until a later step drops it, so the list counts two while the registry knows one Alpha.
    EXPECT_EQ(2u, manager->getUpdateList().size());

    // remove: gone from the registry, still found through the update list.
    const TLUnitRef beta = unit("Beta");
    manager->add(beta);
    manager->remove("Beta");
    EXPECT_FALSE(manager->getUnit("Beta"));
    EXPECT_EQ(beta.get(), manager->getUnit("Beta", true).get());
    // The search through the update list compares whole names; the beginning of a name must not
    // find Beta.
    EXPECT_FALSE(manager->getUnit("Bet", true));

    // an unknown name and a second remove change nothing.
    const std::size_t registered = manager->getUnits().size();
    // Clearing the mark by hand makes a second removal visible: if remove acted on Beta again, the
    // mark would be back at the check below.
    beta->Flags &= ~TLUnit::UF_REMOVE;
    manager->remove("Nobody");
    manager->remove("Beta");
    EXPECT_EQ(registered, manager->getUnits().size());
    EXPECT_EQ(0u, beta->Flags & TLUnit::UF_REMOVE);

    // a unit that is not updatable stays out of the update list.
    const std::size_t listed = manager->getUpdateList().size();
    // The flags given here lack the updatable one, so the registry grows and the update list does
    // not.
    manager->add(unit("Gamma", TLUnit::UF_SELECTABLE));
    EXPECT_TRUE(manager->getUnit("Gamma"));
    EXPECT_EQ(listed, manager->getUpdateList().size());
}

TEST_F(TLUnitManagerTest, unitsInNameOrderFollowTheRegistryThroughEveryChange)
{
    make();
    // Holds the latest unit made under each name, including those removed since, so pointers stay
    // valid for comparison. Adding Echo again overwrites its entry, and the checks then expect the
    // new unit.
    std::map<std::string, TLUnitRef> made;
    const auto add = [&](const std::string& name) {
        made[name] = unit(name);
        manager->add(made[name]);
    };
    // The steps build on each other: each starts from the registry the one before it left, so
    // inserting or moving one changes the expected names of all that follow.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    // Byte order as the registry's map has it: capitals, then small
    // letters, then bytes above 127, with no case folding.
    const Step steps[] = {
        {"added out of order",
         [&] {
             // Names go in unsorted on purpose. The letter t ends the first hex escape, so the
             // last-sorted name is the three bytes E9, 74, E9.
             for (const char* name : {"Delta", "alpha", "Bravo", "\xE9t\xE9", "Charlie", "Echo"})
                 add(name);
         },
         {"Bravo", "Charlie", "Delta", "Echo", "alpha", "\xE9t\xE9"}},
        {"removed from the middle",
         [&] { manager->remove("Charlie"); },
         {"Bravo", "Delta", "Echo", "alpha", "\xE9t\xE9"}},
        {"removed first and last, the first by the registry's own key",
         [&] {
             // The argument is the map's own key, which vanishes with its entry, so remove must
             // not rely on it after erasing.
             manager->remove(manager->getUnits().begin()->first);
             manager->remove("\xE9t\xE9");
         },
         {"Delta", "Echo", "alpha"}},
        {"an unknown name removed", [&] { manager->remove("Dalta"); }, {"Delta", "Echo", "alpha"}},
        {"a registered name added again: the new unit takes the place",
         [&] { add("Echo"); },
         {"Delta", "Echo", "alpha"}},
        {"renamed for the selection marks: the registry's name stays",
         [&] { made["Delta"]->setName("zzz", false); },
         {"Delta", "Echo", "alpha"}},
        {"added before the first and after the last",
         [&] {
             add("A");
             add("\xFF");
         },
         {"A", "Delta", "Echo", "alpha", "\xFF"}},
        {"removed in the step after its flag was set",
         [&] {
             // Sets the mark without calling remove, so the ordered list has to follow removals
             // made inside update as well.
             made["Echo"]->Flags |= TLUnit::UF_REMOVE;
             manager->update(0.03f);
         },
         {"A", "Delta", "alpha", "\xFF"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        const std::vector<TLUnit*>& ordered = manager->getUnitsInNameOrder();
        ASSERT_EQ(step.expected.size(), ordered.size());
        for (std::size_t i = 0; i < ordered.size(); ++i)
        {
            // After the renaming step this still expects Delta: setName with false as its second
            // argument leaves the name returned here alone.
            EXPECT_EQ(step.expected[i], ordered[i]->getNameRef());
            EXPECT_EQ(made[step.expected[i]].get(), ordered[i]);
        }
        // A search by name agrees with the registry after every change.
        for (const auto& [name, unitMade] : made)
        {
            // Names removed in earlier steps remain in the map of made units, so each later step
            // also checks that Charlie, for instance, is still not found.
            const bool registered =
                std::find(step.expected.begin(), step.expected.end(), name) != step.expected.end();
            EXPECT_EQ(registered ? unitMade.get() : nullptr, manager->getUnit(name).get()) << name;
        }
    }
}

TEST_F(TLUnitManagerTest, removeTakesTheUnitOutOfItsPlayersListAndGroup)
{
    struct Case
    {
        bool cooperative;
        std::int32_t player;
        std::int32_t groupsOf;
    };
    // The last column is the player whose group manager is handed out. In a cooperative game
    // player 3 gets the one of player 0, otherwise his own.
    for (const Case& c : {Case{false, 1, 1}, Case{false, 3, 3}, Case{true, 3, 0}})
    {
        SCOPED_TRACE(std::to_string(c.player) + (c.cooperative ? " cooperative" : ""));
        host.cooperative = c.cooperative;
        make();
        const TLUnitRef ship = unit("Ship", TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE);
        ship->PlayerID = c.player;
        manager->add(ship);
        TLPlayerUnits* list = manager->getPlayerUnits(c.player);
        ASSERT_TRUE(list->addUnit(ship.get()));
        TLGroupManager* groups = manager->getPlayerGroupManager(c.player);
        EXPECT_EQ(c.groupsOf, groups->getPlayer());
        ship->setGroupID(groups, 4);
        // Confirms that the ship really is in group 4 first; without this the empty group after
        // the removal would prove nothing.
        ASSERT_EQ(1u, groups->getGroup(4, false)->getUnits().size());
        manager->remove("Ship");
        EXPECT_TRUE(list->getUnits().empty());
        EXPECT_TRUE(groups->getGroup(4, true)->getUnits().empty());
        // Group number -1 means no group, so the unit itself must forget its group as well as the
        // group forgetting the unit.
        EXPECT_EQ(-1, ship->GroupID);
        manager.reset();
    }
}

// The two lookups treat a bad index differently: group managers answer null, which callers must
// check, while player lists fall back to the last slot, 8, for both -1 and 12.
TEST_F(TLUnitManagerTest, groupManagersAndPlayerListsByPlayerIndex)
{
    make();
    EXPECT_EQ(nullptr, manager->getPlayerGroupManager(9));
    EXPECT_EQ(nullptr, manager->getPlayerGroupManager(-1));
    EXPECT_EQ(5, manager->getPlayerGroupManager(5)->getPlayer());
    EXPECT_EQ(8, manager->getPlayerUnits(-1)->getPlayer());
    EXPECT_EQ(8, manager->getPlayerUnits(12)->getPlayer());
}

TEST_F(TLUnitManagerTest, aReplacedPlayerListTakesOverTheUnitsInTheirOrder)
{
    make();
    std::vector<TLUnitRef> ships;
    // The names are added out of alphabetical order, so a replacement that sorted them would fail
    // the comparison below.
    for (const char* name : {"B", "A", "C"})
    {
        ships.push_back(unit(name, TLUnit::UF_UPDATEABLE | TLUnit::UF_IS_PLANE));
        ships.back()->PlayerID = 2;
        manager->add(ships.back());
        ASSERT_TRUE(manager->getPlayerUnits(2)->addUnit(ships.back().get()));
    }
    auto replacement = std::make_unique<TLPlayerUnits>(2, manager.get());
    // Ownership moves into the manager on the next line, so the plain pointer is kept to recognise
    // the list afterwards.
    TLPlayerUnits* placed = replacement.get();
    manager->replacePlayerUnits(2, std::move(replacement));
    ASSERT_EQ(placed, manager->getPlayerUnits(2));
    EXPECT_EQ((std::vector<TLUnit*>{ships[0].get(), ships[1].get(), ships[2].get()}), placed->getUnits());
    // Outside the players' slots, or without a list, nothing changes.
    TLPlayerUnits* last = manager->getPlayerUnits(8);
    // Index 9 must be refused, not redirected to slot 8 as a lookup would be.
    manager->replacePlayerUnits(9, std::make_unique<TLPlayerUnits>(9, manager.get()));
    manager->replacePlayerUnits(2, nullptr);
    EXPECT_EQ(last, manager->getPlayerUnits(8));
    EXPECT_EQ(placed, manager->getPlayerUnits(2));
}

TEST_F(TLUnitManagerTest, activeListReportsChangesAndKeepsTheUnitsMark)
{
    make();
    const TLUnitRef a = unit("A");
    const TLUnitRef b = unit("B");
    EXPECT_TRUE(manager->addActiveUnit(a.get()));
    EXPECT_TRUE(manager->addActiveUnit(b.get()));
    // A second add reports false and leaves no duplicate, so a single remove is enough to take the
    // unit out.
    EXPECT_FALSE(manager->addActiveUnit(a.get()));
    EXPECT_TRUE(a->IsIntersectionUnit);
    EXPECT_EQ((std::vector<TLUnit*>{a.get(), b.get()}), manager->getActiveUnits());
    EXPECT_TRUE(manager->removeActiveUnit(a.get()));
    EXPECT_FALSE(a->IsIntersectionUnit);
    EXPECT_FALSE(manager->removeActiveUnit(a.get()));
    EXPECT_EQ(std::vector<TLUnit*>{b.get()}, manager->getActiveUnits());
    // Taking a unit out of the battle also takes it out of the checks.
    manager->add(b);
    manager->remove("B");
    EXPECT_FALSE(b->IsIntersectionUnit);
    EXPECT_TRUE(manager->getActiveUnits().empty());
}

TEST_F(TLUnitManagerTest, offersGoToSourcesInRegistrationOrderUntilOneTakes)
{
    make();
    std::vector<std::string> calls;
    // Made in an order unlike their registration, so addresses decide nothing.
    auto taker = std::make_unique<RecordingSource>(calls, "taker", true);
    auto first = std::make_unique<RecordingSource>(calls, "first", false);
    auto last = std::make_unique<RecordingSource>(calls, "last", false);
    manager->addObjectSource(first.get());
    manager->addObjectSource(taker.get());
    manager->addObjectSource(last.get());
    // The first source declines, the taker answers false and the offer ends there with false; the
    // last source is not asked.
    EXPECT_FALSE(manager->offerMapObject(makeObjectAttribute("Tree")));
    EXPECT_FALSE(manager->offerTemplate(makeObjectAttribute("House")));
    EXPECT_EQ((std::vector<std::string>{"first:map", "taker:map", "first:template", "taker:template"}), calls);
    manager->removeObjectSource(taker.get());
    calls.clear();
    // With the taker gone both remaining sources decline, and the true result tells the caller
    // that the object is still unclaimed.
    EXPECT_TRUE(manager->offerTemplate(makeObjectAttribute("House")));
    EXPECT_EQ((std::vector<std::string>{"first:template", "last:template"}), calls);
}

TEST_F(TLUnitManagerTest, instantiateOfATakenTemplateBuildsNoUnit)
{
    make();
    storeTemplate("house");
    std::vector<std::string> calls;
    RecordingSource statics(calls, "statics", true);
    manager->addObjectSource(&statics);
    const std::size_t nodes = world.scene->nodeCount();
    // The template is offered to the sources under instantiate. Once one takes it, the caller gets
    // an empty reference and neither a registered unit nor a scene node may remain.
    EXPECT_FALSE(manager->instantiate(world.root(), "house", "House1", true));
    EXPECT_FALSE(manager->getUnit("House1"));
    EXPECT_EQ(nodes, world.scene->nodeCount());
    // The manager belongs to the fixture and outlives this local source, so the source has to be
    // taken out before the test returns.
    manager->removeObjectSource(&statics);
}
