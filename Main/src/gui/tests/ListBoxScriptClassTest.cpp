/*
 * Runs Lua snippets against a real list box element and checks both sides: the globals a script
 * leaves behind and the state of the C++ element. The fixture builds the elements through the
 * script functions themselves and then fetches the list box for direct checks. A snippet returns 0
 * on success and LUA_ERRRUN when a method raises an error, whose message the tests look for in the
 * global "alerts".
 */
#include "ListBoxScriptClass.h"

#include "GuiScriptTestSupport.h"

#include <OgreExt/ActionEvent.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <gtest/gtest.h>

namespace
{
// Counts the action events of the list box, so that a test can show that a failed select sent
// none.
struct SelectionLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        if (event)
            ++events;
    }
    int events = 0;
};

// The list box "L" with the items "alpha", "beta", "Gamma", "beta", the panel
// "P", and their objects as the globals "list" and "panel".
class ListBoxScriptClassTest : public ::testing::Test, public GuiScriptFixture
{
protected:
    void SetUp() override
    {
        QM::QuillmarGuiPlugin().initialise();
        // get_listbox raises no error for the panel "P"; the calls made on that object fail later,
        // which the last test relies on.
        ASSERT_EQ(0, run("ge_create('ListBox', 'L') ge_create('Panel', 'P')"
                         " list = get_listbox('L') panel = get_listbox('P') list:set_items('alpha beta Gamma beta')"));
        list = dynamic_cast<QM::CListBoxGuiElementNew*>(element("L")->getOverlayElement());
        ASSERT_NE(nullptr, list);
        list->addActionListener(&selections);
    }
    int selected() { return list->getSelectIndex(); }

    QM::CListBoxGuiElementNew* list = nullptr;
    SelectionLog selections;
};
}

TEST_F(ListBoxScriptClassTest, selectTakesIndexesAndExactCaptions)
{
    // The cases run in order on one list, and a select that finds nothing keeps the previous
    // index. 2.9 is cut to 2, 'beta' takes the first of its two matches, 1, and 'gamma' differs in
    // case from 'Gamma', so 1 stays. After 'Gamma' selects 2, neither -1 nor 'missing' changes it.
    const struct { const char* item; int index; } cases[] = {
        {"2.9", 2}, {"'beta'", 1}, {"'gamma'", 1}, {"'Gamma'", 2}, {"-1", 2}, {"'missing'", 2}, {"0", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.item);
        ASSERT_EQ(0, run(std::string("list:select(") + c.item + ")"));
        EXPECT_EQ(c.index, selected());
    }
    ASSERT_EQ(0, run("index = list:get_selected_index() caption = list:get_selected_caption()"));
    EXPECT_EQ("0", global("index"));
    EXPECT_EQ("alpha", global("caption"));
}

TEST_F(ListBoxScriptClassTest, selectWithAnotherTypeIsAScriptError)
{
    for (const char* item : {"true", "nil", "{}"})
    {
        SCOPED_TRACE(item);
        // Emptied before each call, so the message found below can't be left over from the
        // previous one.
        ASSERT_EQ(0, run("alerts = ''"));
        EXPECT_EQ(LUA_ERRRUN, run(std::string("list:select(") + item + ")"));
        EXPECT_NE(std::string::npos, global("alerts").find("Unknown item type!"));
    }
    // No selection was made before, so -1 shows that the failed calls did not select anything
    // either.
    EXPECT_EQ(-1, selected());
    EXPECT_EQ(0, selections.events);
}

TEST_F(ListBoxScriptClassTest, itemCaptionsAndAddedItems)
{
    // An empty caption, a number as caption and index 9 are ignored without an error, so items 2
    // and 0 keep their texts. 'delta' becomes item 4, and 1.7 reads item 1. Index 9 and the
    // missing selection both read as empty strings, hence the two commas at the end of the
    // expected text.
    ASSERT_EQ(0, run("list:set_item_caption(1, 'b\xc3\xa9ta') list:set_item_caption(2, '') list:set_item_caption(0, 5)"
                     " list:set_item_caption(9, 'nowhere') list:add_item('delta')"
                     " captions = list:get_item_caption(0) .. ',' .. list:get_item_caption(1.7) .. ','"
                     "   .. list:get_item_caption(2) .. ',' .. list:get_item_caption(4) .. ','"
                     "   .. list:get_item_caption(9) .. ',' .. list:get_selected_caption()"));
    EXPECT_EQ("alpha,b\xc3\xa9ta,Gamma,delta,,", global("captions"));
    EXPECT_EQ(5, list->getItemCount());
}

TEST_F(ListBoxScriptClassTest, selectedIndexesClearAndUnselect)
{
    // The returned table is counted from 1 as usual in Lua, while the item index stored in it
    // counts from 0: picked[1] is 3.
    ASSERT_EQ(0, run("none = #list:get_selected_indexes() list:select(3) picked = list:get_selected_indexes()"
                     " first = picked[1] count = #picked list:unselect() after = #list:get_selected_indexes()"));
    EXPECT_EQ("0", global("none"));
    EXPECT_EQ("3", global("first"));
    EXPECT_EQ("1", global("count"));
    EXPECT_EQ("0", global("after"));
    ASSERT_EQ(0, run("list:clear()"));
    EXPECT_EQ(0, list->getItemCount());
}

TEST_F(ListBoxScriptClassTest, methodsOnAnotherElementTypeRaiseLuaErrors)
{
    // Three ways to get the wrong object: a panel used as a list box, a dot instead of a colon,
    // which passes no object at all, and a list box fetched as a check box.
    for (const char* call : {"panel:get_selected_index()", "panel:add_item('x')", "panel:select(0)",
                             "list.clear()", "get_checkbox('L'):get_state()"})
    {
        SCOPED_TRACE(call);
        ASSERT_EQ(0, run("alerts = ''"));
        EXPECT_EQ(LUA_ERRRUN, run(call));
        EXPECT_FALSE(global("alerts").empty());
    }
    // The comma operator runs the script before the global is read, which keeps both in one
    // expression.
    EXPECT_EQ("nil", (run("missing = tostring(get_listbox('Nobody'))"), global("missing")));
}
