#pragma once

// What the two static-object cache readers need around them, made once
// when the program starts: a windowless
// scene, a level that answers with defaults, and the materials the seed
// caches name ("Fuzz/Red", "Fuzz/Blue" and the stand-in "DEBUG/TestMap").

#include "FuzzSupport.h"
#include "FuzzUnitHost.h"
#include "GzipFile.h"
#include "HeadlessEngine.h"

#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>

#include <cstdint>
#include <string>

class StaticCacheHost : public FuzzUnitHost
{
public:
    Ogre::SceneNode* getUnitRoot() const override { return root; }

    Ogre::SceneNode* root = nullptr;
};

struct StaticCacheWorld
{
    StaticCacheWorld()
    {
        host.root = engine.scene()->getRootSceneNode()->createChildSceneNode("UnitRoot");
        TLUnitHost::install(&host);
        for (const char* name : {"Fuzz/Red", "Fuzz/Blue", "DEBUG/TestMap"})
            Ogre::MaterialManager::getSingleton().create(name, Ogre::RGN_DEFAULT);
    }

    // The input is what the cache holds once inflated: it is written as the
    // game writes its caches and read back through the game's own reader.
    static std::string writeCache(const std::string& name, const std::uint8_t* data, std::size_t size)
    {
        const std::string path = scratchFolder() + "/" + name;
        std::string error;
        if (!GzipFile::write(path, std::string(reinterpret_cast<const char*>(data), size), error))
            __builtin_trap();
        return path;
    }

    // The particle facade brings the scene with it.
    HeadlessEngine engine{HeadlessEngine::withParticles()};
    StaticCacheHost host;
};

// One world for the program's whole run.
inline StaticCacheWorld* gStaticCacheWorld = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    gStaticCacheWorld = new StaticCacheWorld();
    return 0;
}
