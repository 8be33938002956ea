/*
 * Checks a control that combines a picture and a text, each built from a named template as a child
 * element. Setting a template creates the part, and the mode and picture sizes then lay out both
 * parts within the control. The tests read the layout straight from the children, and cover
 * template strings, captions, listeners and the removal of the parts. Only the click test puts the
 * control on an overlay and renders it, as mouse hits need it on screen.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CPictTextGuiElement.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/MouseEvent.h>
#include <OgreExt/PanelGuiElement.h>

#include <OgreOverlayManager.h>

namespace
{
// Controls are made in pixel units, so the expected layouts are plain pixel counts within a 100 by
// 20 box unless a test passes other sizes.
class CPictTextGuiElement : public GuiPluginTest
{
protected:
    QM::CPictTextGuiElement* make(const std::string& name, Ogre::Real width = 100, Ogre::Real height = 20)
    {
        auto* pict = dynamic_cast<QM::CPictTextGuiElement*>(
            OgreExt::GuiManager::getSingleton().createGuiElement("PictText", name)->getOverlayElement());
        pict->setMetricsMode(Ogre::GMM_PIXELS);
        pict->setDimensions(width, height);
        return pict;
    }
};

// Counts deliveries and not just whether one came, so a click reported twice would show.
struct Clicks : OgreExt::MouseListener
{
    void mouseClicked(OgreExt::MouseEvent*) override { ++count; }
    int count = 0;
};
}

TEST_F(CPictTextGuiElement, layoutPlacesPictureAndTextByMode)
{
    const Ogre::Real N = QM::CPictTextGuiElement::NOT_SET;
    struct Case
    {
        Ogre::Real mode, left, top, width, height;
        Ogre::Real textLeft, textWidth, pictLeft, pictTop, pictWidth, pictHeight;
    };
    // In mode 0 the text begins where the picture ends: with left 4 and width 16 it starts at 20
    // and keeps 100 - 20 = 80. With no sizes the picture is 100 wide and the text is left with 0.
    // In mode 2 the picture sits at 100 - 16 = 84. Mode 7 gives the same result and ignores the
    // left of 3, so an unlisted mode falls back to right alignment.
    const Case cases[] = {
        // Nothing set: the picture takes the control, the text what is left of it.
        {0, N, N, N, N, 100, 0, 0, 0, 100, 20},
        {0, N, N, 16, N, 16, 84, 0, 0, 16, 20},
        {0, 4, 2, 16, 16, 20, 80, 4, 2, 16, 16},
        // Free placement under a text covering the control.
        {1, 10, 5, 16, 8, 0, 100, 10, 5, 16, 8},
        // At the right edge under the whole-width text.
        {2, N, N, 16, N, 0, 100, 84, 0, 16, 20},
        {7, 3, N, 16, N, 0, 100, 84, 0, 16, 20},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        // Each case gets its own control, and the counter keeps the names apart, since element
        // names must be unique.
        QM::CPictTextGuiElement* pict = make("PT/Mode" + std::to_string(n++));
        // Both parts exist before the mode and sizes are set, and no frame is rendered before the
        // checks. Each setter must therefore lay out existing parts again at once.
        pict->setTextElementTemplate("T/Text");
        pict->setPictureElementTemplate("T/Picture");
        pict->setPictureMode(c.mode);
        pict->setPictureLeft(c.left);
        pict->setPictureTop(c.top);
        pict->setPictureWidth(c.width);
        pict->setPictureHeight(c.height);
        const Ogre::OverlayElement* text = pict->getTextElement();
        const Ogre::OverlayElement* picture = pict->getPictureElement();
        EXPECT_EQ(c.textLeft, text->getLeft());
        EXPECT_EQ(0, text->getTop());
        EXPECT_EQ(c.textWidth, text->getWidth());
        EXPECT_EQ(20, text->getHeight());
        EXPECT_EQ(c.pictLeft, picture->getLeft());
        EXPECT_EQ(c.pictTop, picture->getTop());
        EXPECT_EQ(c.pictWidth, picture->getWidth());
        EXPECT_EQ(c.pictHeight, picture->getHeight());
    }
}

TEST_F(CPictTextGuiElement, partsAreNamedChildrenWithTheTextDrawnLast)
{
    QM::CPictTextGuiElement* pict = make("PT/Parts");
    pict->setTextElementTemplate("T/Text Hello there");
    pict->setPictureElementTemplate("T/Picture");
    // The text was set first, yet the picture is expected at index 0, so the order of the children
    // must not depend on the order of the calls.
    ASSERT_EQ(2u, pict->getNumChildren());
    EXPECT_EQ("PT/Parts/PicturePart", pict->getChildAt(0)->getName());
    EXPECT_EQ("PT/Parts/TextPart", pict->getChildAt(1)->getName());
    // When Ogre copies a container from a template it skips children that are not cloneable, so
    // this part is not duplicated by such a copy.
    EXPECT_FALSE(pict->getChildAt(0)->isCloneable());
    // The first space divides the template name from the caption; later spaces belong to the
    // caption.
    EXPECT_EQ(OgreExt::StringW(u"Hello there"), pict->getCaptionW());
    EXPECT_EQ("T/Text Hello there", pict->getTextElementTemplate());
    // Setting what the reader gives rebuilds the same text with the same caption.
    pict->setTextElementTemplate(pict->getTextElementTemplate());
    EXPECT_EQ(OgreExt::StringW(u"Hello there"), pict->getCaptionW());
    // The rebuilt text takes the same name and the same place after the picture. Ogre refuses two
    // elements with one name, so the old part has to go first.
    EXPECT_EQ("PT/Parts/TextPart", pict->getChildAt(1)->getName());
}

TEST_F(CPictTextGuiElement, emptyTemplatesKeepTheParts)
{
    QM::CPictTextGuiElement* pict = make("PT/Empty");
    pict->setTextElementTemplate("T/Text kept");
    pict->setPictureElementTemplate("T/Picture");
    // The address is kept to show that an empty template leaves the very same picture in place,
    // not a rebuilt one.
    const Ogre::OverlayElement* picture = pict->getPictureElement();
    pict->setPictureElementTemplate("");
    pict->setTextElementTemplate("");
    EXPECT_EQ(picture, pict->getPictureElement());
    ASSERT_NE(nullptr, pict->getTextElement());
    EXPECT_EQ(OgreExt::StringW(u"kept"), pict->getCaptionW());
}

TEST_F(CPictTextGuiElement, withoutPartsTheCaptionIsDroppedAndTheSharedBufferKept)
{
    // The caption getter returns a buffer shared by all these controls. Reading the first control
    // fills it with "first"; the bare control has no text to write there, so its getter hands back
    // that same value. A caller who needs the caption later should copy it.
    QM::CPictTextGuiElement* first = make("PT/First");
    first->setTextElementTemplate("T/Text first");
    QM::CPictTextGuiElement* bare = make("PT/Bare");
    bare->setCaption("ignored");
    EXPECT_EQ(nullptr, bare->getTextElement());
    EXPECT_EQ("", bare->getPictureMaterialName());
    bare->setPictureMaterialName("Test/Green");   // nothing to set: no crash, no part
    (void)first->getCaption();
    // One buffer for every control: a control without text leaves it as it was.
    EXPECT_EQ(Ogre::DisplayString("first"), bare->getCaption());
}

TEST_F(CPictTextGuiElement, listenerAddedBeforeThePartsHearsClicksOnThem)
{
    Ogre::Overlay* overlay = window().overlay("PT/ClickOverlay");
    QM::CPictTextGuiElement* pict = make("PT/Click");
    pict->setPosition(100, 100);
    Clicks clicks;
    // The listener is registered while the control has no children, so parts created afterwards
    // have to take it over.
    pict->addMouseListener(&clicks);
    pict->setTextElementTemplate("T/Text click me");
    pict->setPictureElementTemplate("T/Picture");
    pict->setPictureWidth(16);
    overlay->add2D(pict);
    window().render();

    // The picture covers x 100 to 116 and the text the rest up to 200, so the two clicks land on
    // different parts. A total of 2 also shows that neither click arrives twice.
    window().click(105, 110);   // on the picture
    window().click(160, 110);   // on the text
    EXPECT_EQ(2, clicks.count);

    // Removal must reach the parts as well, or the next click on the text would raise the count to
    // 3. The listener is a local object and nothing in this test destroys the control, so it has
    // to be detached before the test ends.
    pict->removeMouseListener(&clicks);
    window().click(160, 110);
    EXPECT_EQ(2, clicks.count);
}

TEST_F(CPictTextGuiElement, uninitialiseDestroysTheParts)
{
    QM::CPictTextGuiElement* pict = make("PT/Gone");
    pict->setTextElementTemplate("T/Text");
    pict->setPictureElementTemplate("T/Picture");
    // Only the control is destroyed by name, and pict must not be used afterwards. The parts are
    // looked up in the overlay manager, where leftovers would block their names for later use.
    OgreExt::GuiManager::getSingleton().destroyGuiElement("PT/Gone");
    Ogre::OverlayManager& manager = Ogre::OverlayManager::getSingleton();
    EXPECT_FALSE(manager.hasOverlayElement("PT/Gone/TextPart"));
    EXPECT_FALSE(manager.hasOverlayElement("PT/Gone/PicturePart"));
}
