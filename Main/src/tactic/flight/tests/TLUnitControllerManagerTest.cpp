/*
 * Checks how the manager owns, finds, saves and loads controllers by name. Each test fills the
 * fixture's manager with journal controllers, which append entries such as "Gravity.save:Gravity"
 * to one shared journal, so the tests compare the order of calls as well as the results. The save
 * and load tests build a new manager for each case and clear the journal just before the call they
 * check.
 */
#include "TLUnitControllerManager.h"

#include "FlightTestControllers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class TLUnitControllerManagerTest : public ::testing::Test
{
protected:
    // Ownership passes to the manager through the SharedRef, so the returned raw pointer is good
    // only while the manager keeps the controller. A counter given as `destroyed` must outlive the
    // controller.
    JournalController* add(const std::string& name, int* destroyed = nullptr)
    {
        auto* controller = new JournalController(name, journal, destroyed);
        manager->registerController(SharedRef<TLUnitController>(controller));
        return controller;
    }

    // Declared before the manager so that it is destroyed after it: the controllers the manager
    // owns write here.
    std::vector<std::string> journal;
    std::unique_ptr<TLUnitControllerManager> manager = std::make_unique<TLUnitControllerManager>();
};
}

TEST_F(TLUnitControllerManagerTest, aSecondControllerOfANameReplacesAndReleasesTheFirst)
{
    int firstDestroyed = 0;
    int secondDestroyed = 0;
    add("Gravity", &firstDestroyed);
    JournalController* second = add("Gravity", &secondDestroyed);
    EXPECT_EQ(1u, manager->getControllerCount());
    EXPECT_EQ(1, firstDestroyed);
    EXPECT_EQ(0, secondDestroyed);
    EXPECT_EQ(second, manager->getController("Gravity").get());
    // A null reference is ignored; it neither counts as a controller nor disturbs the one
    // registered.
    manager->registerController(SharedRef<TLUnitController>());
    EXPECT_EQ(1u, manager->getControllerCount());
    // The survivor counts into this test's own variable as it goes.
    manager.reset();
    EXPECT_EQ(1, secondDestroyed);
}

TEST_F(TLUnitControllerManagerTest, anUnknownNameGivesNullAndAddsNothing)
{
    add("Null");
    // The match is exact: "null" differs from "Null" by case and "Null " by its trailing space.
    for (const char* name : {"Gravity", "null", "", "Null "})
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(manager->getController(name).isNull());
    }
    EXPECT_EQ(1u, manager->getControllerCount());
}

TEST_F(TLUnitControllerManagerTest, theGlobalPointerLivesWithTheManagerAndControllersDieWithIt)
{
    EXPECT_EQ(manager.get(), theTLUnitControllerManager);
    int destroyed = 0;
    add("Airstrip", &destroyed);
    add("DeepBomb", &destroyed);
    manager.reset();
    EXPECT_EQ(nullptr, theTLUnitControllerManager);
    EXPECT_EQ(2, destroyed);
}

TEST_F(TLUnitControllerManagerTest, saveWritesOneChildPerControllerInNameOrderUntilOneFails)
{
    struct Case
    {
        const char* label;
        // The controller whose save returns false. Its call still stands in `calls`, since the
        // failure is known only once it has been made.
        const char* failing;
        bool result;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"all succeed", "", true, {"Airstrip.save:Airstrip", "DeepBomb.save:DeepBomb", "Gravity.save:Gravity"}},
        {"the middle fails", "DeepBomb", false, {"Airstrip.save:Airstrip", "DeepBomb.save:DeepBomb"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager = std::make_unique<TLUnitControllerManager>();
        // Registered out of name order: the walk goes by name.
        for (const char* name : {"Gravity", "Airstrip", "DeepBomb"})
            add(name)->saveResult = std::string(name) != c.failing;
        journal.clear();
        const ObjectAttributeRef section = makeObjectAttribute("UnitControllerManager");
        // Stands for the section an earlier save left behind.
        getChildObject(section, "Gravity", true);
        EXPECT_EQ(c.result, manager->save(section));
        EXPECT_EQ(c.calls, journal);
        // The child of an earlier save is used again, not doubled.
        EXPECT_EQ(c.calls.size() + (c.result ? 0u : 1u), section->childCount());
    }
    // With no controller registered there is nothing to fail, so the save succeeds.
    EXPECT_TRUE(std::make_unique<TLUnitControllerManager>()->save(makeObjectAttribute("Empty")));
}

TEST_F(TLUnitControllerManagerTest, loadHandsEachNamedChildToItsControllerUntilOneFails)
{
    struct Case
    {
        const char* label;
        std::vector<std::string> children;
        const char* failing;
        bool result;
        std::vector<std::string> calls;
    };
    // Airstrip is registered in each case but is called only where a child bears its name: a
    // controller without a section is no failure.
    const Case cases[] = {
        {"unknown children are skipped", {"Gravity", "Rocket", "Null"}, "", true,
         {"Gravity.load:Gravity", "Null.load:Null"}},
        {"no child names a controller", {"Rocket", "Torpedo"}, "", true, {}},
        {"an empty section", {}, "", true, {}},
        {"the first failure ends the walk", {"Airstrip", "Gravity", "Null"}, "Gravity", false,
         {"Airstrip.load:Airstrip", "Gravity.load:Gravity"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        manager = std::make_unique<TLUnitControllerManager>();
        for (const char* name : {"Airstrip", "Gravity", "Null"})
            add(name)->loadResult = std::string(name) != c.failing;
        journal.clear();
        const ObjectAttributeRef section = makeObjectAttribute("UnitControllerManager");
        for (const std::string& child : c.children)
            getChildObject(section, child, true);
        EXPECT_EQ(c.result, manager->load(section));
        EXPECT_EQ(c.calls, journal);
        // Loading must not create a controller for a child such as Rocket, nor drop one after a
        // failure.
        EXPECT_EQ(3u, manager->getControllerCount());
    }
}

TEST_F(TLUnitControllerManagerTest, aSaveLoadsBackIntoTheSameControllers)
{
    for (const char* name : {"Null", "Gravity"})
        add(name);
    const ObjectAttributeRef section = makeObjectAttribute("UnitControllerManager");
    ASSERT_TRUE(manager->save(section));
    journal.clear();
    ASSERT_TRUE(manager->load(section));
    // Null was registered first, yet Gravity is loaded first: the order of registration leaves no
    // trace in a round trip.
    EXPECT_EQ((std::vector<std::string>{"Gravity.load:Gravity", "Null.load:Null"}), journal);
}
