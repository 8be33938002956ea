/*
 * Tests TreeGuiElement, which shows a tree of items through a flat list box, one entry per visible
 * item. Most tests run without a display: they build items, open and close them, and compare the
 * visible order as a string of names. The last test opens a window and sends real mouse and key
 * input through the same path. The list box has only five row elements, so items are bound to rows
 * as they scroll into view and lose them again. The tree finds the list box and the row template
 * by name, so both must be made before it.
 */
#include "TreeGuiElement.h"

#include "GuiHeadless.h"
#include "GuiScriptWindow.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/CursorOverlay.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/ScrollEvent.h>
#include <QMGuiCtrls/CCheckBoxGuiElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/QuillmarGuiPlugin.h>

#include <OgreException.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
struct ActionLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        // A null event is recorded as -1 and adds no command, so the two vectors do not run in
        // step.
        modifiers.push_back(event ? event->getModifiers() : -1);
        if (event)
            commands.push_back(event->getActionCommand());
    }
    std::vector<int> modifiers;
    std::vector<std::string> commands;
};

// The row template "T/TreeRow": a 16-pixel expand box (a check box)
// followed by a caption panel; and the 100-pixel list box "Tree/List" that
// shows five 20-pixel rows of it.
QM::CListBoxGuiElementNew* makeTreeList()
{
    QM::QuillmarGuiPlugin().initialise();
    auto& manager = OgreExt::GuiManager::getSingleton();
    auto* row = static_cast<Ogre::OverlayContainer*>(
        manager.createGuiElement("Panel", "T/TreeRow", true)->getOverlayElement());
    // Pixel metrics come before the sizes, because Ogre reads the numbers by the mode in force; in
    // relative mode 100 would mean a hundred screen widths.
    row->setMetricsMode(Ogre::GMM_PIXELS);
    row->setDimensions(100, 20);
    Ogre::OverlayElement* box = manager.createGuiElement("CheckBox", "T/TreeRow/Box", true)->getOverlayElement();
    box->setMetricsMode(Ogre::GMM_PIXELS);
    box->setDimensions(16, 16);
    // The tests reach this box as child element 0 of an item and the caption as child element 1.
    row->addChild(box);
    Ogre::OverlayElement* caption = manager.createGuiElement("Panel", "T/TreeRow/Caption", true)->getOverlayElement();
    caption->setMetricsMode(Ogre::GMM_PIXELS);
    caption->setPosition(16, 0);
    caption->setDimensions(80, 20);
    row->addChild(caption);

    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(
        manager.createGuiElement("ListBox", "Tree/List")->getOverlayElement());
    list->setMetricsMode(Ogre::GMM_PIXELS);
    // 100 pixels of height over rows of 20 gives the five row elements the tests count on.
    list->setDimensions(100, 100);
    return list;
}

class TreeGuiElementTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list = makeTreeList();
        tree = std::make_unique<TreeGuiElement>("Tree/List", "T/TreeRow");
        tree->addActionListener(&log);
    }
    // Members die in reverse order, so the log would go before the tree that was given its
    // address; the tree is therefore destroyed here, while the list and the log still exist.
    void TearDown() override { tree.reset(); }

    TreeGuiItem* add(TreeGuiItem* parent, const std::string& name)
    {
        TreeGuiItem* item = tree->addChildItem(parent);
        // Items carry no name of their own, so the test keeps one per pointer for rows() to print.
        names[item] = name;
        return item;
    }
    // The visible items in list order; also checks that the list has one
    // entry per visible item.
    std::string rows()
    {
        EXPECT_EQ(int(tree->getRows().size()), list->getItemCount());
        std::string text;
        for (TreeGuiItem* item : tree->getRows())
            text += (text.empty() ? "" : " ") + names[item];
        return text;
    }

    GuiHeadless gui;
    QM::CListBoxGuiElementNew* list = nullptr;
    std::unique_ptr<TreeGuiElement> tree;
    std::map<TreeGuiItem*, std::string> names;
    ActionLog log;
};
}

TEST_F(TreeGuiElementTest, expandingListsVisibleDescendantsDepthFirst)
{
    TreeGuiItem* p = add(tree->getRoot(), "P");
    TreeGuiItem* c1 = add(p, "c1");
    TreeGuiItem* c2 = add(p, "c2");
    add(p, "c3");
    add(c1, "d1");
    add(c1, "d2");
    add(c2, "e1");
    add(tree->getRoot(), "Q");
    // The root itself is not listed, and its children show without it being opened.
    EXPECT_EQ("P Q", rows());

    // Opened while hidden: they show their children as soon as P opens.
    tree->expandItem(c1, true, false);
    tree->expandItem(c2, true, false);
    // P's descendants go in between P and Q, each child followed by its own open subtree. The
    // items c1 and c2 were already open, so d1, d2 and e1 come in with them.
    tree->expandItem(p, true, false);
    EXPECT_EQ("P c1 d1 d2 c2 e1 c3 Q", rows());

    tree->expandItem(c1, false, false);
    EXPECT_EQ("P c1 c2 e1 c3 Q", rows());

    // Closing P closes everything below it.
    tree->expandItem(p, false, false);
    EXPECT_EQ("P Q", rows());
    tree->expandItem(p, true, false);
    EXPECT_EQ("P c1 c2 c3 Q", rows());
    // It was open when P was closed, so closing P must have reset it and not merely hidden it.
    EXPECT_FALSE(c2->isExpanded());

    // The third argument opens the whole subtree, which brings back c1 and c2 with their children.
    tree->expandItem(p, true, true);
    EXPECT_EQ("P c1 d1 d2 c2 e1 c3 Q", rows());
    tree->expandItem(p, true, false);   // open again: nothing listed twice
    EXPECT_EQ("P c1 d1 d2 c2 e1 c3 Q", rows());
}

TEST_F(TreeGuiElementTest, childOfAnOpenItemIsAppendedUntilReopened)
{
    TreeGuiItem* p = add(tree->getRoot(), "P");
    add(p, "c1");
    add(tree->getRoot(), "Q");
    tree->expandItem(p, true, false);
    add(p, "c2");
    // The new child goes to the end of the list, behind Q, although it belongs to P; the order is
    // put right when P is closed and opened again.
    EXPECT_EQ("P c1 Q c2", rows());
    tree->expandItem(p, false, false);
    tree->expandItem(p, true, false);
    // It appears once, so closing P also took out the entry that stood apart from P's other
    // children.
    EXPECT_EQ("P c1 c2 Q", rows());
}

TEST_F(TreeGuiElementTest, removingAnItemTakesItsSubtreeOut)
{
    TreeGuiItem* p = add(tree->getRoot(), "P");
    TreeGuiItem* c1 = add(p, "c1");
    add(c1, "d1");
    add(p, "c2");
    add(tree->getRoot(), "Q");
    tree->expandItem(p, true, true);
    ASSERT_EQ("P c1 d1 c2 Q", rows());
    // Forgets what building and opening the tree reported, so that the first entry below comes
    // from removeItem.
    log.modifiers.clear();

    tree->removeItem(c1, p);
    EXPECT_EQ("P c2 Q", rows());
    EXPECT_EQ(1u, p->getChildren().size());
    EXPECT_FALSE(log.modifiers.empty());
    // The listeners hear of the removal through a null event, which the log keeps as -1.
    EXPECT_EQ(-1, log.modifiers.front());

    // With P goes its remaining child c2, leaving Q alone.
    tree->removeItem(p, tree->getRoot());
    EXPECT_EQ("Q", rows());
    tree->clear();
    EXPECT_EQ("", rows());
    EXPECT_TRUE(tree->getRowItems().empty());
}

TEST_F(TreeGuiElementTest, rowsAreBoundToTheShownWindowAndKeepColours)
{
    std::vector<TreeGuiItem*> items;
    for (int i = 0; i < 8; ++i)
        items.push_back(add(tree->getRoot(), "i" + std::to_string(i)));
    // Binds the items to the row elements: of eight items, the first five get one and the others
    // have a null row.
    tree->layout();
    ASSERT_EQ(5, list->getMaxGuiElements());
    for (int k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(k);
        ASSERT_NE(nullptr, items[k]->getRow());
        EXPECT_EQ(list->getElementGui(k), items[k]->getRow());
        EXPECT_FLOAT_EQ(0, items[k]->getRow()->getLeft());
    }
    EXPECT_EQ(nullptr, items[5]->getRow());
    EXPECT_EQ(5u, tree->getRowItems().size());
    // The colour is set on the row's caption element, not on the item, so the item has to take it
    // over when it loses the row.
    items[0]->getChildElement(1)->setColour(Ogre::ColourValue::Red);

    // Scrolls to entry 3 of 8 with five shown, so items 3 to 7 now use row elements 0 to 4.
    OgreExt::ScrollEvent down(nullptr, 0, 0, 0, 3, 5, 8);
    list->scrollPerformed(&down);
    EXPECT_EQ(nullptr, items[0]->getRow());
    EXPECT_EQ(Ogre::ColourValue::Red, items[0]->getColour());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(list->getElementGui(k), items[3 + k]->getRow()) << k;
    // Item 3 now uses the element that was coloured for item 0 and must not inherit its red.
    EXPECT_NE(Ogre::ColourValue::Red, items[3]->getChildElement(1)->getColour());

    OgreExt::ScrollEvent up(nullptr, 0, 0, 0, 0, 5, 8);
    list->scrollPerformed(&up);
    // Back at the top, item 0 hands its kept colour to the element again.
    EXPECT_EQ(Ogre::ColourValue::Red, items[0]->getChildElement(1)->getColour());
}

TEST_F(TreeGuiElementTest, childrenAreIndentedAndOnlyParentsShowAnExpandBox)
{
    TreeGuiItem* p = add(tree->getRoot(), "P");
    TreeGuiItem* c = add(p, "c");
    tree->expandItem(p, true, false);
    ASSERT_NE(nullptr, c->getRow());
    EXPECT_FLOAT_EQ(TreeGuiItem::INDENT_STEP, c->getRow()->getLeft());
    // The row is narrowed by as much as it is moved, so its right edge stays at 100.
    EXPECT_FLOAT_EQ(100 - TreeGuiItem::INDENT_STEP, c->getRow()->getWidth());
    EXPECT_TRUE(p->getChildElement(0)->isVisible());
    EXPECT_FALSE(c->getChildElement(0)->isVisible());
    // The caption of a row without box moves into the box's place.
    EXPECT_FLOAT_EQ(16, p->getChildElement(1)->getLeft());
    EXPECT_FLOAT_EQ(0, c->getChildElement(1)->getLeft());
    // The check box follows the open state even though the item was opened by code and not by a
    // click.
    EXPECT_TRUE(dynamic_cast<QM::CCheckBoxGuiElement*>(p->getChildElement(0))->getState());
}

TEST_F(TreeGuiElementTest, clickOnTheExpandBoxTogglesAndTellsListeners)
{
    TreeGuiItem* p = add(tree->getRoot(), "P");
    add(p, "c");
    tree->layout();
    log.modifiers.clear();
    auto click = [&] {
        // Looked up anew for each click, as the item may be bound to another row after the list
        // has changed. The event goes straight to the box, without a mouse position.
        OgreExt::GuiElement* box = OgreExt::GuiElement::from(p->getChildElement(0));
        OgreExt::ActionEvent event(box, 1001, "box", 0, 0);
        box->processActionEvent(&event);
    };
    click();
    EXPECT_EQ("P c", rows());
    click();
    EXPECT_EQ("P", rows());
    const std::vector<int> expected{TreeGuiElement::EXPANDED_MODIFIERS, TreeGuiElement::COLLAPSED_MODIFIERS};
    // Null events are left out; what remains must be one opening followed by one closing.
    std::vector<int> told;
    for (int m : log.modifiers)
        if (m != -1)
            told.push_back(m);
    EXPECT_EQ(expected, told);
}

TEST_F(TreeGuiElementTest, selectionMapsListEntriesToItems)
{
    TreeGuiItem* p = add(tree->getRoot(), "P");
    TreeGuiItem* q = add(tree->getRoot(), "Q");
    q->select(true);
    std::vector<TreeGuiItem*> selected;
    tree->getSelectedItems(selected);
    EXPECT_EQ(std::vector<TreeGuiItem*>{q}, selected);
    EXPECT_TRUE(q->isSelected());
    EXPECT_FALSE(p->isSelected());
    q->select(false);
    // The vector still holds Q from the call before, so this also shows that the old contents are
    // discarded.
    tree->getSelectedItems(selected);
    EXPECT_TRUE(selected.empty());
    // Null is answered and not followed: a null item has row index -1, and a null parent gets no
    // child.
    EXPECT_EQ(-1, tree->getRowIndex(nullptr));
    EXPECT_EQ(nullptr, tree->addChildItem(nullptr));
}

TEST_F(TreeGuiElementTest, anotherListMustExistAndBeAListBox)
{
    OgreExt::GuiManager::getSingleton().createGuiElement("Panel", "Tree/Panel");
    // The first name does not exist and the second is a panel; both must be refused with an
    // exception.
    for (const char* name : {"Tree/Missing", "Tree/Panel"})
    {
        SCOPED_TRACE(name);
        EXPECT_THROW(tree->setGuiContainerName(name), Ogre::Exception);
    }
    EXPECT_EQ(0, tree->countLitBoxes());
}

// The whole path under a display: a click pushed through SDL lands on the
// list box's row, and must still open or close the item whose expand box is
// under the mouse.
TEST(TreeGuiElement, realClicksOnExpandBoxesOpenAndCloseItemsDepthFirst)
{
    GuiScriptWindow window;
    if (!window.available())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // The game's cursor: the tree asks it where a click was.
    OgreExt::CursorOverlay cursor;
    QM::CListBoxGuiElementNew* list = makeTreeList();
    list->setPosition(100, 100);
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("TreeWindowTest");
    overlay->add2D(list);
    overlay->show();

    TreeGuiElement tree("Tree/List", "T/TreeRow");
    ActionLog log;
    tree.addActionListener(&log);
    std::map<TreeGuiItem*, std::string> names;
    auto add = [&](TreeGuiItem* parent, const std::string& name) {
        TreeGuiItem* item = tree.addChildItem(parent);
        names[item] = name;
        return item;
    };
    auto rows = [&] {
        std::string text;
        for (TreeGuiItem* item : tree.getRows())
            text += (text.empty() ? "" : " ") + names[item];
        return text;
    };
    // P holds c1 and c2, c1 holds d1, and Q stands beside P, so the closed tree shows two rows and
    // the fully open one five.
    TreeGuiItem* p = add(tree.getRoot(), "P");
    TreeGuiItem* c1 = add(p, "c1");
    add(c1, "d1");
    add(p, "c2");
    add(tree.getRoot(), "Q");
    tree.layout();
    window.frame();

    // Clicks the middle of the expand box of list row `row` at `indent`,
    // with the left Ctrl key held when `ctrl` is set.
    auto clickBox = [&](int row, int indent, bool ctrl) {
        // The list stands at (100, 100) and the box is 16 pixels wide, so 8 is its middle. Row 1
        // gives y = 100 + 20 + 8 = 128, and x grows by the row's indent.
        const int x = 100 + indent + 8;
        const int y = 100 + row * 20 + 8;
        // The cursor is put one pixel to the left and then moved by one, so that a real mouse
        // movement brings it onto the box before the button goes down.
        window.engine.input->setCursorPosition(float(x - 1) / GuiScriptWindow::WIDTH,
                                               float(y) / GuiScriptWindow::HEIGHT);
        window.moveBy(1, 0);
        if (ctrl)
        {
            window.key(true, SDL_SCANCODE_LCTRL);
            // A frame passes with the key down before the click, and the key is released only
            // after the frame that handles the click.
            window.frame();
        }
        window.button(true);
        window.button(false);
        window.frame();
        if (ctrl)
            window.key(false, SDL_SCANCODE_LCTRL);
        window.frame();
    };
    const int step = int(TreeGuiItem::INDENT_STEP);
    const int E = TreeGuiElement::EXPANDED_MODIFIERS;
    const int C = TreeGuiElement::COLLAPSED_MODIFIERS;
    struct Step
    {
        int row;
        int indent;
        bool ctrl;
        std::string rows;
        int told;
    };
    // The steps build on each other, each starting from the rows the one before left. A plain
    // click on P opens one level; with Ctrl it opens the whole subtree, so d1 appears at once.
    const Step steps[] = {
        {0, 0, false, "P c1 c2 Q", E},
        {1, step, false, "P c1 d1 c2 Q", E},
        {0, 0, false, "P Q", C},
        // Opened again, P shows its children closed.
        {0, 0, false, "P c1 c2 Q", E},
        {0, 0, false, "P Q", C},
        {0, 0, true, "P c1 d1 c2 Q", E},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.rows);
        log.modifiers.clear();
        log.commands.clear();
        // Taken before the click, which changes the rows.
        const std::string clickedRow = list->getElementGui(s.row)->getName();
        clickBox(s.row, s.indent, s.ctrl);
        EXPECT_EQ(s.rows, rows());
        EXPECT_EQ(int(tree.getRows().size()), list->getItemCount());
        // Steps on row 0 click P itself, so P is open exactly when opening was reported; the step
        // on row 1 clicks c1 and leaves P open.
        const bool open = s.row == 0 ? s.told == E : true;
        EXPECT_EQ(open, p->isExpanded());
        EXPECT_EQ(open, dynamic_cast<QM::CCheckBoxGuiElement*>(p->getChildElement(0))->getState());
        std::vector<int> told;
        // Real clicks can bring other events too, so only the two modifiers for opening and
        // closing are kept. Exactly one is expected, even where Ctrl opens c1 along with P.
        for (int m : log.modifiers)
            if (m == E || m == C)
                told.push_back(m);
        EXPECT_EQ(std::vector<int>{s.told}, told);
        // Below the first row the click belongs to the box alone: the tree's
        // listeners do not hear that row chosen.
        if (s.row >= 1)
        {
            EXPECT_EQ(0, std::count(log.commands.begin(), log.commands.end(), clickedRow));
        }
    }

    // A click on a caption chooses the item and opens nothing.
    window.engine.input->setCursorPosition(float(100 + 16 + 40 - 1) / GuiScriptWindow::WIDTH,
                                           float(100 + 4 * 20 + 10) / GuiScriptWindow::HEIGHT);
    window.moveBy(1, 0);
    window.button(true);
    window.button(false);
    window.frame();
    EXPECT_EQ("P c1 d1 c2 Q", rows());
    std::vector<TreeGuiItem*> selected;
    tree.getSelectedItems(selected);
    // Exactly one item must be selected before its name is looked up.
    ASSERT_EQ(1u, selected.size());
    EXPECT_EQ("Q", names[selected.front()]);
}
