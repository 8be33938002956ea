/*
 * Checks that a table of rows laid over a list box keeps its rows, their selection and their
 * overlay elements in step. The fixture builds a row template and a list box without a window,
 * makes the table from their names and records the commands the table passes on. The tests add and
 * remove rows, select them through action events, mouse events or direct calls, and compare the
 * selected index, the rows' own flags and the recorded commands. The last test repeats the path
 * with input pushed through a window and is skipped without a display.
 */
#include "GUITable.h"

#include "GuiHeadless.h"
#include "GuiScriptWindow.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiContainer.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/MouseEvent.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Keeps the commands in order of arrival, so a test can check both which rows were reported and
// how often.
struct CommandLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        if (event)
            commands.push_back(event->getActionCommand());
    }
    std::vector<std::string> commands;
};

// The list box "Table/List" and a 20-pixel row template of two cells.
class GUITableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // "ListBox" is not one of Ogre's own element types, so the plugin is initialised before
        // that element is created below.
        QM::QuillmarGuiPlugin().initialise();
        auto& manager = OgreExt::GuiManager::getSingleton();
        auto* row = static_cast<Ogre::OverlayContainer*>(
            manager.createGuiElement("Panel", "T/TableRow", true)->getOverlayElement());
        // In pixel mode the 20 below is a height in pixels; in Ogre's relative mode it would mean
        // twenty screens. The stacking test counts on this height.
        row->setMetricsMode(Ogre::GMM_PIXELS);
        row->setDimensions(100, 20);
        // The order of the children decides the cell index: Name becomes cell 0 and Date cell 1.
        row->addChild(manager.createGuiElement("Panel", "T/TableRow/Name", true)->getOverlayElement());
        row->addChild(manager.createGuiElement("Panel", "T/TableRow/Date", true)->getOverlayElement());
        list = static_cast<Ogre::OverlayContainer*>(manager.createGuiElement("ListBox", "Table/List")->getOverlayElement());
        table = std::make_unique<GUITable>("Table/List", "T/TableRow");
        table->addActionListener(&told);
    }
    // The table goes while its listener still exists. Left to the member destructors, `told` would
    // be destroyed first, because it is declared after `table`.
    void TearDown() override { table.reset(); }

    std::string name(int index) { return table->getRow(index)->getElement()->getName(); }
    // Lets the list itself report `command`, so the table hears of it as a listener of the list. A
    // row is named by its element name, which is what name() returns.
    void act(const std::string& command)
    {
        OgreExt::ActionEvent event(OgreExt::GuiElement::from(list), 1001, command, 0, 0);
        OgreExt::GuiElement::from(list)->processActionEvent(&event);
    }
    // Reads the flag of every row, so a test sees that the flags agree with the selected index and
    // that no second row stays selected.
    std::vector<bool> flags()
    {
        std::vector<bool> result;
        for (int i = 0; i < table->getRowCount(); ++i)
            result.push_back(table->getRow(i)->isSelected());
        return result;
    }

    GuiHeadless gui;
    Ogre::OverlayContainer* list = nullptr;
    std::unique_ptr<GUITable> table;
    CommandLog told;
};
}

TEST_F(GUITableTest, listActionsSelectTheNamedRow)
{
    // No selection is expressed as an index equal to the row count: 0 for the empty table, 3 once
    // there are three rows. The index must therefore be compared with the count before it is used
    // to fetch a row.
    EXPECT_EQ(0, table->getSelectedRowIndex());
    for (int i = 0; i < 3; ++i)
        table->addRow();
    EXPECT_EQ(3, table->getSelectedRowIndex());
    act(name(1));
    EXPECT_EQ(1, table->getSelectedRowIndex());
    EXPECT_EQ((std::vector<bool>{false, true, false}), flags());
    EXPECT_EQ(std::vector<std::string>{name(1)}, told.commands);
    // A command that names no row clears the selection, so the index goes back to the row count.
    act("Table/List/elsewhere");
    EXPECT_EQ(3, table->getSelectedRowIndex());
    EXPECT_EQ((std::vector<bool>{false, false, false}), flags());
}

// Both ways of selecting end in an action event of the list: selectRow(2) and the click on row 0
// give its listener name(2) and name(0), while the out-of-range call adds nothing.
TEST_F(GUITableTest, selectRowAndClicksAreReportedByTheList)
{
    for (int i = 0; i < 3; ++i)
        table->addRow();
    CommandLog listListener;
    OgreExt::GuiElement::from(list)->addActionListener(&listListener);
    table->selectRow(2);
    EXPECT_EQ(2, table->getSelectedRowIndex());
    table->selectRow(3);   // out of range: nothing
    EXPECT_EQ(2, table->getSelectedRowIndex());

    OgreExt::GuiElement* row = OgreExt::GuiElement::from(table->getRow(0)->getElement());
    OgreExt::MouseEvent click(row, OgreExt::MouseEvent::MOUSE_CLICKED, 0, 0, 0.1f, 0.1f);
    row->processEvent(&click);
    EXPECT_EQ(0, table->getSelectedRowIndex());
    EXPECT_EQ((std::vector<std::string>{name(2), name(0)}), listListener.commands);
    // The listener is a local variable and the list outlives it, so it is taken off before the
    // test ends.
    OgreExt::GuiElement::from(list)->removeActionListener(&listListener);
}

TEST_F(GUITableTest, rowsAreStackedChildrenOfTheListAndRemovedWithTheirElements)
{
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(table->addRow()->getElement()->getName());
    // The rows come from one template, but Ogre finds elements by name, so each row needs a name
    // of its own.
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(list, table->getRow(1)->getElement()->getParent());
    EXPECT_FLOAT_EQ(20, table->getRow(1)->getElement()->getTop());

    // Index 3 is one past the last row and is ignored. Removing row 0 then destroys its element
    // and moves the next row from 20 to 0.
    table->removeRow(3);
    EXPECT_EQ(3, table->getRowCount());
    table->removeRow(0);
    ASSERT_EQ(2, table->getRowCount());
    EXPECT_EQ(names[1], name(0));
    EXPECT_FLOAT_EQ(0, table->getRow(0)->getElement()->getTop());
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(names[0]));

    table.reset();
    for (const std::string& n : names)
    {
        SCOPED_TRACE(n);
        EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(n));
    }
    // The list box itself outlives the table and is left without children.
    EXPECT_TRUE(OgreExt::GuiContainer::childrenInOrder(list).empty());
}

TEST_F(GUITableTest, cellsAreTheRowsChildrenInOrder)
{
    GUITable::TableRow* row = table->addRow();
    row->setCellText(1, u"2026-12-13");
    row->setCellText(0, u"Convoy");
    // There is no cell 2, so this text is dropped. Reading is more lenient at the low end: -3 is
    // taken as cell 0, while 2 and 9 give an empty text.
    row->setCellText(2, u"nowhere");
    const struct { int index; std::u16string text; } cases[] = {
        {0, u"Convoy"}, {-3, u"Convoy"}, {1, u"2026-12-13"}, {2, u""}, {9, u""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.text, row->getCellText(c.index));
    }
    EXPECT_EQ(nullptr, row->getCell(2));
}

// The whole path under a display: clicks pushed through SDL hit the stacked
// rows where they are drawn, also after rows above them were removed.
TEST(GUITable, realClicksSelectRowsAndRemovedRowsLeaveTheirPlace)
{
    GuiScriptWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    QM::QuillmarGuiPlugin().initialise();
    auto& manager = OgreExt::GuiManager::getSingleton();
    auto* rowTemplate = static_cast<Ogre::OverlayContainer*>(
        manager.createGuiElement("Panel", "T/WindowRow", true)->getOverlayElement());
    rowTemplate->setMetricsMode(Ogre::GMM_PIXELS);
    rowTemplate->setDimensions(200, 20);
    rowTemplate->addChild(manager.createGuiElement("Panel", "T/WindowRow/Name", true)->getOverlayElement());
    auto* list = static_cast<Ogre::OverlayContainer*>(
        manager.createGuiElement("ListBox", "Table/WindowList")->getOverlayElement());
    list->setMetricsMode(Ogre::GMM_PIXELS);
    list->setPosition(100, 100);
    list->setDimensions(200, 100);
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("TableWindowTest");
    overlay->add2D(list);
    overlay->show();

    GUITable table("Table/WindowList", "T/WindowRow");
    CommandLog told;
    table.addActionListener(&told);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(table.addRow()->getElement()->getName());
    window.frame();

    // Clicks inside the list at `y` pixels below its top.
    auto clickAt = [&](int y) {
        // The list starts at y = 100, so clickAt(50) aims at 150 in the window. The position is
        // given as a fraction of the window size, and the small move sends motion ahead of the
        // button.
        window.engine.input->setCursorPosition(149.0f / GuiScriptWindow::WIDTH,
                                               float(100 + y) / GuiScriptWindow::HEIGHT);
        window.moveBy(1, 0);
        window.button(true);
        window.button(false);
        window.frame();
        window.frame();
    };
    // An index equal to the row count means no selection and must not reach getRow().
    auto selectedName = [&] {
        const int index = table.getSelectedRowIndex();
        return index < table.getRowCount() ? table.getRow(index)->getElement()->getName() : std::string("none");
    };

    // Rows are 20 pixels high, so 50 falls into row 2 (40 to 60) and 30 into row 1 (20 to 40).
    clickAt(50);
    EXPECT_EQ(2, table.getSelectedRowIndex());
    EXPECT_EQ(std::vector<std::string>{names[2]}, told.commands);
    clickAt(30);
    EXPECT_EQ(names[1], selectedName());

    // The rows below a removed one move up into its place, and the hit test
    // follows them; the selection stays with its row.
    table.removeRow(0);
    window.frame();
    EXPECT_EQ(names[1], selectedName());
    // The selected row was index 1 and is now index 0: the selection follows the row, not the
    // number.
    EXPECT_EQ(0, table.getSelectedRowIndex());
    clickAt(30);
    EXPECT_EQ(names[2], selectedName());
    clickAt(10);
    EXPECT_EQ(names[1], selectedName());

    table.removeRow(1);
    window.frame();
    // Earlier clicks already reported names[2], so the log is emptied to leave just what the next
    // click adds.
    told.commands.clear();
    clickAt(30);   // where the removed row was drawn
    for (const std::string& command : told.commands)
        EXPECT_NE(names[2], command);
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement(names[2]));
}
