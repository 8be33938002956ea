/*
 * Checks the helper template that gives controls unique names, a guarded layout, and named parts
 * they can create and destroy. Two probe classes instantiate it on different panel bases, and the
 * earlier tests call those probes directly. The last two tests instead parse overlay scripts and
 * use PictText controls to see what happens to parts made inside a template, both when it is
 * instantiated and when the engine destroys it.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CContainerHelper.h"
#include "QMGuiCtrls/CPictTextGuiElement.h"

#include <OgreExt/GuiManager.h>

#include <OgreOverlayManager.h>

#include <memory>

namespace
{
// A control that counts its layouts and asks for another from inside one.
class Probe : public CContainerHelper<OgreExt::PanelGuiElement>
{
public:
    explicit Probe(const Ogre::String& name) : CContainerHelper<OgreExt::PanelGuiElement>(name) {}
    using CContainerHelper<OgreExt::PanelGuiElement>::remove;
    // Raised on each run of layout(), so a test can tell whether a nested request was carried out.
    int layouts = 0;

protected:
    // The nested doLayout() would recurse without end if the helper did not refuse it while a
    // layout is running.
    void layout() override
    {
        ++layouts;
        doLayout();
    }
};

// Uses a second base class, so its name counter can be compared with Probe's.
class BorderProbe : public CContainerHelper<OgreExt::BorderPanelGuiElement>
{
public:
    explicit BorderProbe(const Ogre::String& name) : CContainerHelper<OgreExt::BorderPanelGuiElement>(name) {}
};

class ContainerHelper : public GuiPluginTest
{
};
}

// Names are decimal numbers from a counter kept per base. If Probe starts at 4, its next names are
// 5 and 6, while BorderProbe moves on by one from its own start.
TEST_F(ContainerHelper, uniqueNamesCountPerBaseClass)
{
    // The start is read rather than assumed, since earlier calls in the same process may have
    // advanced the counter.
    const int panelStart = Ogre::StringConverter::parseInt(Probe::getUniqueName());
    const int borderStart = Ogre::StringConverter::parseInt(BorderProbe::getUniqueName());
    EXPECT_EQ(Ogre::StringConverter::toString(panelStart + 1), Probe::getUniqueName());
    EXPECT_EQ(Ogre::StringConverter::toString(panelStart + 2), Probe::getUniqueName());
    EXPECT_EQ(Ogre::StringConverter::toString(borderStart + 1), BorderProbe::getUniqueName());
}

// One outside call gives exactly one layout: the inner request is dropped and not repeated when
// the outer one ends. The guard must also be released, or later layouts would be refused.
TEST_F(ContainerHelper, layoutNeverRunsInsideItself)
{
    Probe probe("CH/Guard");
    probe.doLayout();
    EXPECT_EQ(1, probe.layouts);
    EXPECT_FALSE(probe.isInLayout());
}

// The limit lies between 0.00005 and 0.0001, and a height of exactly 0.0001 already passes the
// notice on.
TEST_F(ContainerHelper, flatControlsDoNotPassPositionNoticesOn)
{
    struct Case { Ogre::Real height; bool passed; };
    const Case cases[] = {{0.00005f, false}, {0.0001f, true}, {0.5f, true}};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        Probe probe("CH/Flat" + std::to_string(n++));
        probe.initialise();
        probe.setDimensions(0.5f, c.height);
        probe._update();   // settles the geometry, clearing the flag
        probe.layouts = 0;
        // The flag was cleared by the update above, so finding it set afterwards means this notice
        // got through.
        probe._positionsOutOfDate();
        EXPECT_EQ(c.passed, probe.isGeometryOutOfDate());
    }
}

// A part can be made from a template or from a type name. Its full name is the owner's name, a
// slash and the given suffix.
TEST_F(ContainerHelper, createMakesANamedChildThatIsNotCloneable)
{
    Probe probe("CH/Owner");
    Ogre::OverlayElement* part = probe.create("T/Picture", "", "listField", &probe);
    EXPECT_EQ("CH/Owner/listField", part->getName());
    EXPECT_EQ(&probe, part->getParent());
    EXPECT_FALSE(part->isCloneable());
    // The material comes from the T/Picture template, as the call itself gives none.
    EXPECT_EQ("Test/Red", part->getMaterialName());
    // With a null parent the element is created but attached to nothing.
    Ogre::OverlayElement* typed = probe.create("", "TextArea", "typed", nullptr);
    EXPECT_EQ("TextArea", typed->getTypeName());
    EXPECT_EQ(nullptr, typed->getParent());
    // destroy() takes the pointer by reference: it removes the part from its parent and from the
    // overlay manager, then sets the caller's pointer to null.
    probe.destroy(part);
    EXPECT_EQ(nullptr, part);
    EXPECT_FALSE(Ogre::OverlayManager::getSingleton().hasOverlayElement("CH/Owner/listField"));
    EXPECT_EQ(0u, probe.getNumChildren());
    Ogre::OverlayElement* none = nullptr;
    // A pointer that is already null is accepted, so a part can be destroyed without checking that
    // it was ever made.
    probe.destroy(none);
    EXPECT_THROW(probe.create("", "NoSuchType", "bad", &probe), Ogre::Exception);
}

TEST_F(ContainerHelper, partsMadeInsideATemplateAreTemplatesCopiedFromTheirTemplate)
{
    GuiPluginWindow::parse(R"(
template container PictText(T/Labelled)
{
    metrics_mode pixels
    width 100
    height 20
    text_element T/Text hello
}
)", "container-helper-test.overlay");
    auto& manager = OgreExt::GuiManager::getSingleton();
    // The second argument selects templates rather than ordinary elements.
    auto* definition = dynamic_cast<QM::CPictTextGuiElement*>(manager.getGuiElement("T/Labelled", true));
    ASSERT_NE(nullptr, definition);
    auto* part = OgreExt::GuiElement::from(definition->getTextElement());
    ASSERT_NE(nullptr, part);
    EXPECT_TRUE(part->isTemplate());
    // The font was not set in the script above; it comes from T/Text, the template named by
    // text_element.
    EXPECT_EQ("Test/Sans", definition->getTextElement()->getParameter("font_name"));

    // An instance makes its own part from the parameter and copies none of the template's.
    auto* instance = dynamic_cast<QM::CPictTextGuiElement*>(manager.createGuiElementFromTemplate("T/Labelled", "", "CH/Instance"));
    ASSERT_NE(nullptr, instance);
    // A copied template part next to the instance's own one would make this 2.
    EXPECT_EQ(1u, instance->getNumChildren());
    EXPECT_EQ("CH/Instance/TextPart", instance->getTextElement()->getName());
    EXPECT_FALSE(OgreExt::GuiElement::from(instance->getTextElement())->isTemplate());
    EXPECT_EQ(OgreExt::StringW(u"hello"), instance->getCaptionW());
}

TEST_F(ContainerHelper, templateDestroyedByTheEngineTakesItsPartsAlong)
{
    GuiPluginWindow::parse(R"(
template container PictText(T/Dropped)
{
    text_element T/Text hello
}
)", "container-helper-drop-test.overlay");
    auto* definition =
        dynamic_cast<QM::CPictTextGuiElement*>(OgreExt::GuiManager::getSingleton().getGuiElement("T/Dropped", true));
    ASSERT_NE(nullptr, definition);
    // A weak pointer watches the part without keeping it alive, so it expires when the part dies.
    const std::weak_ptr<const void> part = OgreExt::GuiElement::from(definition->getTextElement())->getLifeToken();
    // If the token had expired already, the final check would pass without proving anything.
    ASSERT_FALSE(part.expired());
    // The engine's own teardown path: no uninitialise, and it never knew the part.
    Ogre::OverlayManager::getSingleton().destroyOverlayElement("T/Dropped", true);
    EXPECT_TRUE(part.expired());
}
