#pragma once

#include "PGCamera.h"
#include "PGProjector.h"

#include <OgreColourValue.h>
#include <OgreHardwareIndexBuffer.h>
#include <OgreHardwareVertexBuffer.h>
#include <OgreMaterial.h>
#include <OgreMatrix4.h>
#include <OgreTexture.h>
#include <OgreVector.h>

#include <memory>

namespace Ogre
{
class Pass;
class Root;
class SceneManager;
}

class PGParameters;
class PGSoftwareNoisemaker;

// The open sea of a battle: one grid of sizeX x sizeY vertices laid every
// frame over just the water the camera sees, lifted by the noise maker and
// shaded by the material "PG/Water" (Fresnel reflection, the reflection
// texture, the sun's highlight, the water colour).  After the water it writes
// the flat sea into the depth buffer, so that hulls below the waterline
// stay hidden by whatever draws after it.  Scenery only; main thread.  The
// tactical level owns it and draws it from its render-queue hook, inside the
// frame's render of the battle scene.
class PGSurface
{
public:
    static constexpr const char* FRESNEL_TEXTURE = "textures/fresnel_water_linear.bmp";
    static constexpr const char* EFFECT = "PG/Water";

    // `device` null keeps the surface disabled; `camera` and `parameters`
    // must outlive it.
    PGSurface(const Ogre::Vector3& point, const Ogre::Vector3& normal, int cellsX, int cellsY, Ogre::Root* device,
              PGCamera* camera, PGParameters* parameters);
    ~PGSurface();
    PGSurface(const PGSurface&) = delete;
    PGSurface& operator=(const PGSurface&) = delete;

    // Lays the grid over the water `camera` sees and renders the normal map
    // of its waves; false when disabled.  `timeStep` animates the waves (25
    // per frame at game speed 1).  Called before the frame's render of the
    // scene, never inside it.
    bool prepare(PGCamera& camera, float timeStep);
    // Draws what the last `prepare` laid out into the render in progress of
    // the scene set by `setScene`; false when disabled.
    bool render();

    bool _onDeviceLost();
    bool _onDeviceRestored();

    // What `render` takes from the battle: its scene (fog, the render in
    // progress), the direction the sunlight travels and the sun's colour.
    void setScene(Ogre::SceneManager* scene) { mScene = scene; }
    void setSun(const Ogre::Vector3& direction, const Ogre::ColourValue& colour);
    const Ogre::Vector3& getSunDirection() const { return mSunDirection; }
    const Ogre::ColourValue& getSunColour() const { return mSunColour; }
    // The settings each frame is drawn with.
    const PGParameters* getParameters() const { return mParameters; }

    bool isEnabled() const { return mEnabled; }
    bool isVisible() const { return mVisible; }
    // All that the surface needs to draw exists.
    bool isReady() const;
    int getSizeX() const { return mSizeX; }
    int getSizeY() const { return mSizeY; }
    const Ogre::HardwareVertexBufferSharedPtr& getVertexBuffer() const { return mVertexBuffer; }
    const Ogre::HardwareIndexBufferSharedPtr& getIndexBuffer() const { return mIndexBuffer; }
    const Ogre::MaterialPtr& getEffect() const { return mEffect; }
    const Ogre::TexturePtr& getFresnel() const { return mFresnel; }
    const Ogre::Matrix4& getRange() const { return mRange; }
    const PGProjector& getProjector() const { return mProjector; }
    PGSoftwareNoisemaker* getNoiseMaker() const { return mNoiseMaker.get(); }

private:
    class Grid;
    class Seal;

    static Ogre::TexturePtr loadFresnel();
    bool createVertexBuffer();
    bool createIndexBuffer();
    bool loadEffect();
    void makeNoReflection();
    void releaseBuffers();
    void releaseEffect();
    void copyVertices();
    void setParameters(Ogre::Pass& pass) const;
    void setFog(Ogre::Pass& pass) const;
    void drawGrid();
    void drawSeal();

    PGParameters* mParameters;
    bool mEnabled = true;
    Ogre::Vector3 mNormal;
    Ogre::Vector3 mPoint;
    int mSizeX;
    int mSizeY;
    bool mVisible = false;
    std::unique_ptr<PGSoftwareNoisemaker> mNoiseMaker;
    Ogre::HardwareVertexBufferSharedPtr mVertexBuffer;
    Ogre::HardwareIndexBufferSharedPtr mIndexBuffer;
    Ogre::TexturePtr mFresnel;
    Ogre::MaterialPtr mEffect;
    Ogre::Root* mDevice;
    Ogre::Matrix4 mRange = Ogre::Matrix4::IDENTITY;
    PGProjector mProjector;
    PGCamera* mCamera;

    Ogre::SceneManager* mScene = nullptr;
    Ogre::Vector3 mSunDirection = Ogre::Vector3::NEGATIVE_UNIT_Y;
    Ogre::ColourValue mSunColour = Ogre::ColourValue::White;
    std::unique_ptr<Grid> mGrid;
    std::unique_ptr<Seal> mSeal;
    Ogre::TexturePtr mNoReflection;
};
