/*
 * Turns plain integer settings codes into Ogre enumerators. Where the numbering differs from
 * Ogre's, a switch or a single comparison names the accepted codes; where it agrees, a range check
 * lets the number through as a cast. An unknown code does not stop the caller: a warning goes to
 * the layer log and a fixed default for that setting comes back. The methods keep no state, so
 * they can be called in any order.
 */
#include "OgreExt/EngineCodes.h"

#include "OgreExt/LayerLog.h"

#include <string>

namespace OgreExt
{
namespace
{
// Logs and hands the fallback back, so a caller can end its lookup with one return. For fog code 9
// the message reads "unknown fog mode '9'; the default is used".
template <class Enum>
Enum unknown(const char* function, const char* what, int code, Enum fallback)
{
    LayerLog::warning(function, std::string("unknown ") + what + " '" + std::to_string(code) + "'; the default is used");
    return fallback;
}

// For the settings whose numbers both engines share: the number itself when it
// lies in [first, last].
template <class Enum>
Enum sameNumber(const char* function, const char* what, int code, int first, int last, Enum fallback)
{
    // Both ends count as valid. The check must come before the cast, which would otherwise pass on
    // numbers that name no enumerator.
    if (code < first || code > last)
        return unknown(function, what, code, fallback);
    return static_cast<Enum>(code);
}
}

Ogre::TextureAddressingMode EngineCodes::textureAddressing(int code)
{
    switch (code)
    {
    case 1: return Ogre::TextureUnitState::TAM_WRAP;
    case 2: return Ogre::TextureUnitState::TAM_MIRROR;
    case 3: return Ogre::TextureUnitState::TAM_CLAMP;
    case 4: return Ogre::TextureUnitState::TAM_BORDER;
    default:
        LayerLog::warning("EngineCodes::textureAddressing",
                          "unknown texture addressing '" + std::to_string(code) + "'; wrapping");
        return Ogre::TextureUnitState::TAM_WRAP;
    }
}

Ogre::LayerBlendOperationEx EngineCodes::blendOperation(int code)
{
    switch (code)
    {
    // The codes are not Ogre's own numbers here, so a cast would pick other operations: 4 has to
    // become LBX_MODULATE, whose value in Ogre is 2.
    case 4: return Ogre::LBX_MODULATE;
    case 5: return Ogre::LBX_MODULATE_X2;
    case 12: return Ogre::LBX_BLEND_DIFFUSE_ALPHA;
    default: return unknown("EngineCodes::blendOperation", "blending operation", code, Ogre::LBX_MODULATE);
    }
}

Ogre::LayerBlendSource EngineCodes::blendSource(int code)
{
    switch (code)
    {
    case 1: return Ogre::LBS_CURRENT;
    case 2: return Ogre::LBS_TEXTURE;
    case 3: return Ogre::LBS_MANUAL;
    default: return unknown("EngineCodes::blendSource", "blending source", code, Ogre::LBS_CURRENT);
    }
}

Ogre::BillboardType EngineCodes::billboardType(int code)
{
    // Only 3 is translated; any other number, 0 included, is reported and gives BBT_POINT.
    if (code == 3)
        return Ogre::BBT_ORIENTED_SELF;
    return unknown("EngineCodes::billboardType", "billboard type", code, Ogre::BBT_POINT);
}

Ogre::Light::LightTypes EngineCodes::lightType(int code)
{
    if (code == 3)
        return Ogre::Light::LT_DIRECTIONAL;
    return unknown("EngineCodes::lightType", "light type", code, Ogre::Light::LT_POINT);
}

Ogre::SceneBlendType EngineCodes::sceneBlend(int code)
{
    // The range ends rely on the order of Ogre's enumerators: first and last must be the lowest
    // and highest values, with no gaps between them.
    return sameNumber("EngineCodes::sceneBlend", "scene blending", code, Ogre::SBT_TRANSPARENT_ALPHA, Ogre::SBT_REPLACE,
                      Ogre::SBT_TRANSPARENT_ALPHA);
}

Ogre::TextureFilterOptions EngineCodes::textureFiltering(int code)
{
    return sameNumber("EngineCodes::textureFiltering", "texture filtering", code, Ogre::TFO_NONE,
                      Ogre::TFO_ANISOTROPIC, Ogre::TFO_BILINEAR);
}

Ogre::FilterOptions EngineCodes::filterOption(int code)
{
    return sameNumber("EngineCodes::filterOption", "filter", code, Ogre::FO_NONE, Ogre::FO_ANISOTROPIC,
                      Ogre::FO_LINEAR);
}

Ogre::CompareFunction EngineCodes::compareFunction(int code)
{
    return sameNumber("EngineCodes::compareFunction", "comparison", code, Ogre::CMPF_ALWAYS_FAIL, Ogre::CMPF_GREATER,
                      Ogre::CMPF_ALWAYS_PASS);
}

Ogre::TextureType EngineCodes::textureType(int code)
{
    // TEX_TYPE_1D is 1 in Ogre, so 0 falls below the range and gives TEX_TYPE_2D with a warning.
    return sameNumber("EngineCodes::textureType", "texture type", code, Ogre::TEX_TYPE_1D, Ogre::TEX_TYPE_CUBE_MAP,
                      Ogre::TEX_TYPE_2D);
}

Ogre::RenderOperation::OperationType EngineCodes::renderOperation(int code)
{
    return sameNumber("EngineCodes::renderOperation", "render operation", code, Ogre::RenderOperation::OT_POINT_LIST,
                      Ogre::RenderOperation::OT_TRIANGLE_FAN, Ogre::RenderOperation::OT_TRIANGLE_LIST);
}

Ogre::PixelFormat EngineCodes::pixelFormat(int code)
{
    if (code == 11)
        return Ogre::PF_A8R8G8B8;
    return unknown("EngineCodes::pixelFormat", "pixel format", code, Ogre::PF_A8R8G8B8);
}

Ogre::PolygonMode EngineCodes::polygonMode(int code)
{
    return sameNumber("EngineCodes::polygonMode", "detail level", code, Ogre::PM_POINTS, Ogre::PM_SOLID, Ogre::PM_SOLID);
}

Ogre::FogMode EngineCodes::fogMode(int code)
{
    return sameNumber("EngineCodes::fogMode", "fog mode", code, Ogre::FOG_NONE, Ogre::FOG_LINEAR, Ogre::FOG_NONE);
}
}
