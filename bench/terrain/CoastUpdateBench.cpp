// The coast's per-frame update must cost what the camera sees, not the length
// of the whole shore: a coast with ten times the strips of the sample island
// (a shore ten times as long) against one as long as the sample's, the camera
// over the same stretch of both and no rebuild of the coast line due.  Run
// side by side with
//   scripts/bench-ratio.sh build/bench/terrain/bench_coast coastUpdate/shore:1 coastUpdate/shore:10
// "wave_tries" counts the random draws for waves per update.

#include "Attribute.h"
#include "CWaterCoastManager.h"
#include "TLTerrainHost.h"
#include "TLTerrainPiece.h"

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreTextureManager.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace
{
// Flat sea floor 5 under the water everywhere: every segment of the shore
// makes a strip and a wave point, and a ray costs next to nothing.
class SeaPiece : public TLTerrainPiece
{
public:
    SeaPiece() { heightMap = SharedRef<ROAMHeightMap>(new ROAMHeightMap(Ogre::Image(Ogre::PF_L8, 256, 256))); }
    const Ogre::String& getName() const override { return mName; }
    const Ogre::Vector3& getPosition() const override { return Ogre::Vector3::ZERO; }
    void setPosition(const Ogre::Vector3&) override {}
    Ogre::SceneNode* getSceneNode() const override { return nullptr; }
    bool intersects(const Ogre::Sphere&) override { return false; }
    TLRayHit rayIntersect(const Ogre::Ray& ray, bool) override { return {true, ray.getOrigin().y + 5.0f}; }
    void getWorldTransforms(Ogre::Matrix4* transform) const override { *transform = Ogre::Matrix4::IDENTITY; }
    void getWorldTransform(Ogre::Matrix4* transform) const override { *transform = Ogre::Matrix4::IDENTITY; }
    void update(Ogre::Camera*, bool) override {}
    const Ogre::AxisAlignedBox& getBoundingBox() const override { return mBox; }

private:
    Ogre::String mName = "sea";
    Ogre::AxisAlignedBox mBox;
};

class BenchHost : public TLTerrainHost
{
public:
    Ogre::Camera* getMainCamera() const override { return camera; }
    AttributeRef getConfigValue(const std::string& path) const override
    {
        if (path == "TLevel.PathToLandscapeCache")
            return AttributeRef(new StringAttribute("PathToLandscapeCache", cache));
        return AttributeRef();
    }
    Ogre::Camera* camera = nullptr;
    std::string cache;
};

// The engine without a window, made once for the whole run, with the two
// coast materials and a camera over the start of the shore.
struct Engine
{
    Engine()
    {
        logs = new Ogre::LogManager();
        logs->createLog("bench-coast.log", true, false, true);
        root = new Ogre::Root("", "", "");
        buffers = new Ogre::DefaultHardwareBufferManager();
        textures = new Ogre::DefaultTextureManager();
        Ogre::MaterialManager::getSingleton().initialise();
        std::filesystem::create_directories(folder);
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(folder.string(), "FileSystem", "General");
        Ogre::MaterialManager::getSingleton().create("CoastLineMaterial", "General");
        Ogre::MaterialPtr wave = Ogre::MaterialManager::getSingleton().create("WaterWaveMaterial", "General");
        wave->getTechnique(0)->getPass(0)->createTextureUnitState()->setAnimatedTextureName("wave.png", 8);
        scene = root->createSceneManager();
        host.camera = scene->createCamera("eye");
        host.camera->setNearClipDistance(1.0f);
        host.camera->setFarClipDistance(5000.0f);
        Ogre::SceneNode* eye = scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(1000, 300, 600));
        eye->attachObject(host.camera);
        eye->lookAt(Ogre::Vector3(1000, 0, 0), Ogre::Node::TS_WORLD);
        eye->_update(true, true);
        host.cache = folder.string() + "/cache/";
    }

    // The engine itself stays to the end of the process, as the static
    // objects of the other benchmarks do; only the files go.
    ~Engine()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    static Engine& get()
    {
        static Engine engine;
        return engine;
    }

    // A straight shore along x from 0, `segments` long with points 20 apart
    // (the sample island's shore makes about 820 such segments).
    std::unique_ptr<CWaterCoastManager> coast(int segments)
    {
        const std::string name = "shore" + std::to_string(segments) + ".coast";
        std::ostringstream text;
        text << segments << " 1 256  shore " << segments + 1;
        for (int i = 0; i <= segments; ++i)
            text << "  " << i * 20 << " 0 0";
        std::ofstream(folder / name) << text.str();
        Ogre::ResourceGroupManager::getSingleton().removeResourceLocation(folder.string(), "General");
        Ogre::ResourceGroupManager::getSingleton().addResourceLocation(folder.string(), "FileSystem", "General");
        std::unique_ptr<CWaterCoastManager> made(
            new CWaterCoastManager(&piece, &host, scene->getRootSceneNode(), true));
        made->createCoastLineFromFile("res:\\" + name);
        return made;
    }

    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm-coast-bench-" + std::to_string(::getpid()));
    Ogre::LogManager* logs = nullptr;
    Ogre::Root* root = nullptr;
    Ogre::DefaultHardwareBufferManager* buffers = nullptr;
    Ogre::TextureManager* textures = nullptr;
    Ogre::SceneManager* scene = nullptr;
    SeaPiece piece;
    BenchHost host;
};

const int SAMPLE_SEGMENTS = 820;
}

static void coastUpdate(benchmark::State& state)
{
    Engine& engine = Engine::get();
    std::unique_ptr<CWaterCoastManager> coast = engine.coast(SAMPLE_SEGMENTS * int(state.range(0)));
    state.counters["strips"] = double(coast->getStripVertices().size() / 6);
    // The first update builds the line; the camera then stays.
    coast->update(nullptr);
    const std::uint64_t triesBefore = coast->getWaveTries();
    for (auto _ : state)
        coast->update(nullptr);
    state.counters["wave_tries"] =
        benchmark::Counter(double(coast->getWaveTries() - triesBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(coastUpdate)->ArgName("shore")->Arg(1)->Arg(10);
