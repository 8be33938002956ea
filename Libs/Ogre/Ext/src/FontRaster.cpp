/*
 * Draws a text into a new texture from the glyphs of an Ogre font. The font's texture is read back
 * into an image, the text is split into lines and measured, and each glyph cell is copied into a
 * picture whose sides are powers of two. The picture becomes a texture with a numbered name,
 * returned with the u and v at which the text ends. Measuring and drawing use the same cells,
 * which keeps the copies inside the picture.
 */
#include "OgreExt/FontRaster.h"

#include <OgreImage.h>
#include <OgreMaterial.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTexture.h>
#include <OgreTextureManager.h>
#include <OgreTextureUnitState.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace OgreExt
{
namespace
{
// A glyph's cell in the font's texture, in texels.
struct Cell
{
    Ogre::uint32 left = 0;
    Ogre::uint32 top = 0;
    Ogre::uint32 width = 0;
    Ogre::uint32 height = 0;
};

Cell cellOf(const Ogre::Font& font, Ogre::Font::CodePoint code, Ogre::uint32 textureWidth,
            Ogre::uint32 textureHeight)
{
    const Ogre::Font::UVRect& rect = font.getGlyphTexCoords(code);
    // Edges are rounded on their own and the size is their difference, so neighbouring cells
    // sharing an edge neither overlap nor leave a gap. In a texture 256 wide, edges 0.1 and 0.2
    // become 26 and 51, a width of 25.
    const auto texel = [](float fraction, Ogre::uint32 size) { return Ogre::uint32(std::lround(fraction * size)); };
    Cell cell;
    cell.left = texel(rect.left, textureWidth);
    cell.top = texel(rect.top, textureHeight);
    cell.width = texel(rect.right, textureWidth) - cell.left;
    cell.height = texel(rect.bottom, textureHeight) - cell.top;
    return cell;
}

std::vector<StringW> splitLines(const StringW& text)
{
    // Starts with one line, so even an empty text has a line to measure; "a\n" gives "a" and an
    // empty line.
    std::vector<StringW> lines(1);
    for (char16_t c : text)
    {
        if (c == u'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

Ogre::uint32 powerOfTwoAtLeast(Ogre::uint32 size)
{
    // 100 gives 128, 128 stays 128 and 0 gives 1, so an empty text still has a picture with a
    // width.
    Ogre::uint32 result = 1;
    while (result < size)
        result *= 2;
    return result;
}

// Lays out and copies the glyph cells of one text.
class Rasteriser
{
public:
    Rasteriser(const Ogre::Font& font, const Ogre::Image& glyphs) : mFont(font), mGlyphs(glyphs)
    {
        mAlphaChannel = Ogre::PixelUtil::hasAlpha(glyphs.getFormat());
        // A space takes the cell size of 'A' but is not drawn. cell() reads mBlank only for a
        // space, so it can be called here.
        mBlank = cell(u'A');
    }

    Cell cell(char16_t c) const
    {
        if (c == u' ')
            return mBlank;
        return cellOf(mFont, Ogre::Font::CodePoint(c), mGlyphs.getWidth(), mGlyphs.getHeight());
    }

    Ogre::uint32 lineWidth(const StringW& line) const
    {
        Ogre::uint32 width = 0;
        for (char16_t c : line)
            width += cell(c).width;
        return width;
    }

    // Cells of one line side by side from (x, y) of `target`.
    void drawLine(const StringW& line, Ogre::uint32 x, Ogre::uint32 y, Ogre::Image& target) const
    {
        for (char16_t c : line)
        {
            const Cell from = cell(c);
            if (c != u' ')
                copyCell(from, x, y, target);
            x += from.width;
        }
    }

private:
    void copyCell(const Cell& from, Ogre::uint32 x, Ogre::uint32 y, Ogre::Image& target) const
    {
        for (Ogre::uint32 row = 0; row < from.height; ++row)
            for (Ogre::uint32 column = 0; column < from.width; ++column)
            {
                const Ogre::ColourValue glyph = mGlyphs.getColourAt(from.left + column, from.top + row, 0);
                // Without an alpha channel the red value serves as coverage. The colour written is
                // white throughout.
                const float alpha = mAlphaChannel ? glyph.a : glyph.r;
                target.setColourAt(Ogre::ColourValue(1, 1, 1, alpha), x + column, y + row, 0);
            }
    }

    const Ogre::Font& mFont;
    const Ogre::Image& mGlyphs;
    bool mAlphaChannel = true;
    Cell mBlank;
};

Ogre::uint32 alignedStart(Ogre::GuiHorizontalAlignment alignment, Ogre::uint32 lineWidth, Ogre::uint32 widest)
{
    switch (alignment)
    {
    // The result is unsigned, so lineWidth must not exceed widest. For 60 in 100, centring starts
    // at 20 and right alignment at 40.
    case Ogre::GHA_CENTER: return (widest - lineWidth) / 2;
    case Ogre::GHA_RIGHT: return widest - lineWidth;
    default: return 0;
    }
}

unsigned long gRasterCount = 0;
}

FontRaster::Result FontRaster::convertToRaster(Ogre::Font& font, const StringW& text,
                                               Ogre::GuiHorizontalAlignment alignment, int)
{
    // Loading comes first: it creates the material and the glyph coordinates read below.
    font.load();
    // One read-back per text: the glyph texture lives in video memory only.
    Ogre::Image glyphs;
    font.getMaterial()->getTechnique(0)->getPass(0)->getTextureUnitState(0)->_getTexturePtr()->convertToImage(glyphs);
    const Rasteriser rasteriser(font, glyphs);

    const std::vector<StringW> lines = splitLines(text);
    std::vector<Ogre::uint32> widths;
    Ogre::uint32 lineHeight = rasteriser.cell(u'A').height;
    for (const StringW& line : lines)
    {
        widths.push_back(rasteriser.lineWidth(line));
        for (char16_t c : line)
            lineHeight = std::max(lineHeight, rasteriser.cell(c).height);
    }
    const Ogre::uint32 textWidth = *std::max_element(widths.begin(), widths.end());
    const Ogre::uint32 textHeight = lineHeight * Ogre::uint32(lines.size());

    Ogre::Image picture(Ogre::PF_A8R8G8B8, powerOfTwoAtLeast(textWidth), powerOfTwoAtLeast(textHeight));
    // Spaces, the ends of short lines and the margin up to the power of two are not drawn; this
    // fill makes them transparent.
    std::fill(picture.getData(), picture.getData() + picture.getSize(), Ogre::uchar(0));
    for (std::size_t i = 0; i < lines.size(); ++i)
        rasteriser.drawLine(lines[i], alignedStart(alignment, widths[i], textWidth), Ogre::uint32(i) * lineHeight,
                            picture);

    Result result;
    result.textureName = "FontRaster/" + std::to_string(++gRasterCount);
    // Text 100 wide in a picture 128 wide gives u = 0.78125.
    result.u = float(textWidth) / float(picture.getWidth());
    result.v = float(textHeight) / float(picture.getHeight());
    Ogre::TextureManager::getSingleton().loadImage(result.textureName, font.getGroup(), picture, Ogre::TEX_TYPE_2D,
                                                   0);
    return result;
}
}
