#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CPopupMenuGuiElement.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiManager.h>

#include <OgreOverlayManager.h>

#include <string>
#include <vector>

namespace
{
// The commands the top menu reported, and whether it was still shown then.
struct ChoiceLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        commands.push_back(event->getActionCommand());
        menuShown.push_back(menu->isVisible());
    }
    QM::CPopupMenuGuiElement* menu = nullptr;
    std::vector<std::string> commands;
    std::vector<bool> menuShown;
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
        for (const char* name : {"PM/A", "PM/B", "PM/C", "PM/D"})
            items.push_back(item(top, name));
        sub = menu("PM/Sub", 120, 0);
        item(sub, "PM/S1");
        deep = menu("PM/Deep", 120, 0);
        item(deep, "PM/Choice");
        sub->addChild(deep);
        top->addChild(sub);
        log.menu = top;
        top->addActionListener(&log);
        window().overlay("PM/Overlay")->add2D(top);
        top->hide();
        return top;
    }

    QM::CPopupMenuGuiElement* top = nullptr;
    QM::CPopupMenuGuiElement* sub = nullptr;
    QM::CPopupMenuGuiElement* deep = nullptr;
    std::vector<Ogre::OverlayElement*> items;
    ChoiceLog log;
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
    const Place places[] = {{items[0], 2, 2},  {items[1], 2, 22}, {items[2], 2, 42},
                            {items[3], 100, 0}, {subItem, 100, 20}};
    for (const Place& p : places)
    {
        SCOPED_TRACE(p.item->getName());
        EXPECT_FLOAT_EQ(p.left, p.item->getLeft());
        EXPECT_FLOAT_EQ(p.top, p.item->getTop());
        EXPECT_FLOAT_EQ(98, p.item->getWidth());
    }
    EXPECT_FLOAT_EQ(64, top->getHeight());

    window().moveTo(250, 130);   // the item of Sub: Sub opens to its right
    ASSERT_TRUE(sub->isVisible());
    EXPECT_EQ(subItem, top->getSelectedItem());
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

    window().moveTo(350, 150);   // the item of Deep
    ASSERT_TRUE(deep->isVisible());
    window().click(470, 150);    // Choice
    EXPECT_EQ((std::vector<std::string>{"PM/Choice"}), log.commands);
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
    EXPECT_EQ("Test/Blue", items[0]->getMaterialName());
    EXPECT_EQ("Test/Green", items[1]->getMaterialName());
    window().moveTo(101, 163);   // the bottom border: nothing changes
    EXPECT_EQ(items[1], top->getSelectedItem());
}

TEST_F(CPopupMenuGuiElement, opensInsideTheScreen)
{
    makeChain();
    struct Case { Ogre::Real x, y; Ogre::Real left, top; };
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
    EXPECT_TRUE(overlays.hasOverlayElement("PM/A"));
    EXPECT_TRUE(overlays.hasOverlayElement("PM/Sub"));
    EXPECT_FALSE(overlays.hasOverlayElement("PM/Sub/SubMenuElement"));
    EXPECT_FALSE(sub->hasActionListener(top));

    top->removeChild("PM/NoSuchChild");   // changes nothing
    EXPECT_EQ(0u, top->getNumChildren());
}
