/*
 * Tests the older list box, which keeps one element per item and selects when the mouse button
 * goes down, not on a full click. The plug-in has no factory for it, so SetUp() registers one for
 * a small subclass and make() creates lists through it. The lists report to the shared log, while
 * selected() reads the selection from the list it is given. Tests that use the mouse put the list
 * in an overlay and render it first; the others call the list directly and arrange it with
 * doLayout() where the view matters.
 */
#include "GuiPluginWindow.h"
#include "SelectionLog.h"

#include "QMGuiCtrls/CListBoxGuiElementOld.h"
#include "QMGuiCtrls/ElementFactory.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/InputEvent.h>

namespace
{
using Event = SelectionLog::Event;

// The old list has no factory in the plug-in; the tests make it through one of their own.
struct OldList : QM::CListBoxGuiElementOld
{
    // Shared by the factory and getTypeName(): the two must agree, or an element could not be
    // destroyed by the factory that made it.
    static constexpr char TestTypeName[] = "TestListBoxOld";
    using QM::CListBoxGuiElementOld::CListBoxGuiElementOld;
    // The engine destroys an element through the factory of its type name.
    const Ogre::String& getTypeName() const override
    {
        // Static because the function returns a reference, which must stay valid after the call.
        static const Ogre::String name(TestTypeName);
        return name;
    }
};

// A 100 × 100 list at (100, 100) of 20-unit text items: item i spans y 100 + 20 i.
class CListBoxGuiElementOld : public GuiPluginTest
{
protected:
    void SetUp() override
    {
        GuiPluginTest::SetUp();
        // A skip in the base SetUp() ends only that function, so this one has to check for itself
        // before it uses the manager.
        if (IsSkipped())
            return;
        OgreExt::GuiManager& manager = OgreExt::GuiManager::getSingleton();
        // SetUp() runs before every test but the manager keeps its factories, so the flag limits
        // the registration to once per process.
        static bool registered = false;
        if (!registered)
        {
            manager.addGuiElementFactory(new ElementFactory<OldList, OldList::TestTypeName>());
            registered = true;
        }
    }

    OldList* make(const std::string& name, int items)
    {
        auto* list = dynamic_cast<OldList*>(
            OgreExt::GuiManager::getSingleton().createGuiElement(OldList::TestTypeName, name)->getOverlayElement());
        list->setMetricsMode(Ogre::GMM_PIXELS);
        list->setPosition(100, 100);
        list->setDimensions(100, 100);
        list->setParameter("item_element", "T/Text");
        for (int i = 0; i < items; ++i)
            list->addItem(OgreExt::WideText::toWide("item" + std::to_string(i)));
        // Added last, so that filling the list is not logged.
        list->addActionListener(&log);
        return list;
    }

    std::vector<int> selected(OldList* list) const
    {
        std::vector<int> indexes;
        list->getSelectedIndexes(indexes);
        return indexes;
    }

    SelectionLog log;
};
}

TEST_F(CListBoxGuiElementOld, selectsOnPressAndCtrlTogglesFromTheWindow)
{
    OldList* list = make("LBO/Press", 6);
    window().overlay("LBO/Press/Overlay")->add2D(list);
    window().render();
    // getElementGui() counts items here, not visible rows, so these names stay with items 1 and 3.
    const std::string one = list->getElementGui(1)->getName();
    const std::string three = list->getElementGui(3)->getName();
    const int left = OgreExt::InputEvent::BUTTON0_MASK;

    // y 130 is the middle of item 1, which spans 120 to 140. The checks come before release(), so
    // they prove that the press alone selects.
    window().press(150, 130);
    EXPECT_EQ(std::vector<int>{1}, selected(list));
    EXPECT_EQ(1, list->getSelectIndex());
    // Selecting one item sends two events for it, first with 0 and then with the button's mask,
    // even though nothing was selected before.
    EXPECT_EQ((std::vector<Event>{{one, 0}, {one, left}}), log.events);
    window().release(150, 130);

    log.events.clear();
    window().key(SDL_SCANCODE_LCTRL, true);
    window().press(150, 170);
    window().release(150, 170);
    EXPECT_EQ((std::vector<int>{1, 3}), selected(list));
    EXPECT_EQ(3, list->getSelectIndex());
    EXPECT_EQ((std::vector<Event>{{three, 0}, {three, left}}), log.events);
    // Ctrl is still down and item 1 is already selected, so this press takes it out and leaves
    // item 3.
    window().press(150, 130);
    window().release(150, 130);
    window().key(SDL_SCANCODE_LCTRL, false);
    EXPECT_EQ(std::vector<int>{3}, selected(list));

    // A plain press drops the others: a deselection event first.
    log.events.clear();
    window().press(150, 110);
    window().release(150, 110);
    EXPECT_EQ(std::vector<int>{0}, selected(list));
    const std::string zero = list->getElementGui(0)->getName();
    EXPECT_EQ((std::vector<Event>{{three, 0}, {zero, 0}, {zero, left}}), log.events);
}

TEST_F(CListBoxGuiElementOld, shiftSelectsTheRangeFromTheSelectIndex)
{
    OldList* list = make("LBO/Range", 6);
    // Sets the start of the range without the mouse. The shift press at y 170 then hits item 3, so
    // 1 to 3 are selected and the select index stays at 1.
    list->setSelectIndex(1);
    window().overlay("LBO/Range/Overlay")->add2D(list);
    window().render();
    window().key(SDL_SCANCODE_LSHIFT, true);
    window().press(150, 170);
    window().release(150, 170);
    window().key(SDL_SCANCODE_LSHIFT, false);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), selected(list));
    EXPECT_EQ(1, list->getSelectIndex());
}

TEST_F(CListBoxGuiElementOld, removingAnItemMovesTheSelectIndexAndTheView)
{
    struct Case { int select; int first; int removed; int selectAfter; int firstAfter; };
    // With item 2 selected, removing an item before it moves the index down to 1, removing the
    // item itself gives -1, and removing one after it changes nothing.
    const Case cases[] = {
        {2, 0, 1, 1, 0},
        {2, 0, 2, -1, 0},
        {2, 0, 3, 2, 0},
        // Scrolled: the first shown item moves up whatever the removed index.
        {2, 3, 5, 2, 2},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        OldList* list = make("LBO/Remove" + std::to_string(n++), 8);
        list->setSelectIndex(c.select);
        if (c.first > 0)
        {
            // Item 7 is the last of eight and five fit, so the view starts at 7 - 4 = 3 once the
            // list is arranged.
            list->enforceShowItem(7);
            list->doLayout();
            // Fatal, because the check on the first shown item after the removal means nothing
            // from another starting view.
            ASSERT_EQ(c.first, list->getFirstShownItem());
        }
        list->removeItem(c.removed);
        EXPECT_EQ(7, list->getItemCount());
        EXPECT_EQ(c.selectAfter, list->getSelectIndex());
        EXPECT_EQ(c.firstAfter, list->getFirstShownItem());
    }
}

TEST_F(CListBoxGuiElementOld, arrangementFitsItemsAndBringsTheWantedItemIntoView)
{
    OldList* list = make("LBO/Arrange", 10);
    list->doLayout();
    EXPECT_EQ(0, list->getFirstShownItem());
    EXPECT_EQ(4, list->getLastShownItem());
    // Items out of view keep their elements, only hidden: item 4 is the last of the five that fit,
    // at 4 * 20 = 80, and item 5 is the first hidden one.
    EXPECT_TRUE(list->getElementGui(4)->isVisible());
    EXPECT_FALSE(list->getElementGui(5)->isVisible());
    EXPECT_EQ(80, list->getElementGui(4)->getTop());

    list->enforceShowItem(7);
    list->doLayout();
    EXPECT_EQ(7, list->getLastShownItem());
    EXPECT_EQ(3, list->getFirstShownItem());
    // Tops are counted from the first shown item, so after scrolling item 3 stands at 0.
    EXPECT_EQ(0, list->getElementGui(3)->getTop());
    EXPECT_FALSE(list->getElementGui(2)->isVisible());

    // Items keep their own left position and take the rest of the width.
    struct Case { Ogre::Real left; Ogre::Real width; };
    // At left 10 the item gets the remaining 100 - 10 = 90. At 100 or beyond nothing remains, and
    // the item falls back to the full width of 100 instead of zero or a negative one.
    for (const Case& c : {Case{10, 90}, Case{100, 100}, Case{120, 100}})
    {
        list->getElementGui(4)->setLeft(c.left);
        list->doLayout();
        EXPECT_EQ(c.width, list->getElementGui(4)->getWidth()) << c.left;
    }
}

TEST_F(CListBoxGuiElementOld, setSelectedItemsSelectsEachWithoutTheOthersChanging)
{
    OldList* list = make("LBO/Set", 4);
    // Index 9 is past the four items and is left out of the count. The list has not been arranged
    // here, so selecting does not depend on a layout.
    EXPECT_EQ(2, list->setSelectedItems({0, 2, 9}));
    EXPECT_EQ((std::vector<int>{0, 2}), selected(list));
    list->resetSelections();
    EXPECT_TRUE(selected(list).empty());
}
