/*
 * Tests the list box that shows its items through a small set of reused row elements: layout,
 * scrolling, mouse selection, item operations and clean-up. Tests that need only the arrangement
 * build a list with make() and call doLayout() themselves; tests that need real mouse and key
 * input use show(), which also puts the list in an overlay and renders it. Selection events gather
 * in the shared log as pairs of row element name and modifiers, and most selection tests compare
 * that log together with the selected indexes. Because rows are reused, a row index and an item
 * index agree only while the list is not scrolled.
 */
#include "GuiPluginWindow.h"
#include "SelectionLog.h"

#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreExt/GuiContainer.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/PanelGuiElement.h>
#include <OgreExt/ScrollBarGuiElement.h>

#include <OgreOverlayManager.h>

namespace
{
using Event = SelectionLog::Event;

// A 100 × 100 list at (100, 100) with 20-unit rows: row i spans y 100 + 20 i.
class CListBoxGuiElementNew : public GuiPluginTest
{
protected:
    // Builds a list that is in no overlay yet, so nothing arranges it until the test calls
    // doLayout() or renders it.
    QM::CListBoxGuiElementNew* make(const std::string& name, int items, bool withBar = true)
    {
        auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("ListBox", name)->getOverlayElement());
        // Set before the position and size, so that those numbers are taken as pixels.
        list->setMetricsMode(Ogre::GMM_PIXELS);
        list->setPosition(100, 100);
        list->setDimensions(100, 100);
        list->setParameter("item_element", "T/Text");
        if (withBar)
            list->setParameter("scroll_bar", "T/Scroll");
        for (int i = 0; i < items; ++i)
            list->addItem(OgreExt::WideText::toWide("item" + std::to_string(i)));
        // Added after the items, so filling the list leaves nothing in the log.
        list->addActionListener(&log);
        // row() and selected() read this list, so after several calls they speak of the last one
        // made.
        mList = list;
        return list;
    }

    // The list on screen, ready for clicks.
    QM::CListBoxGuiElementNew* show(const std::string& name, int items)
    {
        // Rendering arranges the rows, which the mouse needs to hit them. The log is emptied
        // afterwards, so it holds only what the test itself causes.
        QM::CListBoxGuiElementNew* list = make(name, items);
        window().overlay(name + "/Overlay")->add2D(list);
        window().render();
        log.events.clear();
        return list;
    }

    // Gives the name of the row element that shows the item now, which is how the log names a row.
    // The answer changes when the list scrolls, and an item out of view gives a text instead of a
    // null access.
    std::string row(int item) const
    {
        const Ogre::OverlayElement* element = mList->getGuiElementByItemIndex(item);
        return element ? element->getName() : "(not shown)";
    }

    // The middle of a row: the list starts at y 100 and half a row is 10. Row 3 gives 170, inside
    // its span of 160 to 180.
    static int rowY(int rowIndex) { return 110 + 20 * rowIndex; }

    std::vector<int> selected() const
    {
        std::vector<int> indexes;
        mList->getSelectedIndexes(indexes);
        return indexes;
    }

    // Lists hold the address of this log as their listener, so it has to live as long as they can
    // still report to it.
    SelectionLog log;
    QM::CListBoxGuiElementNew* mList = nullptr;
};
}

TEST_F(CListBoxGuiElementNew, rowsFitTheBoxAndTheScrollBarShowsWhenItemsOverflow)
{
    struct Case { int items; Ogre::Real interval; bool always; int placed; bool bar; Ogre::Real rowWidth; };
    // Five rows of 20 fill the 100 units exactly, so five items need no bar and ten do. A visible
    // bar takes 16 units of width and leaves 84 for the rows. The last case has only three items
    // and still gives up that width, as its bar is always shown.
    const Case cases[] = {
        {10, 0, false, 5, true, 84},
        {5, 0, false, 5, false, 100},
        // Five rows are made, four fit with the gaps (y 0, 25, 50, 75).
        {10, 5, false, 4, true, 84},
        {3, 0, true, 3, true, 84},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        QM::CListBoxGuiElementNew* list = make("LB/Fit" + std::to_string(n++), c.items);
        list->setInterval(c.interval);
        list->setAlwaysShowScrollbar(c.always);
        list->doLayout();
        // The number of rows made follows from the box and the row height, 100 / 20 = 5, and
        // depends neither on the item count nor on the gaps.
        EXPECT_EQ(5, list->getMaxGuiElements());
        EXPECT_EQ(5u, list->getRowCount());
        EXPECT_EQ(c.placed - 1, list->getLastShownItem());
        EXPECT_EQ(c.bar, list->getScrollBar()->isVisible());
        for (int i = 0; i < c.placed; ++i)
        {
            const Ogre::OverlayElement* element = list->getGuiElementByItemIndex(i);
            ASSERT_NE(nullptr, element);
            EXPECT_TRUE(element->isVisible());
            EXPECT_EQ(i * (20 + c.interval), element->getTop());
            EXPECT_EQ(c.rowWidth, element->getWidth());
        }
        // getElementGui() counts rows and getGuiElementByItemIndex() counts items. A row that was
        // made but not placed therefore still exists, hidden, while the item lookup below gives
        // null.
        if (c.placed < 5)
        {
            EXPECT_FALSE(list->getElementGui(c.placed)->isVisible());
        }
        EXPECT_EQ(nullptr, list->getGuiElementByItemIndex(c.placed));
    }
}

TEST_F(CListBoxGuiElementNew, tenItemsShowFiveRowsAndABarOnScreen)
{
    QM::CListBoxGuiElementNew* list = show("LB/Screen", 10);
    EXPECT_EQ(4, list->getLastShownItem());
    ASSERT_TRUE(list->getScrollBar()->isVisible());
    // The bar's left is relative to the list, so the list's own 100 is added: 184 is the right
    // edge at 200 less the bar's 16.
    EXPECT_EQ(184, list->getScrollBar()->getLeft() + list->getLeft());
    EXPECT_EQ(5u, list->getScrollBar()->getRange());
    EXPECT_EQ(10u, list->getScrollBar()->getTotal());
    // The bar's track is drawn at the right edge of the box.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::White, window().pixel(192, 175)));
}

TEST_F(CListBoxGuiElementNew, bordersIndentTheRows)
{
    // Made without a bar, so only the borders narrow the rows: 100 - 4 - 6 = 90.
    QM::CListBoxGuiElementNew* list = make("LB/Border", 3, false);
    list->setBorderSize(4, 6, 8, 2);   // left, right, top, bottom
    list->setEnableBorder(true);
    list->doLayout();
    const Ogre::OverlayElement* first = list->getGuiElementByItemIndex(0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(4, first->getLeft());
    EXPECT_EQ(8, first->getTop());
    EXPECT_EQ(90, first->getWidth());
}

TEST_F(CListBoxGuiElementNew, plainClickReplacesTheSelection)
{
    show("LB/Plain", 10);
    window().click(140, rowY(1));
    window().key(SDL_SCANCODE_LCTRL, true);
    window().click(140, rowY(2));
    window().key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ((std::vector<int>{1, 2}), selected());
    log.events.clear();

    window().click(140, rowY(4));
    // The old selection is dropped first, in item order, with modifiers 0. The clicked item
    // follows with 16, the value that a left click carries here.
    EXPECT_EQ((std::vector<Event>{{row(1), 0}, {row(2), 0}, {row(4), 16}}), log.events);
    EXPECT_EQ(std::vector<int>{4}, selected());
    EXPECT_EQ(4, mList->getSelectIndex());
}

TEST_F(CListBoxGuiElementNew, ctrlClickTogglesOneItem)
{
    show("LB/Ctrl", 10);
    window().click(140, rowY(1));
    log.events.clear();
    window().key(SDL_SCANCODE_LCTRL, true);
    window().click(140, rowY(3));
    EXPECT_EQ((std::vector<Event>{{row(3), 16}}), log.events);
    EXPECT_EQ((std::vector<int>{1, 3}), selected());
    log.events.clear();
    // Unselecting still makes it the select index.
    window().click(140, rowY(1));
    // The toggled item sends two events: 0 for the deselection, then 16 for the click. A listener
    // that takes 16 to mean "selected" would be wrong here; the selected indexes tell the truth.
    EXPECT_EQ((std::vector<Event>{{row(1), 0}, {row(1), 16}}), log.events);
    EXPECT_EQ(std::vector<int>{3}, selected());
    EXPECT_EQ(1, mList->getSelectIndex());
}

TEST_F(CListBoxGuiElementNew, shiftClickSelectsARangeFromTheAnchor)
{
    show("LB/Shift", 10);
    window().click(140, rowY(2));
    log.events.clear();
    window().key(SDL_SCANCODE_LSHIFT, true);
    window().click(140, rowY(4));
    // Item 3 joins the selection without an event; only the clicked end of the range is reported.
    EXPECT_EQ((std::vector<Event>{{row(4), 16}}), log.events);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), selected());
    // The select index stays on the anchor and not on the clicked item, so that the next shift
    // click starts its range from item 2 again.
    EXPECT_EQ(2, mList->getSelectIndex());
    log.events.clear();
    // The previous range is given up first, one event per item.
    window().click(140, rowY(3));
    // Items 2 to 4 are given up and the range 2 to 3 is built anew. Item 2 is selected again
    // silently, and item 3 appears twice, first as dropped and then as clicked.
    EXPECT_EQ((std::vector<Event>{{row(2), 0}, {row(3), 0}, {row(4), 0}, {row(3), 16}}), log.events);
    EXPECT_EQ((std::vector<int>{2, 3}), selected());
    EXPECT_EQ(2, mList->getSelectIndex());
}

TEST_F(CListBoxGuiElementNew, rightClickOnASelectedItemKeepsTheSelection)
{
    show("LB/Right", 10);
    window().click(140, rowY(0));
    window().key(SDL_SCANCODE_LCTRL, true);
    window().click(140, rowY(2));
    window().key(SDL_SCANCODE_LCTRL, false);
    log.events.clear();
    window().click(140, rowY(2), SDL_BUTTON_RIGHT);
    // One event with 32, the right button's value, and no deselection: a listener can act on the
    // whole selection, as for a context menu.
    EXPECT_EQ((std::vector<Event>{{row(2), 32}}), log.events);
    EXPECT_EQ((std::vector<int>{0, 2}), selected());
    log.events.clear();
    // On an unselected item it selects as a plain click with the right button's mask.
    window().click(140, rowY(3), SDL_BUTTON_RIGHT);
    EXPECT_EQ((std::vector<Event>{{row(0), 0}, {row(2), 0}, {row(3), 32}}), log.events);
}

TEST_F(CListBoxGuiElementNew, withoutMultipleSelectionModifierClicksArePlain)
{
    show("LB/Single", 10);
    mList->setMultipleSelect(false);
    window().click(140, rowY(1));
    window().key(SDL_SCANCODE_LCTRL, true);
    window().click(140, rowY(2));
    window().key(SDL_SCANCODE_LCTRL, false);
    window().key(SDL_SCANCODE_LSHIFT, true);
    window().click(140, rowY(4));
    // If the modifiers still counted, the ctrl click would have kept item 1 next to item 2 and the
    // shift click would have made a range. Only the last clicked item remains.
    EXPECT_EQ(std::vector<int>{4}, selected());
}

TEST_F(CListBoxGuiElementNew, wheelOverTheRowsScrollsByOneRow)
{
    show("LB/Wheel", 10);
    // A negative step scrolls towards the end of the list, a positive one back to its start.
    window().wheel(140, rowY(2), -1);
    EXPECT_EQ(1, mList->getFirstShownItem());
    EXPECT_EQ(1u, mList->getScrollBar()->getTopVisible());
    // The row element is kept and only its content moves on, so row 0 now carries the caption of
    // item 1. The caption is in display form and is turned back to wide text for the comparison.
    EXPECT_EQ(OgreExt::StringW(u"item1"), OgreExt::WideText::fromDisplay(mList->getElementGui(0)->getCaption()));
    window().wheel(140, rowY(2), 1);
    // The first step up already reaches the top; this second one must leave the first item at 0
    // and not go below it.
    window().wheel(140, rowY(2), 1);
    EXPECT_EQ(0, mList->getFirstShownItem());
    EXPECT_EQ(0u, mList->getScrollBar()->getTopVisible());
}

TEST_F(CListBoxGuiElementNew, hoverModeStillSelectsAfterTheRowsAreRemade)
{
    show("LB/Hover", 10);
    mList->setCmdSelectUnderMouse("true");
    mList->setItemSelectedMaterialName("Test/Green");
    // Two moves make the list enter one row and then change to another, so it has a hovered row
    // when the rows are remade.
    window().moveTo(140, rowY(1));
    window().moveTo(140, rowY(2));
    // New rows: the hovered one is gone.
    mList->setIndention(2);
    mList->doLayout();
    // The remade rows have to be on screen before the click, as the click is aimed at a window
    // position.
    window().render();
    log.events.clear();
    window().click(140, rowY(3));
    EXPECT_EQ(std::vector<int>{3}, selected());
    EXPECT_EQ((std::vector<Event>{{row(3), 16}}), log.events);
}

TEST_F(CListBoxGuiElementNew, everyArrangementTellsTheListenerWithoutAnEvent)
{
    QM::CListBoxGuiElementNew* list = make("LB/Refresh", 3);
    // Reset after make(), so that only the arrangement below is counted.
    log.refreshes = 0;
    list->doLayout();
    EXPECT_EQ(1, log.refreshes);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(CListBoxGuiElementNew, itemOperationsIgnoreIndexesOutsideTheItems)
{
    QM::CListBoxGuiElementNew* list = make("LB/Items", 5, false);
    // The return value is the item count before the call, not the index of the new item: this one
    // goes in at 2 and returns 5.
    EXPECT_EQ(5, list->addItem(u"inserted", 2));
    EXPECT_EQ(OgreExt::StringW(u"inserted"), list->getItemCaption(2));
    EXPECT_EQ(OgreExt::StringW(u"item2"), list->getItemCaption(3));
    // An index equal to the count is still valid and adds at the end; -1 below does the same.
    EXPECT_EQ(6, list->addItem(u"last", 6));
    EXPECT_EQ(7, list->addItem(u"appended", -1));
    EXPECT_EQ(OgreExt::StringW(u"appended"), list->getItemCaption(7));
    // With eight items, 8 is the first index past the end. Reads must give an empty result and
    // writes must do nothing, which the unchanged count below confirms for removeItem().
    for (int bad : {-1, 8, 100})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(OgreExt::StringW(), list->getItemCaption(bad));
        EXPECT_FALSE(list->isItemSelected(bad));
        EXPECT_EQ(nullptr, list->getGuiElementByItemIndex(bad));
        list->setItem(bad, u"x");
        list->setItemColour(bad, Ogre::ColourValue::Red);
        list->removeItem(bad);
    }
    EXPECT_EQ(8, list->getItemCount());
    // Two captions for eight items: the call must not change the first caption, although a value
    // for it was given.
    list->setAllCaptions({u"too", u"few"});
    EXPECT_EQ(OgreExt::StringW(u"item0"), list->getItemCaption(0));
    list->removeItem(0);
    EXPECT_EQ(OgreExt::StringW(u"item1"), list->getItemCaption(0));
}

TEST_F(CListBoxGuiElementNew, itemListParameterMakesOneItemPerWord)
{
    QM::CListBoxGuiElementNew* list = make("LB/Words", 0, false);
    // Spaces, tabs and line breaks all separate words, and runs of them make no empty items.
    // Reading the parameter back joins the captions with single spaces, so the original spacing is
    // lost.
    list->setParameter("item_list", "  one\ttwo\nthree  ");
    EXPECT_EQ(3, list->getItemCount());
    EXPECT_EQ("one two three", list->getParameter("item_list"));
    list->setParameter("item_list", "");
    EXPECT_EQ(0, list->getItemCount());
    EXPECT_EQ("", list->getParameter("item_list"));
}

TEST_F(CListBoxGuiElementNew, silentSelectionChangesSendNoEvents)
{
    QM::CListBoxGuiElementNew* list = make("LB/Silent", 5, false);
    list->doLayout();
    log.events.clear();
    // The result counts items newly selected: the second 0 is already selected and 99 is past the
    // end, so it is 1.
    EXPECT_EQ(1, list->setSelectedItems({0, 0, 99}));
    // Adds to the selection instead of replacing it, which is why both 0 and 3 are selected
    // afterwards.
    EXPECT_EQ(1, list->setSelectedItems({3}));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ((std::vector<int>{0, 3}), selected());
    // Unlike the calls around it, this one does report: one event for each of the two items it
    // drops.
    list->resetSelections();
    EXPECT_EQ(2u, log.events.size());
    // Gives removeAll() a selected item to lose, so that its silence means something.
    list->setSelectedItems({1});
    log.events.clear();
    list->removeAll();
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(0, list->getItemCount());
    EXPECT_EQ(-1, list->getSelectIndex());
}

TEST_F(CListBoxGuiElementNew, setSelectIndexBeyondTheItemsSendsOneEmptyEvent)
{
    QM::CListBoxGuiElementNew* list = make("LB/Beyond", 3, false);
    list->doLayout();
    list->setSelectIndex(1);
    log.events.clear();
    list->setSelectIndex(7);
    // No row belongs to index 7, so the event has no name, and the selection made before stays as
    // it was. An index of -1, tried next, sends nothing at all.
    EXPECT_EQ((std::vector<Event>{{"", 16}}), log.events);
    EXPECT_EQ(std::vector<int>{1}, selected());
    log.events.clear();
    list->setSelectIndex(-1);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(std::vector<int>{1}, selected());
}

TEST_F(CListBoxGuiElementNew, selectedColourFollowsTheColourSetting)
{
    struct Case { const char* setting; int item; Ogre::ColourValue expected; };
    // A plain colour applies to whichever item is selected. A number and an underscore in front
    // limit it to that item: "2_0 0 1 1" paints item 2 blue, while item 1 keeps its own green.
    const Case cases[] = {
        // Default: a selected row keeps its item's own colour.
        {"", 1, Ogre::ColourValue(0, 1, 0)},
        {"1 0 0 1", 1, Ogre::ColourValue::Red},
        {"2_0 0 1 1", 2, Ogre::ColourValue::Blue},
        {"2_0 0 1 1", 1, Ogre::ColourValue(0, 1, 0)},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        QM::CListBoxGuiElementNew* list = make("LB/Colour" + std::to_string(n++), 4, false);
        list->doLayout();
        list->setItemColour(1, Ogre::ColourValue(0, 1, 0));
        list->setItemColour(2, Ogre::ColourValue(0, 1, 0));
        list->setParameter("select_item_colour", c.setting);
        list->setSelectIndex(c.item);
        EXPECT_EQ(c.expected, list->getGuiElementByItemIndex(c.item)->getColour());
    }
}

TEST_F(CListBoxGuiElementNew, enforcedItemBecomesTheLastShown)
{
    QM::CListBoxGuiElementNew* list = make("LB/Enforce", 10);
    list->doLayout();
    // Takes effect at the next arrangement. With five rows and item 7 in the last one, the first
    // shown item is 7 - 4 = 3.
    list->enforceShowItem(7);
    list->doLayout();
    EXPECT_EQ(7, list->getLastShownItem());
    EXPECT_EQ(3, list->getFirstShownItem());
    list->enforceShowItem(2);   // above the view: ignored
    list->doLayout();
    EXPECT_EQ(3, list->getFirstShownItem());
}

TEST_F(CListBoxGuiElementNew, clicksWithoutSelectingStillReachTheListsListeners)
{
    struct Clicks : OgreExt::MouseListener
    {
        void mouseClicked(OgreExt::MouseEvent*) override { ++count; }
        int count = 0;
    } clicks;
    QM::CListBoxGuiElementNew* list = show("LB/NoSelect", 10);
    list->setParameter("can_select_items", "false");
    list->addMouseListener(&clicks);
    window().click(140, rowY(1));
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(log.events.empty());
    // Exactly one: the click is neither swallowed with the selection nor delivered twice.
    EXPECT_EQ(1, clicks.count);
}

TEST_F(CListBoxGuiElementNew, lastRowIsClippedOrLeftOutByTheLineHeight)
{
    struct Case { bool multiString; Ogre::Real interval; int lastShown; Ogre::Real lastHeight; };
    // The box is 90 high. Rows of 20 with gaps of 5 start at 0, 25, 50 and 75, which leaves 15 for
    // the fourth. Rows of 16 with gaps of 5 start at 0, 21, 42 and 63 and end at 79. With gaps of
    // 10 the fourth would start at 78, with 12 left.
    const Case cases[] = {
        // Rows as high as the template; the fourth is cut to the 15 units left.
        {false, 5, 3, 15},
        // One wrapped line each (16 units high); all four fit.
        {true, 5, 3, 16},
        // 12 units left cannot hold a line: the fourth row stays hidden.
        {true, 10, 2, 16},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        QM::CListBoxGuiElementNew* list = make("LB/Clip" + std::to_string(n++), 6, false);
        list->setHeight(90);
        list->setMultiString(c.multiString);
        list->setInterval(c.interval);
        list->doLayout();
        // The count comes from the template's height, 90 / 20 rounded down, even where the wrapped
        // rows turn out to be only 16 high.
        EXPECT_EQ(4u, list->getRowCount());
        EXPECT_EQ(c.lastShown, list->getLastShownItem());
        EXPECT_EQ(c.lastHeight, list->getGuiElementByItemIndex(c.lastShown)->getHeight());
        EXPECT_EQ(nullptr, list->getGuiElementByItemIndex(c.lastShown + 1));
    }
}

TEST_F(CListBoxGuiElementNew, buttonInsideARowGetsTheClickAsAnAction)
{
    struct Actions : OgreExt::ActionListener
    {
        void actionPerformed(OgreExt::ActionEvent* event) override
        {
            // The list reports an arrangement without an event, so a listener has to expect a null
            // pointer.
            if (event != nullptr)
                commands.push_back(event->getActionCommand());
        }
        std::vector<std::string> commands;
    } actions;
    // A row template with a button at its right end.  Made in code: the engine
    // keeps the children of script templates among the instances, so the
    // fixture's clean-up would take them.
    auto& manager = OgreExt::GuiManager::getSingleton();
    // Templates stay after a test, so a repeated run finds this one and must not make it again.
    if (manager.findGuiElement("T/ButtonRow", true) == nullptr)
    {
        auto* rowTemplate = dynamic_cast<OgreExt::PanelGuiElement*>(manager.createGuiElement("Panel", "T/ButtonRow", true));
        rowTemplate->setMetricsMode(Ogre::GMM_PIXELS);
        rowTemplate->setDimensions(100, 20);
        rowTemplate->setMaterialName("Test/Grey");
        Ogre::OverlayElement* go = manager.createGuiElement("Button", "T/ButtonRow/Go", true)->getOverlayElement();
        go->setMetricsMode(Ogre::GMM_PIXELS);
        go->setPosition(70, 0);
        go->setDimensions(30, 20);
        rowTemplate->addChild(go);
    }
    // Without a bar the rows keep the full 100 units, so the button stays inside them at 70 to
    // 100.
    QM::CListBoxGuiElementNew* list = make("LB/Buttons", 3, false);
    list->setParameter("item_element", "T/ButtonRow");
    window().overlay("LB/ButtonsOverlay")->add2D(list);
    window().render();
    auto* row = dynamic_cast<OgreExt::PanelGuiElement*>(list->getGuiElementByItemIndex(1));
    ASSERT_NE(nullptr, row);
    ASSERT_EQ(1u, row->getNumChildren());
    // The listener sits on the copy of the button in row 1 only, not on the template or on the
    // other rows.
    OgreExt::GuiElement::from(row->getChildAt(0))->addActionListener(&actions);
    log.events.clear();

    // 185 is 85 units into the list and so on the button. The one click must both send the
    // button's action and select the row's item.
    window().click(185, rowY(1));
    EXPECT_EQ(std::vector<std::string>{""}, actions.commands);
    EXPECT_EQ(std::vector<int>{1}, selected());
    window().click(130, rowY(1));   // beside the button: the row only
    EXPECT_EQ(1u, actions.commands.size());
}

TEST_F(CListBoxGuiElementNew, destroyingTheListDestroysItsRowsAndBar)
{
    QM::CListBoxGuiElementNew* list = show("LB/Gone", 10);
    // Names are collected, not pointers, because the elements are gone by the time they are looked
    // up.
    std::vector<std::string> parts{list->getScrollBar()->getName()};
    for (std::size_t i = 0; i < list->getRowCount(); ++i)
        parts.push_back(list->getElementGui(int(i))->getName());
    OgreExt::GuiManager::getSingleton().destroyGuiElement("LB/Gone");
    window().wheel(140, rowY(1), -1);   // nothing left to scroll
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    for (const std::string& name : parts)
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(manager.hasOverlayElement(name));
    }
}

TEST_F(CListBoxGuiElementNew, rowsOfAPanelTemplateTakeTheirControlsWithThemWhenTheyGo)
{
    auto& manager = OgreExt::GuiManager::getSingleton();
    auto* rowTemplate = static_cast<Ogre::OverlayContainer*>(
        manager.createGuiElement("Panel", "T/PanelRow", true)->getOverlayElement());
    rowTemplate->setMetricsMode(Ogre::GMM_PIXELS);
    rowTemplate->setDimensions(100, 20);
    Ogre::OverlayElement* control = manager.createGuiElement("Panel", "T/PanelRow/Control", true)->getOverlayElement();
    control->setMetricsMode(Ogre::GMM_PIXELS);
    control->setDimensions(10, 10);
    rowTemplate->addChild(control);
    QM::CListBoxGuiElementNew* list = make("PanelRows", 0, false);
    // Replaces the text template that make() has set, before there are items to show.
    list->setParameter("item_element", "T/PanelRow");
    for (int i = 0; i < 3; ++i)
        list->addItem(OgreExt::WideText::toWide("item" + std::to_string(i)));
    // Makes the rows directly, without an arrangement or an overlay.
    list->createGuiElements();
    std::vector<std::string> controls;
    for (int k = 0; k < int(list->getRowCount()); ++k)
        for (const Ogre::OverlayElement* child :
             OgreExt::GuiContainer::childrenInOrder(static_cast<Ogre::OverlayContainer*>(list->getElementGui(k))))
            controls.push_back(child->getName());
    // With no names collected the last loop would check nothing and the test would pass for the
    // wrong reason.
    ASSERT_FALSE(controls.empty());

    // Removing the items also destroys the rows. Each control inside a row is an element with a
    // name of its own and has to go too, or it would stay registered after its row.
    list->removeAll();
    for (const std::string& name : controls)
        EXPECT_EQ(nullptr, manager.findGuiElement(name)) << name;
}
