/*
 * Drives scripted buttons with made-up mouse events and checks the material shown, the actions
 * sent, the press state and the caption. scriptedButton() creates the materials, parses an overlay
 * script and returns its element B; mouse() then hands events straight to the element, without a
 * search for what lies under the cursor. A GuiHeadless must be alive first, since the helpers use
 * the material and GUI singletons.
 */
#include "GuiHeadless.h"

#include "OgreExt/ActionEvent.h"
#include "OgreExt/BorderButtonGuiElement.h"
#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/MouseEvent.h"

#include <OgreMaterialManager.h>

#include <gtest/gtest.h>

using namespace OgreExt;

namespace
{
// Entry i of the three vectors belongs to the same event, so whole sequences can be compared at
// once.
struct ActionLog : ActionListener
{
    void actionPerformed(ActionEvent* event) override
    {
        commands.push_back(event->getActionCommand());
        modifiers.push_back(event->getModifiers());
        ids.push_back(event->getID());
    }
    std::vector<std::string> commands;
    std::vector<int> modifiers;
    std::vector<int> ids;
};

// Ogre throws when a material name is created twice, so this may run once per GuiHeadless.
void makeMaterials()
{
    for (const char* name : {"B/Up", "B/Down", "B/UpHL", "B/DownHL"})
        Ogre::MaterialManager::getSingleton().create(name, "General");
}

// The event lives on the stack, so nothing may keep a pointer to it once processEvent() returns.
void mouse(GuiElement* element, int id, int button = InputEvent::BUTTON0_MASK)
{
    MouseEvent event(element, id, 0, button, 0.5f, 0.5f, button);
    element->processEvent(&event);
}

// The type is pasted into the script, so both kinds of button parse the same attributes. The
// result is null when B is not a ButtonElement.
ButtonElement* scriptedButton(const char* type)
{
    makeMaterials();
    GuiHeadless::parse(std::string("Buttons { container ") + type + R"((B) {
        button_up_material B/Up
        button_down_material B/Down
        button_hilite_up_material B/UpHL
        button_hilite_down_material B/DownHL
    } })", std::string(type) + ".overlay");
    return dynamic_cast<ButtonElement*>(GuiManager::getSingleton().getGuiElement("B"));
}
}

TEST(ButtonGuiElement, looksFollowTheMouseForBothButtonTypes)
{
    for (const char* type : {"Button", "BorderButton"})
    {
        SCOPED_TRACE(type);
        // A new GUI for each type lets both use the name B and the same material names.
        GuiHeadless gui;
        ButtonElement* button = scriptedButton(type);
        ASSERT_NE(nullptr, button);
        // A cross-cast between two sides of one object: ButtonElement gives the press state and
        // material names, GuiElement takes events and listeners.
        auto* element = dynamic_cast<GuiElement*>(button);
        Ogre::OverlayElement* engine = element->getOverlayElement();
        EXPECT_EQ("B/Up", button->getUpMaterialName());
        EXPECT_EQ("B/Down", button->getDownMaterialName());
        EXPECT_EQ("B/Up", engine->getMaterialName());
        mouse(element, MouseEvent::MOUSE_ENTERED);
        EXPECT_EQ("B/UpHL", engine->getMaterialName());
        mouse(element, MouseEvent::MOUSE_PRESSED);
        EXPECT_EQ("B/DownHL", engine->getMaterialName());
        mouse(element, MouseEvent::MOUSE_RELEASED);
        EXPECT_EQ("B/UpHL", engine->getMaterialName());
        // With the mouse gone, a press state set by the program must pick the plain down material,
        // not the highlighted one.
        mouse(element, MouseEvent::MOUSE_EXITED);
        button->setPressState(true);
        EXPECT_EQ("B/Down", engine->getMaterialName());
    }
}

TEST(ButtonGuiElement, clickSendsActionNamedAfterTheElementWithTheMouseButton)
{
    GuiHeadless gui;
    ButtonElement* button = scriptedButton("Button");
    auto* element = dynamic_cast<GuiElement*>(button);
    ActionLog log;
    element->addActionListener(&log);
    mouse(element, MouseEvent::MOUSE_PRESSED);
    mouse(element, MouseEvent::MOUSE_RELEASED);
    EXPECT_TRUE(log.commands.empty());   // the action follows the click, not the release
    mouse(element, MouseEvent::MOUSE_CLICKED);
    mouse(element, MouseEvent::MOUSE_CLICKED, InputEvent::BUTTON1_MASK);
    EXPECT_EQ((std::vector<std::string>{"B", "B"}), log.commands);
    // The modifiers follow the button of each click: 0x10 for BUTTON0_MASK, then 0x20 for
    // BUTTON1_MASK.
    EXPECT_EQ((std::vector<int>{0x10, 0x20}), log.modifiers);
    EXPECT_EQ((std::vector<int>{1001, 1001}), log.ids);
}

TEST(ButtonGuiElement, disabledButtonIgnoresClicksAndPressState)
{
    GuiHeadless gui;
    ButtonElement* button = scriptedButton("Button");
    auto* element = dynamic_cast<GuiElement*>(button);
    ActionLog log;
    element->addActionListener(&log);
    // The engine's overlay element is disabled, not the button, so this also checks that the
    // change reaches the button's own state.
    element->getOverlayElement()->setEnabled(false);
    mouse(element, MouseEvent::MOUSE_CLICKED);
    button->setPressState(true);
    EXPECT_TRUE(log.commands.empty());
    EXPECT_FALSE(button->getPressState());
    // Without a disabled material the up material is shown greyed.
    EXPECT_EQ("B/Up/Disabled", element->getOverlayElement()->getMaterialName());
    // B/Up comes back, not B/Down, because the press asked for while disabled was dropped rather
    // than kept for later.
    element->getOverlayElement()->setEnabled(true);
    EXPECT_EQ("B/Up", element->getOverlayElement()->getMaterialName());
}

TEST(ButtonGuiElement, changeModeZeroLeavesThePressStateToTheProgram)
{
    GuiHeadless gui;
    ButtonElement* button = scriptedButton("Button");
    auto* element = dynamic_cast<GuiElement*>(button);
    // Set as text by name, the way an overlay script sets its attributes.
    element->getOverlayElement()->setParameter("change_mode", "0");
    EXPECT_EQ(0, button->getChangeMode());
    mouse(element, MouseEvent::MOUSE_PRESSED);
    EXPECT_FALSE(button->getPressState());
    // Latched before the release and the click, so that either of them touching the state would
    // show as false.
    button->setPressState(true);
    mouse(element, MouseEvent::MOUSE_RELEASED);
    mouse(element, MouseEvent::MOUSE_CLICKED);
    EXPECT_TRUE(button->getPressState());
}

TEST(ButtonGuiElement, captionIsWideAndNotCopiedAsAChildFromTemplates)
{
    GuiHeadless gui;
    GuiManager& manager = GuiManager::getSingleton();
    auto* templ = dynamic_cast<ButtonGuiElement*>(manager.createGuiElement("Button", "TB", true));
    // The umlaut lies outside ASCII, so a caption treated as single bytes on its way would not
    // compare equal.
    templ->setCaption(Ogre::DisplayString(WideText::toDisplay(u"Zurück")));
    EXPECT_EQ(u"Zurück", templ->getCaptionW());
    auto* copy = dynamic_cast<ButtonGuiElement*>(manager.createGuiElementFromTemplate("TB", "", "CB"));
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(u"Zurück", copy->getCaptionW());
    // Cloning the template's caption as well would make this 2.
    EXPECT_EQ(1u, copy->getNumChildren());   // its own caption, no copy of the template's
}
