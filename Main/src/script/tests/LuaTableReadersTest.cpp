/*
 * Checks the helpers that turn Lua tables into vectors and colours and back. The reading tests run
 * a small chunk that sets a global and compare what is read from it with a default whose
 * components all differ, so a component taken from the wrong place shows. The writing tests send a
 * value through a table and read it back.
 */
#include "LuaTableReaders.h"

#include "ScriptContext.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

TEST(LuaTableReaders, presentFieldsReplaceTheDefaultsComponents)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    const Ogre::Vector3 defaultVector(1, 2, 3);
    // A field counts as present even when it is no number: 'abc' gives 0, not the default 1, while
    // '4.5' is converted. A value that is no table, or a table filled by position like {7, 8, 9},
    // changes nothing.
    const struct { const char* table; Ogre::Vector3 expected; } cases[] = {
        {"nil", {1, 2, 3}},          {"{}", {1, 2, 3}},           {"{y = 5}", {1, 5, 3}},
        {"{x = 7, y = 8, z = 9}", {7, 8, 9}}, {"{x = 'abc'}", {0, 2, 3}}, {"{z = '4.5'}", {1, 2, 4.5f}},
        {"12", {1, 2, 3}},           {"{7, 8, 9}", {1, 2, 3}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.table);
        // Stops at a failing chunk, since the global would still hold the previous case's value.
        ASSERT_EQ(0, context.doString(std::string("v = ") + c.table));
        EXPECT_EQ(c.expected, readVector3FromTable(context.getGlobal("v"), defaultVector));
    }
}

TEST(LuaTableReaders, colourFieldsAreRgba)
{
    ScriptTestEnvironment env;
    ScriptContext context("Default");
    const Ogre::ColourValue defaultColour(0.1f, 0.2f, 0.3f, 0.4f);
    // Alpha follows the same rule as the other fields: it is 1 when given alone and stays at the
    // default's 0.4 when left out.
    const struct { const char* table; Ogre::ColourValue expected; } cases[] = {
        {"nil", defaultColour}, {"{a = 1}", Ogre::ColourValue(0.1f, 0.2f, 0.3f, 1.0f)},
        {"{r = 1, g = 0.5, b = 0.25}", Ogre::ColourValue(1.0f, 0.5f, 0.25f, 0.4f)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.table);
        ASSERT_EQ(0, context.doString(std::string("c = ") + c.table));
        EXPECT_EQ(c.expected, readColourFromTable(context.getGlobal("c"), defaultColour));
    }
    EXPECT_EQ(defaultColour, readColourFromTable(LuaObject(), defaultColour));
}

TEST(LuaTableReaders, pushColourGivesATableThatReadsBackTheSameColour)
{
    ScriptTestEnvironment env;
    ScriptContextRef context(new ScriptContext("Default"));
    // These fractions are exact in binary, so the float components equal the double literals below
    // without a tolerance.
    const Ogre::ColourValue colour(0.25f, 0.5f, 0.75f, 1.0f);
    const LuaObject table = pushColour(colour, context);
    ASSERT_TRUE(table.isTable());
    EXPECT_EQ(0.25, table.getField("r").getNumber());
    EXPECT_EQ(0.75, table.getField("b").getNumber());
    EXPECT_EQ(colour, readColourFromTable(table, Ogre::ColourValue::Black));
    // Without a context there is no state to make a table in, and the result is nil.
    EXPECT_TRUE(pushColour(colour, ScriptContextRef()).isNil());
}

TEST(LuaTableReaders, pushVector3GivesATableThatReadsBackTheSameVector)
{
    ScriptTestEnvironment env;
    ScriptContextRef context(new ScriptContext("Default"));
    const Ogre::Vector3 vector(1.5f, -2.0f, 300.25f);
    const LuaObject table = pushVector3(vector, context);
    ASSERT_TRUE(table.isTable());
    EXPECT_EQ(1.5, table.getField("x").getNumber());
    EXPECT_EQ(-2.0, table.getField("y").getNumber());
    EXPECT_EQ(300.25, table.getField("z").getNumber());
    // No component of the vector is zero, so one missing from the table would show as the
    // default's 0.
    EXPECT_EQ(vector, readVector3FromTable(table, Ogre::Vector3::ZERO));
    EXPECT_TRUE(pushVector3(vector, ScriptContextRef()).isNil());
}
