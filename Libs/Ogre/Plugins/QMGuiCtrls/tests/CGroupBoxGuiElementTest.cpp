#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CCheckBoxGuiElement.h"
#include "QMGuiCtrls/CGroupBoxGuiElement.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiManager.h>

#include <string>
#include <vector>

namespace
{
// Every "check" any box of the group sent, as "<box>:<state>".
struct GroupLog : OgreExt::ActionListener
{
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        auto* box = dynamic_cast<QM::CCheckBoxGuiElement*>(event->getSource());
        ASSERT_NE(nullptr, box);
        entries.push_back(box->getName().substr(box->getName().size() - 1) + ":" + (box->getState() ? "on" : "off"));
    }
    std::vector<std::string> entries;
};

class CGroupBoxGuiElement : public GuiPluginTest
{
protected:
    Ogre::OverlayElement* make(const std::string& type, const std::string& name)
    {
        Ogre::OverlayElement* element =
            OgreExt::GuiManager::getSingleton().createGuiElement(type, name)->getOverlayElement();
        element->setMetricsMode(Ogre::GMM_PIXELS);
        return element;
    }

    // A group at (100, 100) with boxes A, B, C in rows 20 high, plus a panel.
    QM::CGroupBoxGuiElement* makeGroup(const std::string& prefix)
    {
        auto* group = dynamic_cast<QM::CGroupBoxGuiElement*>(make("GroupBox", prefix));
        group->setPosition(100, 100);
        group->setDimensions(200, 100);
        for (const char* letter : {"A", "B", "C"})
        {
            auto* box = dynamic_cast<QM::CCheckBoxGuiElement*>(make("CheckBox", prefix + "/" + letter));
            box->setDimensions(100, 20);
            box->setPosition(0, Ogre::Real(20 * boxes.size()));
            box->setTextElementTemplate("T/Text Option");
            box->setPictureElementTemplate("T/Picture");
            box->setPictureWidth(16);
            group->addChild(box);
            boxes.push_back(box);
        }
        other = make("Panel", prefix + "/Other");
        other->setDimensions(10, 10);
        other->setPosition(150, 0);
        group->addChild(other);
        boxes[0]->setState(true, false);
        for (QM::CCheckBoxGuiElement* box : boxes)
            box->addActionListener(&log);
        window().overlay(prefix + "/Overlay")->add2D(group);
        window().render();
        return group;
    }

    std::vector<bool> states() const
    {
        std::vector<bool> result;
        for (const QM::CCheckBoxGuiElement* box : boxes)
            result.push_back(box->getState());
        return result;
    }

    std::vector<QM::CCheckBoxGuiElement*> boxes;
    Ogre::OverlayElement* other = nullptr;
    GroupLog log;
};
}

TEST_F(CGroupBoxGuiElement, clickingABoxTurnsTheOthersOffAndNeverEmptiesTheGroup)
{
    QM::CGroupBoxGuiElement* group = makeGroup("GB/Radio");
    EXPECT_TRUE(group->isTransparent());

    window().click(150, 130);   // B
    EXPECT_EQ((std::vector<bool>{false, true, false}), states());
    // The group hears B's check before the other listeners do and switches A
    // and C off inside it, each telling its own listeners.
    EXPECT_EQ((std::vector<std::string>{"A:off", "C:off", "B:on"}), log.entries);

    window().click(150, 130);   // B again: it goes off, and the group turns it back on
    EXPECT_EQ((std::vector<bool>{false, true, false}), states());

    window().click(150, 150);   // C
    EXPECT_EQ((std::vector<bool>{false, false, true}), states());
}

TEST_F(CGroupBoxGuiElement, otherChildrenAreNeitherHeardNorChanged)
{
    QM::CGroupBoxGuiElement* group = makeGroup("GB/Other");
    OgreExt::GuiElement* panel = OgreExt::GuiElement::from(other);
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(boxes[1]->hasActionListener(group));
    EXPECT_FALSE(panel->hasActionListener(group));
    // An action whose source is not a check box is no radio event.
    OgreExt::ActionEvent event(panel, OgreExt::ActionEvent::ACTION_PERFORMED, "check", 0, 0);
    group->actionPerformed(&event);
    group->actionPerformed(nullptr);
    EXPECT_EQ((std::vector<bool>{true, false, false}), states());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(other->isVisible());
}
