/*
 * Checks the Lua tables that a ScriptClass makes for native objects: a table carries the
 * registered methods and a _ptr handle, and a method gets the table as self and turns it back into
 * the object with getPtr. Much of it is about lifetimes, since the native object, the script class
 * and the context can end in different orders while scripts still hold the table. After such an
 * end a call has to fail as a Lua error, and the state must stay usable.
 */
#include "ScriptClass.h"

#include "ScriptManager.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <memory>

namespace
{
struct Ship : ScriptTarget
{
    int speed = 0;
};

// A second native type, so that a table with a valid handle of the wrong class can be offered to a
// Ship method.
struct Crate : ScriptTarget
{
};

class ShipScriptClass : public ScriptClass<Ship>
{
public:
    explicit ShipScriptClass(const ScriptContextRef& context) : ScriptClass(context)
    {
        registerMethod("get_speed", &ShipScriptClass::getSpeed);
        registerMethod("set_speed", &ShipScriptClass::setSpeed);
    }
    // Registers a method after construction, which lets a test compare tables made before and
    // after it.
    void addStopMethod() { registerMethod("stop", &ShipScriptClass::stop); }

private:
    // self is the table before the colon in the script, and getPtr leads from it to the Ship.
    int getSpeed(const LuaObject& self) const { return getPtr(self)->speed; }
    void setSpeed(const LuaObject& self, int speed) { getPtr(self)->speed = speed; }
    void stop(const LuaObject& self) { getPtr(self)->speed = 0; }
};

class CrateScriptClass : public ScriptClass<Crate>
{
public:
    explicit CrateScriptClass(const ScriptContextRef& context) : ScriptClass(context)
    {
        registerMethod("open", &CrateScriptClass::open);
    }

private:
    void open(const LuaObject& self) { getPtr(self); }
};

class ScriptClassTest : public testing::Test
{
protected:
    ScriptClassTest() : context(makeShared<ScriptContext>("Default")), ships(std::make_unique<ShipScriptClass>(context))
    {
        captureAlerts(*context);
    }
    int run(const std::string& code) { return context->doString(code); }
    bool alerted(const std::string& part) { return globalText(*context, "alerts").find(part) != std::string::npos; }

    // The order of these members counts: ships is built from context, and on destruction it goes
    // before context and env.
    ScriptTestEnvironment env;
    ScriptContextRef context;
    std::unique_ptr<ShipScriptClass> ships;
};
}

TEST_F(ScriptClassTest, methodsAreGlobalsNamedByTheInstanceNumber)
{
    const std::uint32_t id = ships->getId();
    EXPECT_EQ("method" + std::to_string(id) + "_get_speed", ships->uniqueName("get_speed"));
    EXPECT_TRUE(context->getGlobal(ships->uniqueName("get_speed")).isFunction());
    CrateScriptClass crates(context);
    // The number goes up by one although the class is another one, so instances of different
    // script classes draw from one counter and their global names cannot clash.
    EXPECT_EQ(id + 1, crates.getId());
    EXPECT_TRUE(context->getGlobal("method" + std::to_string(id + 1) + "_open").isFunction());
}

TEST_F(ScriptClassTest, scriptObjectCallsItsNativeObject)
{
    Ship ship;
    context->setGlobal("ship", ships->makeScriptObject(&ship));
    // The colon passes ship itself as self, so 12 travels through the table into the native field
    // and back out through the getter.
    ASSERT_EQ(0, run("ship:set_speed(12) s = ship:get_speed()"));
    EXPECT_EQ(12, ship.speed);
    EXPECT_EQ(12, context->getGlobal("s").getNumber());
    EXPECT_EQ(&ship, ShipScriptClass::getPtr(context->getGlobal("ship")));
}

TEST_F(ScriptClassTest, everyCallMakesANewTableForTheSameObject)
{
    Ship ship;
    context->setGlobal("a", ships->makeScriptObject(&ship));
    context->setGlobal("b", ships->getLuaObject(&ship));
    // The two tables differ, yet their handles are equal, so the speed 3 set through a is read
    // through b.
    ASSERT_EQ(0, run("same_table = (a == b) same_ptr = (a._ptr == b._ptr) a:set_speed(3) s = b:get_speed()"));
    EXPECT_FALSE(context->getGlobal("same_table").getBoolean());
    EXPECT_TRUE(context->getGlobal("same_ptr").getBoolean());
    EXPECT_EQ(3, context->getGlobal("s").getNumber());
}

TEST_F(ScriptClassTest, methodsAreCopiedWhenTheObjectIsMade)
{
    Ship ship;
    // Starts at 5 so that the final 0 can come from stop alone.
    ship.speed = 5;
    context->setGlobal("before", ships->makeScriptObject(&ship));
    ships->addStopMethod();
    // Made after the registration, this table has stop, while "before" keeps the set of methods it
    // was made with.
    context->setGlobal("after", ships->makeScriptObject(&ship));
    ASSERT_EQ(0, run("has_before = before.stop ~= nil after:stop()"));
    EXPECT_FALSE(context->getGlobal("has_before").getBoolean());
    EXPECT_EQ(0, ship.speed);
}

TEST_F(ScriptClassTest, nullObjectGivesNil)
{
    // A script gets nil it can test for, not a table with no object behind it.
    EXPECT_TRUE(ships->makeScriptObject(static_cast<Ship*>(nullptr)).isNil());
}

TEST_F(ScriptClassTest, destroyedScriptClassRemovesItsGlobalsAndItsObjectsFail)
{
    Ship ship;
    context->setGlobal("ship", ships->makeScriptObject(&ship));
    // Both names are fetched now because uniqueName needs the instance that is reset below.
    const std::string getter = ships->uniqueName("get_speed");
    const std::string setter = ships->uniqueName("set_speed");
    ships.reset();
    EXPECT_TRUE(context->getGlobal(getter).isNil());
    EXPECT_TRUE(context->getGlobal(setter).isNil());
    // The table still holds its copy of the method, so the call gets as far as the function and
    // fails there, although the global of that name is gone.
    EXPECT_EQ(LUA_ERRRUN, run("ship:get_speed()"));
    EXPECT_TRUE(alerted("no longer exists"));
    // The failed call leaves the state able to run further chunks.
    EXPECT_EQ(0, run("after = 1"));
}

TEST_F(ScriptClassTest, objectUsedAfterItsEndGivesALuaError)
{
    auto ship = std::make_unique<Ship>();
    context->setGlobal("ship", ships->makeScriptObject(ship.get()));
    // The table in the global ship stays behind, now with a handle to an object that has ended.
    ship.reset();
    EXPECT_EQ(LUA_ERRRUN, run("ship:set_speed(1)"));
    EXPECT_TRUE(alerted("the script object no longer exists"));
    // A new object at whatever address gets a handle of its own.
    Ship other;
    context->setGlobal("other", ships->makeScriptObject(&other));
    EXPECT_EQ(0, run("other:set_speed(4)"));
    EXPECT_EQ(4, other.speed);
}

TEST_F(ScriptClassTest, tableOfAnotherClassOrWithoutHandleCannotReachAMethod)
{
    CrateScriptClass crates(context);
    Crate crate;
    Ship ship;
    context->setGlobal("crate", crates.makeScriptObject(&crate));
    context->setGlobal("ship", ships->makeScriptObject(&ship));
    // The dot passes self by hand. The tries are a whole table of another class, a plain number as
    // handle, and a handmade table with the real handle of a Crate.
    const char* calls[] = {"ship.set_speed(crate, 3)", "ship.set_speed({_ptr = 5}, 3)",
                           "ship.set_speed({_ptr = crate._ptr}, 3)"};
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        EXPECT_EQ(LUA_ERRRUN, run(call));
        EXPECT_TRUE(alerted("does not hold a script object"));
    }
    // Still 0 and not 3, so none of the calls wrote to the Ship.
    EXPECT_EQ(0, ship.speed);
}

TEST_F(ScriptClassTest, getPtrOfATableWithoutHandleIsNull)
{
    EXPECT_EQ(nullptr, ShipScriptClass::getPtr(context->newTable()));
    // A default LuaObject holds no table at all and gets the same null answer.
    EXPECT_EQ(nullptr, ShipScriptClass::getPtr(LuaObject()));
}

TEST_F(ScriptClassTest, contextClosesOnlyWithItsLastHolder)
{
    auto manager = std::make_unique<ScriptManager>();
    auto held = std::make_unique<ShipScriptClass>(manager->getCurrentContext());
    // Held separately so that its state can still be read once the context is gone; a null state
    // there means the Lua state was closed.
    const LuaStateLinkRef link = held->getContext()->getLink();
    const std::string getter = held->uniqueName("get_speed");
    manager.reset();
    // The manager is gone, but held still shares the context, which therefore stays open with its
    // globals.
    ASSERT_NE(nullptr, link->state);
    EXPECT_TRUE(held->getContext()->getGlobal(getter).isFunction());
    held.reset();
    EXPECT_EQ(nullptr, link->state);
}

TEST_F(ScriptClassTest, findPtrAnswersNullForEveryTableThatHoldsNoLiveObjectOfTheClass)
{
    CrateScriptClass crates(context);
    Crate crate;
    Ship ship;
    auto gone = std::make_unique<Ship>();
    context->setGlobal("crate", crates.makeScriptObject(&crate));
    context->setGlobal("ship", ships->makeScriptObject(&ship));
    context->setGlobal("gone", ships->makeScriptObject(gone.get()));
    gone.reset();
    struct Case { const char* value; bool found; };
    // What counts is the handle, not the table: a new table with the handle of ship is accepted,
    // and one with the handle of crate is refused. The global gone is still a table, but its Ship
    // has ended. Values that are no table give null too, without an error.
    const Case cases[] = {
        {"ship", true},  {"{_ptr = ship._ptr}", true}, {"crate", false}, {"{_ptr = crate._ptr}", false},
        {"gone", false}, {"{}", false},                {"{_ptr = 5}", false}, {"{_ptr = {}}", false},
        {"7", false},    {"nil", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Assigning to a global lets Lua evaluate the expression, so one table of texts covers
        // globals, table constructors and plain values.
        ASSERT_EQ(0, run(std::string("probe = ") + c.value));
        EXPECT_EQ(c.found ? &ship : nullptr, ShipScriptClass::findPtr(context->getGlobal("probe")));
    }
}
