/*
 * Checks popup menus: column layout, sub-menus that open on hover, placement on the screen, and
 * the way a choice travels to the top menu. Most tests build the same three-level chain, show it
 * at (100, 100), render a frame so that positions are current, and then steer the mouse by window
 * pixels. A listener on the top menu alone records what was chosen and whether the menu was still
 * visible. Two tests use a supplier that creates a sub-menu on demand and may destroy it on
 * release.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CPopupMenuGuiElement.h"
#include "QMGuiCtrls/CPopupMenuSupplier.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/EventProcessor.h>
#include <OgreExt/GuiManager.h>

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <string>
#include <vector>

namespace
{
// The commands the top menu reported, and whether it was still shown then.
struct MenuChoiceLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        // Both lists grow together, so entry i of one belongs to entry i of the other.
        commands.push_back(event->getActionCommand());
        menuShown.push_back(menu->isVisible());
    }
    // Must be set before the first event arrives, because the handler reads it without a check.
    QM::CPopupMenuGuiElement* menu = nullptr;
    std::vector<std::string> commands;
    std::vector<bool> menuShown;
};

// Hands out one sub-menu, "PM/Supplied" with the item "PM/SupChoice", made
// when asked for; on release it destroys it (with its item) or keeps it.
struct MenuSupplier : QM::CPopupMenuSupplier
{
    OgreExt::GuiElement* getSubMenu(OgreExt::GuiElement*) override
    {
        OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
        // The menu is cached, so repeated requests return the same one until a release destroys
        // it.
        if (made == nullptr)
        {
            made = gui.createGuiElement("QMPopupMenu", "PM/Supplied");
            Ogre::OverlayElement* menu = made->getOverlayElement();
            menu->setMetricsMode(Ogre::GMM_PIXELS);
            // Only the width is given; the height is left to the menu, which derives it from its
            // items.
            menu->setWidth(120);
            menu->setMaterialName("Test/Grey");
            Ogre::OverlayElement* choice = gui.createGuiElement("Panel", "PM/SupChoice")->getOverlayElement();
            choice->setMetricsMode(Ogre::GMM_PIXELS);
            choice->setHeight(20);
            choice->setMaterialName("Test/Blue");
            static_cast<Ogre::OverlayContainer*>(menu)->addChild(choice);
        }
        return made;
    }
    void releaseSubMenu(OgreExt::GuiElement* subMenu) override
    {
        // Every release is counted, even when the menu is kept, so that a test can demand exactly
        // one.
        ++released;
        if (!destroyOnRelease || subMenu != made)
            return;
        OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
        // The item is destroyed by its own call, separately from its menu. The pointer must then
        // be cleared, or the next request would return a destroyed element.
        gui.destroyGuiElement("PM/SupChoice");
        gui.destroyGuiElement("PM/Supplied");
        made = nullptr;
    }
    OgreExt::GuiElement* made = nullptr;
    bool destroyOnRelease = true;
    int released = 0;
};

class CPopupMenuGuiElement : public GuiPluginTest
{
protected:
    static Ogre::OverlayElement* make(const std::string& type, const std::string& name)
    {
        Ogre::OverlayElement* element =
            OgreExt::GuiManager::getSingleton().createGuiElement(type, name)->getOverlayElement();
        element->setMetricsMode(Ogre::GMM_PIXELS);
        return element;
    }

    // Sets up a pixel-sized menu with distinct colours for background and highlight, so a test can
    // tell them apart by pixel or by material name. The sub-menu template supplies the look of the
    // items that the menu generates for its sub-menus.
    static QM::CPopupMenuGuiElement* menu(const std::string& name, Ogre::Real width, Ogre::Real border)
    {
        auto* made = dynamic_cast<QM::CPopupMenuGuiElement*>(make("QMPopupMenu", name));
        made->setWidth(width);
        made->setBorderSize(border);
        made->setMaterialName("Test/Grey");
        made->setBorderMaterialName("Test/Grey");
        made->setParameter("select_material", "Test/Green");
        made->setParameter("sub_menu_template", "T/RowPanel");
        return made;
    }

    // An item gets a height but no width, since the menu stretches it to its column. Items are
    // placed in the order in which they are added.
    static Ogre::OverlayElement* item(QM::CPopupMenuGuiElement* parent, const std::string& name)
    {
        Ogre::OverlayElement* made = make("Panel", name);
        made->setHeight(20);
        made->setMaterialName("Test/Blue");
        parent->addChild(made);
        return made;
    }

    // Top (200 wide, border 2, two columns): A B C D and the item of Sub;
    // Sub (120 wide): S1 and the item of Deep; Deep (120 wide): Choice.
    QM::CPopupMenuGuiElement* makeChain()
    {
        top = menu("PM/Top", 200, 2);
        top->setColumnCount(2);
        // Only the four plain items are kept in the list, at indexes 0 to 3. The item for Sub is
        // generated by the menu and has to be looked up by name.
        for (const char* name : {"PM/A", "PM/B", "PM/C", "PM/D"})
            items.push_back(item(top, name));
        sub = menu("PM/Sub", 120, 0);
        item(sub, "PM/S1");
        deep = menu("PM/Deep", 120, 0);
        item(deep, "PM/Choice");
        // Adding a menu to a menu does not place it as a row; a generated item, named after the
        // sub-menu with "/SubMenuElement" added, stands in for it.
        sub->addChild(deep);
        top->addChild(sub);
        log.menu = top;
        // Only the top menu has the listener, so a choice made in Sub or Deep is recorded only if
        // it is passed up through the chain.
        top->addActionListener(&log);
        window().overlay("PM/Overlay")->add2D(top);
        // The chain starts closed, so each test opens it with its own call to show.
        top->hide();
        return top;
    }

    // These pointers are filled by makeChain and stay null in tests that build their own menu.
    QM::CPopupMenuGuiElement* top = nullptr;
    QM::CPopupMenuGuiElement* sub = nullptr;
    QM::CPopupMenuGuiElement* deep = nullptr;
    std::vector<Ogre::OverlayElement*> items;
    MenuChoiceLog log;
};
}

TEST_F(CPopupMenuGuiElement, twoColumnsAndASubMenuChainDeliverTheChoiceToTheTopMenu)
{
    makeChain();
    Ogre::OverlayElement* subItem = top->findChild("PM/Sub/SubMenuElement");
    ASSERT_NE(nullptr, subItem);
    EXPECT_FALSE(sub->isVisible());
    top->show(100, 100);
    window().render();

    // Five items in two columns: three rows; the second column starts at 0.
    struct Place { Ogre::OverlayElement* item; Ogre::Real left, top; };
    // Positions are relative to the menu. Each column is (200 - 2 * 2) / 2 = 98 wide, so the
    // second one begins at 2 + 98 = 100. Five items need three rows, which puts the fourth item at
    // the top of the second column.
    const Place places[] = {{items[0], 2, 2},  {items[1], 2, 22}, {items[2], 2, 42},
                            {items[3], 100, 0}, {subItem, 100, 20}};
    for (const Place& p : places)
    {
        SCOPED_TRACE(p.item->getName());
        EXPECT_FLOAT_EQ(p.left, p.item->getLeft());
        EXPECT_FLOAT_EQ(p.top, p.item->getTop());
        EXPECT_FLOAT_EQ(98, p.item->getWidth());
    }
    // Three rows of 20 plus a border of 2 above and below.
    EXPECT_FLOAT_EQ(64, top->getHeight());

    // Relative to the menu at (100, 100) the mouse is at (150, 30), in the second column's row
    // from 20 to 40.
    window().moveTo(250, 130);   // the item of Sub: Sub opens to its right
    ASSERT_TRUE(sub->isVisible());
    EXPECT_EQ(subItem, top->getSelectedItem());
    // Sub is placed relative to its parent, at the right edge of the item that opened it: 100 + 98
    // = 198. On the screen it therefore starts at (298, 120), which fixes the pixels used below.
    EXPECT_FLOAT_EQ(198, sub->getLeft());
    EXPECT_FLOAT_EQ(20, sub->getTop());

    window().render();
    struct Probe { int x, y; Ogre::ColourValue colour; };
    const Probe probes[] = {
        {110, 110, Ogre::ColourValue::Blue},                // A
        {101, 101, Ogre::ColourValue(0.5f, 0.5f, 0.5f)},   // the top menu's border
        {250, 130, Ogre::ColourValue::Green},               // the highlighted item of Sub
        {350, 130, Ogre::ColourValue::Blue},                // S1, beside it
        {350, 150, Ogre::ColourValue(0.5f, 0.5f, 0.5f)},   // the item of Deep
        {90, 90, Ogre::ColourValue::Black},
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_TRUE(GuiPluginWindow::near(p.colour, window().pixel(p.x, p.y)));
    }

    // Sub has no border, so its second row covers y 140 to 160. Deep opens at x 298 + 120 = 418,
    // which is why the click at 470 hits Choice.
    window().moveTo(350, 150);   // the item of Deep
    ASSERT_TRUE(deep->isVisible());
    window().click(470, 150);    // Choice
    // The command is the name of the clicked item, unchanged by its way through two parent menus,
    // and it arrives once.
    EXPECT_EQ((std::vector<std::string>{"PM/Choice"}), log.commands);
    // The menu is already hidden when the listener runs, so a handler may rely on the menu being
    // closed.
    EXPECT_EQ((std::vector<bool>{false}), log.menuShown);
    EXPECT_FALSE(deep->isVisible());
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(top->isVisible());
}

TEST_F(CPopupMenuGuiElement, clickOnAnItemHidesTheMenuThenReportsIt)
{
    makeChain();
    top->show(100, 100);
    window().render();
    // This is (10, 50) within the menu, inside the third row, which runs from 42 to 62.
    window().click(110, 150);   // C
    EXPECT_EQ((std::vector<std::string>{"PM/C"}), log.commands);
    EXPECT_EQ((std::vector<bool>{false}), log.menuShown);
}

TEST_F(CPopupMenuGuiElement, hoverMovesTheHighlightAndGivesTheMaterialBack)
{
    makeChain();
    top->show(100, 100);
    window().render();
    window().moveTo(110, 110);   // A
    EXPECT_EQ("Test/Green", items[0]->getMaterialName());
    window().moveTo(110, 130);   // B
    // The highlight replaces an item's material, so the menu has to remember the original and
    // restore it when the selection moves on.
    EXPECT_EQ("Test/Blue", items[0]->getMaterialName());
    EXPECT_EQ("Test/Green", items[1]->getMaterialName());
    // The point is (1, 63) within the menu, beyond the last row, and the selection has to survive
    // it.
    window().moveTo(101, 163);   // the bottom border: nothing changes
    EXPECT_EQ(items[1], top->getSelectedItem());
}

TEST_F(CPopupMenuGuiElement, opensInsideTheScreen)
{
    makeChain();
    struct Case { Ogre::Real x, y; Ogre::Real left, top; };
    // The menu is 200 by 64 pixels on an 800 by 600 screen. At x 700 it would end at 900, so it
    // moves to 700 - 200 = 500; at y 580 it would end at 644, so it moves to 580 - 64 = 516.
    const Case cases[] = {
        {100, 100, 100, 100},
        {0.5f, 0.5f, 400, 300},    // screen fractions on a pixel menu
        {0.5f, 300, 0.5f, 300},    // only both inside (-1, 1) are fractions
        {700, 100, 500, 100},      // flips left of the point
        {100, 580, 100, 516},      // flips above it
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The menu stays visible from one case to the next, so show must also place a menu that is
        // already open.
        top->show(c.x, c.y);
        EXPECT_TRUE(top->isVisible());
        EXPECT_FLOAT_EQ(c.left, top->getLeft());
        EXPECT_FLOAT_EQ(c.top, top->getTop());
    }
}

TEST_F(CPopupMenuGuiElement, removeAllKeepsTheItemsAndDestroysGeneratedOnes)
{
    makeChain();
    top->removeAll();
    EXPECT_EQ(0u, top->getNumChildren());
    EXPECT_EQ(nullptr, top->getSelectedItem());
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    // Removal detaches the caller's elements without destroying them, so whoever made them still
    // has to do that. The generated item belongs to the menu and goes with the link to its
    // sub-menu.
    EXPECT_TRUE(overlays.hasOverlayElement("PM/A"));
    EXPECT_TRUE(overlays.hasOverlayElement("PM/Sub"));
    EXPECT_FALSE(overlays.hasOverlayElement("PM/Sub/SubMenuElement"));
    // Were the top menu still listening, a choice in the detached Sub would go on reaching it.
    EXPECT_FALSE(sub->hasActionListener(top));

    // Ogre's own container throws for an unknown child name; this one has to ignore it.
    top->removeChild("PM/NoSuchChild");   // changes nothing
    EXPECT_EQ(0u, top->getNumChildren());
}

TEST_F(CPopupMenuGuiElement, aChoiceInASuppliedSubMenuReachesTheTopMenuAndClosesIt)
{
    for (bool destroyOnRelease : {true, false})
    {
        SCOPED_TRACE(destroyOnRelease ? "the supplier destroys it" : "the supplier keeps it");
        MenuSupplier supplier;
        supplier.destroyOnRelease = destroyOnRelease;
        // The local variable hides the helper of the same name, hence the explicit this.
        QM::CPopupMenuGuiElement* menu = this->menu("PM/Top", 200, 0);
        item(menu, "PM/X");
        Ogre::OverlayElement* supplied = make("Panel", "PM/Sup");
        supplied->setHeight(20);
        supplied->setMaterialName("Test/Blue");
        // A plain panel is registered as an item that opens a sub-menu, but no menu is attached to
        // it. The supplier is asked for one when the mouse reaches the item.
        menu->addChildSubMenu(supplied);
        menu->addMenuSupplier(&supplier);
        MenuChoiceLog choices;
        choices.menu = menu;
        menu->addActionListener(&choices);
        window().overlay("PM/Overlay")->add2D(menu);
        menu->show(100, 100);
        window().render();

        // With no border the second row covers y 120 to 140, and the supplied menu starts at x 100
        // + 200 = 300, so the click below lands on its only item.
        window().moveTo(150, 130);   // PM/Sup: the supplied menu opens to its right
        ASSERT_NE(nullptr, supplier.made);
        ASSERT_TRUE(supplier.made->getOverlayElement()->isVisible());
        window().click(350, 130);    // PM/SupChoice
        EXPECT_EQ((std::vector<std::string>{"PM/SupChoice"}), choices.commands);
        EXPECT_EQ((std::vector<bool>{false}), choices.menuShown);
        EXPECT_FALSE(menu->isVisible());
        // Choosing an item closes the whole chain, and that must release the supplied menu once,
        // not once per closing step.
        EXPECT_EQ(1, supplier.released);
        EXPECT_EQ(destroyOnRelease, !Ogre::OverlayManager::getSingleton().hasOverlayElement("PM/Supplied"));

        // The listener and the supplier are local to this round, and the next round creates
        // elements with the same names, so the listener is removed and the window cleared before
        // the round ends.
        menu->removeActionListener(&choices);
        window().clear();
    }
}

TEST_F(CPopupMenuGuiElement, aSuppliedSubMenuDestroyedWhileOpenIsNotTouchedAgain)
{
    MenuSupplier supplier;
    QM::CPopupMenuGuiElement* menu = this->menu("PM/Top", 200, 0);
    item(menu, "PM/X");
    Ogre::OverlayElement* supplied = make("Panel", "PM/Sup");
    supplied->setHeight(20);
    menu->addChildSubMenu(supplied);
    menu->addMenuSupplier(&supplier);
    window().overlay("PM/Overlay")->add2D(menu);
    menu->show(100, 100);
    window().render();
    window().moveTo(150, 130);
    ASSERT_NE(nullptr, supplier.made);
    // The supplier takes its menu away behind the popup's back.
    supplier.releaseSubMenu(supplier.made);
    // Moving to another item makes the popup close its open sub-menu, which no longer exists. That
    // the selection still changes to PM/X shows that the move was handled to the end.
    window().moveTo(150, 110);   // PM/X: closing the supplied menu finds it gone
    EXPECT_EQ(menu->findChild("PM/X"), menu->getSelectedItem());
    EXPECT_TRUE(menu->isVisible());
}

TEST_F(CPopupMenuGuiElement, menuClosesWhenTheKeyFocusMovesAway)
{
    makeChain();
    top->show(100, 100);
    window().render();
    window().moveTo(250, 130);   // Sub opens; the top menu keeps the focus
    ASSERT_TRUE(sub->isVisible());
    OgreExt::EventDispatcher& dispatcher = OgreExt::EventProcessor::getSingletonPtr()->getDispatcher();
    // The focus has to stay with the top menu while Sub is open. If Sub took it, opening a
    // sub-menu would itself count as focus moving away and close the chain.
    EXPECT_EQ(OgreExt::GuiElement::from(top), dispatcher.getKeyFocus());
    // A press alone moves the focus, without a full click. The chain closes from the top menu
    // down, and no command may be reported because nothing was chosen.
    window().press(20, 20);      // outside every menu
    EXPECT_FALSE(top->isVisible());
    EXPECT_FALSE(sub->isVisible());
    EXPECT_TRUE(log.commands.empty());
}
