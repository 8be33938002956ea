#pragma once

#include "HeadlessEngine.h"
#include "Log.h"
#include "ObjectAttribute.h"
#include "TLRepeatedLog.h"
#include "TLSelectionMarkManager.h"
#include "TLUnitHost.h"

#include <OgreMesh.h>
#include <OgreMeshManager.h>

#include <functional>
#include <string>
#include <vector>

// The tactical level as units see it: a configuration tree, game
// parameters and the flags and scale the tests switch.
class FakeUnitHost : public TLUnitHost
{
public:
    AttributeRef getConfigValue(const std::string& path) const override
    {
        return config->findByDottedPath(path);
    }
    ObjectAttributeRef getGameParams() const override { return gameParams; }
    bool isMainMenuActive() const override { return mainMenu; }
    bool isEditorMode() const override { return editor; }
    double getDistanceScale() const override { return scale; }
    Ogre::Camera* getMainCamera() const override { return camera; }
    Ogre::SceneNode* getUnitRoot() const override { return unitRoot; }
    bool isBattlePaused() const override { return paused; }
    std::int32_t getLogicStepCount() const override { return logicSteps; }
    int getMyPlayerNum() const override { return myPlayer; }
    float getTerrainHeight(float x, float z) const override { return ground ? ground(x, z) : -1000.0f; }
    bool setSoundPosition(std::int32_t buffer, float x, float y, float z) override
    {
        soundMoves.push_back({buffer, x, y, z});
        return buffer != refusedBuffer;
    }

    void stopSound(std::int32_t buffer) override { stoppedSounds.push_back(buffer); }
    // Explosions asked for, picture and sound alike.
    struct Explosion
    {
        std::string templateName;
        Ogre::Vector3 where;
        float scale;
        std::string unitName;
        std::int32_t player;
        float delay;
        Ogre::SceneNode* parent;
    };
    void createExplosion(const std::string& templateName, const Ogre::Vector3& where, float effectScale,
                         const std::string& unitName, std::int32_t player, float delay,
                         Ogre::SceneNode* parentNode = nullptr) override
    {
        explosions.push_back({templateName, where, effectScale, unitName, player, delay, parentNode});
    }

    struct SoundMove
    {
        std::int32_t buffer;
        float x, y, z;
    };
    Ogre::Camera* camera = nullptr;
    Ogre::SceneNode* unitRoot = nullptr;
    bool paused = false;
    std::int32_t logicSteps = 0;
    int myPlayer = 0;
    std::function<float(float, float)> ground;
    std::int32_t refusedBuffer = -2;
    std::vector<SoundMove> soundMoves;
    std::vector<std::int32_t> stoppedSounds;
    std::vector<Explosion> explosions;
    ObjectAttributeRef config = makeObjectAttribute("Config");
    ObjectAttributeRef gameParams = makeObjectAttribute("GameParams");
    bool mainMenu = false;
    bool editor = false;
    double scale = 1.0;
};

// Keeps the warnings and errors the code under test logs, or from
// `lowestLevel` 1 on every line.
class RecordingLogSink : public LogSink
{
public:
    explicit RecordingLogSink(int lowestLevel = 2) : mLowestLevel(lowestLevel) { setLogSink(this); }
    ~RecordingLogSink() override { setLogSink(nullptr); }
    void setLowestLevel(int lowestLevel) { mLowestLevel = lowestLevel; }
    void write(const std::string& line, int level) override
    {
        if (level >= mLowestLevel)
            lines.push_back(line);
    }
    int countContaining(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : lines)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    std::vector<std::string> lines;

private:
    int mLowestLevel;
};

// OGRE keeps its list of every node protected: counting it also sees the
// nodes that were made detached.
class CountingSceneManager : public Ogre::SceneManager
{
public:
    CountingSceneManager() : Ogre::SceneManager("units") {}
    const Ogre::String& getTypeName() const override
    {
        static const Ogre::String TYPE = "CountingSceneManager";
        return TYPE;
    }
    std::size_t nodeCount() const { return mSceneNodes.size(); }
    std::size_t objectCount(const std::string& type) { return getMovableObjects(type).size(); }
};

// A windowless engine with a scene, the fake host installed and the
// battle's registry made.
class UnitTestScene
{
public:
    // `engineOptions` asks for the engine's particle machinery and the like.
    explicit UnitTestScene(const HeadlessEngine::Options& engineOptions = HeadlessEngine::Options())
        : engine(engineOptions)
    {
        scene = new CountingSceneManager();
        TLUnitHost::install(&host);
        // Every test starts as a new battle: no line of a kind written yet.
        TLRepeatedLog::setClock({});
    }
    ~UnitTestScene()
    {
        TLUnitHost::install(nullptr);
        delete marks;
        delete scene;
    }
    UnitTestScene(const UnitTestScene&) = delete;
    UnitTestScene& operator=(const UnitTestScene&) = delete;

    // An empty mesh the engine can make entities of, without any file.
    static void makeMesh(const std::string& name)
    {
        Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(
            name, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
        mesh->_setBounds(Ogre::AxisAlignedBox(-1, -1, -1, 1, 1, 1));
    }

    Ogre::SceneNode* root() const { return scene->getRootSceneNode(); }

    HeadlessEngine engine;
    RecordingLogSink log;
    FakeUnitHost host;
    CountingSceneManager* scene = nullptr;
    TLSelectionMarkManager* marks = new TLSelectionMarkManager();
};
