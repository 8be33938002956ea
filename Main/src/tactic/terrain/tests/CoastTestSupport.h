/*
 * Sets up the surroundings a CWaterCoastManager works in, so that coast tests can run without a
 * real level. The fixture fills in a terrain piece, a host with settings in a map, a log sink and
 * a scratch cache folder; a test adjusts these and then calls makeCoast(), which builds the
 * manager over them. Results are read back from the piece's counters, the kept log lines and the
 * cache files. The manager gets plain addresses of fixture members, so it has to be destroyed
 * before they are.
 */
#pragma once

#include "TerrainTestEngine.h"

#include "Attribute.h"
#include "CWaterCoastManager.h"
#include "CoastFileFormat.h"
#include "Log.h"
#include "TLTerrainHost.h"
#include "TLTerrainPiece.h"

#include <OgreTextureManager.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A terrain piece whose ground is a function of (x, z), so that a test says
// exactly where land and water are, and which counts the rays cast at it and
// the updates it gets.  Its height grid (for the scan and the coast file's
// coordinates) is set by the test.
class CoastTestPiece : public TLTerrainPiece
{
public:
    using Ground = std::function<std::optional<float>(float x, float z)>;

    const Ogre::String& getName() const override { return mName; }
    const Ogre::Vector3& getPosition() const override { return mPosition; }
    // Changes only what getPosition() reports; world is a separate field that a test sets itself
    // when transforms matter.
    void setPosition(const Ogre::Vector3& position) override { mPosition = position; }
    Ogre::SceneNode* getSceneNode() const override { return nullptr; }
    bool intersects(const Ogre::Sphere&) override { return false; }
    // Uses only the ray's origin and takes the ray as pointing straight down with unit length: an
    // origin at y = 20 over ground at -5 gives 25. An origin below the ground gives a negative
    // distance that still counts as a hit. Without a ground function, or where it returns nothing,
    // the ray misses, and misses are counted too.
    TLRayHit rayIntersect(const Ogre::Ray& ray, bool) override
    {
        ++rays;
        const std::optional<float> height = ground ? ground(ray.getOrigin().x, ray.getOrigin().z) : std::nullopt;
        if (!height)
            return {false, 6600000.0f};
        return {true, ray.getOrigin().y - *height};
    }
    void getWorldTransforms(Ogre::Matrix4* transform) const override { *transform = world; }
    void getWorldTransform(Ogre::Matrix4* transform) const override { *transform = world; }
    void update(Ogre::Camera*, bool force) override
    {
        ++updates;
        forcedUpdates += force ? 1 : 0;
    }
    const Ogre::AxisAlignedBox& getBoundingBox() const override { return mBox; }

    Ground ground;
    Ogre::Matrix4 world = Ogre::Matrix4::IDENTITY;
    int rays = 0;
    int updates = 0;
    int forcedUpdates = 0;

private:
    Ogre::String mName = "coast test piece";
    Ogre::Vector3 mPosition = Ogre::Vector3::ZERO;
    Ogre::AxisAlignedBox mBox;
};

class CoastTestHost : public TLTerrainHost
{
public:
    Ogre::Camera* getMainCamera() const override { return camera; }
    AttributeRef getConfigValue(const std::string& path) const override
    {
        const auto found = config.find(path);
        return found == config.end() ? AttributeRef() : found->second;
    }
    const Ogre::ColourValue& getAmbientLight() const override { return ambient; }
    Ogre::SceneNode* getUnitRoot() const override { return unitRoot; }

    void setFloat(const std::string& path, double value)
    {
        config[path] = AttributeRef(new FloatAttribute(path, value));
    }
    void setString(const std::string& path, const std::string& value)
    {
        config[path] = AttributeRef(new StringAttribute(path, value));
    }

    Ogre::Camera* camera = nullptr;
    Ogre::ColourValue ambient = Ogre::ColourValue::White;
    Ogre::SceneNode* unitRoot = nullptr;
    std::map<std::string, AttributeRef> config;
};

class CoastLog : public LogSink
{
public:
    void write(const std::string& line, int level) override { lines.emplace_back(line, level); }
    // Counts lines, not occurrences: a line holding the text twice adds one, and an empty text
    // matches each line. The level is ignored.
    int count(const std::string& text) const
    {
        int found = 0;
        for (const auto& line : lines)
            found += line.first.find(text) != std::string::npos ? 1 : 0;
        return found;
    }
    std::vector<std::pair<std::string, int>> lines;
};

// The engine with textures that need no render system (so materials can
// carry animation frames), a coast test piece over water everywhere, a host
// whose cache folder is the scratch folder, and the two coast materials.
class CoastTest : public ::testing::Test
{
protected:
    CoastTest()
    {
        // The sink goes in first so that messages logged by the steps below are kept as well.
        setLogSink(&log);
        CWaterCoastManager::reloadTuning();
        host.setString("TLevel.PathToLandscapeCache", cacheFolder());
        // The grid and the ray ground are independent: the grid says 10 where rays find -5. A test
        // that needs them to agree has to set both.
        piece.heightMap = SharedRef<ROAMHeightMap>(new ROAMHeightMap(TerrainTestEngine::flatImage(64, 10.0f)));
        piece.ground = [](float, float) { return std::optional<float>(-5.0f); };
        Ogre::MaterialManager::getSingleton().create("CoastLineMaterial", "General");
        waveMaterial(8);
    }
    ~CoastTest() override
    {
        // The manager goes first, while the materials, the texture manager and the log it may use
        // still exist; left to the member destructors it would outlive the first two. The sink is
        // cleared because log dies with the fixture.
        coast.reset();
        CWaterCoastManager::reloadTuning();
        Ogre::MaterialManager::getSingleton().removeAll();
        delete mTextures;
        setLogSink(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(mScratch, ignored);
    }

    std::string cacheFolder() const { return (mScratch / "cache").string() + "/"; }

    // "WaterWaveMaterial" with that many animation frames in its first unit
    // (none: no texture unit at all).
    void waveMaterial(unsigned frames)
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        // Creating a second material under a name already taken would throw, so the old one is
        // removed. With 8 frames the unit names wave_0.png to wave_7.png.
        if (materials.resourceExists("WaterWaveMaterial", "General"))
            materials.remove("WaterWaveMaterial", "General");
        Ogre::MaterialPtr material = materials.create("WaterWaveMaterial", "General");
        if (frames > 0)
            material->getTechnique(0)->getPass(0)->createTextureUnitState()->setAnimatedTextureName("wave.png",
                                                                                                    frames);
    }

    CWaterCoastManager& makeCoast(bool enabled = true)
    {
        // The new manager is built before the old one is destroyed, and a reference from an
        // earlier call dangles afterwards.
        coast.reset(new CWaterCoastManager(&piece, &host, engine.scene->getRootSceneNode(), enabled));
        return *coast;
    }

    Ogre::Camera* placeCamera(const Ogre::Vector3& position, const Ogre::Vector3& target)
    {
        if (host.camera == nullptr)
        {
            host.camera = engine.scene->createCamera("coast eye");
            host.camera->setNearClipDistance(1.0f);
            host.camera->setFarClipDistance(10000.0f);
            mEye = engine.scene->getRootSceneNode()->createChildSceneNode();
            mEye->attachObject(host.camera);
        }
        mEye->setPosition(position);
        mEye->lookAt(target, Ogre::Node::TS_WORLD);
        // No frame is rendered here, so the node's derived transform is brought up to date by
        // hand.
        mEye->_update(true, true);
        return host.camera;
    }

    // A coast file and a cache of the same key holding `content`, so that the
    // coast loads exactly that.
    void loadCoast(CWaterCoastManager& manager, const CoastCacheContent& content)
    {
        engine.writeScratchBytes("given.coast", "4242 0 1");
        // The stamp is made from the same text and number as the coast file just written, which is
        // what ties the cache to it. Both files must exist before the load.
        writeCache("given.coast", encodeCoastCache(manager.cacheStamp("4242 0 1", 4242), content));
        ASSERT_TRUE(manager.createCoastLineFromFile("res:\\given.coast"));
    }

    void writeCache(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(mScratch / "cache");
        std::ofstream out(mScratch / "cache" / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::string readCache(const std::string& name) const
    {
        // A missing file reads as an empty string, just like an empty one.
        std::ifstream in(mScratch / "cache" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TerrainTestEngine engine;
    CoastLog log;
    CoastTestHost host;
    CoastTestPiece piece;
    std::unique_ptr<CWaterCoastManager> coast;

private:
    Ogre::TextureManager* mTextures = new Ogre::DefaultTextureManager();
    Ogre::SceneNode* mEye = nullptr;
    // The process id keeps test programs running side by side out of each other's folders.
    std::filesystem::path mScratch =
        std::filesystem::temp_directory_path() / ("qm-coast-test-" + std::to_string(::getpid()));

protected:
    std::filesystem::path scratch() const { return mScratch; }
};
