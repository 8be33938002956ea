/*
 * Turns a text into a flat textured quad. The constructor's steps depend on each other: measure
 * sets the quad's size and puts in the line breaks, the rasteriser draws the broken text into a
 * texture, and makeQuad and makeMaterial then use the coordinates and the name it returned. After
 * that only setLook changes how the label is drawn, by way of the material.
 */
#include "Text3DRenderable.h"

#include <OgreExt/EngineCodes.h>
#include <OgreExt/FontRaster.h>

#include <OgreCamera.h>
#include <OgreNode.h>
#include <OgreFontManager.h>
#include <OgreHardwareBufferManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreTechnique.h>
#include <OgreTextureManager.h>

#include <algorithm>

using OgreExt::EngineCodes;

namespace
{
// The game's engine numbers for the label's look: modulate the texture's alpha
// by a manual factor, blend by alpha, trilinear filtering, and drop texels
// whose alpha is not above 16.
constexpr int MODULATE = 4;
constexpr int SOURCE_TEXTURE = 2;
constexpr int SOURCE_MANUAL = 3;
constexpr int TRANSPARENT_ALPHA = 0;
constexpr int TRILINEAR = 2;
constexpr int FILTER_LINEAR = 2;
constexpr int FILTER_NONE = 0;
constexpr int GREATER = 7;
constexpr unsigned char ALPHA_THRESHOLD = 16;
// Passed to the rasteriser as the game always passed it.
constexpr int RASTER_HINT = 2;

// Codes other than 1 and 2 all align left, so an unknown one still gives a usable value.
Ogre::GuiHorizontalAlignment alignmentOf(int code)
{
    switch (code)
    {
    case 1: return Ogre::GHA_CENTER;
    case 2: return Ogre::GHA_RIGHT;
    default: return Ogre::GHA_LEFT;
    }
}
}

Text3DParams::Text3DParams()
    : font(Ogre::FontManager::getSingletonPtr() != nullptr
               ? Ogre::FontManager::getSingleton().getByName("MainMenuFont").get()
               : nullptr)
{
}

Text3DRenderable::Size Text3DRenderable::measure(StringW& text, float charHeight, bool breakAtSpaces,
                                                 const AspectRatio& aspectRatio)
{
    const float blank = aspectRatio(u'A') * charHeight;
    Size size;
    float line = 0;
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char16_t& c = text[i];
        // Tested before text[i + 1] is read, which keeps the index inside the text. In "Base -
        // North" the first blank stays and the second breaks, giving "Base -" and "North".
        const bool last = i + 1 == text.size();
        if (breakAtSpaces && c == u' ' && !last && text[i + 1] != u'-')
            c = u'\n';
        if (c == u'\n')
        {
            size.width = std::max(size.width, line);
            ++lines;
            line = 0;
        }
        else
            line += c == u' ' ? blank : aspectRatio(c) * charHeight;
    }
    // The last line has no break after it, so its width is compared here.
    size.width = std::max(size.width, line);
    size.height = float(lines) * charHeight;
    return size;
}

Text3DRenderable::Text3DRenderable(const Ogre::String& name, const StringW& text, const Text3DParams& params)
    : Ogre::SimpleRenderable(name), mColour(params.colour)
{
    Ogre::Font& font = *params.font;
    font.load();
    // A copy, because measure writes the breaks into it; the rasteriser must get this same string
    // or the texture would not match the measured size.
    StringW lines = text;
    const Size size = measure(lines, params.charHeight, params.breakAtSpaces, [&font](char16_t c) {
        return font.getGlyphAspectRatio(Ogre::Font::CodePoint(c));
    });
    mWidth = size.width;
    mHeight = size.height;
    const OgreExt::FontRaster::Result raster =
        OgreExt::FontRaster::convertToRaster(font, lines, alignmentOf(params.alignment), RASTER_HINT);
    mTextureName = raster.textureName;
    makeQuad(raster.u, raster.v);
    setBoundingBox(Ogre::AxisAlignedBox(-mWidth / 2, 0, -mHeight / 2, mWidth / 2, 0, mHeight / 2));
    setVisible(true);
    makeMaterial(font.getGroup());
}

Text3DRenderable::~Text3DRenderable()
{
    // Allocated in makeQuad; the base class does not free it.
    delete mRenderOp.vertexData;
    mRenderOp.vertexData = nullptr;
    // Read while the material is still referenced, as both removals below need the group.
    const Ogre::String group = mMaterial ? mMaterial->getGroup() : Ogre::String();
    mMaterial.reset();
    Ogre::MaterialManager::getSingleton().remove(mTextureName, group);
    Ogre::TextureManager::getSingleton().remove(mTextureName, group);
}

void Text3DRenderable::makeQuad(float u, float v)
{
    const float halfWidth = mWidth / 2;
    const float halfHeight = mHeight / 2;
    // Position and texture coordinate, as a strip of two triangles.
    const float vertices[4][5] = {{-halfWidth, 0, -halfHeight, 0, 0},
                                  {-halfWidth, 0, halfHeight, 0, v},
                                  {halfWidth, 0, -halfHeight, u, 0},
                                  {halfWidth, 0, halfHeight, u, v}};
    mRenderOp.vertexData = new Ogre::VertexData();
    mRenderOp.vertexData->vertexStart = 0;
    mRenderOp.vertexData->vertexCount = 4;
    mRenderOp.operationType = Ogre::RenderOperation::OT_TRIANGLE_STRIP;
    mRenderOp.useIndexes = false;
    Ogre::VertexDeclaration* declaration = mRenderOp.vertexData->vertexDeclaration;
    declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
    // The position takes three floats, so the coordinates start at byte 12 of a 20-byte vertex.
    declaration->addElement(0, 12, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
    Ogre::HardwareVertexBufferSharedPtr buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
        sizeof(vertices[0]), 4, Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY, false);
    buffer->writeData(0, sizeof(vertices), vertices, true);
    mRenderOp.vertexData->vertexBufferBinding->setBinding(0, buffer);
}

void Text3DRenderable::makeMaterial(const Ogre::String& group)
{
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create(mTextureName, group);
    Ogre::Technique* technique = material->getTechnique(0);
    Ogre::Pass* pass = technique->getPass(0);
    Ogre::TextureUnitState* unit = pass->createTextureUnitState(mTextureName);
    unit->setAlphaOperation(EngineCodes::blendOperation(MODULATE), EngineCodes::blendSource(SOURCE_TEXTURE),
                            EngineCodes::blendSource(SOURCE_MANUAL), 1, 1, 1);
    technique->setSceneBlending(EngineCodes::sceneBlend(TRANSPARENT_ALPHA));
    // Lit by the scene's ambient light only: the colour is the ambient one.
    material->setAmbient(mColour);
    material->setDiffuse(0, 0, 0, 1);
    material->setTextureFiltering(EngineCodes::textureFiltering(TRILINEAR));
    material->setLightingEnabled(true);
    // The test sees the faded alpha: an opaque texel (255) at a factor of 0.06 comes to about 15
    // and is dropped, so a label vanishes slightly before its factor reaches 0.
    pass->setAlphaRejectSettings(EngineCodes::compareFunction(GREATER), ALPHA_THRESHOLD);
    // Must follow the material's own filtering call, which sets every unit and would overwrite
    // this one.
    unit->setTextureFiltering(EngineCodes::filterOption(FILTER_LINEAR), EngineCodes::filterOption(FILTER_LINEAR),
                              EngineCodes::filterOption(FILTER_NONE));
    setMaterial(material);
}

Ogre::TextureUnitState* Text3DRenderable::getTextUnit() const
{
    return mMaterial->getTechnique(0)->getPass(0)->getTextureUnitState(0);
}

// Leaves mColour alone, so getColour still returns the colour given at construction.
void Text3DRenderable::setLook(const Ogre::ColourValue& colour, float alpha)
{
    mMaterial->setAmbient(colour);
    getTextUnit()->setAlphaOperation(EngineCodes::blendOperation(MODULATE), EngineCodes::blendSource(SOURCE_TEXTURE),
                                     EngineCodes::blendSource(SOURCE_MANUAL), alpha, alpha, alpha);
}

// Half the quad's diagonal: a label of 60 by 24 gives about 32.3.
Ogre::Real Text3DRenderable::getBoundingRadius() const
{
    return mBox.getHalfSize().length();
}

Ogre::Real Text3DRenderable::getSquaredViewDepth(const Ogre::Camera* camera) const
{
    return getParentNode() != nullptr ? getParentNode()->getSquaredViewDepth(camera) : 0;
}
