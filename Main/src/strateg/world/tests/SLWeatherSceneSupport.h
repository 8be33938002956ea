/*
 * Builds the engine, templates and level host that weather needs, and keeps the host installed for
 * as long as a WeatherScene lives. The constructor gives the host its scene and map root before
 * installing it, and makeWeather then creates managers on that same scene with a wind field that
 * has no angles. A manager must be destroyed before its WeatherScene, because it works on the
 * scene of the engine member.
 */
#pragma once

// Weather in a headless scene that can grow particles.

#include "HeadlessEngine.h"
#include "SLLevelHost.h"
#include "SLRandom.h"
#include "SLWeatherManager.h"
#include "ScriptTestSupport.h"

#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

#include <memory>

class WeatherSceneHost : public SLLevelHost
{
public:
    Ogre::SceneManager* getSceneManager() const override { return scene; }
    Ogre::SceneNode* getMapRootNode() const override { return mapRoot; }

    Ogre::SceneManager* scene = nullptr;
    Ogre::SceneNode* mapRoot = nullptr;
};

// The engine with the particle plug-in, the two cloud templates, a cyclone
// material of two texture units and the map root "nStrategMapRoot".
struct WeatherScene
{
    WeatherScene() : engine(HeadlessEngine::withParticles())
    {
        // At 20 particles a second the quota of 20 is reached after one second, while a particle
        // lives for 30.
        HeadlessEngine::parseScript("particle_system SL/CloudsSystem1\n{\n    quota 20\n"
                                    "    emitter Point\n    {\n        emission_rate 20\n        time_to_live 30\n"
                                    "    }\n}\n"
                                    "particle_system SL/CloudsSystem8\n{\n    quota 20\n"
                                    "    emitter Point\n    {\n        emission_rate 20\n        time_to_live 30\n"
                                    "    }\n}\n");
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("SL/Cyclone", Ogre::RGN_DEFAULT);
        Ogre::Pass* pass = material->getTechnique(0)->getPass(0);
        pass->createTextureUnitState();
        pass->createTextureUnitState();
        host.scene = engine.scene();
        host.mapRoot = engine.scene()->getRootSceneNode()->createChildSceneNode("nStrategMapRoot");
        SLLevelHost::install(&host);
    }
    // The destructor body runs before the members are destroyed, so the installed pointer is
    // cleared while host still exists.
    ~WeatherScene() { SLLevelHost::install(nullptr); }

    std::unique_ptr<SLWeatherManager> makeWeather(std::int32_t spawns = 0)
    {
        return std::make_unique<SLWeatherManager>(SLWindField(1000, 1000), engine.scene(), spawns);
    }

    std::size_t countOf(const char* type) const { return engine.scene()->getMovableObjects(type).size(); }

    ScriptTestEnvironment env;
    HeadlessEngine engine;
    WeatherSceneHost host;
    SLRandom random{3};
};
