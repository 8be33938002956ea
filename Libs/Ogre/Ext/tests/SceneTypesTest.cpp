#include "OgreExt/SceneTypes.h"

#include "HeadlessEngine.h"

#include <gtest/gtest.h>

using OgreExt::SceneTypes;

TEST(SceneTypes, theBattleSceneTypeGivesOneSharedManager)
{
    HeadlessEngine engine;
    Ogre::SceneManager* first = SceneTypes::getSceneManager(Ogre::Root::getSingleton(), SceneTypes::EXTERIOR_FAR);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, SceneTypes::getSceneManager(Ogre::Root::getSingleton(), SceneTypes::EXTERIOR_FAR));
    EXPECT_EQ(first, Ogre::Root::getSingleton().getSceneManager(SceneTypes::EXTERIOR_FAR_NAME));
}

TEST(SceneTypes, otherSceneTypesGiveNoManager)
{
    HeadlessEngine engine;
    for (int type : {0, 1, 2, 4, -3})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(nullptr, SceneTypes::getSceneManager(Ogre::Root::getSingleton(), type));
    }
    EXPECT_FALSE(Ogre::Root::getSingleton().hasSceneManager(SceneTypes::EXTERIOR_FAR_NAME));
}
