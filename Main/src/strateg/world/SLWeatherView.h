#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Ogre
{
class Entity;
class ParticleSystem;
class SceneManager;
class SceneNode;
}

// What a cloud or cyclone shows on the strategic map: a node "SL/WObject<id>"
// with its particle systems and, for a cyclone, a turning textured plane
// whose material is the object's own clone.  The weather object drives it;
// everything it made goes with it.  Main thread only.
class SLWeatherView
{
public:
    // Hung under `parent` when one is given (the weather is shown).  Missing
    // particle templates or the cyclone material leave those parts out
    // (logged once per name).
    SLWeatherView(Ogre::SceneManager& scene, Ogre::SceneNode* parent, std::int32_t id, bool cyclone,
                  const Ogre::Vector3& position, const Ogre::Vector3& direction);
    ~SLWeatherView();
    SLWeatherView(const SLWeatherView&) = delete;
    SLWeatherView& operator=(const SLWeatherView&) = delete;

    Ogre::SceneNode* getNode() const { return mNode; }
    const std::vector<Ogre::ParticleSystem*>& getSystems() const { return mSystems; }
    Ogre::Entity* getEntity() const { return mEntity; }
    const std::string& getMaterialName() const { return mMaterialName; }

    void setPosition(const Ogre::Vector3& position);
    // Hangs the node under the map root with its effects visible.
    void show(Ogre::SceneNode* mapRoot);
    // Takes it off the map root and hides it with its effects.
    void hide(Ogre::SceneNode* mapRoot);

    // No system emits any more; their particles live out their time.
    void stopSystems();
    // The first emitter of every system stops.
    void stopFirstEmitters();
    // Five seconds of particles at once, so that weather appears grown.
    void fastForward();
    bool hasParticles() const;
    // The cyclone's plane at that alpha, not drawn while too faint to change
    // a pixel; nothing for clouds.
    void setOpacity(float opacity);

    // The 512 × 512 plane every cyclone draws, made once.
    static void makeCycloneMesh();

private:
    void addSystem(const std::string& name, const std::string& templateName, const Ogre::Vector3& direction);
    void makeCyclone(std::int32_t id);
    void cloneCycloneMaterial(std::int32_t id);

    Ogre::SceneManager& mScene;
    Ogre::SceneNode* mNode = nullptr;
    std::vector<Ogre::ParticleSystem*> mSystems;
    Ogre::Entity* mEntity = nullptr;
    std::string mMaterialName;   // the clone's; empty without one
};
