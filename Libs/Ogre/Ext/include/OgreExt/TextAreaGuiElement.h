#pragma once

#include "OgreExt/GuiElement.h"
#include "OgreExt/TextLayout.h"

#include <OgreTextAreaOverlayElement.h>

namespace OgreExt
{
// The layer's "TextArea": the engine text area with one layout routine for
// drawing and measuring (TextLayout), vertical alignment, word wrap, a
// paragraph indent, clipping to its height and line counters for scrolling.
//
// Horizontal alignment places each line within the area's width (left,
// centre 2, right 1); with a width of 0 the text centres on the left edge as in
// the engine.  The area is clipped to whole lines from the first shown line;
// an area lower than one line is not clipped.  Sizes are given and returned in
// the area's metrics mode (pixels for pixel-metric areas).
class TextAreaGuiElement : public Ogre::TextAreaOverlayElement, public GuiElement
{
public:
    static const Ogre::String TYPE_NAME;

    enum VAlignment
    {
        VA_TOP = 0,
        VA_BOTTOM = 1,
        VA_CENTRE = 2
    };

    explicit TextAreaGuiElement(const Ogre::String& name);

    Ogre::OverlayElement* getOverlayElement() override { return this; }
    Ogre::Overlay* getOverlay() override { return mOverlay; }
    bool isGeometryOutOfDate() const override { return mGeomPositionsOutOfDate; }
    const Ogre::MaterialPtr& getMaterial() const override;
    bool isEnabled() const override { return Ogre::TextAreaOverlayElement::isEnabled(); }
    bool isKeyEnabled() const override { return false; }

    using GuiElement::findElementAt;
    using GuiElement::pickElementAt;
    Ogre::OverlayElement* findElementAt(Ogre::Real x, Ogre::Real y) override;

    void copyFromTemplate(Ogre::OverlayElement* templateElement) override;

    // Alignment by the numbers callers use: 0 left, 1 right, 2 centre.
    void setAlignment(int alignment);
    int getAlignmentValue() const { return int(mAlignment); }
    // 0 top, 1 bottom, 2 centre.
    void setVAlignment(int alignment);
    int getVAlignment() const { return mVAlignment; }

    void setWordWrapMode(bool on);
    bool getWordWrapMode() const { return mWordWrap; }
    // Indent of each paragraph's first line, in the area's units.
    void setParagraphTab(Ogre::Real indent);
    Ogre::Real getParagraphTab() const { return mParagraphTab; }

    // Rebuilds the geometry now instead of at the next frame.
    void updateGeometry();

    // Unwrapped size of a text in this area's font: the widest line and the
    // number of lines times the character height.
    void getApproxTextBox(const StringW& text, Ogre::Real& width, Ogre::Real& height) const;
    void getApproxTextBox(Ogre::Real& width, Ogre::Real& height) const;
    // Height of a text wrapped at a width (paragraph indent included).
    Ogre::Real getHeightBoxWithFixWidth(const StringW& text, Ogre::Real width) const;

    // Line counters of the caption as laid out now.
    std::size_t getLineCount() const;
    std::size_t getMaxFirstLine() const;
    std::size_t getFirstLine() const { return mFirstLine; }
    // Clamped to getMaxFirstLine; the area shows the text from that line.
    void setFirstLine(std::size_t line);

    // The pixel sizes the layout uses, for this area's font and viewport.
    float pixelCharHeight() const;
    float pixelSpaceWidth() const;
    // False while the blank is measured by the font ('0' wide).
    bool hasOwnSpaceWidth() const { return mSpaceWidthOverridden; }

protected:
    void updatePositionGeometry() override;

private:
    std::vector<TextLayout::Line> layoutPixels(const StringW& text, float wrapWidthPx) const;
    float glyphAdvance(char16_t unit) const;
    float unitsToPixelsX(Ogre::Real value) const;
    float unitsToPixelsY(Ogre::Real value) const;
    Ogre::Real pixelsToUnitsX(float value) const;
    Ogre::Real pixelsToUnitsY(float value) const;
    float areaPixelWidth() const;
    float areaPixelHeight() const;

    int mVAlignment = VA_TOP;
    bool mWordWrap = false;
    Ogre::Real mParagraphTab = 0;
    std::size_t mFirstLine = 0;
};
}
