/*
 * Runs short Lua scripts against GUI elements in an overlay system without a window and checks the
 * outcome from both sides: through the globals a script leaves behind and through the C++ element
 * itself. The fixture builds its elements before each test, so the scripts can use p, b, a and t
 * straight away. A script error shows in the return code of run and in the global alerts, while an
 * operation that is refused without an error is looked for in the log. The last test does without
 * the fixture, because it has to look at what remains after the manager is gone.
 */
#include "GuiElementScriptClass.h"

#include "GuiScriptTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A panel "P" holding the panels "P/b" and "P/a" (added in that order) and
// the text area "T", each reachable as a global of the same lower-case name.
class GuiElementScriptClassTest : public ::testing::Test, public GuiScriptFixture
{
protected:
    void SetUp() override
    {
        // The children go in against their name order, so a list sorted by name can be told from
        // one in order of insertion. A failing script here ends the test before its body runs.
        ASSERT_EQ(0, run("p = ge_create('Panel', 'P') b = ge_create('Panel', 'P/b') a = ge_create('Panel', 'P/a')"
                         " t = ge_create('TextArea', 'T') p:add_child(b) p:add_child(a)"));
    }
};
}

TEST_F(GuiElementScriptClassTest, setCaptionTakesNumbersAndStringsAndIgnoresOtherTypes)
{
    // The cases share one text area and build on each other: nil, true and {} must leave the
    // 0.333333 that 1/3 put there. The last caption has five bytes in UTF-8 but three units in
    // UTF-16, so it only matches on both sides if the text is converted and not copied byte by
    // byte.
    const struct { const char* argument; const char* caption; } cases[] = {
        {"2.5", "2.5"}, {"'abc'", "abc"}, {"1/3", "0.333333"}, {"nil", "0.333333"}, {"true", "0.333333"},
        {"{}", "0.333333"}, {"'\xc3\xa9t\xc3\xa9'", "\xc3\xa9t\xc3\xa9"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.argument);
        ASSERT_EQ(0, run(std::string("t:set_caption(") + c.argument + ") caption = t:get_caption()"));
        EXPECT_EQ(c.caption, global("caption"));
        EXPECT_EQ(utf8ToUtf16(c.caption), element("T")->getCaptionW());
    }
}

TEST_F(GuiElementScriptClassTest, getChildrenListsByNameWithSeparateByKeyObjects)
{
    // Concatenating nil is an error in Lua, so list[3] goes through tostring to show that the list
    // ends after two children.
    ASSERT_EQ(0, run("list = p:get_children()"
                     " names = list[1]:get_name() .. ',' .. list[2]:get_name() .. ',' .. tostring(list[3])"
                     " keyed = list.by_key['P/a']:get_name() .. ',' .. list.by_key['P/b']:get_name()"
                     " distinct = list[1] ~= list.by_key['P/a']"));
    EXPECT_EQ("P/a,P/b,nil", global("names"));
    EXPECT_EQ("P/a,P/b", global("keyed"));
    // P/a is reached through two different script objects, so comparing objects in a script does
    // not tell whether they stand for the same element.
    EXPECT_TRUE(context->getGlobal("distinct").getBoolean());
}

TEST_F(GuiElementScriptClassTest, childrenAreElementObjectsAndParentsContainerObjects)
{
    ASSERT_EQ(0, run("child = p:get_child('P/a') parent = child:get_parent()"
                     " missing = tostring(p:get_child('nope')) .. ',' .. tostring(p:get_parent())"));
    // P/a is a panel too, yet the object from get_child lacks add_child, which the object that
    // ge_create returned for it does have.
    EXPECT_TRUE(context->getGlobal("child").getField("add_child").isNil());
    EXPECT_TRUE(context->getGlobal("child").getField("get_name").isFunction());
    EXPECT_TRUE(context->getGlobal("parent").getField("add_child").isFunction());
    EXPECT_EQ("nil,nil", global("missing"));
    EXPECT_TRUE(env.log.lines.empty());
}

TEST_F(GuiElementScriptClassTest, geometryVisibilityAndStateReachTheElement)
{
    // The values set on p are exact in binary, so their text can be compared literally. The tenths
    // set on a are not, and are compared as floats on the element.
    ASSERT_EQ(0, run("p:set_dimensions(0.5, 0.25) p:set_position(0.125, 0.75)"
                     " geometry = p:get_width() .. ',' .. p:get_height() .. ',' .. p:get_left() .. ',' .. p:get_top()"
                     " a:set_width(0.1) a:set_height(0.2) a:set_left(0.3) a:set_top(0.4)"
                     " p:hide() hidden = p:is_visible() p:show() shown = p:is_visible()"
                     " p:set_enabled(false) enabled = p:is_enabled()"
                     " kinds = tostring(p:is_container()) .. ',' .. tostring(t:is_container()) .. ','"
                     "   .. p:get_type_name() .. ',' .. t:get_type_name()"));
    EXPECT_EQ("0.5,0.25,0.125,0.75", global("geometry"));
    const Ogre::OverlayElement* a = element("P/a")->getOverlayElement();
    EXPECT_FLOAT_EQ(0.1f, a->getWidth());
    EXPECT_FLOAT_EQ(0.2f, a->getHeight());
    EXPECT_FLOAT_EQ(0.3f, a->getLeft());
    EXPECT_FLOAT_EQ(0.4f, a->getTop());
    // The globals hold what the getters answered after hide and after set_enabled(false), so false
    // is the right answer for both.
    EXPECT_FALSE(context->getGlobal("hidden").getBoolean());
    EXPECT_TRUE(context->getGlobal("shown").getBoolean());
    EXPECT_FALSE(context->getGlobal("enabled").getBoolean());
    EXPECT_EQ("true,false,Panel,TextArea", global("kinds"));
}

TEST_F(GuiElementScriptClassTest, coloursAreRgbaTablesWithWhiteForMissingFields)
{
    // b and a are left out and must come back as 1, while the given g = 0 has to stay 0 and not
    // count as missing.
    ASSERT_EQ(0, run("t:set_colour({r = 1, g = 0}) c = t:get_colour()"
                     " colour = c.r .. ',' .. c.g .. ',' .. c.b .. ',' .. c.a"));
    EXPECT_EQ(Ogre::ColourValue(1, 0, 1, 1), element("T")->getOverlayElement()->getColour());
    EXPECT_EQ("1,0,1,1", global("colour"));
}

TEST_F(GuiElementScriptClassTest, namedParametersAndMaterials)
{
    // The unknown material leaves the former one in place and is logged, but raises no error: run
    // still returns 0.
    ASSERT_EQ(0, run("t:set('char_height', '0.05') height = t:get('char_height')"
                     " p:set_material('BaseWhite') material = p:get_material()"
                     " p:set_material('No/Such/Material') after = p:get_material()"));
    EXPECT_EQ("0.05", global("height"));
    EXPECT_EQ("BaseWhite", global("material"));
    EXPECT_EQ("BaseWhite", global("after"));
    EXPECT_TRUE(env.log.contains("No/Such/Material"));
}

TEST_F(GuiElementScriptClassTest, removeChildDetachesAndAddChildMovesBetweenParents)
{
    // a is still a child of p when q takes it, with no remove_child in between. The second
    // q:remove_child finds nothing, which is logged and does not stop the script.
    ASSERT_EQ(0, run("q = ge_create('Panel', 'Q') q:add_child(a)"
                     " moved = tostring(p:get_child('P/a')) .. ',' .. q:get_child('P/a'):get_parent():get_name()"
                     " q:remove_child('P/a') removed = tostring(q:get_child('P/a')) .. ',' .. tostring(a:get_parent())"
                     " q:remove_child('P/a')"));
    EXPECT_EQ("nil,Q", global("moved"));
    EXPECT_EQ("nil,nil", global("removed"));
    EXPECT_TRUE(env.log.contains("has no child named 'P/a'"));
}

TEST_F(GuiElementScriptClassTest, aContainerNeverBecomesAChildOfItsOwnSubtree)
{
    // b already lies inside p, so the first call would close a loop of two panels and the second a
    // loop of one. Neither is a Lua error, since the script runs on to its last statement.
    ASSERT_EQ(0, run("b:add_child(p) p:add_child(p) parent = tostring(p:get_parent())"));
    EXPECT_EQ("nil", global("parent"));
    EXPECT_EQ(nullptr, element("P")->getOverlayElement()->getParent());
    EXPECT_TRUE(env.log.contains("'P' cannot become a child of 'P/b'"));
}

// Misuse gives the script an error it can see; the program never reaches
// freed memory or a non-container through a container pointer.
TEST_F(GuiElementScriptClassTest, misuseRaisesLuaErrors)
{
    // All cases run in one context, so P/a stays destroyed after the first. The third still passes
    // a as the argument, and the expected message names T: the object the method is called on is
    // what gets reported. The last case forges the _ptr field in a plain table.
    const struct { const char* code; const char* error; } cases[] = {
        {"ge_destroy('P/a') a:get_name()", "no longer exists"},
        {"p.get_name()", "needs an element object"},
        {"method = p.add_child method(t, a)", "'T' is no container"},
        {"p:add_child({})", "needs an element object"},
        {"p.get_name({_ptr = 5})", "does not hold a script object"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        // Emptied for each case, so that a message from the case before cannot satisfy the search
        // below.
        ASSERT_EQ(0, run("alerts = ''"));
        EXPECT_EQ(LUA_ERRRUN, run(c.code));
        EXPECT_NE(std::string::npos, global("alerts").find(c.error)) << global("alerts");
    }
}

TEST(GuiElementScriptClass, classesClearTheirGlobalPointers)
{
    ScriptTestEnvironment env;
    GuiHeadless gui;
    {
        // The inner block ends the manager's life before the final checks, while the environment
        // and the overlay system outside it live on.
        ScriptContextRef context(new ScriptContext("Default"));
        GUIScriptManager manager(context);
        EXPECT_NE(nullptr, theGuiElementScriptClass);
        EXPECT_NE(nullptr, theGuiContainerScriptClass);
    }
    EXPECT_EQ(nullptr, theGuiElementScriptClass);
    EXPECT_EQ(nullptr, theGuiContainerScriptClass);
}
