/*
 * Checks a panel that keeps its children in the order they were added and draws them in that
 * order, whatever their names. The tests compare the child list with the z-orders after adding,
 * removing, moving and destroying children, and after copying a panel from a template or a clone.
 * GuiHeadless is created first in each test, before the overlay manager is used.
 */
#include "GuiHeadless.h"

#include "OgreExt/GuiManager.h"
#include "OgreExt/PanelGuiElement.h"

#include <OgreOverlay.h>

#include <gtest/gtest.h>

using namespace OgreExt;

namespace
{
// The cast is unchecked: it relies on the "Panel" type producing PanelGuiElement objects. Names
// must be unique within the overlay manager.
PanelGuiElement* panel(const std::string& name)
{
    return static_cast<PanelGuiElement*>(
        Ogre::OverlayManager::getSingleton().createOverlayElement("Panel", name));
}

std::vector<std::string> names(const PanelGuiElement* container)
{
    std::vector<std::string> out;
    for (Ogre::OverlayElement* child : container->getOrderedChildren())
        out.push_back(child->getName());
    return out;
}
}

TEST(OrderedContainer, keepsChildrenInInsertionOrderNotByName)
{
    GuiHeadless gui;
    PanelGuiElement* parent = panel("P");
    // Added out of alphabetical order, so that a walk sorted by name would give a, b, c and fail.
    for (const char* name : {"c", "a", "b"})
        parent->addChild(panel(name));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), names(parent));
    EXPECT_EQ("a", parent->getChildAt(1)->getName());
    // Three children take the indexes 0 to 2; an index past the end gives null rather than an
    // exception.
    EXPECT_EQ(nullptr, parent->getChildAt(3));
    // Later children draw above earlier ones.
    EXPECT_LT(parent->getChildAt(0)->getZOrder(), parent->getChildAt(1)->getZOrder());
    EXPECT_LT(parent->getChildAt(1)->getZOrder(), parent->getChildAt(2)->getZOrder());
}

TEST(OrderedContainer, readdingMovesChildToTopAndRenumbersTheOverlay)
{
    GuiHeadless gui;
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("O");
    PanelGuiElement* parent = panel("P");
    overlay->add2D(parent);
    // The names sort the opposite way to the order of adding, so sorting by name would show here
    // too.
    PanelGuiElement* first = panel("z-first");
    PanelGuiElement* second = panel("a-second");
    PanelGuiElement* grandChild = panel("g");
    parent->addChild(first);
    parent->addChild(second);
    first->addChild(grandChild);
    // Numbering goes down into a child before it moves to the next one, so everything inside first
    // lies below second.
    EXPECT_LT(grandChild->getZOrder(), second->getZOrder());

    // Removing and adding again is how a child gets to the top. Its own children must be
    // renumbered with it, which gives a-second, z-first, g from bottom to top.
    parent->removeChild("z-first");
    parent->addChild(first);
    EXPECT_EQ((std::vector<std::string>{"a-second", "z-first"}), names(parent));
    EXPECT_GT(first->getZOrder(), second->getZOrder());
    EXPECT_GT(grandChild->getZOrder(), first->getZOrder());
}

TEST(OrderedContainer, insertChildBeforeRelinksWithinTheList)
{
    GuiHeadless gui;
    PanelGuiElement* parent = panel("P");
    for (const char* name : {"a", "b", "c"})
        parent->addChild(panel(name));
    Ogre::OverlayElement* a = parent->findChild("a");
    Ogre::OverlayElement* c = parent->findChild("c");
    // Moves a child that is already in the list: c, a, b. With null as the second argument it goes
    // to the end, giving a, b, c again.
    ASSERT_TRUE(parent->insertChildBefore(c, a));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), names(parent));
    ASSERT_TRUE(parent->insertChildBefore(c, nullptr));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), names(parent));
    // The panel is not its own child, so the call refuses and returns false.
    EXPECT_FALSE(parent->insertChildBefore(parent, a));
    EXPECT_GT(c->getZOrder(), parent->findChild("b")->getZOrder());
}

TEST(OrderedContainer, missingChildIsNullForFindAndThrowsForRemove)
{
    GuiHeadless gui;
    PanelGuiElement* parent = panel("P");
    EXPECT_EQ(nullptr, parent->findChild("none"));
    EXPECT_THROW(parent->removeChild("none"), Ogre::Exception);
}

TEST(OrderedContainer, clearChildrenNoNotifyEmptiesTheListOnly)
{
    GuiHeadless gui;
    PanelGuiElement* parent = panel("P");
    PanelGuiElement* child = panel("c");
    parent->addChild(child);
    // This works on the panel's side alone; the child's link to its parent is cut separately
    // below.
    parent->_clearChildrenNoNotify();
    EXPECT_EQ(0u, parent->getNumChildren());
    EXPECT_EQ(nullptr, parent->findChild("c"));
    child->_setParent(nullptr);   // the owner takes care of the child itself
}

TEST(OrderedContainer, survivesDestroyingEveryElementWithNestedContainers)
{
    GuiHeadless gui;
    PanelGuiElement* root = panel("R");
    PanelGuiElement* middle = panel("M");
    root->addChild(middle);
    middle->addChild(panel("L1"));
    middle->addChild(panel("L2"));
    root->addChild(panel("A"));
    // The engine detaches through a path the container does not see; the
    // container must not touch the deleted children afterwards.
    Ogre::OverlayManager::getSingleton().destroyOverlayElement("L1");
    EXPECT_EQ(1u, middle->getNumChildren());
    // Parents and children are all destroyed in one sweep, in an order the test does not control,
    // so a container may outlive its children or go before them.
    Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
}

TEST(OrderedContainer, templateInstanceCopiesChildrenInTemplateOrderWithPrefixedNames)
{
    GuiHeadless gui;
    // Zeta stands before Alpha, so template order and name order differ. The tooltip holds a
    // non-ASCII letter to check that script text arrives correctly as UTF-16.
    GuiHeadless::parse(R"(
template container Panel(T/Back)
{
    metrics_mode pixels
    width 100
    height 20
    tooltip "Hält"
    container Panel(T/Zeta) { width 10 }
    container Panel(T/Alpha) { width 20 }
}
)", "ordered.overlay");
    // The instance name is put before each child's template name with a slash: "Inst" and "T/Zeta"
    // give "Inst/T/Zeta".
    GuiElement* instance = GuiManager::getSingleton().createGuiElementFromTemplate("T/Back", "", "Inst");
    auto* container = dynamic_cast<PanelGuiElement*>(instance);
    ASSERT_NE(nullptr, container);
    EXPECT_EQ((std::vector<std::string>{"Inst/T/Zeta", "Inst/T/Alpha"}), names(container));
    EXPECT_EQ(100, container->getWidth());
    EXPECT_EQ(u"Hält", instance->getToolTip());
    EXPECT_FALSE(instance->isTemplate());
    EXPECT_TRUE(GuiManager::getSingleton().getGuiElement("T/Back", true)->isTemplate());

    // Cloning adds its prefix to the names the instance already has, hence "Copy/Inst/T/Zeta", and
    // has to keep the order as well.
    Ogre::OverlayElement* copy = container->clone("Copy");
    auto* copied = dynamic_cast<PanelGuiElement*>(copy);
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ((std::vector<std::string>{"Copy/Inst/T/Zeta", "Copy/Inst/T/Alpha"}), names(copied));
}
