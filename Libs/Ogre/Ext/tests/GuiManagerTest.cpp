/*
 * Exercises the element manager without a window: elements are made by type name or from a
 * template, looked up, parented and destroyed, and the manager's answers are compared with the
 * expected ones. Each test builds its own GuiHeadless first, because that creates the overlay
 * system and the layer before the singletons are fetched. Its destructor destroys all overlays,
 * elements and templates, so names such as "made" or "T" can be used afresh in the next test.
 * Failures must surface as OgreExt::Exception, while a find that misses yields null.
 */
#include "GuiHeadless.h"

#include "OgreExt/Exception.h"
#include "OgreExt/GuiElementFactory.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/PanelGuiElement.h"
#include "OgreExt/TextAreaGuiElement.h"

#include <OgreOverlay.h>

#include <gtest/gtest.h>

using namespace OgreExt;

TEST(GuiManager, missingElementIsNullForFindAndRaisesForGet)
{
    GuiHeadless gui;
    GuiManager& manager = GuiManager::getSingleton();
    EXPECT_EQ(nullptr, manager.findGuiElement("none"));
    EXPECT_THROW(manager.getGuiElement("none"), OgreExt::Exception);
    GuiElement* made = manager.createGuiElement("Panel", "made");
    EXPECT_EQ(made, manager.getGuiElement("made"));
    // The flag asks for a template. Templates and plain elements are looked up apart, so the plain
    // "made" does not answer here.
    EXPECT_EQ(nullptr, manager.findGuiElement("made", true));
}

TEST(GuiManager, creationFailuresRaise)
{
    GuiHeadless gui;
    GuiManager& manager = GuiManager::getSingleton();
    manager.createGuiElement("Panel", "taken");
    EXPECT_THROW(manager.createGuiElement("Panel", "taken"), OgreExt::Exception);
    EXPECT_THROW(manager.createGuiElement("NoSuchType", "x"), OgreExt::Exception);
    EXPECT_THROW(manager.createGuiElementFromTemplate("NoSuchTemplate", "", "y"), OgreExt::Exception);
    // A creation that raised must leave nothing registered under the name it was given.
    EXPECT_EQ(nullptr, manager.findGuiElement("x"));
    EXPECT_EQ(nullptr, manager.findGuiElement("y"));
}

TEST(GuiManager, everyLayerTypeIsMadeFromCodeAndFromScripts)
{
    GuiHeadless gui;
    // An overlay takes containers at its top level, and TextArea is a plain element, so S/Text has
    // to sit inside S/Holder.
    GuiHeadless::parse(R"(
Every
{
    container Panel(S/Panel) {}
    container BorderPanel(S/Border) {}
    container Button(S/Button) {}
    container BorderButton(S/BorderButton) {}
    container ScrollBar(S/Bar) {}
    container TextBox(S/Box) {}
    container Panel(S/Holder) { element TextArea(S/Text) {} }
}
)", "every.overlay");
    GuiManager& manager = GuiManager::getSingleton();
    for (const char* type : {"Panel", "BorderPanel", "TextArea", "Button", "BorderButton", "ScrollBar", "TextBox"})
    {
        SCOPED_TRACE(type);
        GuiElement* made = manager.createGuiElement(type, std::string("code/") + type);
        ASSERT_NE(nullptr, made);
        EXPECT_EQ(type, made->getOverlayElement()->getTypeName());
    }
    for (const char* name : {"S/Panel", "S/Border", "S/Button", "S/BorderButton", "S/Bar", "S/Box", "S/Text"})
    {
        SCOPED_TRACE(name);
        EXPECT_NE(nullptr, manager.findGuiElement(name));
    }
}

TEST(GuiManager, emptyTypeTakesTheTemplatesType)
{
    GuiHeadless gui;
    GuiManager& manager = GuiManager::getSingleton();
    GuiElement* templ = manager.createGuiElement("BorderPanel", "T", true);
    EXPECT_TRUE(templ->isTemplate());
    GuiElement* instance = manager.createGuiElementFromTemplate("T", "", "I");
    EXPECT_EQ("BorderPanel", instance->getOverlayElement()->getTypeName());
    EXPECT_FALSE(instance->isTemplate());
    // A type that is given wins over the template's own: T is a BorderPanel, yet J comes out as a
    // Panel.
    GuiElement* asPanel = manager.createGuiElementFromTemplate("T", "Panel", "J");
    EXPECT_EQ("Panel", asPanel->getOverlayElement()->getTypeName());
}

TEST(GuiManager, destroyDetachesFromParentAndOverlayAndKeepsChildren)
{
    GuiHeadless gui;
    GuiManager& manager = GuiManager::getSingleton();
    Ogre::Overlay* overlay = Ogre::OverlayManager::getSingleton().create("O");
    auto* top = dynamic_cast<PanelGuiElement*>(manager.createGuiElement("Panel", "top"));
    auto* middle = dynamic_cast<PanelGuiElement*>(manager.createGuiElement("Panel", "middle"));
    GuiElement* leaf = manager.createGuiElement("Panel", "leaf");
    // Builds the chain overlay, top, middle, leaf, so that removing middle breaks a link on both
    // sides.
    overlay->add2D(top);
    top->addChild(middle);
    middle->addChild(leaf->getOverlayElement());

    manager.destroyGuiElement("middle");
    EXPECT_EQ(nullptr, manager.findGuiElement("middle"));
    EXPECT_EQ(0u, top->getNumChildren());
    ASSERT_EQ(leaf, manager.findGuiElement("leaf"));
    // The leaf outlives its parent, but its parent pointer must be cleared, or it would point at
    // the destroyed middle.
    EXPECT_EQ(nullptr, leaf->getOverlayElement()->getParent());

    manager.destroyGuiElement(manager.getGuiElement("top"));
    EXPECT_TRUE(overlay->get2DElements().empty());
    // The name went with the element, so destroying it a second time by name raises.
    EXPECT_THROW(manager.destroyGuiElement("top"), OgreExt::Exception);
}

namespace
{
int gReleased = 0;

// Counts calls of uninitialise(), the hook in which an element lets go of its parts, to show that
// destruction goes through it.
struct ReleasingPanel : PanelGuiElement
{
    static const Ogre::String TYPE_NAME;
    explicit ReleasingPanel(const Ogre::String& name) : PanelGuiElement(name) {}
    const Ogre::String& getTypeName() const override { return TYPE_NAME; }
    void uninitialise() override { ++gReleased; }
};
const Ogre::String ReleasingPanel::TYPE_NAME = "ReleasingPanel";
}

TEST(GuiManager, destroyLetsTheElementReleaseItsPartsFirst)
{
    GuiHeadless gui;
    GuiManager& manager = GuiManager::getSingleton();
    // The factory has to be registered before the type is asked for; an unknown type raises, as
    // creationFailuresRaise shows.
    manager.addGuiElementFactory(new GuiElementFactoryOf<ReleasingPanel>());
    manager.createGuiElement("ReleasingPanel", "r");
    // Reset after creation, so the count covers the destroy call alone.
    gReleased = 0;
    manager.destroyGuiElement("r");
    EXPECT_EQ(1, gReleased);
}
