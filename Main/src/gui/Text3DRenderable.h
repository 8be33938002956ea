#pragma once

#include "TextConvert.h"

#include <OgreColourValue.h>
#include <OgreFont.h>
#include <OgreSimpleRenderable.h>
#include <OgreTextureUnitState.h>

#include <functional>

// The look of a 3-D text label, copied into each label.
struct Text3DParams
{
    // The font "MainMenuFont" of the font manager, or null when it has none.
    Text3DParams();

    // Measures and draws the text; null: the label cannot be made.
    Ogre::Font* font;
    // Height of a text line, in scene units.
    float charHeight = 12;
    Ogre::ColourValue colour = Ogre::ColourValue::White;
    // Kept for the label's owners; the labels do not read it.
    bool flag = true;
    // Blanks become line breaks, except one followed by "-" or ending the text.
    bool breakAtSpaces = true;
    // Horizontal alignment of the lines: 0 left, 1 centre, 2 right.
    int alignment = 0;
};

// The drawable of one 3-D text label: a quad in the plane y = 0 centred on its
// node, showing the text drawn once into a texture of its own.  It owns that
// texture and the material of the same name and removes both with itself.
// Main thread only.
class Text3DRenderable : public Ogre::SimpleRenderable
{
public:
    struct Size
    {
        float width = 0;
        float height = 0;
    };
    // The aspect ratio (width / height) of a character's glyph.
    using AspectRatio = std::function<float(char16_t)>;

    // Throws nothing; `params.font` must not be null.
    Text3DRenderable(const Ogre::String& name, const StringW& text, const Text3DParams& params);
    ~Text3DRenderable() override;
    Text3DRenderable(const Text3DRenderable&) = delete;
    Text3DRenderable& operator=(const Text3DRenderable&) = delete;

    // The size of `text` in scene units; with `breakAtSpaces` its blanks are
    // turned into line breaks first (see Text3DParams).  A blank is as wide as
    // an "A".
    static Size measure(StringW& text, float charHeight, bool breakAtSpaces, const AspectRatio& aspectRatio);

    const Ogre::String& getTextureName() const { return mTextureName; }
    const Ogre::ColourValue& getColour() const { return mColour; }
    float getWidth() const { return mWidth; }
    float getHeight() const { return mHeight; }
    // The unit that draws the text: its alpha factor fades the label.
    Ogre::TextureUnitState* getTextUnit() const;
    // The material's colour (the text is drawn in it) and the text's opacity.
    void setLook(const Ogre::ColourValue& colour, float alpha);

    Ogre::Real getBoundingRadius() const override;
    Ogre::Real getSquaredViewDepth(const Ogre::Camera* camera) const override;

private:
    void makeQuad(float u, float v);
    void makeMaterial(const Ogre::String& group);

    Ogre::String mTextureName;
    Ogre::ColourValue mColour;
    float mWidth = 0;
    float mHeight = 0;
};
