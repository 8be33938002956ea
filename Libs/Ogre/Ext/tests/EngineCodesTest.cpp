#include "OgreExt/EngineCodes.h"

#include <gtest/gtest.h>

using OgreExt::EngineCodes;
using TUS = Ogre::TextureUnitState;

TEST(EngineCodes, textureAddressingFollowsTheGamesNumbering)
{
    struct Case { int code; Ogre::TextureAddressingMode mode; };
    const Case cases[] = {{1, TUS::TAM_WRAP}, {2, TUS::TAM_MIRROR}, {3, TUS::TAM_CLAMP},
                          {4, TUS::TAM_BORDER}, {0, TUS::TAM_WRAP}, {5, TUS::TAM_WRAP}, {-1, TUS::TAM_WRAP}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.mode, EngineCodes::textureAddressing(c.code));
    }
}
