#pragma once

// Environment files written by the tests, and a module that builds them in
// a real scene.

#include "TLLevelTestSupport.h"
#include "TacticLevelModule.h"
#include "TreeValues.h"

#include <OgreManualObject.h>
#include <OgreMaterialManager.h>
#include <OgreMeshManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <string>

inline std::string environmentXml(const std::string& sections)
{
    return "<?xml version=\"1.0\" ?><root><object name=\"Environment\">" + sections + "</object></root>";
}

inline std::string colourXml(const char* name, float r, float g, float b, float a)
{
    return std::string("<object name=\"") + name + "\"><float name=\"R\" value=\"" + std::to_string(r) +
           "\" /><float name=\"G\" value=\"" + std::to_string(g) + "\" /><float name=\"B\" value=\"" +
           std::to_string(b) + "\" /><float name=\"A\" value=\"" + std::to_string(a) + "\" /></object>";
}

const char* const ALL_SECTIONS = "<object name=\"Light\" /><object name=\"Sky\" /><object name=\"Fog\" />"
                                 "<object name=\"LensFlares\"><boolean name=\"FlaresEnabled\" value=\"false\" />"
                                 "</object>";

// Every environment file the weather may choose, each of the sections
// every environment has and `more`.
inline void giveEveryEnvironment(LevelEnvironment& env, const std::string& more = std::string())
{
    for (const char* file : {"default.env", "sunny1.env", "sunny2.env", "sunny3.env", "sunny4.env", "sunny5.env",
                             "cloudy.env", "cloudy_foggy.env", "night.env", "cloudy_night.env", "rainy_night.env",
                             "sunrise.env", "sunset.env"})
        env.level.env.provider.resources[file] = environmentXml(ALL_SECTIONS + more);
}

// The sun and one flare of the test materials.
const char* const ONE_FLARE = "<object name=\"LensFlares\"><string name=\"Sun\" value=\"Test/Sun\" />"
                              "<float name=\"k1\" value=\"100\" /><float name=\"k2\" value=\"0.5\" />"
                              "<object name=\"Flares\"><object name=\"F1\"><float name=\"Size\" value=\"1\" />"
                              "<string name=\"Material\" value=\"Test/FlareA\" /></object></object></object>";

// The dome and the sun's materials the game's data brings, the dome as one
// triangle: the tests look at the objects, not at the picture.
inline void giveSkyResources(Ogre::SceneManager& scene)
{
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    for (const char* material : {"SkyDome1", "SkyDome2", "LensFlare/1", "LensFlare/OT", "Test/Sun", "Test/FlareA",
                                 "Test/FlareB", "Test/FlareC"})
        if (!materials.getByName(material, Ogre::RGN_DEFAULT))
            materials.create(material, Ogre::RGN_DEFAULT);
    const char* const mesh = "skydome.mesh";
    if (Ogre::MeshManager::getSingleton().getByName(mesh, Ogre::RGN_DEFAULT))
        return;
    Ogre::ManualObject* dome = scene.createManualObject("TestSkyDomeShape");
    dome->begin("BaseWhiteNoLighting", Ogre::RenderOperation::OT_TRIANGLE_LIST);
    dome->position(-100.0f, 0.0f, -100.0f);
    dome->position(100.0f, 0.0f, -100.0f);
    dome->position(0.0f, 100.0f, 100.0f);
    dome->triangle(0, 1, 2);
    dome->end();
    dome->convertToMesh(mesh);
    scene.destroyManualObject(dome);
}

class TacticLevelEnvironmentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        giveSkyResources(scene());
        // Every battle of a test is a new run of the game.
        TacticLevelModule::forgetHaveSun();
    }
    void TearDown() override { TacticLevelModule::forgetHaveSun(); }
    RecordingSink& log() { return env.level.env.log; }
    void give(const std::string& name, const std::string& text) { env.level.env.provider.resources[name] = text; }
    Ogre::SceneManager& scene() { return *module().getSceneManager(); }
    TacticLevelModule& module()
    {
        if (mModule == nullptr)
            mModule = &env.make();
        return *mModule;
    }
    // Builds a file holding only the given sections.
    void build(const std::string& sections)
    {
        give("test.env", environmentXml(sections));
        module().createEnvironment("res://test.env");
    }
    // A value of the battle's options ("TLevel").
    void setOption(const char* key, bool on)
    {
        ObjectAttributeRef tlevel = getChildObject(env.shell->config, "TLevel", true);
        getChildAttribute<BooleanAttribute>(tlevel, key, true)->setValue(on);
    }

    LevelEnvironment env;

private:
    TacticLevelModule* mModule = nullptr;
};
