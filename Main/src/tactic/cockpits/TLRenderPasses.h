#pragma once

#include <OgreColourValue.h>
#include <OgreCommon.h>
#include <OgrePrerequisites.h>

// Drawing by hand inside a render of the battle's scene, from a render-queue
// hook: every pass of an object's best technique is set through the scene
// manager, so that the engine's state stays its own.  Main thread only.

// Keeps the scene's fog off while it lives.
class FogOff
{
public:
    explicit FogOff(Ogre::SceneManager& scene);
    ~FogOff();
    FogOff(const FogOff&) = delete;
    FogOff& operator=(const FogOff&) = delete;

private:
    Ogre::SceneManager& mScene;
    Ogre::FogMode mMode;
    Ogre::ColourValue mColour;
    float mDensity;
    float mStart;
    float mEnd;
};

// Every visible sub-entity with every pass of its best technique.
void drawEntity(Ogre::SceneManager& scene, Ogre::Entity& entity);
// The same with the best technique of `material` in place of each part's own.
void drawEntityWith(Ogre::SceneManager& scene, Ogre::Entity& entity, Ogre::Material& material);
// `material` stands in when the renderable names none.
void drawRenderable(Ogre::SceneManager& scene, Ogre::Renderable& renderable, Ogre::Material* material);
// The engine's own drawing of one queue group, called while another group is
// being drawn.
void drawQueueGroup(Ogre::SceneManager& scene, Ogre::uint8 queueGroupId);
// The same with depth check and depth write off, pass by pass, put back after.
void drawQueueGroupOverAll(Ogre::SceneManager& scene, Ogre::uint8 queueGroupId);
// The camera's clip distances or place changed inside a render: the next
// pass set takes them.
void cameraChanged(Ogre::SceneManager& scene);
