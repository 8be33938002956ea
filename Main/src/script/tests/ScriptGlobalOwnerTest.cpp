/*
 * Checks that a C++ object can offer member functions to scripts as Lua globals with help texts,
 * and that both go away with the object. Registrar adds two globals in its constructor. The
 * fixture installs a completion list that records additions and removals, and owns the manager
 * whose current context receives the globals. The tests end the registrar, the manager and the
 * context in different orders and then look at what is left in Lua and in the list.
 */
#include "ScriptGlobalOwner.h"

#include "ScriptCompletionList.h"
#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>

namespace
{
// Records the completion list as the console keeps it: the first help text wins.
struct RecordingCompletionList : ScriptCompletionList
{
    std::map<std::string, std::string> entries;
    // Keeps order and repeats, which the map cannot show, so a second removal of one name would be
    // seen.
    std::vector<std::string> removed;
    void addAutocomplete(const std::string& name, const std::string& help) override { entries.emplace(name, help); }
    void removeAutocomplete(const std::string& name) override
    {
        entries.erase(name);
        removed.push_back(name);
    }
};

class Registrar : public ScriptGlobalOwner
{
public:
    explicit Registrar(int value) : mValue(value)
    {
        // The order of these two calls is the order the tests expect from getGlobalNames and from
        // the removals.
        registerGlobalWithHelp("tl_get_value", "[int] tl_get_value ()", &Registrar::getValue);
        registerGlobalWithHelp("tl_add", "[int] tl_add ([int] a)", &Registrar::add);
    }
    void dropAdd() { unregisterGlobalWithHelp("tl_add"); }

private:
    int getValue() const { return mValue; }
    int add(int a) { return mValue + a; }
    int mValue;
};

class ScriptGlobalOwnerTest : public testing::Test
{
protected:
    ScriptGlobalOwnerTest() : manager(std::make_unique<ScriptManager>()), context(manager->getCurrentContext())
    {
        setScriptCompletionList(&completions);
        captureAlerts(*context);
    }
    // Runs before the members are destroyed, so the installed pointer never refers to a dead list,
    // nor leaks into the next test.
    ~ScriptGlobalOwnerTest() override { setScriptCompletionList(nullptr); }

    // Members are built in this order and destroyed in reverse: the log sink and provider are in
    // place before the manager exists and stay until it has gone.
    ScriptTestEnvironment env;
    RecordingCompletionList completions;
    std::unique_ptr<ScriptManager> manager;
    ScriptContextRef context;
};
}

TEST_F(ScriptGlobalOwnerTest, helpTextsReachTheCompletionList)
{
    Registrar registrar(4);
    EXPECT_EQ("[int] tl_get_value ()", completions.entries["tl_get_value"]);
    EXPECT_EQ("[int] tl_add ([int] a)", completions.entries["tl_add"]);
    ASSERT_EQ(0, context->doString("v = tl_get_value() s = tl_add(3)"));
    EXPECT_EQ(4, context->getGlobal("v").getNumber());
    EXPECT_EQ(7, context->getGlobal("s").getNumber());
    EXPECT_EQ((std::vector<std::string>{"tl_get_value", "tl_add"}), registrar.getGlobalNames());
}

TEST_F(ScriptGlobalOwnerTest, ownersEndRemovesItsGlobalsAndEntries)
{
    auto registrar = std::make_unique<Registrar>(4);
    // Copies the function value to a second global, which the registrar does not know and so
    // cannot remove.
    context->doString("saved = tl_get_value");
    registrar.reset();
    EXPECT_TRUE(context->getGlobal("tl_get_value").isNil());
    EXPECT_TRUE(context->getGlobal("tl_add").isNil());
    EXPECT_TRUE(completions.entries.empty());
    EXPECT_EQ((std::vector<std::string>{"tl_get_value", "tl_add"}), completions.removed);
    // A function value a script kept refuses the call.
    EXPECT_EQ(LUA_ERRRUN, context->doString("saved()"));
}

TEST_F(ScriptGlobalOwnerTest, secondRegistrationReplacesTheFunctionButNotTheHelp)
{
    Registrar first(1);
    Registrar second(2);
    ASSERT_EQ(0, context->doString("v = tl_get_value()"));
    EXPECT_EQ(2, context->getGlobal("v").getNumber());
    EXPECT_EQ("[int] tl_get_value ()", completions.entries["tl_get_value"]);
}

TEST_F(ScriptGlobalOwnerTest, unregisteredNameIsNotRemovedAgainByTheDestructor)
{
    auto registrar = std::make_unique<Registrar>(1);
    registrar->dropAdd();
    EXPECT_TRUE(context->getGlobal("tl_add").isNil());
    EXPECT_EQ(std::vector<std::string>{"tl_get_value"}, registrar->getGlobalNames());
    // Puts a foreign value under the dropped name; a destructor that still listed tl_add would
    // erase it.
    context->setGlobalString("tl_add", "someone else's");
    registrar.reset();
    EXPECT_EQ("someone else's", globalText(*context, "tl_add"));
}

TEST_F(ScriptGlobalOwnerTest, globalsAreRemovedAfterTheManagerHasGone)
{
    auto registrar = std::make_unique<Registrar>(1);
    // Held apart from the context, so the state pointer can still be read once the context has
    // gone.
    const LuaStateLinkRef link = context->getLink();
    // The fixture's own reference keeps the context and its Lua state alive here.
    manager.reset();
    EXPECT_TRUE(context->getGlobal("tl_add").isFunction());
    registrar.reset();
    EXPECT_TRUE(context->getGlobal("tl_add").isNil());
    context.setNull();
    EXPECT_EQ(nullptr, link->state);
}

TEST_F(ScriptGlobalOwnerTest, withoutAManagerNothingIsRegistered)
{
    // Both the context reference and the manager go before the registrar is built, so its
    // constructor finds nowhere to register and logs an error.
    context.setNull();
    manager.reset();
    Registrar registrar(1);
    EXPECT_TRUE(registrar.getGlobalNames().empty());
    EXPECT_TRUE(completions.entries.empty());
    EXPECT_TRUE(env.log.contains("ERROR: In function ScriptGlobalOwner::registerGlobalWithHelp"));
}
