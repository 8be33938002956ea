/*
 * Checks a list whose items are ordinary child elements, covering item order, scrolling,
 * selection, removal and clicks. make() builds the list with a scroll bar and an event log, row()
 * makes loose elements from a template, and the tests add these as children. Items are numbered
 * against the order of adding, so the child added last is item 0, and the expected indexes depend
 * on this. Most tests call the list directly; the one that clicks through the window first needs
 * an overlay and a rendered frame.
 */
#include "GuiPluginWindow.h"
#include "SelectionLog.h"

#include "QMGuiCtrls/CCustomListBoxGuiElement.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/InputEvent.h>
#include <OgreExt/MouseEvent.h>
#include <OgreExt/ScrollBarGuiElement.h>
#include <OgreExt/ScrollEvent.h>

namespace
{
using Event = SelectionLog::Event;

// A 100 × 100 list at (100, 100) with a scroll bar.
class CCustomListBoxGuiElement : public GuiPluginTest
{
protected:
    // Returns a list without items or a parent. The log is hooked up here, so a test that wants
    // only later events clears it first.
    QM::CCustomListBoxGuiElement* make(const std::string& name)
    {
        auto* list = dynamic_cast<QM::CCustomListBoxGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("CustomListBox", name)->getOverlayElement());
        list->setMetricsMode(Ogre::GMM_PIXELS);
        list->setPosition(100, 100);
        list->setDimensions(100, 100);
        list->setParameter("scroll_bar", "T/Scroll");
        list->addActionListener(&log);
        return list;
    }

    // The row belongs to no list until the test adds it. At the default height of 20, five rows
    // fill the 100-unit view.
    static Ogre::OverlayElement* row(const std::string& name, Ogre::Real height = 20)
    {
        Ogre::OverlayElement* element = OgreExt::GuiManager::getSingleton()
                                            .createGuiElementFromTemplate("T/RowPanel", "", name, false)
                                            ->getOverlayElement();
        element->setHeight(height);
        return element;
    }

    // Wraps the output parameter in a return value, so a test can check the selection in one
    // expression.
    static std::vector<int> selected(QM::CCustomListBoxGuiElement* list)
    {
        std::vector<int> indexes;
        list->getSelectedIndexes(indexes);
        return indexes;
    }

    SelectionLog log;
};
}

// With n items, the child added at position k (from 0) is item n - 1 - k: A, added first of three,
// is 3 - 1 - 0 = 2.
TEST_F(CCustomListBoxGuiElement, theChildAddedLastIsTheTopItem)
{
    QM::CCustomListBoxGuiElement* list = make("CLB/Order");
    Ogre::OverlayElement* a = row("CLB/Order/A");
    Ogre::OverlayElement* b = row("CLB/Order/B");
    Ogre::OverlayElement* c = row("CLB/Order/C");
    for (Ogre::OverlayElement* child : {a, b, c})
        list->addChild(child);
    EXPECT_EQ(3, list->getItemCount());
    EXPECT_EQ(2, list->lookForElement(a));
    EXPECT_EQ(1, list->lookForElement(b));
    EXPECT_EQ(0, list->lookForElement(c));
    // The scroll bar is part of the list but not an item, so it has no index and is not in the
    // count of 3.
    EXPECT_EQ(-1, list->lookForElement(list->getScrollBar()));
    EXPECT_EQ(c, list->getElementGui(0));
    // Index 3 is one past the last item and gives null rather than an error.
    EXPECT_EQ(nullptr, list->getElementGui(3));
    EXPECT_EQ(OgreExt::WideText::toWide("Item"), list->getItemCaption(1));
    list->setItem(1, OgreExt::WideText::toWide("Bravo"));
    EXPECT_EQ(OgreExt::WideText::toWide("Bravo"), list->getItemCaption(1));
    // setItem() writes through to the child element itself; item 1 is B.
    EXPECT_EQ("Bravo", b->getCaption().asUTF8());
    list->doLayout();
    // Layout stacks the items in item order, each top being the sum of the heights above it: 0,
    // 20, 40.
    EXPECT_EQ(0, c->getTop());
    EXPECT_EQ(20, b->getTop());
    EXPECT_EQ(40, a->getTop());

    // Added before B, D follows B in item order.
    Ogre::OverlayElement* d = row("CLB/Order/D");
    // The child order becomes A, D, B, C. Read backwards that is C, B, D, A, which are items 0 to
    // 3.
    list->addChild(d, b);
    EXPECT_EQ(4, list->getItemCount());
    EXPECT_EQ(0, list->lookForElement(c));
    EXPECT_EQ(1, list->lookForElement(b));
    EXPECT_EQ(2, list->lookForElement(d));
    EXPECT_EQ(3, list->lookForElement(a));
}

// The bar works on a fixed total of 10000 whatever the real height. Four items of 50 make 200
// units, and the view shows 100 of them, so the range is 100 / 200 × 10000 = 5000.
TEST_F(CCustomListBoxGuiElement, scrollsInTenThousandthsOfTheItemsHeight)
{
    QM::CCustomListBoxGuiElement* empty = make("CLB/Empty");
    empty->doLayout();
    OgreExt::ScrollBarGuiElement* bar = empty->getScrollBar();
    // Without items there is no height to take a share of, so all three values are 0, the total
    // included.
    EXPECT_EQ(0u, bar->getTopVisible());
    EXPECT_EQ(0u, bar->getRange());
    EXPECT_EQ(0u, bar->getTotal());

    QM::CCustomListBoxGuiElement* list = make("CLB/Scroll");
    std::vector<Ogre::OverlayElement*> rows;
    for (int i = 0; i < 4; ++i)
    {
        rows.push_back(row("CLB/Scroll/" + std::to_string(i), 50));
        list->addChild(rows.back());
    }
    list->setAlwaysShowScrollbar(true);
    list->doLayout();
    bar = list->getScrollBar();
    EXPECT_EQ(0u, bar->getTopVisible());
    EXPECT_EQ(5000u, bar->getRange());
    EXPECT_EQ(10000u, bar->getTotal());

    // Position 5000 is half of the 200 units: two items are above the view.
    bar->setLimits(5000, 5000, 10000);
    // The handler is called by hand, so the event carries the same position, range and total that
    // were just set on the bar.
    OgreExt::ScrollEvent event(nullptr, OgreExt::ScrollEvent::SCROLL_PERFORMED, 0, 0, 5000, 5000, 10000);
    list->scrollPerformed(&event);
    EXPECT_EQ(2, list->getFirstShownItem());
    // Handling the scroll must leave the bar at the position it was given.
    EXPECT_EQ(5000u, bar->getTopVisible());
}

// For an item, each call flips its selection and reports twice. For an element that is not in the
// list, the second argument decides: false does nothing, true reports once without selecting.
TEST_F(CCustomListBoxGuiElement, selectByElementTogglesAnItemAndOnlyReportsOthers)
{
    QM::CCustomListBoxGuiElement* list = make("CLB/Toggle");
    Ogre::OverlayElement* a = row("CLB/Toggle/A");
    Ogre::OverlayElement* b = row("CLB/Toggle/B");
    list->addChild(a);
    list->addChild(b);
    // An event holds the element's name and the modifiers, which are 0 here because no mouse
    // button is involved.
    const Event bEvent{b->getName(), 0};

    list->selectByElement(b, false);
    EXPECT_TRUE(list->isElementSelected(b));
    EXPECT_EQ((std::vector<Event>{bEvent, bEvent}), log.events);
    log.events.clear();
    // The same call again deselects, and it is reported just as the selection was.
    list->selectByElement(b, false);
    EXPECT_FALSE(list->isElementSelected(b));
    EXPECT_EQ((std::vector<Event>{bEvent, bEvent}), log.events);

    log.events.clear();
    // Created but never added to the list, so it is not an item.
    Ogre::OverlayElement* stranger = row("CLB/Toggle/Stranger");
    list->selectByElement(stranger, false);
    EXPECT_TRUE(log.events.empty());
    list->selectByElement(stranger, true);
    EXPECT_EQ((std::vector<Event>{{stranger->getName(), 0}}), log.events);
    EXPECT_FALSE(list->isElementSelected(stranger));
}

// The select index steps back by one, from 1 to 0, and from 0 to -1, which means none. The item
// now at that index does not become selected: the index and the set of selected items are
// separate.
TEST_F(CCustomListBoxGuiElement, removingTheSelectedItemMovesTheSelectIndexUp)
{
    struct Case { int select; int selectAfter; };
    int n = 0;
    for (const Case& c : {Case{1, 0}, Case{0, -1}})
    {
        SCOPED_TRACE(n);
        const std::string name = "CLB/Remove" + std::to_string(n++);
        QM::CCustomListBoxGuiElement* list = make(name);
        std::vector<Ogre::OverlayElement*> rows;
        for (int i = 0; i < 3; ++i)
        {
            rows.push_back(row(name + "/" + std::to_string(i)));
            list->addChild(rows.back());
        }
        // The element is fetched before the removal, because the indexes shift afterwards.
        Ogre::OverlayElement* chosen = list->getElementGui(c.select);
        list->setSelectIndex(c.select);
        ASSERT_TRUE(list->isElementSelected(chosen));
        list->removeChild(chosen->getName());
        EXPECT_EQ(2, list->getItemCount());
        EXPECT_EQ(c.selectAfter, list->getSelectIndex());
        EXPECT_TRUE(selected(list).empty());
        EXPECT_EQ(-1, list->lookForElement(chosen));
    }
}

// Covers the whole path from a window click to the selection and the log, where the other tests
// call the list directly.
TEST_F(CCustomListBoxGuiElement, aClickFromTheWindowSelectsTheItemUnderTheMouse)
{
    QM::CCustomListBoxGuiElement* list = make("CLB/Click");
    Ogre::OverlayElement* a = row("CLB/Click/A");
    Ogre::OverlayElement* b = row("CLB/Click/B");
    list->addChild(a);
    list->addChild(b);
    window().overlay("CLB/Click/Overlay")->add2D(list);
    window().render();
    // B is on top (y 100..120), A below it.
    window().click(150, 130);
    EXPECT_TRUE(list->isElementSelected(a));
    EXPECT_FALSE(list->isElementSelected(b));
    EXPECT_EQ(1, list->getSelectIndex());
    ASSERT_FALSE(log.events.empty());
    // Unlike a direct selectByElement() call, a real click passes the mouse button on in the
    // modifiers.
    EXPECT_EQ((Event{a->getName(), OgreExt::InputEvent::BUTTON0_MASK}), log.events.back());
}

// The click went on to read the name of the item the listener had destroyed.
TEST_F(CCustomListBoxGuiElement, aListenerThatDestroysTheClickedItemEndsTheClick)
{
    // Destroys its target from inside the notification, while the list is still handling the
    // click.
    struct ItemDestroyer : OgreExt::ActionListener
    {
        void actionPerformed(OgreExt::ActionEvent* event) override
        {
            // Selecting an item can report the same name more than once, so the flag limits the
            // destruction to the first report.
            if (event != nullptr && event->getActionCommand() == name && !done)
            {
                done = true;
                OgreExt::GuiManager::getSingleton().destroyGuiElement(name);
            }
        }
        std::string name;
        bool done = false;
    } destroyer;
    QM::CCustomListBoxGuiElement* list = make("CLB/Gone");
    Ogre::OverlayElement* a = row("CLB/Gone/A");
    list->addChild(a);
    list->addChild(row("CLB/Gone/B"));
    // The name must be set before the click, as the listener compares each command with it.
    destroyer.name = a->getName();
    list->addActionListener(&destroyer);
    // The event is built by hand with A as its source, so the list needs neither an overlay nor a
    // rendered frame.
    OgreExt::MouseEvent click(OgreExt::GuiElement::from(a), OgreExt::MouseEvent::MOUSE_CLICKED, 0,
                              OgreExt::InputEvent::BUTTON0_MASK, 0.19f, 0.2f, OgreExt::InputEvent::BUTTON0_MASK, 1);
    list->mouseClicked(&click);
    EXPECT_TRUE(destroyer.done);
    // The remaining item is B.
    EXPECT_EQ(1, list->getItemCount());
    EXPECT_EQ(-1, list->lookForElement(a));
}
