#pragma once

#include "OgreExt/WideText.h"

#include <OgreFont.h>
#include <OgreOverlayElement.h>

namespace OgreExt
{
// Draws a text once into a texture of its own, for text that lies in the 3-D
// scene instead of on an overlay.  The glyphs are copied from the font's own
// glyph texture, so the picture matches what overlays draw with that font:
// white, with the glyph coverage as alpha, on a transparent ground.  Main
// thread only (it reads a texture back from the render system).
class FontRaster
{
public:
    struct Result
    {
        // A new texture of the font's resource group, power-of-two sized; the
        // caller removes it from the texture manager when done with it.
        Ogre::String textureName;
        // The share of the texture's width and height that the text covers,
        // from its top left corner.
        float u = 0;
        float v = 0;
    };

    // `text` may hold line breaks ("\n"); each line is aligned within the
    // widest as asked.  Blanks advance as far as an "A" (that is how the game
    // measures them); characters the font lacks take no room.  The last
    // argument is the game's engine's rendering hint, which this engine has no
    // use for; it is accepted and ignored.  The font is loaded if it is not.
    static Result convertToRaster(Ogre::Font& font, const StringW& text, Ogre::GuiHorizontalAlignment alignment,
                                  int hint);
};
}
