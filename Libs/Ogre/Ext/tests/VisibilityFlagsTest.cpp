/*
 * Checks the visibility bits at three levels: the constants themselves, an object changed by the
 * shadow-only helper, and the mask of a real viewport. The first two tests need no display, while
 * the last opens a GL window and skips when there is none.
 */
#include "OgreExt/ParticleSettings.h"
#include "OgreExt/VisibilityFlags.h"

#include "GlWindowEngine.h"
#include "HeadlessEngine.h"

#include <OgreViewport.h>

#include <gtest/gtest.h>

using OgreExt::VisibilityFlags;

TEST(VisibilityFlags, layerBitsAreDistinctAndOnlyShadowOnlyIsLeftOutOfMainViewports)
{
    EXPECT_EQ(0u, VisibilityFlags::PARTICLE & VisibilityFlags::SHADOW_ONLY);
    EXPECT_EQ(VisibilityFlags::PARTICLE, OgreExt::ParticleSettings::PARTICLE_VISIBILITY_FLAG);
    EXPECT_NE(0u, VisibilityFlags::PARTICLE & VisibilityFlags::MAIN_VIEWPORT_MASK);
    EXPECT_EQ(0u, VisibilityFlags::SHADOW_ONLY & VisibilityFlags::MAIN_VIEWPORT_MASK);
}

TEST(VisibilityFlags, shadowOnlyObjectCastsShadowsAndIsDrawnByNoMainViewport)
{
    HeadlessEngine engine;
    Ogre::SceneManager* scene = engine.root()->createSceneManager();
    Ogre::MovableObject* object = scene->createLight("sun");
    // Turned off first, so that the true read below can only come from the helper.
    object->setCastShadows(false);
    OgreExt::setCastShadowsButNotVisible(object);
    EXPECT_TRUE(object->getCastShadows());
    EXPECT_EQ(0u, object->getVisibilityFlags() & VisibilityFlags::MAIN_VIEWPORT_MASK);
    // Passes by returning: null must be accepted without a crash.
    OgreExt::setCastShadowsButNotVisible(nullptr);
}

TEST(VisibilityFlags, mainViewportLeavesOutShadowOnlyModelsAndKeepsItsOtherChoices)
{
    GlWindowEngine engine;
    if (!engine.available())
        GTEST_SKIP() << "no display";
    Ogre::SceneManager* scene = engine.root().createSceneManager();
    Ogre::Camera* camera = scene->createCamera("camera");
    scene->getRootSceneNode()->createChildSceneNode()->attachObject(camera);
    Ogre::Viewport* viewport = engine.window->addViewport(camera);
    // Starts without the particle bit, so that a call which assigned a fixed mask instead of
    // clearing one bit would bring particles back and fail.
    viewport->setVisibilityMask(~VisibilityFlags::PARTICLE);
    VisibilityFlags::excludeShadowOnly(viewport);
    EXPECT_EQ(0u, viewport->getVisibilityMask() & (VisibilityFlags::PARTICLE | VisibilityFlags::SHADOW_ONLY));
    // Compares the whole mask, so clearing any further bit fails too.
    EXPECT_EQ(~(VisibilityFlags::PARTICLE | VisibilityFlags::SHADOW_ONLY), viewport->getVisibilityMask());
    VisibilityFlags::excludeShadowOnly(nullptr);
}
