#include "GUITable.h"

#include "GuiHeadless.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiContainer.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/MouseEvent.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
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
        QM::QuillmarGuiPlugin().initialise();
        auto& manager = OgreExt::GuiManager::getSingleton();
        auto* row = static_cast<Ogre::OverlayContainer*>(
            manager.createGuiElement("Panel", "T/TableRow", true)->getOverlayElement());
        row->setMetricsMode(Ogre::GMM_PIXELS);
        row->setDimensions(100, 20);
        row->addChild(manager.createGuiElement("Panel", "T/TableRow/Name", true)->getOverlayElement());
        row->addChild(manager.createGuiElement("Panel", "T/TableRow/Date", true)->getOverlayElement());
        list = static_cast<Ogre::OverlayContainer*>(manager.createGuiElement("ListBox", "Table/List")->getOverlayElement());
        table = std::make_unique<GUITable>("Table/List", "T/TableRow");
        table->addActionListener(&told);
    }
    void TearDown() override { table.reset(); }

    std::string name(int index) { return table->getRow(index)->getElement()->getName(); }
    void act(const std::string& command)
    {
        OgreExt::ActionEvent event(OgreExt::GuiElement::from(list), 1001, command, 0, 0);
        OgreExt::GuiElement::from(list)->processActionEvent(&event);
    }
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
    EXPECT_EQ(0, table->getSelectedRowIndex());
    for (int i = 0; i < 3; ++i)
        table->addRow();
    EXPECT_EQ(3, table->getSelectedRowIndex());
    act(name(1));
    EXPECT_EQ(1, table->getSelectedRowIndex());
    EXPECT_EQ((std::vector<bool>{false, true, false}), flags());
    EXPECT_EQ(std::vector<std::string>{name(1)}, told.commands);
    act("Table/List/elsewhere");
    EXPECT_EQ(3, table->getSelectedRowIndex());
    EXPECT_EQ((std::vector<bool>{false, false, false}), flags());
}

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
    OgreExt::GuiElement::from(list)->removeActionListener(&listListener);
}

TEST_F(GUITableTest, rowsAreStackedChildrenOfTheListAndRemovedWithTheirElements)
{
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i)
        names.push_back(table->addRow()->getElement()->getName());
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(list, table->getRow(1)->getElement()->getParent());
    EXPECT_FLOAT_EQ(20, table->getRow(1)->getElement()->getTop());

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
    EXPECT_TRUE(OgreExt::GuiContainer::childrenInOrder(list).empty());
}

TEST_F(GUITableTest, cellsAreTheRowsChildrenInOrder)
{
    GUITable::TableRow* row = table->addRow();
    row->setCellText(1, u"2026-12-13");
    row->setCellText(0, u"Convoy");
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
