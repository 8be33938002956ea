#pragma once

#include <OgreBillboardSet.h>
#include <OgreBlendMode.h>
#include <OgreCommon.h>
#include <OgreLight.h>
#include <OgrePixelFormat.h>
#include <OgreRenderOperation.h>
#include <OgreTextureUnitState.h>

namespace OgreExt
{
// The game passes some engine settings as the numbers of the engine it was
// written for; several of those numbers mean something else to this engine.
// These translate them by meaning, so no game number reaches the engine raw.
// A number the game's engine never had is logged and gives the default named
// beside each function.
class EngineCodes
{
public:
    // Texture addressing: 1 wrap, 2 mirror, 3 clamp, 4 border.  Default wrap.
    static Ogre::TextureAddressingMode textureAddressing(int code);

    // Texture blending operations: 4 modulate, 5 modulate × 2, 12 blend by the
    // diffuse alpha.  Default modulate.
    static Ogre::LayerBlendOperationEx blendOperation(int code);
    // Blending sources: 1 current, 2 texture, 3 manual factor.  Default current.
    static Ogre::LayerBlendSource blendSource(int code);

    // Billboard type 3: streaks along their own direction.  Default point.
    static Ogre::BillboardType billboardType(int code);
    // Light type 3: the directional sun.  Default point.
    static Ogre::Light::LightTypes lightType(int code);

    // The numbers below are the same in both engines; the functions still check
    // the range, so a corrupt value never becomes an invalid enumerator.
    // Scene blending 0 transparent alpha, 1 transparent colour, 2 add,
    // 3 modulate, 4 replace.  Default transparent alpha.
    static Ogre::SceneBlendType sceneBlend(int code);
    // Material texture filtering 0 none, 1 bilinear, 2 trilinear, 3 anisotropic.
    // Default bilinear.
    static Ogre::TextureFilterOptions textureFiltering(int code);
    // One filter stage (minification, magnification, mip): 0 none, 1 point,
    // 2 linear, 3 anisotropic.  Default linear.
    static Ogre::FilterOptions filterOption(int code);
    // Comparisons 0 never … 7 greater, in the engine's order.  Default always.
    static Ogre::CompareFunction compareFunction(int code);
    // Texture types 1 one-, 2 two-, 3 three-dimensional, 4 cube map.  Default 2-D.
    static Ogre::TextureType textureType(int code);
    // Render operations 1 points, 2 line list, 3 line strip, 4 triangle list,
    // 5 strip, 6 fan.  Default triangle list.
    static Ogre::RenderOperation::OperationType renderOperation(int code);
    // Pixel format 11: 32-bit ARGB.  Default 32-bit ARGB.
    static Ogre::PixelFormat pixelFormat(int code);
    // Detail levels 1 points, 2 wireframe, 3 solid.  Default solid.
    static Ogre::PolygonMode polygonMode(int code);
    // Fog 0 none, 1 exponential, 2 squared exponential, 3 linear.  Default none.
    static Ogre::FogMode fogMode(int code);
};
}
