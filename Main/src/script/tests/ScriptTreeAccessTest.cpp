/*
 * Checks how Lua scripts read, change, save and restore the data tree through node tables. The
 * fixture builds a small tree in C++ and hands it to the context as CONFIG, so a test can change
 * the tree from a script and check it from C++, or the other way round. Results come back through
 * Lua globals. A refused request shows as nil or false, often with a warning in the log, while
 * misuse of a node shows as a Lua error whose text is looked up in the "alerts" global.
 */
#include "ScriptTreeAccess.h"

#include "ObjectAttribute.h"
#include "QMCC.h"
#include "ScriptContext.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

namespace
{
// A missing child and a failed restore both end in this warning, since each turns a null node into
// nil.
const std::string NULL_POINTER = "WARNING: In function ScriptContext::convertPtr: Null pointer conversion.";

class ScriptTreeAccessTest : public testing::Test
{
protected:
    ScriptTreeAccessTest() : context("Default")
    {
        // Comes before any script runs, because `run` and `alerted` read the "alerts" global.
        captureAlerts(context);
        config = makeObjectAttribute("Config");
        ObjectAttributeRef level = getChildObject(config, "TLevel", true);
        level->createChild(ATTR_FLOAT, "MouseSensitivity")->fromString("0.75");
        // The script and `config` share one tree: what a script creates under CONFIG is found
        // through `config` without copying back.
        context.setGlobal("CONFIG", context.newTreeNode(config));
    }
    // A failed ASSERT here leaves only this helper. The test is marked as failed, but its next
    // lines still run and may then read globals that were not set.
    void run(const std::string& code) { ASSERT_EQ(0, context.doString(code)) << globalText(context, "alerts"); }
    bool alerted(const std::string& part) { return globalText(context, "alerts").find(part) != std::string::npos; }

    // Declared before the context, so it is built first and outlives the context on destruction.
    ScriptTestEnvironment env;
    ScriptContext context;
    ObjectAttributeRef config;
};
}

TEST_F(ScriptTreeAccessTest, objectIsTheNodeOfTheContextsOwnTree)
{
    run("t = OBJECT.type n = OBJECT:get_name()");
    EXPECT_EQ(6, context.getGlobal("t").getNumber());
    EXPECT_EQ("OBJECT", globalText(context, "n"));
    EXPECT_EQ("OBJECT", context.getRoot()->getName());
}

TEST_F(ScriptTreeAccessTest, dottedIndexAndGetFindTheSameNode)
{
    // One leaf is reached by a dotted path as index, by the same path through `get`, and by one
    // index per level.
    run("a = CONFIG['TLevel.MouseSensitivity']:get_value() b = CONFIG:get('TLevel.MouseSensitivity'):get_value()"
        " c = CONFIG.TLevel.MouseSensitivity:get_value()");
    EXPECT_EQ("0.75", globalText(context, "a"));
    EXPECT_EQ("0.75", globalText(context, "b"));
    EXPECT_EQ("0.75", globalText(context, "c"));
}

TEST_F(ScriptTreeAccessTest, missingChildIsNilAndLogged)
{
    // `run` also demands that the chunk succeeds, so a missing child must not raise an error.
    run("missing = CONFIG.NoSuchChild");
    EXPECT_TRUE(context.getGlobal("missing").isNil());
    EXPECT_TRUE(env.log.has(NULL_POINTER));
}

TEST_F(ScriptTreeAccessTest, nodeTableFieldsFollowTheAttributeType)
{
    run("leaf = CONFIG.TLevel.MouseSensitivity level = CONFIG.TLevel");
    const LuaObject leaf = context.getGlobal("leaf");
    const LuaObject level = context.getGlobal("level");
    EXPECT_EQ(ATTR_FLOAT, leaf.getField("type").getNumber());
    // The method in the node table is the very function held by the global, so calling either does
    // the same.
    EXPECT_TRUE(leaf.getField("get_value").sameValue(context.getGlobal("obj_get_value")));
    // A float has no children, so its table offers no `get`; the object below does offer `create`.
    EXPECT_TRUE(leaf.getField("get").isNil());
    EXPECT_TRUE(level.getField("create").sameValue(context.getGlobal("obj_create_attribute")));
}

TEST_F(ScriptTreeAccessTest, createAddsAChildByTypeCodeOrTypeName)
{
    const char* calls[] = {"node = CONFIG:create(TYPEID.integer, 'Count')", "node = CONFIG:create('integer', 'Count')"};
    for (const char* call : calls)
    {
        SCOPED_TRACE(call);
        // The first round leaves "Count" behind, and creating under a taken name gives nil, so the
        // second round would fail without this.
        config->removeChild("Count");
        run(std::string(call) + " name = node:get_name()");
        const AttributeRef count = config->getChild("Count");
        ASSERT_TRUE(count);
        EXPECT_EQ(ATTR_INTEGER, count->typeCode());
        // The script sets no value, so this is the starting value of a new integer.
        EXPECT_EQ("0", count->toString());
        EXPECT_EQ("Count", globalText(context, "name"));
    }
}

TEST_F(ScriptTreeAccessTest, createOfAnUnknownTypeOrATakenNameGivesNil)
{
    const struct { const char* call; const char* warning; } cases[] = {
        {"node = CONFIG:create(7, 'X')", "unknown attribute type '7'"},
        {"node = CONFIG:create('vector', 'X')", "unknown attribute type 'vector'"},
        {"node = CONFIG:create('float', 'TLevel')", "'Config' already holds an attribute 'TLevel'"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        run(c.call);
        EXPECT_TRUE(context.getGlobal("node").isNil());
        EXPECT_TRUE(env.log.contains(c.warning));
    }
    // Still only "TLevel" from the fixture: no refused call left an "X" behind.
    EXPECT_EQ(1u, config->childCount());
    // The refused float did not replace the object that had the name.
    EXPECT_EQ(ATTR_OBJECT, config->getChild("TLevel")->typeCode());
}

TEST_F(ScriptTreeAccessTest, getAttributesNumbersChildrenInNameOrder)
{
    ObjectAttributeRef object = makeObjectAttribute("O");
    // Made in the order b, a, 1, so the expected 1, a, b cannot come from the order of making.
    object->createChild(ATTR_STRING, "b");
    object->createChild(ATTR_STRING, "a");
    object->createChild(ATTR_STRING, "1");
    context.setGlobal("O", context.newTreeNode(object));
    // Lua keeps the number 1 and the string '1' apart as keys, so positions and names can share
    // one table even when a child's name is a digit.
    run("all = O:get_attributes() n1 = all[1]:get_name() n2 = all[2]:get_name() n3 = all[3]:get_name()"
        " named = all.a:get_name() numeric = all['1']:get_name()");
    EXPECT_EQ("1", globalText(context, "n1"));
    EXPECT_EQ("a", globalText(context, "n2"));
    EXPECT_EQ("b", globalText(context, "n3"));
    EXPECT_EQ("a", globalText(context, "named"));
    EXPECT_EQ("1", globalText(context, "numeric"));
}

TEST_F(ScriptTreeAccessTest, setValueParsesTheText)
{
    // The second call passes a number, which is accepted and read back below as "12".
    run("CONFIG.TLevel.MouseSensitivity:set_value('1.5') CONFIG.TLevel:create('integer', 'N'):set_value(12)");
    EXPECT_EQ("1.5", config->findByPath(AttributePath("TLevel.MouseSensitivity"))->toString());
    EXPECT_EQ("12", config->findByPath(AttributePath("TLevel.N"))->toString());
}

TEST_F(ScriptTreeAccessTest, nodeTableOfARemovedAttributeGivesALuaError)
{
    // The two globals keep their node tables after the removal. Only `level` is removed by name;
    // `leaf` goes with its parent.
    run("level = CONFIG.TLevel leaf = CONFIG.TLevel.MouseSensitivity CONFIG:remove('TLevel')");
    EXPECT_FALSE(config->getChild("TLevel"));
    const char* uses[] = {"level:get_name()", "leaf:get_value()", "leaf:set_value('2')", "level:get('MouseSensitivity')",
                          "x = level.MouseSensitivity"};
    for (const char* use : uses)
    {
        SCOPED_TRACE(use);
        EXPECT_EQ(LUA_ERRRUN, context.doString(use));
        EXPECT_TRUE(alerted("the data-tree node no longer exists"));
    }
    // Removing a name that is not there must pass without an error.
    run("CONFIG:remove('NotThere')");
}

TEST_F(ScriptTreeAccessTest, wrongNodeArgumentsGiveLuaErrors)
{
    // The third case has a `_ptr` field that holds a table instead of a node. The fourth calls the
    // global function directly, because a leaf's own table has no `get`.
    const struct { const char* call; const char* message; } cases[] = {
        {"obj_get_name({})", "not a data-tree node table"},
        {"obj_get_name(5)", "not a data-tree node table"},
        {"obj_get_attribute({_ptr = CONFIG}, 'TLevel')", "does not hold a data-tree node"},
        {"obj_get_attribute(CONFIG.TLevel.MouseSensitivity, 'x')", "is a float, not an object"},
        {"CONFIG:create('integer')", "the attribute name must be a string"},
        {"CONFIG.TLevel.MouseSensitivity:set_value(nil)", "the value must be a string"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(LUA_ERRRUN, context.doString(c.call));
        EXPECT_TRUE(alerted(c.message));
    }
}

TEST_F(ScriptTreeAccessTest, saveAndRestoreRoundTripATreeThroughAFile)
{
    // Passing the path as a global keeps it out of the Lua source, where a backslash would start
    // an escape.
    context.setGlobalString("file", env.path("saved.xgz"));
    run("t = OBJECT:create('object', 'Fleet') t:create('string', 'Flag'):set_value('Kestrel')"
        " t:create('integer', 'Ships'):set_value('4') ok = save_object(file, t)");
    EXPECT_TRUE(context.getGlobal("ok").getBoolean());

    // Read from C++ first, so the file's content is checked apart from the script's restore.
    const AttributeRef read = QMCC::restoreObject(env.path("saved.xgz"));
    ASSERT_TRUE(read);
    EXPECT_EQ("Fleet", read->getName());
    EXPECT_EQ("Kestrel", static_cast<ObjectAttribute*>(read.get())->getChild("Flag")->toString());

    // The saved node stays where it was; restoring needs its name free under OBJECT.
    run("OBJECT:remove('Fleet') r = restore_object(file) flag = r.Flag:get_value() again = OBJECT.Fleet.Ships:get_value()");
    // `flag` goes through the returned node and `again` through OBJECT, which shows that the
    // restored tree was also attached there.
    EXPECT_EQ("Kestrel", globalText(context, "flag"));
    EXPECT_EQ("4", globalText(context, "again"));
}

TEST_F(ScriptTreeAccessTest, restoreOfAMissingFileGivesNilAndLogsBothWarnings)
{
    const std::string file = env.path("none.xml");
    context.setGlobalString("file", file);
    run("r = restore_object(file)");
    EXPECT_TRUE(context.getGlobal("r").isNil());
    EXPECT_TRUE(env.log.has("WARNING: In function ScriptContext::restoreObjectImpl: Failed to restore object from file "
                            + file + "!!!"));
    EXPECT_TRUE(env.log.has(NULL_POINTER));
}

TEST_F(ScriptTreeAccessTest, restoreUnderATakenNameGivesNilAndKeepsTheOldTree)
{
    context.setGlobalString("file", env.path("fleet.xgz"));
    // The file holds 'old' while the live tree is changed to 'kept' after saving, so a restore
    // that replaced the tree would show.
    run("t = OBJECT:create('object', 'Fleet') t:create('string', 'Flag'):set_value('old')"
        " save_object(file, t) t.Flag:set_value('kept') r = restore_object(file)");
    EXPECT_TRUE(context.getGlobal("r").isNil());
    EXPECT_TRUE(env.log.contains("'OBJECT' already holds 'Fleet'"));
    run("flag = OBJECT.Fleet.Flag:get_value()");
    EXPECT_EQ("kept", globalText(context, "flag"));
}

TEST_F(ScriptTreeAccessTest, saveToAnUnwritablePlaceReturnsFalse)
{
    context.setGlobalString("file", env.path("no/such/folder/x.xgz"));
    run("ok = save_object(file, OBJECT)");
    EXPECT_FALSE(context.getGlobal("ok").getBoolean());
    // Tells a real false from nil.
    EXPECT_TRUE(context.getGlobal("ok").isBoolean());
}
