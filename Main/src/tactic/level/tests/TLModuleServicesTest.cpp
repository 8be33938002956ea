/*
 * Checks the tactical services' text helpers: numbers written as narrow and wide text, an
 * attribute read as wide text with a fallback, and the set of Lua library names.
 */
#include "TLModuleServices.h"

#include "ObjectAttribute.h"

#include <gtest/gtest.h>

TEST(TLModuleServices, numbersAreWrittenInTheStreamsDefaultForm)
{
    struct Case { double value; const char* text; };
    // A stream's default six significant digits turn 1000000 into 1e+06. All four values are exact
    // in binary, so narrowing to float changes no digit.
    for (const Case& c : {Case{0.5, "0.5"}, Case{3.0, "3"}, Case{1000000.0, "1e+06"}, Case{-0.125, "-0.125"}})
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, doubleToText(c.value));
        EXPECT_EQ(utf8ToUtf16(c.text), floatToWideText(static_cast<float>(c.value)));
    }
}

TEST(TLModuleServices, wideValueOfAnAttributeOrTheDefault)
{
    const ObjectAttributeRef node = makeObjectAttribute("Node");
    getChildAttribute<WideStringAttribute>(node, "Caption", true)->setValue(u"Straße");
    getChildAttribute<IntegerAttribute>(node, "Count", true)->setValue(42);
    EXPECT_EQ(u"Straße", getWideStringValue(getChildAttribute<Attribute>(node, "Caption", false), u"none"));
    EXPECT_EQ(u"42", getWideStringValue(getChildAttribute<Attribute>(node, "Count", false), u"none"));
    EXPECT_EQ(u"none", getWideStringValue(AttributeRef(), u"none"));
}

TEST(TLModuleServices, luaLibraryNamesAreTheEngineTablesASaveLeavesOut)
{
    // Run twice because a repeated call must leave the same eight names in the global set.
    findLuaLibraryNames();
    findLuaLibraryNames();
    const std::set<std::string> expected = {"string", "wstring", "io", "os", "debug", "math", "table", "coroutine"};
    EXPECT_EQ(expected, gLuaLibraryNames);
}
