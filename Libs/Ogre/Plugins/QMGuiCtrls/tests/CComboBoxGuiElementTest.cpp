/*
 * Drives a drop-down combo box with simulated mouse clicks and direct calls, checking how it
 * opens, closes, chooses, sizes itself and is torn down. make() builds a combo from the T/
 * templates and hooks up the action log; show() calls it, then puts the combo in a panel on an
 * overlay and renders, so that clicks can reach it. The panel stays at the window's origin, so the
 * combo's position (100, 100) is also its window position. The open list starts at y 120, right
 * below the 20-unit closed box, and the click coordinates follow from that.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CComboBoxGuiElement.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiManager.h>

#include <OgreExt/PanelGuiElement.h>

#include <OgreOverlayManager.h>

namespace
{
// Keeps the commands in the order they arrive, so the last entry belongs to the latest action.
struct ChoiceLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        if (event != nullptr)
            commands.push_back(event->getActionCommand());
    }
    std::vector<std::string> commands;
};

// A 120-wide combo box with 20-unit rows at (100, 100), inside a panel that
// leaves room for the open list below it.
class CComboBoxGuiElement : public GuiPluginTest
{
protected:
    // Returns a combo that has no parent yet, which is enough for tests that only read state.
    // Tests that click need show().
    QM::CComboBoxGuiElement* make(const std::string& name, int items)
    {
        auto& manager = OgreExt::GuiManager::getSingleton();
        auto* combo = dynamic_cast<QM::CComboBoxGuiElement*>(
            manager.createGuiElement("ComboBox", name)->getOverlayElement());
        combo->setMetricsMode(Ogre::GMM_PIXELS);
        combo->setPosition(100, 100);
        combo->setWidth(120);
        // The closed height is read from this parameter. A height given with setHeight() is lost
        // at the next layout.
        combo->setParameter("height", "20");
        combo->setParameter("expand_button_width", "16");
        combo->setParameter("text_field", "T/Text");
        combo->setParameter("expand_button", "T/Expand");
        // The list has to exist before the loop below: without one, addItem() returns -1 and the
        // count stays 0.
        combo->setParameter("list_field", "T/List");
        for (int i = 0; i < items; ++i)
            combo->addItem(OgreExt::WideText::toWide("choice" + std::to_string(i)));
        combo->addActionListener(&log);
        return combo;
    }

    // Builds the combo with make() and gets it on screen. The frame is rendered before returning,
    // so the caller can click at once.
    QM::CComboBoxGuiElement* show(const std::string& name, int items)
    {
        QM::CComboBoxGuiElement* combo = make(name, items);
        auto* holder = dynamic_cast<OgreExt::PanelGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("Panel", name + "/Holder")->getOverlayElement());
        holder->setMetricsMode(Ogre::GMM_PIXELS);
        // The open list reaches down to y 220 at most (120 + 5 rows of 20). The rest of the panel
        // gives tests a spot such as (350, 350) that is inside the panel but off the combo.
        holder->setDimensions(400, 400);
        holder->setTransparent(true);
        holder->addChild(combo);
        window().overlay(name + "/Overlay")->add2D(holder);
        window().render();
        return combo;
    }

    ChoiceLog log;
};
}

// The list grows with its items up to five rows: 3 items give 3 × 20 = 60, while 12 items stop at
// 5 × 20 = 100.
TEST_F(CComboBoxGuiElement, openListShowsAtMostFiveRows)
{
    struct Case { int items; Ogre::Real listHeight; };
    const Case cases[] = {{3, 60}, {5, 100}, {12, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.items);
        QM::CComboBoxGuiElement* combo = show("CO/Rows" + std::to_string(c.items), c.items);
        window().click(150, 110);   // the text field
        ASSERT_TRUE(combo->isExpanded());
        EXPECT_EQ(c.listHeight, combo->getList()->getHeight());
        // The top is relative to the combo, so 20 means directly under the closed box.
        EXPECT_EQ(20, combo->getList()->getTop());
        EXPECT_EQ(20, combo->getHeight());   // the combo box itself keeps its closed height
        window().render();
        // Indexes start at 0: with 3 items the last shown is 2, with 12 items it is 4 because five
        // rows fit.
        EXPECT_EQ(std::min(c.items, 5) - 1, combo->getList()->getLastShownItem());
        // The button covers x 204 to 220: the combo starts at 100 and the text field takes 120 -
        // 16 = 104.
        window().click(210, 110);   // the button closes it again
        EXPECT_FALSE(combo->isExpanded());
        // The next case puts its combo at the same position, so this one must not stay under the
        // mouse.
        window().clear();
    }
}

// Choosing a row has four effects checked here: the list closes, the index is set, the text field
// shows the caption, and the listener gets the name of the row element rather than the caption.
TEST_F(CComboBoxGuiElement, clickOnARowReportsTheChoice)
{
    QM::CComboBoxGuiElement* combo = show("CO/Choose", 4);
    window().click(210, 110);   // the button
    ASSERT_TRUE(combo->isExpanded());
    window().render();
    // Rows of the open list: y 120 + 20 i.
    const Ogre::OverlayElement* row = combo->getList()->getGuiElementByItemIndex(2);
    ASSERT_NE(nullptr, row);
    // Copied before the click, so the comparison at the end does not need the row element once the
    // list has closed.
    const std::string rowName = row->getName();
    // y 170 lies (170 - 120) / 20 = 2.5 rows down, the middle of row 2.
    window().click(150, 170);
    EXPECT_FALSE(combo->isExpanded());
    EXPECT_EQ(2, combo->getSelectIndex());
    EXPECT_EQ(OgreExt::StringW(u"choice2"), combo->getSelectedCaption());
    EXPECT_EQ(OgreExt::StringW(u"choice2"),
              OgreExt::WideText::fromDisplay(combo->getTextField()->getCaption()));
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(log.commands.empty());
    EXPECT_EQ(rowName, log.commands.back());
}

// Covers three reasons to stay closed: no items, the wrong mouse button, and a disabled combo.
TEST_F(CComboBoxGuiElement, onlyALeftPressOnANonEmptyComboOpensIt)
{
    QM::CComboBoxGuiElement* empty = show("CO/Empty", 0);
    window().click(210, 110);
    EXPECT_FALSE(empty->isExpanded());
    window().clear();

    QM::CComboBoxGuiElement* combo = show("CO/Right", 3);
    window().click(150, 110, SDL_BUTTON_RIGHT);
    EXPECT_FALSE(combo->isExpanded());
    combo->setEnabled(false);
    // The same left click opens an enabled combo in the other tests, so here the disabled state
    // alone keeps it closed.
    window().click(150, 110);
    EXPECT_FALSE(combo->isExpanded());
}

// Closing this way is not a choice: the index stays at -1, the value for nothing selected.
TEST_F(CComboBoxGuiElement, pressingElsewhereClosesTheList)
{
    QM::CComboBoxGuiElement* combo = show("CO/Focus", 3);
    window().click(150, 110);
    ASSERT_TRUE(combo->isExpanded());
    // With 3 items the list ends at y 180, so this press misses both the combo and its list.
    window().click(350, 350);
    EXPECT_FALSE(combo->isExpanded());
    EXPECT_EQ(-1, combo->getSelectIndex());
}

// The parameter's first word names the list template and the words after it become items. Reading
// the parameter back gives the template name alone.
TEST_F(CComboBoxGuiElement, listFieldItemsFillTheListAndChooseTheFirst)
{
    QM::CComboBoxGuiElement* combo = make("CO/Items", 0);
    combo->setParameter("list_field", "T/List red green blue");
    EXPECT_EQ(3, combo->getItemCount());
    EXPECT_EQ(0, combo->getSelectIndex());
    EXPECT_EQ(OgreExt::StringW(u"red"), OgreExt::WideText::fromDisplay(combo->getTextField()->getCaption()));
    EXPECT_EQ("T/List", combo->getParameter("list_field"));
}

// A layout puts the height back to the parameter's value and splits the width: 120 - 16 = 104 is
// both the text field's width and the button's left edge.
TEST_F(CComboBoxGuiElement, closedHeightComesOnlyFromTheHeightParameter)
{
    QM::CComboBoxGuiElement* combo = make("CO/Height", 2);
    combo->setHeight(50);
    combo->doLayout();
    EXPECT_EQ(20, combo->getHeight());
    combo->setParameter("height", "30");
    combo->doLayout();
    EXPECT_EQ(30, combo->getHeight());
    EXPECT_EQ(30, combo->getTextField()->getHeight());
    EXPECT_EQ(104, combo->getTextField()->getWidth());
    EXPECT_EQ(104, combo->getExpandButton()->getLeft());
}

// This combo skips make(), so it has no list part. Getters must return their empty values: -1, 0
// or an empty string.
TEST_F(CComboBoxGuiElement, withoutAListItemOperationsAreNeutral)
{
    auto* combo = dynamic_cast<QM::CComboBoxGuiElement*>(
        OgreExt::GuiManager::getSingleton().createGuiElement("ComboBox", "CO/NoList")->getOverlayElement());
    EXPECT_EQ(-1, combo->addItem(u"x"));
    EXPECT_EQ(0, combo->getItemCount());
    EXPECT_EQ(-1, combo->getSelectIndex());
    EXPECT_EQ(OgreExt::StringW(), combo->getItem(0));
    // These two calls have no result to compare; the test requires that they return normally
    // without a list.
    combo->setSelectIndex(0);
    combo->removeAll();
}

// Only the combo is destroyed by name. Its parts, named after it, and the rows inside the list
// have to go with it, or their names would stay taken in the overlay manager.
TEST_F(CComboBoxGuiElement, destroyingTheComboDestroysItsPartsAndTheListsRows)
{
    QM::CComboBoxGuiElement* combo = show("CO/Gone", 3);
    window().click(150, 110);
    window().render();
    // The name is copied while the row still exists, because the element cannot be asked after the
    // combo is destroyed.
    const std::string row = combo->getList()->getElementGui(0)->getName();
    OgreExt::GuiManager::getSingleton().destroyGuiElement("CO/Gone");
    window().render();
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    for (const std::string& name : {std::string("CO/Gone/textField"), std::string("CO/Gone/expandButton"),
                                    std::string("CO/Gone/listField"), row})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(manager.hasOverlayElement(name));
    }
}

// Selecting by index updates the text field without any click or overlay.
TEST_F(CComboBoxGuiElement, setSelectIndexShowsTheChosenCaption)
{
    QM::CComboBoxGuiElement* combo = make("CO/Select", 3);
    combo->setSelectIndex(1);
    EXPECT_EQ(1, combo->getSelectIndex());
    EXPECT_EQ(OgreExt::StringW(u"choice1"), OgreExt::WideText::fromDisplay(combo->getTextField()->getCaption()));
    // Item 1 is the selected one, so its new text must also show up in the selected caption.
    combo->setItem(1, u"renamed");
    EXPECT_EQ(OgreExt::StringW(u"renamed"), combo->getSelectedCaption());
    combo->removeItem(0);
    EXPECT_EQ(2, combo->getItemCount());
}
