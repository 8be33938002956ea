/*
 * Checks that a scene type maps to one scene manager that is created on demand and found again
 * later, both through SceneTypes and by its name in the Ogre root. Types without a mapping give
 * null. Each test starts its own engine, so managers from one test are not seen by the next.
 */
#include "OgreExt/SceneTypes.h"

#include "HeadlessEngine.h"

#include <gtest/gtest.h>

using OgreExt::SceneTypes;

TEST(SceneTypes, eachKnownSceneTypeGivesOneSharedManagerOfItsOwn)
{
    HeadlessEngine engine;
    Ogre::SceneManager* battle = SceneTypes::getSceneManager(Ogre::Root::getSingleton(), SceneTypes::EXTERIOR_FAR);
    Ogre::SceneManager* map = SceneTypes::getSceneManager(Ogre::Root::getSingleton(), SceneTypes::GENERIC);
    ASSERT_NE(nullptr, battle);
    ASSERT_NE(nullptr, map);
    EXPECT_NE(battle, map);
    EXPECT_EQ(battle, SceneTypes::getSceneManager(Ogre::Root::getSingleton(), SceneTypes::EXTERIOR_FAR));
    EXPECT_EQ(map, SceneTypes::getSceneManager(Ogre::Root::getSingleton(), SceneTypes::GENERIC));
    EXPECT_EQ(battle, Ogre::Root::getSingleton().getSceneManager(SceneTypes::EXTERIOR_FAR_NAME));
    EXPECT_EQ(map, Ogre::Root::getSingleton().getSceneManager(SceneTypes::GENERIC_NAME));
}

TEST(SceneTypes, otherSceneTypesGiveNoManager)
{
    HeadlessEngine engine;
    for (int type : {0, 2, 4, -3})
    {
        SCOPED_TRACE(type);
        EXPECT_EQ(nullptr, SceneTypes::getSceneManager(Ogre::Root::getSingleton(), type));
    }
    // A refused type must not leave a manager behind as a side effect.
    EXPECT_FALSE(Ogre::Root::getSingleton().hasSceneManager(SceneTypes::EXTERIOR_FAR_NAME));
    EXPECT_FALSE(Ogre::Root::getSingleton().hasSceneManager(SceneTypes::GENERIC_NAME));
}
