/*
 * Checks how a tree node opens and closes its children through a control built from a template,
 * and how its height follows. `makeNode` builds a node with two children and renders it, so that
 * its layout has settled before a test looks at it. The tests then click on the control or
 * exchange its template, and compare heights, visibility and pixels.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CCheckBoxGuiElement.h"
#include "QMGuiCtrls/CTreeNodeGuiElement.h"

#include <OgreExt/GuiManager.h>

#include <string>

namespace
{
class CTreeNodeGuiElement : public GuiPluginTest
{
protected:
    void SetUp() override
    {
        GuiPluginTest::SetUp();
        if (IsSkipped())
            return;
        // Templates outlive the clearing between tests, so the script is parsed once per program.
        // The flag is set after the skip check, so a skipped test does not count as parsed.
        static bool parsed = false;
        if (!parsed)
            GuiPluginWindow::parse(R"(
template container CheckBox(TN/Plus)
{
    metrics_mode pixels
    width 16
    height 16
    picture_element T/Picture
    picture_width 16
    on_state_material Test/Green
    off_state_material Test/Red
}
)",
                                   "tree-node-test.overlay");
        parsed = true;
    }

    static Ogre::OverlayElement* make(const std::string& type, const std::string& name)
    {
        Ogre::OverlayElement* element =
            OgreExt::GuiManager::getSingleton().createGuiElement(type, name)->getOverlayElement();
        element->setMetricsMode(Ogre::GMM_PIXELS);
        return element;
    }

    // A node at (100, 100) whose two blue children are 20 and 30 high.
    QM::CTreeNodeGuiElement* makeNode(const std::string& name, const std::string& control)
    {
        // The control template is set before the children are added, but the children are found
        // through `children`, not by their index in the node.
        auto* node = dynamic_cast<QM::CTreeNodeGuiElement*>(make("TreeNode", name));
        node->setPosition(100, 100);
        node->setWidth(200);
        node->setParameter("ctrl_element", control);
        for (int height : {20, 30})
        {
            Ogre::OverlayElement* child = make("Panel", name + "/Child" + std::to_string(height));
            child->setMaterialName("Test/Blue");
            child->setDimensions(100, Ogre::Real(height));
            node->addChild(child);
            children.push_back(child);
        }
        window().overlay(name + "/Overlay")->add2D(node);
        window().render();
        return node;
    }

    // Not owned: the window destroys the elements when it is cleared. Index 0 is the child 20
    // high, index 1 the one 30 high.
    std::vector<Ogre::OverlayElement*> children;
};
}

TEST_F(CTreeNodeGuiElement, clickOnTheControlExpandsAndCollapsesTheNode)
{
    QM::CTreeNodeGuiElement* node = makeNode("TN/Click", "TN/Plus");
    ASSERT_NE(nullptr, node->getCtrlElement());
    // The control is named after the node twice over: the node's name, a slash, and the name
    // again.
    EXPECT_EQ("TN/Click/TN/Click", node->getCtrlElement()->getName());
    EXPECT_EQ("TN/Plus", node->getParameter("ctrl_element"));
    EXPECT_FALSE(node->isExpanded());
    EXPECT_FLOAT_EQ(16, node->getHeight());
    EXPECT_FALSE(children[0]->isVisible());
    EXPECT_FALSE(children[1]->isVisible());

    // Eight pixels into the node at (100, 100), the middle of the 16 × 16 control.
    window().click(108, 108);
    window().render();
    EXPECT_TRUE(node->isExpanded());
    // 16 for the control + 20 + 30 for the children.
    EXPECT_FLOAT_EQ(66, node->getHeight());
    // The children are stacked below the control, the second at 16 + 20 = 36, and indented by 16.
    for (auto [child, top] : {std::pair{children[0], 16.0f}, std::pair{children[1], 36.0f}})
    {
        EXPECT_TRUE(child->isVisible());
        EXPECT_FLOAT_EQ(16, child->getLeft());
        EXPECT_FLOAT_EQ(top, child->getTop());
    }
    // Inside the node this is (50, 60), within the second child, which spans 36 to 66; the same
    // pixel must be black once the node is closed.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Blue, window().pixel(150, 160)));
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Green, window().pixel(108, 108)));

    window().click(108, 108);
    window().render();
    EXPECT_FLOAT_EQ(16, node->getHeight());
    EXPECT_FALSE(children[0]->isVisible());
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Black, window().pixel(150, 160)));
}

TEST_F(CTreeNodeGuiElement, controlThatIsNoCheckBoxNeverExpands)
{
    QM::CTreeNodeGuiElement* node = makeNode("TN/Button", "T/Expand");
    ASSERT_NE(nullptr, node->getCtrlElement());
    window().click(108, 108);
    window().render();
    EXPECT_FALSE(node->isExpanded());
    EXPECT_FLOAT_EQ(20, node->getHeight());   // the button's height
    EXPECT_FALSE(children[1]->isVisible());
}

TEST_F(CTreeNodeGuiElement, newTemplateReplacesTheControl)
{
    QM::CTreeNodeGuiElement* node = makeNode("TN/Replace", "T/Expand");
    // A copy, because the control it comes from is replaced on the next line.
    const std::string oldName = node->getCtrlElement()->getName();
    node->setCtrlElementTemplate("TN/Plus");
    ASSERT_NE(nullptr, dynamic_cast<QM::CCheckBoxGuiElement*>(node->getCtrlElement()));
    EXPECT_EQ(oldName, node->getCtrlElement()->getName());
    // The new control and the two children; a leftover old control would make it four.
    EXPECT_EQ(3u, node->getNumChildren());
    EXPECT_FLOAT_EQ(16, node->getHeight());

    node->setCtrlElementTemplate("TN/NoSuchTemplate");   // logged; the node has no control
    EXPECT_EQ(nullptr, node->getCtrlElement());
    EXPECT_EQ(2u, node->getNumChildren());
    // A closed node is as high as its control, so without one nothing remains.
    EXPECT_FLOAT_EQ(0, node->getHeight());
}
