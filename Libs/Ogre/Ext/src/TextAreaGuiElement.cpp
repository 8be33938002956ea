/*
 * Extends Ogre's text area with vertical alignment, word wrap, paragraph indents and scrolling by
 * first line. Measuring is done in pixels: layoutPixels converts the element's sizes and hands
 * them with the text to TextLayout, and both the size queries and updatePositionGeometry work from
 * the lines it returns. The layout setters only mark the geometry as out of date;
 * updatePositionGeometry later writes six vertices for each glyph shown. Scripts reach the
 * settings through the command objects registered by the constructor.
 */
#include "OgreExt/TextAreaGuiElement.h"

#include "OgreExt/LayerLog.h"
#include "ParameterGuard.h"

#include <OgreFont.h>
#include <OgreFontManager.h>
#include <OgreHardwareBufferManager.h>
#include <OgreOverlayManager.h>
#include <OgreStringConverter.h>

#include <algorithm>
#include <cmath>

namespace OgreExt
{
namespace
{
// Positions and texture coordinates share this one buffer, five floats to a vertex.
constexpr unsigned short POS_TEX_BINDING = 0;

// Expects the address of the StringInterface part and gives null for an element of another type.
TextAreaGuiElement* areaOf(void* target)
{
    return dynamic_cast<TextAreaGuiElement*>(static_cast<Ogre::StringInterface*>(target));
}

const TextAreaGuiElement* areaOf(const void* target)
{
    return dynamic_cast<const TextAreaGuiElement*>(static_cast<const Ogre::StringInterface*>(target));
}

class CmdVAlignment : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const TextAreaGuiElement* area = areaOf(target);
        if (area == nullptr)
            return "";
        // Returns words that doSet understands, so a value read from one area can be set on
        // another.
        switch (area->getVAlignment())
        {
        case TextAreaGuiElement::VA_CENTRE:
            return "center";
        case TextAreaGuiElement::VA_BOTTOM:
            return "bottom";
        default:
            return "top";
        }
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        TextAreaGuiElement* area = areaOf(target);
        if (area == nullptr)
            return;
        // Both spellings are read. Other text is parsed as a number, and setVAlignment turns a
        // number it does not know into top.
        if (value == "center" || value == "centre")
            area->setVAlignment(TextAreaGuiElement::VA_CENTRE);
        else if (value == "bottom")
            area->setVAlignment(TextAreaGuiElement::VA_BOTTOM);
        else if (value == "top")
            area->setVAlignment(TextAreaGuiElement::VA_TOP);
        else
            area->setVAlignment(Ogre::StringConverter::parseInt(value));
    }
};

class CmdWordWrap : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const TextAreaGuiElement* area = areaOf(target);
        return area ? Ogre::StringConverter::toString(area->getWordWrapMode()) : "";
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (TextAreaGuiElement* area = areaOf(target))
            area->setWordWrapMode(Ogre::StringConverter::parseBool(value));
    }
};

class CmdParagraphTab : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        const TextAreaGuiElement* area = areaOf(target);
        return area ? Ogre::StringConverter::toString(area->getParagraphTab()) : "";
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        if (TextAreaGuiElement* area = areaOf(target))
            area->setParagraphTab(Ogre::StringConverter::parseReal(value));
    }
};

// The engine's own command reads the name of a font the area may not have yet.
class CmdFontName : public Ogre::ParamCommand
{
public:
    Ogre::String doGet(const void* target) const override
    {
        // These casts are unchecked, so the command belongs only in the dictionary of a class
        // derived from the engine's text area.
        auto* area = static_cast<const Ogre::TextAreaOverlayElement*>(static_cast<const Ogre::StringInterface*>(target));
        return area->getFont() ? area->getFont()->getName() : Ogre::String();
    }
    void doSet(void* target, const Ogre::String& value) override
    {
        auto* area = static_cast<Ogre::TextAreaOverlayElement*>(static_cast<Ogre::StringInterface*>(target));
        // The engine forgets the old font before it finds the new one missing.
        if (!Ogre::FontManager::getSingleton().getByName(value))
        {
            LayerLog::warning("TextAreaGuiElement::setFontName", "font '" + value + "' of '" + area->getName()
                                                                     + "' not found");
            return;
        }
        area->setFontName(value);
    }
};

// The dictionary keeps pointers to these objects, so they have to outlive it.
CmdFontName msCmdKnownFontName;
CmdVAlignment msCmdVAlignment;
CmdWordWrap msCmdWordWrap;
CmdParagraphTab msCmdParagraphTab;

float viewportWidth()
{
    const int width = Ogre::OverlayManager::getSingleton().getViewportWidth();
    // The result is used as a divisor, so 1 stands in for a viewport that has no size.
    return width > 0 ? float(width) : 1.0f;
}

float viewportHeight()
{
    const int height = Ogre::OverlayManager::getSingleton().getViewportHeight();
    return height > 0 ? float(height) : 1.0f;
}
}

const Ogre::String TextAreaGuiElement::TYPE_NAME = "TextArea";

TextAreaGuiElement::TextAreaGuiElement(const Ogre::String& name) : Ogre::TextAreaOverlayElement(name)
{
    // True only for the first area made, since all elements of the class share one dictionary.
    if (createParamDictionary("TextAreaGuiElement"))
    {
        // The engine's parameters go in first, because replaceCommand below needs the font_name
        // entry to be there.
        Ogre::TextAreaOverlayElement::addBaseParameters();
        Ogre::ParamDictionary* dict = getParamDictionary();
        addGuiParameters(dict);
        ParameterGuard::replaceCommand(dict, "font_name", &msCmdKnownFontName);
        dict->addParameter(
            Ogre::ParameterDef("vertical_alignment", "'top', 'center' or 'bottom'.", Ogre::PT_STRING),
            &msCmdVAlignment);
        dict->addParameter(Ogre::ParameterDef("word_wrap", "true: wrap words at the width.", Ogre::PT_BOOL),
                           &msCmdWordWrap);
        dict->addParameter(
            Ogre::ParameterDef("paragraph_tab", "Indent of each paragraph's first line.", Ogre::PT_REAL),
            &msCmdParagraphTab);
    }
}

const Ogre::MaterialPtr& TextAreaGuiElement::getMaterial() const
{
    return materialToDraw(Ogre::TextAreaOverlayElement::getMaterial());
}

void TextAreaGuiElement::copyFromTemplate(Ogre::OverlayElement* templateElement)
{
    copyParameters(templateElement, this);
    // Copying every parameter sets the template's blank width as the copy's
    // own, and a template that never set one reports 0 there: its copies
    // would run their words together.  They measure the blank by the font
    // as the template does.
    if (const auto* source = dynamic_cast<const TextAreaGuiElement*>(templateElement))
        mSpaceWidthOverridden = source->mSpaceWidthOverridden;
    mSourceTemplate = templateElement;
}

Ogre::OverlayElement* TextAreaGuiElement::findElementAt(Ogre::Real x, Ogre::Real y)
{
    return GuiElement::pickElementAt(x, y);
}

void TextAreaGuiElement::setAlignment(int alignment)
{
    // Checked before the cast, so the engine never receives a value outside its enumeration; other
    // numbers become 0, which is left.
    if (alignment < 0 || alignment > 2)
        alignment = 0;
    Ogre::TextAreaOverlayElement::setAlignment(static_cast<Alignment>(alignment));
}

void TextAreaGuiElement::setVAlignment(int alignment)
{
    mVAlignment = (alignment == VA_CENTRE || alignment == VA_BOTTOM) ? alignment : VA_TOP;
    mGeomPositionsOutOfDate = true;
}

void TextAreaGuiElement::setWordWrapMode(bool on)
{
    mWordWrap = on;
    mGeomPositionsOutOfDate = true;
}

void TextAreaGuiElement::setParagraphTab(Ogre::Real indent)
{
    mParagraphTab = indent;
    mGeomPositionsOutOfDate = true;
}

void TextAreaGuiElement::updateGeometry()
{
    // Leaves the out-of-date flag set while there is no font or the area is not initialised, so
    // the geometry is still due once both are there.
    if (!mInitialised || !mFont)
        return;
    updatePositionGeometry();
    mGeomPositionsOutOfDate = false;
}

float TextAreaGuiElement::pixelCharHeight() const
{
    // Outside pixel mode the height is a fraction of the viewport's height: 0.02 of 600 gives 12
    // pixels.
    return mMetricsMode == Ogre::GMM_PIXELS ? float(mPixelCharHeight) : float(mCharHeight) * viewportHeight();
}

float TextAreaGuiElement::glyphAdvance(char16_t unit) const
{
    if (!mFont)
        return 0;
    // The aspect ratio is width over height, so a ratio of 0.5 at 12 pixels advances by 6.
    return float(mFont->getGlyphAspectRatio(unit)) * pixelCharHeight();
}

float TextAreaGuiElement::pixelSpaceWidth() const
{
    if (mSpaceWidthOverridden)
        return mMetricsMode == Ogre::GMM_PIXELS ? float(mPixelSpaceWidth) : float(mSpaceWidth) * viewportWidth();
    // Unless a width was set, a blank is as wide as the digit zero.
    return glyphAdvance(u'0');
}

// Lengths in pixel mode pass through unchanged, others are fractions of the viewport: 0.25 of 800
// gives 200 pixels. pixelsToUnitsX is the inverse, and the Y pair does the same with the height.
float TextAreaGuiElement::unitsToPixelsX(Ogre::Real value) const
{
    return mMetricsMode == Ogre::GMM_PIXELS ? float(value) : float(value) * viewportWidth();
}

float TextAreaGuiElement::unitsToPixelsY(Ogre::Real value) const
{
    return mMetricsMode == Ogre::GMM_PIXELS ? float(value) : float(value) * viewportHeight();
}

Ogre::Real TextAreaGuiElement::pixelsToUnitsX(float value) const
{
    return mMetricsMode == Ogre::GMM_PIXELS ? value : value / viewportWidth();
}

Ogre::Real TextAreaGuiElement::pixelsToUnitsY(float value) const
{
    return mMetricsMode == Ogre::GMM_PIXELS ? value : value / viewportHeight();
}

float TextAreaGuiElement::areaPixelWidth() const
{
    return unitsToPixelsX(getWidth());
}

float TextAreaGuiElement::areaPixelHeight() const
{
    return unitsToPixelsY(getHeight());
}

// A wrap width of 0 turns wrapping off. Callers that want wrapping therefore pass at least 1, or
// an area of no width would stop wrapping altogether.
std::vector<TextLayout::Line> TextAreaGuiElement::layoutPixels(const StringW& text, float wrapWidthPx) const
{
    TextLayout::Settings settings;
    settings.charHeight = pixelCharHeight();
    settings.spaceWidth = pixelSpaceWidth();
    settings.wordWrap = wrapWidthPx > 0;
    settings.wrapWidth = wrapWidthPx;
    settings.paragraphIndent = unitsToPixelsX(mParagraphTab);
    return TextLayout::layout(text, settings, [this](char16_t c) { return glyphAdvance(c); });
}

void TextAreaGuiElement::getApproxTextBox(const StringW& text, Ogre::Real& width, Ogre::Real& height) const
{
    // Measured without wrapping whatever the area's own mode is, so wrapped text can be drawn
    // taller than the height given here.
    const auto lines = layoutPixels(text, 0);
    width = pixelsToUnitsX(TextLayout::widestLine(lines));
    height = pixelsToUnitsY(float(lines.size()) * pixelCharHeight());
}

void TextAreaGuiElement::getApproxTextBox(Ogre::Real& width, Ogre::Real& height) const
{
    getApproxTextBox(getCaptionW(), width, height);
}

Ogre::Real TextAreaGuiElement::getHeightBoxWithFixWidth(const StringW& text, Ogre::Real width) const
{
    // Wraps at the given width even if the area itself does not wrap. Three lines of 12 pixels
    // make 36, which is 0.06 in relative units on a viewport 600 high.
    const auto lines = layoutPixels(text, std::max(1.0f, unitsToPixelsX(width)));
    return pixelsToUnitsY(float(lines.size()) * pixelCharHeight());
}

std::size_t TextAreaGuiElement::getLineCount() const
{
    // Uses the same wrap width as updatePositionGeometry. If the two differed, the scroll limit
    // would not suit the lines drawn. The text is laid out anew on each call.
    return layoutPixels(getCaptionW(), mWordWrap ? std::max(1.0f, areaPixelWidth()) : 0).size();
}

std::size_t TextAreaGuiElement::getMaxFirstLine() const
{
    const std::size_t total = getLineCount();
    // The last line that may come first while the area stays full: 10 lines with room for 4 give
    // 6. The subtraction is unsigned, so fittingLines must not return more than total.
    return total - TextLayout::fittingLines(areaPixelHeight(), pixelCharHeight(), total);
}

void TextAreaGuiElement::setFirstLine(std::size_t line)
{
    // Clamped against the text as it is now, so the caption should be set before the line.
    mFirstLine = std::min(line, getMaxFirstLine());
    mGeomPositionsOutOfDate = true;
}

void TextAreaGuiElement::updatePositionGeometry()
{
    if (!mFont || mRenderOp.vertexData == nullptr)
        return;
    // A TrueType font fills its glyph table when its texture loads, which the
    // engine leaves to the first draw: text laid out before that would get no
    // glyph coordinates and never show.
    mFont->load();
    if (const Ogre::MaterialPtr& fontMaterial = mFont->getMaterial())
        fontMaterial->load();
    const StringW text = getCaptionW();
    const float areaWidth = areaPixelWidth();
    const auto lines = layoutPixels(text, mWordWrap ? std::max(1.0f, areaWidth) : 0);
    const float charHeight = pixelCharHeight();
    const std::size_t total = lines.size();
    const std::size_t fit = TextLayout::fittingLines(areaPixelHeight(), charHeight, total);
    // Clamped again, because the text, font or size may have changed since setFirstLine.
    // mFirstLine itself is kept, so the old position returns when there are enough lines again.
    const std::size_t first = std::min(mFirstLine, total - fit);
    const std::size_t shown = std::min(fit, total - first);

    // Each code unit gives at most one quad, so the text's length is enough room. An empty text
    // still asks for one, which keeps the buffer from having no size.
    checkMemoryAllocation(std::max<std::size_t>(text.size(), 1));
    // Fetched only now, because checkMemoryAllocation may replace the buffer with a larger one.
    const Ogre::HardwareVertexBufferSharedPtr& buffer =
        mRenderOp.vertexData->vertexBufferBinding->getBuffer(POS_TEX_BINDING);
    // Discarding gives up the old contents, so every glyph shown has to be written again.
    float* vertex = static_cast<float*>(buffer->lock(Ogre::HardwareBuffer::HBL_DISCARD));

    const float vpWidth = viewportWidth();
    const float vpHeight = viewportHeight();
    // The derived position is a fraction of the viewport in either metrics mode, so it is scaled
    // without a test.
    const float originX = float(_getDerivedLeft()) * vpWidth;
    const float originY = float(_getDerivedTop()) * vpHeight;
    float top = 0;
    const float contentHeight = float(shown) * charHeight;
    const float boxHeight = areaPixelHeight();
    // With a box of 100 and 60 of text, the text starts at 20 when centred and at 40 at the
    // bottom.
    if (mVAlignment == VA_CENTRE)
        top = (boxHeight - contentHeight) * 0.5f;
    else if (mVAlignment == VA_BOTTOM)
        top = boxHeight - contentHeight;

    std::size_t quads = 0;
    // Writes one vertex and moves the shared pointer on. Pixels become clip coordinates from -1 to
    // 1 with y turned upwards: on a viewport of 800 by 600, pixel (200, 150) becomes (-0.5, 0.5).
    auto put = [&vertex, vpWidth, vpHeight](float px, float py, float u, float v) {
        *vertex++ = px / vpWidth * 2.0f - 1.0f;
        *vertex++ = 1.0f - py / vpHeight * 2.0f;
        *vertex++ = -1.0f;
        *vertex++ = u;
        *vertex++ = v;
    };
    for (std::size_t l = first; l < first + shown; ++l)
    {
        const TextLayout::Line& line = lines[l];
        float x = line.indent;
        const float lineWidth = line.width;
        // The shift is added to the indent. A line of 120 in an area of 200 moves by 40 when
        // centred and by 80 when aligned right.
        if (mAlignment == Center)
            x += (areaWidth - lineWidth) * 0.5f;
        else if (mAlignment == Right)
            x += areaWidth - lineWidth;
        const float y0 = originY + top + float(l - first) * charHeight;
        const float y1 = y0 + charHeight;
        for (std::size_t i = line.begin; i < line.end; ++i)
        {
            const char16_t c = text[i];
            // A blank only moves the pen and gets no quad, which is why quads are counted apart
            // from characters.
            if (c == u' ')
            {
                x += pixelSpaceWidth();
                continue;
            }
            const float advance = glyphAdvance(c);
            const Ogre::Font::UVRect& uv = mFont->getGlyphTexCoords(c);
            const float x0 = originX + x;
            const float x1 = x0 + advance;
            // Two triangles share the diagonal from top right to bottom left. Both run
            // counter-clockwise on the screen, and changing the order of one would turn it away
            // from the viewer.
            put(x0, y0, uv.left, uv.top);
            put(x0, y1, uv.left, uv.bottom);
            put(x1, y0, uv.right, uv.top);
            put(x1, y0, uv.right, uv.top);
            put(x0, y1, uv.left, uv.bottom);
            put(x1, y1, uv.right, uv.bottom);
            x += advance;
            ++quads;
        }
    }
    buffer->unlock();
    // Only vertices written in this pass are drawn: five visible glyphs give 30, and the unused
    // rest of the buffer is ignored.
    mRenderOp.vertexData->vertexCount = quads * 6;
}
}
