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
const char* const SEA_OBJECT = "QMWaterDisc";
const char* const SEA_NODE = "QMWaterNode";
// Lit by nothing: the colours below are what the player sees.
const char* const SEA_MATERIAL = "BaseWhiteNoLighting";
// Beyond the far clip distance from anywhere a battle zone reaches.
const float SEA_RADIUS = 60000.0f;
const int SEA_SIDES = 64;
const Ogre::ColourValue SEA_COLOUR(0.12f, 0.3f, 0.5f);
const Ogre::ColourValue SKY_COLOUR(0.55f, 0.72f, 0.9f);
}

void TacticLevelModule::createSeaAndSky()
{
    if (mSceneManager == nullptr || mSceneManager->hasManualObject(SEA_OBJECT))
        return;
    Ogre::ManualObject* sea = mSceneManager->createManualObject(SEA_OBJECT);
    sea->setCastShadows(false);
    sea->begin(SEA_MATERIAL, Ogre::RenderOperation::OT_TRIANGLE_LIST);
    sea->position(Ogre::Vector3::ZERO);
    sea->colour(SEA_COLOUR);
    for (int i = 0; i < SEA_SIDES; ++i)
    {
        const Ogre::Radian angle(Ogre::Math::TWO_PI * static_cast<float>(i) / static_cast<float>(SEA_SIDES));
        sea->position(SEA_RADIUS * Ogre::Math::Cos(angle), 0.0f, SEA_RADIUS * Ogre::Math::Sin(angle));
        sea->colour(SEA_COLOUR);
    }
    // Counter-clockwise seen from above, the side the camera looks at.
    for (int i = 0; i < SEA_SIDES; ++i)
        sea->triangle(0, static_cast<Ogre::uint32>((i + 1) % SEA_SIDES + 1), static_cast<Ogre::uint32>(i + 1));
    sea->end();
    mSceneManager->getRootSceneNode()->createChildSceneNode(SEA_NODE)->attachObject(sea);
    if (Ogre::Viewport* view = mCamera != nullptr ? mCamera->getViewport() : nullptr)
    {
        view->setBackgroundColour(SKY_COLOUR);
        view->setClearEveryFrame(true);
    }
}

void TacticLevelModule::destroySeaAndSky()
{
    if (mSceneManager == nullptr || !mSceneManager->hasManualObject(SEA_OBJECT))
        return;
    mSceneManager->destroyManualObject(SEA_OBJECT);
    if (mSceneManager->hasSceneNode(SEA_NODE))
        mSceneManager->destroySceneNode(SEA_NODE);
}
