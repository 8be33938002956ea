/*
 * Checks the functions that turn the game's numeric codes into Ogre's enumeration values. The rows
 * pair a code with the engine value of the same meaning, and codes that a function does not know
 * must give a fixed default instead of an error. The conversions are plain functions, so no engine
 * is started.
 */
#include "OgreExt/EngineCodes.h"

#include <gtest/gtest.h>

using OgreExt::EngineCodes;
using TUS = Ogre::TextureUnitState;

TEST(EngineCodes, textureAddressingFollowsTheGamesNumbering)
{
    struct Case { int code; Ogre::TextureAddressingMode mode; };
    // The valid codes run from 1 to 4; 0, 5 and -1 lie outside and fall back to wrap. A plain cast
    // would be off by one, since Ogre counts these modes from 0.
    const Case cases[] = {{1, TUS::TAM_WRAP}, {2, TUS::TAM_MIRROR}, {3, TUS::TAM_CLAMP},
                          {4, TUS::TAM_BORDER}, {0, TUS::TAM_WRAP}, {5, TUS::TAM_WRAP}, {-1, TUS::TAM_WRAP}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.mode, EngineCodes::textureAddressing(c.code));
    }
}

// The game's numbers and the engine values they must become, by meaning; the
// rows whose numbers differ between the engines are the ones that matter most.
TEST(EngineCodes, gameNumbersBecomeTheEngineValuesOfTheSameMeaning)
{
    // Both values are held as int so that many different enumerations fit one table. The price is
    // that the compiler cannot tell whether a row's expected value belongs to the enumeration its
    // function returns, so a new row must name the right one.
    struct Case { const char* what; int code; int expected; int actual; };
    // The unknown rows pin the defaults, which differ by function: point for billboards and
    // lights, transparent alpha for blending, solid for polygons. The lowest valid code differs
    // too: 0 is a real code for scene blending, filter options, comparisons and fog, but unknown
    // for blend sources, billboards, texture types and render operations. Some unknown codes sit
    // right after the last known one, as 8 does after 7 for comparisons.
    const Case cases[] = {
        {"modulate", 4, Ogre::LBX_MODULATE, EngineCodes::blendOperation(4)},
        {"modulate x2", 5, Ogre::LBX_MODULATE_X2, EngineCodes::blendOperation(5)},
        {"blend diffuse alpha", 12, Ogre::LBX_BLEND_DIFFUSE_ALPHA, EngineCodes::blendOperation(12)},
        {"unknown operation", 99, Ogre::LBX_MODULATE, EngineCodes::blendOperation(99)},
        {"current", 1, Ogre::LBS_CURRENT, EngineCodes::blendSource(1)},
        {"texture", 2, Ogre::LBS_TEXTURE, EngineCodes::blendSource(2)},
        {"manual", 3, Ogre::LBS_MANUAL, EngineCodes::blendSource(3)},
        {"unknown source", 0, Ogre::LBS_CURRENT, EngineCodes::blendSource(0)},
        {"streaks", 3, Ogre::BBT_ORIENTED_SELF, EngineCodes::billboardType(3)},
        {"unknown billboard", 0, Ogre::BBT_POINT, EngineCodes::billboardType(0)},
        {"sun", 3, Ogre::Light::LT_DIRECTIONAL, EngineCodes::lightType(3)},
        {"unknown light", 7, Ogre::Light::LT_POINT, EngineCodes::lightType(7)},
        {"transparent alpha", 0, Ogre::SBT_TRANSPARENT_ALPHA, EngineCodes::sceneBlend(0)},
        {"replace", 4, Ogre::SBT_REPLACE, EngineCodes::sceneBlend(4)},
        {"unknown blending", 5, Ogre::SBT_TRANSPARENT_ALPHA, EngineCodes::sceneBlend(5)},
        {"trilinear", 2, Ogre::TFO_TRILINEAR, EngineCodes::textureFiltering(2)},
        {"unknown filtering", -1, Ogre::TFO_BILINEAR, EngineCodes::textureFiltering(-1)},
        {"linear", 2, Ogre::FO_LINEAR, EngineCodes::filterOption(2)},
        {"no filter", 0, Ogre::FO_NONE, EngineCodes::filterOption(0)},
        {"unknown filter", 4, Ogre::FO_LINEAR, EngineCodes::filterOption(4)},
        {"greater", 7, Ogre::CMPF_GREATER, EngineCodes::compareFunction(7)},
        {"never", 0, Ogre::CMPF_ALWAYS_FAIL, EngineCodes::compareFunction(0)},
        {"unknown comparison", 8, Ogre::CMPF_ALWAYS_PASS, EngineCodes::compareFunction(8)},
        {"2-D", 2, Ogre::TEX_TYPE_2D, EngineCodes::textureType(2)},
        {"unknown texture type", 0, Ogre::TEX_TYPE_2D, EngineCodes::textureType(0)},
        {"line list", 2, Ogre::RenderOperation::OT_LINE_LIST, EngineCodes::renderOperation(2)},
        {"triangle list", 4, Ogre::RenderOperation::OT_TRIANGLE_LIST, EngineCodes::renderOperation(4)},
        {"unknown operation type", 0, Ogre::RenderOperation::OT_TRIANGLE_LIST, EngineCodes::renderOperation(0)},
        {"32-bit ARGB", 11, Ogre::PF_A8R8G8B8, EngineCodes::pixelFormat(11)},
        {"wireframe", 2, Ogre::PM_WIREFRAME, EngineCodes::polygonMode(2)},
        {"solid", 3, Ogre::PM_SOLID, EngineCodes::polygonMode(3)},
        {"unknown detail", 9, Ogre::PM_SOLID, EngineCodes::polygonMode(9)},
        {"no fog", 0, Ogre::FOG_NONE, EngineCodes::fogMode(0)},
        {"linear fog", 3, Ogre::FOG_LINEAR, EngineCodes::fogMode(3)},
        {"unknown fog", 4, Ogre::FOG_NONE, EngineCodes::fogMode(4)},
    };
    for (const Case& c : cases)
    {
        // Without the name, a failure would show two bare integers and not the row they came from.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, c.actual);
    }
}
