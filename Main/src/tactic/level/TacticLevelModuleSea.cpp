// The battle's plain sea and sky: a sea-level disc wider than the camera
// reaches and the sky's colour behind everything, so that the horizon shows
// until the reflecting sea and the sky dome draw their own.

#include "TacticLevelModule.h"

#include <OgreCamera.h>
#include <OgreManualObject.h>
#include <OgreMath.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreViewport.h>

namespace
{
const char* const PLAIN_SEA_OBJECT = "QMWaterDisc";
const char* const PLAIN_SEA_NODE = "QMWaterNode";
// Lit by nothing: the colours below are what the player sees.
const char* const PLAIN_SEA_MATERIAL = "BaseWhiteNoLighting";
// Beyond the far clip distance from anywhere a battle zone reaches.
const float PLAIN_SEA_RADIUS = 60000.0f;
const int PLAIN_SEA_SIDES = 64;
const Ogre::ColourValue PLAIN_SEA_COLOUR(0.12f, 0.3f, 0.5f);
const Ogre::ColourValue PLAIN_SKY_COLOUR(0.55f, 0.72f, 0.9f);
// Ships' mirrored copies: the reflection pass draws them by hand, upside
// down under the water plane; seen from above they would cover the hulls.
const Ogre::uint8 MIRRORED_OBJECTS_QUEUE = 61;
// With the ground, before the areas that lie on the sea (group 22).
const Ogre::uint8 PLAIN_SEA_QUEUE = 10;
}

void TacticLevelModule::renderQueueStarted(Ogre::uint8 queueGroupId, const Ogre::String& /*invocation*/, bool& skip)
{
    if (queueGroupId == MIRRORED_OBJECTS_QUEUE)
        skip = true;
}

void TacticLevelModule::createSeaAndSky()
{
    if (mSceneManager == nullptr || mSceneManager->hasManualObject(PLAIN_SEA_OBJECT))
        return;
    Ogre::ManualObject* sea = mSceneManager->createManualObject(PLAIN_SEA_OBJECT);
    sea->setCastShadows(false);
    sea->begin(PLAIN_SEA_MATERIAL, Ogre::RenderOperation::OT_TRIANGLE_LIST);
    sea->position(Ogre::Vector3::ZERO);
    sea->colour(PLAIN_SEA_COLOUR);
    for (int i = 0; i < PLAIN_SEA_SIDES; ++i)
    {
        const Ogre::Radian angle(Ogre::Math::TWO_PI * static_cast<float>(i) / static_cast<float>(PLAIN_SEA_SIDES));
        sea->position(PLAIN_SEA_RADIUS * Ogre::Math::Cos(angle), 0.0f, PLAIN_SEA_RADIUS * Ogre::Math::Sin(angle));
        sea->colour(PLAIN_SEA_COLOUR);
    }
    // Counter-clockwise seen from above, the side the camera looks at.
    for (int i = 0; i < PLAIN_SEA_SIDES; ++i)
        sea->triangle(0, static_cast<Ogre::uint32>((i + 1) % PLAIN_SEA_SIDES + 1), static_cast<Ogre::uint32>(i + 1));
    sea->end();
    sea->setRenderQueueGroup(PLAIN_SEA_QUEUE);
    mSceneManager->getRootSceneNode()->createChildSceneNode(PLAIN_SEA_NODE)->attachObject(sea);
    if (Ogre::Viewport* view = mCamera != nullptr ? mCamera->getViewport() : nullptr)
    {
        view->setBackgroundColour(PLAIN_SKY_COLOUR);
        view->setClearEveryFrame(true);
    }
}

void TacticLevelModule::destroySeaAndSky()
{
    if (mSceneManager == nullptr || !mSceneManager->hasManualObject(PLAIN_SEA_OBJECT))
        return;
    mSceneManager->destroyManualObject(PLAIN_SEA_OBJECT);
    if (mSceneManager->hasSceneNode(PLAIN_SEA_NODE))
        mSceneManager->destroySceneNode(PLAIN_SEA_NODE);
}
