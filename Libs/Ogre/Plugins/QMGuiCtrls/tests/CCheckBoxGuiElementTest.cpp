/*
 * Tests the check box through real clicks in a rendered window and through direct calls to its
 * setters. Each test builds its box with make(), which attaches a CheckLog, so the number of
 * events, their contents and the state seen by a listener can be compared afterwards. The
 * picture's material shows which state is displayed: green for on and red for off, unless a test
 * changes it.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CCheckBoxGuiElement.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiManager.h>

#include <OgreMaterial.h>

namespace
{
// What the "check" events said, and the state a listener read while each ran.
struct CheckLog : OgreExt::ActionListener
{
    // Reads the state from the box during the callback, not afterwards, which shows whether the
    // state changes before the listeners are told.
    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        ASSERT_NE(nullptr, event);
        commands.push_back(event->getActionCommand());
        ids.push_back(event->getID());
        states.push_back(box->getState());
    }
    QM::CCheckBoxGuiElement* box = nullptr;
    std::vector<std::string> commands;
    std::vector<int> ids;
    std::vector<bool> states;
};

class CCheckBoxGuiElement : public GuiPluginTest
{
protected:
    // Builds a pixel-sized box of 100 by 20, with a picture 16 wide unless told otherwise. The
    // fixture has one log with one box pointer, so a second call in the same test would make the
    // log read the state of the newer box.
    QM::CCheckBoxGuiElement* make(const std::string& name, bool withPicture = true)
    {
        auto* box = dynamic_cast<QM::CCheckBoxGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("CheckBox", name)->getOverlayElement());
        box->setMetricsMode(Ogre::GMM_PIXELS);
        box->setDimensions(100, 20);
        box->setTextElementTemplate("T/Text Option");
        if (withPicture)
        {
            box->setPictureElementTemplate("T/Picture");
            box->setPictureWidth(16);
        }
        box->setOnStateMaterialName("Test/Green");
        box->setOffStateMaterialName("Test/Red");
        // Set before the listener is added, because the callback dereferences it.
        log.box = box;
        box->addActionListener(&log);
        return box;
    }
    CheckLog log;
};
}

TEST_F(CCheckBoxGuiElement, clicksOnEitherPartToggleAndSendCheck)
{
    Ogre::Overlay* overlay = window().overlay("CB/Overlay");
    QM::CCheckBoxGuiElement* box = make("CB/Click");
    box->setPosition(200, 200);
    overlay->add2D(box);
    window().render();
    // The box starts at 200, 200 with a picture 16 wide, so 208, 210 is the middle of the picture
    // and 260, 210 lies in the text part.
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Red, window().pixel(208, 210)));

    window().click(208, 210);   // the picture
    EXPECT_TRUE(box->getState());
    window().render();
    EXPECT_TRUE(GuiPluginWindow::near(Ogre::ColourValue::Green, window().pixel(208, 210)));

    window().click(260, 210);   // the text
    EXPECT_FALSE(box->getState());
    EXPECT_EQ((std::vector<std::string>{"check", "check"}), log.commands);
    EXPECT_EQ((std::vector<int>{1001, 1001}), log.ids);
    // A listener reads the new state while it is told.
    EXPECT_EQ((std::vector<bool>{true, false}), log.states);
    EXPECT_EQ("Test/Red", box->getPictureMaterialName());

    window().click(260, 210, SDL_BUTTON_RIGHT);   // every button toggles
    EXPECT_TRUE(box->getState());
}

TEST_F(CCheckBoxGuiElement, setStateNotifiesOnlyWhenAskedEvenWithoutChange)
{
    QM::CCheckBoxGuiElement* box = make("CB/Set");
    // The second argument decides about the event: the state and material change here, yet nothing
    // is logged.
    box->setState(true, false);
    EXPECT_TRUE(log.commands.empty());
    EXPECT_EQ("Test/Green", box->getPictureMaterialName());
    box->setState(false, true);
    // Repeats the state already set, so the count of two shows that a requested event is sent even
    // without a change.
    box->setState(false, true);
    EXPECT_EQ(2u, log.commands.size());
    EXPECT_EQ("Test/Red", box->getPictureMaterialName());
}

TEST_F(CCheckBoxGuiElement, stateMaterialsApplyOnlyToTheirState)
{
    QM::CCheckBoxGuiElement* box = make("CB/Materials");
    // The box is off at this point, so the new on material must not show until setState() turns it
    // on.
    box->setOnStateMaterialName("Test/Blue");   // off: nothing visible changes
    EXPECT_EQ("Test/Red", box->getPictureMaterialName());
    box->setState(true, false);
    EXPECT_EQ("Test/Blue", box->getPictureMaterialName());
    box->setOffStateMaterialName("");
    box->setState(false, false);   // no off material: the picture keeps the last one
    EXPECT_EQ("Test/Blue", box->getPictureMaterialName());
}

TEST_F(CCheckBoxGuiElement, withoutPictureItKeepsStateAndEvents)
{
    QM::CCheckBoxGuiElement* box = make("CB/Bare", false);
    box->setState(true, true);
    EXPECT_TRUE(box->getState());
    EXPECT_EQ(1u, log.commands.size());
    // There is no picture element to ask, so the name comes back empty, though the state and the
    // event work as usual.
    EXPECT_EQ("", box->getPictureMaterialName());
}

TEST_F(CCheckBoxGuiElement, litCheckBoxShowsTheLitVariantOfItsStateMaterial)
{
    QM::CCheckBoxGuiElement* box = make("CB/Lit");
    box->setLighting(true, 500);
    EXPECT_TRUE(box->isLighting());
    // While lit, the picture takes the material of the box itself, whose name differs from the
    // plain off material; switching the lighting off must bring that one back.
    EXPECT_EQ(box->getMaterial()->getName(), box->getPictureMaterialName());
    EXPECT_NE("Test/Red", box->getPictureMaterialName());
    box->setLighting(false, 0);
    EXPECT_EQ("Test/Red", box->getPictureMaterialName());
}
