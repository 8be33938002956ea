/*
 * Exercises the terrain manager from heightmap files to the ground, ray, culling and coast queries
 * that depend on them. The fixture owns an engine, a recording log, a fake host and a manager hung
 * on one root node; tests create terrains through it and then inspect its entries, the root's
 * children, the log and what the host was told. Refusals show up either as a log line or as an
 * exception, and in both cases no entry and no node may remain. The manager has to be destroyed
 * before the host, log and engine it uses.
 */
#include "TerrainTestEngine.h"

#include "Log.h"
#include "OgreExt/Exception.h"
#include "TLSimpleRenderable.h"
#include "TLTerrainHost.h"
#include "TLTerrainManager.h"
#include "TerrainTestHost.h"

#include <filesystem>
#include <utility>

namespace
{
class TLTerrainManagerTest : public ::testing::Test
{
protected:
    TLTerrainManagerTest()
    {
        setLogSink(&log);
        root = engine.scene->getRootSceneNode()->createChildSceneNode("TerrainRoot");
        manager = std::make_unique<TLTerrainManager>(root, &host);
    }
    // The manager goes first, while the log sink is still set, so that anything it logs on its way
    // out has somewhere to go. The sink is then cleared before the log member it points to dies.
    ~TLTerrainManagerTest() override
    {
        manager.reset();
        setLogSink(nullptr);
        std::error_code ignored;
        // The path stays empty unless a test asked for a coast cache. Passing an error code keeps
        // remove_all from throwing out of a destructor over a file system error.
        if (!coastCache.empty())
            std::filesystem::remove_all(coastCache, ignored);
    }

    // Coast caches go to a folder of the test's own, removed at its end.
    void useCoastCache()
    {
        // The process id keeps test runs that go on at the same time out of each other's folders.
        coastCache = std::filesystem::temp_directory_path() / ("qm-terrain-coast-" + std::to_string(::getpid()));
        host.coastCache = coastCache.string() + "/";
    }

    // Fixes the material and a patch size of 64, which most tests do not care about. Tests that
    // vary either call the manager directly. With scaleIsSize the scale is the terrain's full
    // extent and not a factor per sample.
    void create(const std::string& name, const std::string& map, const Ogre::Vector3& position,
                const Ogre::Vector3& scale = Ogre::Vector3::UNIT_SCALE, bool scaleIsSize = false)
    {
        manager->createTerrainFromHeightMap(name, map, "Test/Terrain", 64, position, scale, scaleIsSize);
    }

    // Members are destroyed from the last to the first, so the engine, declared first, outlives
    // everything built on it.
    TerrainTestEngine engine;
    RecordingSink log;
    FakeHost host;
    Ogre::SceneNode* root = nullptr;
    std::unique_ptr<TLTerrainManager> manager;
    std::filesystem::path coastCache;
};
}

TEST_F(TLTerrainManagerTest, queriesWithoutPiecesFindNoGround)
{
    EXPECT_EQ(manager.get(), theTLTerrainManager);
    // Callers must know the answers for no ground: a height of -1000 here, and for a ray a
    // distance of 6600000 along with a false flag.
    EXPECT_EQ(-1000.0f, manager->getHeight(10, 10));
    const TLRayHit hit = manager->rayIntersect(Ogre::Ray({0, 100, 0}, Ogre::Vector3::NEGATIVE_UNIT_Y), false);
    EXPECT_FALSE(hit.first);
    EXPECT_EQ(6600000.0f, hit.second);
    EXPECT_FALSE(manager->intersects(Ogre::Sphere({0, 0, 0}, 1000)));
    EXPECT_EQ(nullptr, manager->findPiece("isle"));
    EXPECT_TRUE(manager->isCoastShown());
}

TEST_F(TLTerrainManagerTest, heightIsTheTruncatedSampleScaledAndMovedInsideTheMapOnly)
{
    // The three scales differ and no offset is zero, so an axis mixed up or a move left out
    // changes the result.
    const Ogre::Vector3 position(1000, -20, 500);
    const Ogre::Vector3 scale(2, 0.5f, 3);
    create("isle", "sample_isle.png", position, scale);
    const TLTerrainPiece* piece = manager->findPiece("isle");
    ASSERT_NE(nullptr, piece);
    const ROAMHeightMap& map = *piece->heightMap;
    // The height expected in the world: a sample of 200, for instance, gives -20 + 0.5 * 200 = 80.
    const auto sample = [&](int x, int z) { return position.y + scale.y * map.at(x, z); };
    struct Case { const char* what; float localX; float localZ; float expected; };
    // Places are given in samples. The map's edges themselves count as outside: 0 and 256 find no
    // ground, while 0.01 and 255.99 do. Inside, the fraction is dropped without rounding or
    // blending, so 90.9 reads sample 90 and not 91.
    const Case cases[] = {
        {"west edge", 0.0f, 100.0f, -1000.0f},
        {"north edge", 100.0f, 0.0f, -1000.0f},
        {"east edge", 256.0f, 100.0f, -1000.0f},
        {"beyond the south edge", 100.0f, 300.0f, -1000.0f},
        {"plateau, truncated", 90.9f, 128.7f, sample(90, 128)},
        {"ridge, truncated", 150.99f, 140.2f, sample(150, 140)},
        {"beach", 128.5f, 218.5f, sample(128, 218)},
        {"just inside the corner", 0.01f, 0.01f, sample(0, 0)},
        {"just inside the far corner", 255.99f, 255.99f, sample(255, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Turns the place in samples into one in the world: 90.9, 128.7 becomes x = 1000 + 181.8
        // and z = 500 + 386.1.
        EXPECT_NEAR(c.expected, manager->getHeight(position.x + c.localX * scale.x, position.z + c.localZ * scale.z),
                    1e-3f);
    }
    // The ridge and the sea floor differ, so the cases above tell samples apart.
    EXPECT_NE(map.at(150, 140), map.at(128, 218));
}

TEST_F(TLTerrainManagerTest, overlappingPiecesGiveTheHigherGround)
{
    create("low", "sample_isle.png", {0, -50, 0});
    create("high", "sample_isle.png", {10, 0, 0});
    // The same spot falls on different samples of the two pieces, as the high one starts at x =
    // 10: 100.5 is sample 100 in the low piece and 90 in the high one.
    const float low = -50.0f + manager->findPiece("low")->heightMap->at(100, 128);
    const float high = manager->findPiece("high")->heightMap->at(90, 128);
    EXPECT_FLOAT_EQ(std::max(low, high), manager->getHeight(100.5f, 128.5f));
    // Where only one piece lies, that one.
    EXPECT_FLOAT_EQ(-50.0f + manager->findPiece("low")->heightMap->at(5, 128), manager->getHeight(5.5f, 128.5f));
}

TEST_F(TLTerrainManagerTest, refusesHeightmapsOfOtherSizesWithTheSizesAsRead)
{
    struct Case { int width; int height; };
    // One has sides of allowed lengths but is not square; the other is square but of a size not on
    // the list.
    const Case cases[] = {{512, 256}, {300, 300}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        const std::string file = engine.writeScratch(
            "odd" + std::to_string(c.width) + ".pgm", TerrainTestEngine::grayImage(c.width, c.height, [](int, int) {
                return 40.0f;
            }));
        // Clearing the log keeps the message of the previous case from satisfying this one.
        log.lines.clear();
        create("odd", file, Ogre::Vector3::ZERO);
        EXPECT_TRUE(log.contains("ERROR: In function TLTerrainManager::createTerrainFromHeightMap: Cannot load "
                                 "heightmap '" + file + "' (" + std::to_string(c.width) + "x" +
                                 std::to_string(c.height) +
                                 "). Terrain heightmap should be a square size 256x256, 512x512, 1024x1024 or "
                                 "2048x2048."));
        EXPECT_TRUE(manager->getEntries().empty());
        // A refused map must not leave an empty node behind under the terrain root.
        EXPECT_EQ(0u, root->numChildren());
    }
}

TEST_F(TLTerrainManagerTest, sizeFlagTurnsTheScaleIntoTheMapsExtent)
{
    // Divided by the map, the extent gives 8000 / 256 = 31.25 units between samples and 500 / 255,
    // about 1.96, for one step of height.
    create("isle", "sample_isle.png", {0, -100, 0}, {8000, 500, 8000}, true);
    TLTerrainPiece* piece = manager->findPiece("isle");
    ASSERT_NE(nullptr, piece);
    Ogre::Matrix4 world;
    piece->getWorldTransform(&world);
    const Ogre::Vector3 far = world * Ogre::Vector3(256, 0, 256);
    const Ogre::Vector3 near = world * Ogre::Vector3(0, 0, 0);
    EXPECT_FLOAT_EQ(8000.0f, far.x - near.x);
    EXPECT_FLOAT_EQ(8000.0f, far.z - near.z);
    EXPECT_NEAR(500.0f, (world * Ogre::Vector3(0, 255, 0)).y - near.y, 1e-3f);
    // The water level is kept in steps of the samples and not in world units. The sea at y = 0
    // lies 100 units above the terrain's base, and 100 * 255 / 500 = 51.
    EXPECT_NEAR(51.0f, piece->waterLevel, 1e-4f);
    EXPECT_EQ(Ogre::Vector3(0, -100, 0), piece->getPosition());
    // The piece hangs on a node of its own name under the terrain root,
    // drawn below the sea level's queue and casting no shadows.
    ASSERT_EQ(piece->getSceneNode(), root->getChild("isle"));
    const auto* mesh = static_cast<ROAMMesh*>(piece);
    EXPECT_EQ(10, mesh->getRenderQueueGroup());
    EXPECT_FALSE(mesh->getCastShadows());
}

TEST_F(TLTerrainManagerTest, refusesAFlatVerticalScale)
{
    struct Case { Ogre::Vector3 scale; bool scaleIsSize; };
    // The flat scale is tried as a factor and as an extent, since the flag leads to the scale by
    // different ways. With no height per step, the water level could not be expressed in samples.
    const Case cases[] = {{{1, 0, 1}, false}, {{8000, 0, 8000}, true}};
    for (const Case& c : cases)
    {
        log.lines.clear();
        create("flat", "sample_isle.png", {0, -10, 0}, c.scale, c.scaleIsSize);
        EXPECT_TRUE(log.contains("'flat'"));
        // front() must not be called on an empty list, so a log without lines counts as 0 and
        // fails the comparison.
        EXPECT_EQ(3, log.lines.empty() ? 0 : log.lines.front().second);
        EXPECT_TRUE(manager->getEntries().empty());
        EXPECT_EQ(0u, root->numChildren());
    }
}

TEST_F(TLTerrainManagerTest, refusesPlacesAndScalesWhoseBoundsWouldOverflow)
{
    struct Case { const char* what; Ogre::Vector3 position; Ogre::Vector3 scale; bool scaleIsSize; };
    // The values go wrong in different ways. A scale of 3e36 is itself a valid float, but 256
    // times that is about 7.7e38 and beyond the largest one. A place of -2e6 or a scale of 2e4
    // would still compute, yet exceeds the limits that the last two terrains below just meet.
    const Case cases[] = {
        {"far place", {3e38f, 0, 0}, {1, 1, 1}, false},
        {"place beyond the battle", {0, 0, -2e6f}, {1, 1, 1}, false},
        {"huge scale", {0, 0, 0}, {3e36f, 1, 1}, false},
        {"scale beyond the limit", {0, 0, 0}, {1, 2e4f, 1}, false},
        {"size beyond the battle", {0, 0, 0}, {8000, 500, 3e6f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        create("vast", "sample_isle.png", c.position, c.scale, c.scaleIsSize);
        EXPECT_TRUE(log.contains("ERROR: In function TLTerrainManager::createTerrainFromHeightMap: Terrain 'vast'"));
        EXPECT_TRUE(manager->getEntries().empty());
        EXPECT_EQ(0u, root->numChildren());
    }
    // At the limits themselves the terrain is made.
    create("edge", "sample_isle.png", {1e6f, 0, -1e6f}, {1e4f, 1, 1e4f});
    // As an extent, 1e6 comes down to about 3906 units between samples, so it also stays below the
    // 1e4 allowed for a scale.
    create("wide", "sample_isle.png", {0, 0, 0}, {1e6f, 1e6f, 1e6f}, true);
    EXPECT_EQ(2u, manager->getEntries().size());
}

TEST_F(TLTerrainManagerTest, landscapeSwitchedOffCreatesNothingAndLogsNothing)
{
    host.haveLandscape = false;
    create("isle", "sample_isle.png", Ogre::Vector3::ZERO);
    EXPECT_TRUE(manager->getEntries().empty());
    // Having the landscape switched off is a setting and not an error, so even the log stays
    // empty.
    EXPECT_TRUE(log.lines.empty());
    // A missing key leaves it on.
    host.hasLandscapeKey = false;
    // The host's value still says off at this point, so a terrain appears only if the missing key
    // is noticed and the value is not used.
    create("isle", "sample_isle.png", Ogre::Vector3::ZERO);
    EXPECT_EQ(1u, manager->getEntries().size());
}

TEST_F(TLTerrainManagerTest, firstOnlyTakesTheFirstPiecesHitAndOtherwiseTheNearest)
{
    create("deep", "sample_isle.png", {0, -200, 0});
    create("shallow", "sample_isle.png", {0, 0, 0});
    const Ogre::Ray ray({90, 500, 128}, Ogre::Vector3::NEGATIVE_UNIT_Y);
    const float plateau = manager->findPiece("shallow")->heightMap->at(90, 128);
    struct Case { bool firstOnly; float distance; };
    // The deep piece was made first and lies 200 lower. With firstOnly its hit ends the search
    // though the shallow ground is nearer, so the distance is 200 longer than the nearest one.
    const Case cases[] = {{true, 500.0f + 200.0f - plateau}, {false, 500.0f - plateau}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.firstOnly);
        // A new origin each time, so that no piece answers from its cache.
        const Ogre::Ray fresh({90.0f + (c.firstOnly ? 0.5f : 0.0f), 500, 128}, ray.getDirection());
        // Moved by half a unit, the ray still comes down on the level plateau, so the expected
        // distance holds for both origins.
        const TLRayHit hit = manager->rayIntersect(fresh, c.firstOnly);
        EXPECT_TRUE(hit.first);
        EXPECT_NEAR(c.distance, hit.second, 1e-3f);
    }
    EXPECT_TRUE(manager->intersects(Ogre::Sphere({90, plateau, 128}, 1)));
    EXPECT_TRUE(manager->intersects(Ogre::Sphere({90, plateau - 200, 128}, 1)));
    // Only the surface counts, not the volume under it: halfway between the two grounds a small
    // sphere touches neither, although it is below the shallow one.
    EXPECT_FALSE(manager->intersects(Ogre::Sphere({90, plateau - 100, 128}, 1)));
}

TEST_F(TLTerrainManagerTest, secondTerrainOfTheSameNameIsRefused)
{
    create("isle", "sample_isle.png", Ogre::Vector3::ZERO);
    log.lines.clear();
    // The second map has another size and place, so the 256 found below proves that the first
    // piece was neither replaced nor reloaded.
    create("isle", "sample_isle512.png", {300, 0, 0});
    EXPECT_TRUE(log.contains("ERROR: In function TLTerrainManager::createTerrainFromHeightMap: Terrain 'isle'"));
    ASSERT_EQ(1u, manager->getEntries().size());
    EXPECT_EQ(256, manager->findPiece("isle")->heightMap->size);
    EXPECT_EQ(1u, root->numChildren());
}

TEST_F(TLTerrainManagerTest, findPieceNeedsTheExactName)
{
    create("isle", "sample_isle.png", Ogre::Vector3::ZERO);
    create("isle2", "sample_isle.png", {300, 0, 0});
    ASSERT_EQ(2u, manager->getEntries().size());
    // Entries keep the order of creation, which lets the test tell by index which piece a name
    // must find. One name is the beginning of the other, so a comparison of prefixes would be
    // caught.
    EXPECT_EQ(manager->getEntries()[0]->piece, manager->findPiece("isle"));
    EXPECT_EQ(manager->getEntries()[1]->piece, manager->findPiece("isle2"));
    EXPECT_EQ(nullptr, manager->findPiece("Isle"));
    EXPECT_EQ(nullptr, manager->findPiece("isl"));
}

TEST_F(TLTerrainManagerTest, updateCullsWithTheHostsCamera)
{
    Ogre::Camera* camera = engine.scene->createCamera("PlayerCam");
    Ogre::SceneNode* eye = engine.scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(128, 600, 128));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(128, 600, -1000), Ogre::Node::TS_WORLD);
    host.camera = camera;
    create("isle", "sample_isle.png", Ogre::Vector3::ZERO);
    ROAMMesh* mesh = static_cast<ROAMMesh*>(manager->findPiece("isle"));
    // Counts the patches that culling has left in the scene. A map of 256 in patches of 64 has 4 *
    // 4 = 16 of them.
    const auto attached = [&] {
        int count = 0;
        for (const auto& patch : mesh->getPatches())
            count += patch->attached ? 1 : 0;
        return count;
    };
    // The piece's own update and its coast's use up the two that attach everything.
    manager->update();
    EXPECT_EQ(16, attached());
    manager->update();   // looking away from the map
    EXPECT_EQ(0, attached());
    // From the same place the eye now looks down on the map, so all 16 patches must return.
    // Culling has to be undone as well as done.
    eye->lookAt(Ogre::Vector3(128, 0, 128.01f), Ogre::Node::TS_WORLD);
    manager->update();
    EXPECT_EQ(16, attached());
}

TEST_F(TLTerrainManagerTest, destroyingTheManagerLeavesNothingBehind)
{
    create("isle", "sample_isle.png", Ogre::Vector3::ZERO);
    create("isle512", "sample_isle512.png", {300, 0, 0});
    manager->update();
    // Counts the destruction of renderables through the engine's own listener, so the test need
    // not touch them once the manager is gone.
    struct Watch : Ogre::MovableObject::Listener
    {
        int destroyed = 0;
        void objectDestroyed(Ogre::MovableObject*) override { ++destroyed; }
    } watch;
    int renderables = 0;
    for (const auto& entry : manager->getEntries())
        for (const auto& patch : static_cast<ROAMMesh*>(entry->piece)->getPatches())
        {
            patch->surfaceRenderable()->setListener(&watch);
            patch->underwaterRenderable()->setListener(&watch);
            renderables += 2;
        }
    // With patches of 64 the two maps have 4 * 4 = 16 and 8 * 8 = 64, each with one renderable for
    // the surface and one for under water: 160 in all.
    ASSERT_EQ(2 * (16 + 64), renderables);
    // Buffers must exist now, or finding none after the manager's end would say nothing.
    EXPECT_GT(engine.buffers().vertexBuffers(), 0u);
    EXPECT_GT(engine.buffers().indexBuffers(), 0u);
    EXPECT_EQ(2u, root->numChildren());

    // The manager is ended here and not in the fixture, so that what is left can be examined while
    // the engine still runs. The fixture's own reset then finds nothing to do.
    manager.reset();
    EXPECT_EQ(nullptr, theTLTerrainManager);
    EXPECT_EQ(renderables, watch.destroyed);
    EXPECT_EQ(0u, engine.buffers().vertexBuffers());
    EXPECT_EQ(0u, engine.buffers().indexBuffers());
    EXPECT_EQ(0u, root->numChildren());
}

TEST_F(TLTerrainManagerTest, failuresOfTheImageAndMaterialPassThrough)
{
    OgreExt::ScopedSilentMode quiet;
    EXPECT_THROW(create("none", "no_such_map.png", Ogre::Vector3::ZERO), Ogre::Exception);
    const std::string colour = "sample_isle_colour.png";
    // The exception is caught by hand because its number is checked too. Arriving behind the call
    // without one is reported as a failure.
    try
    {
        create("colour", colour, Ogre::Vector3::ZERO);
        ADD_FAILURE() << "accepted a colour image";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(4, e.getNumber());
    }
    try
    {
        manager->createTerrainFromHeightMap("unpainted", "sample_isle.png", "No/Such/Material", 64,
                                            Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_SCALE, false);
        ADD_FAILURE() << "accepted a missing material";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(4, e.getNumber());
    }
    // This holds for all three failures together. In the last one the heightmap itself is good, so
    // whatever was begun before the material was missed has to be taken back.
    EXPECT_TRUE(manager->getEntries().empty());
    EXPECT_EQ(0u, root->numChildren());
    EXPECT_EQ(0u, engine.buffers().vertexBuffers());
}

namespace
{
// Writes the lowest byte first, whatever the machine's own order: 256 in two bytes becomes 00 01,
// and 16384 becomes 00 40.
void putLittle(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

// A TGA of the given image type (3 grey, 2 true colour, 11 run-length grey)
// and depth; `data` follows the 18-byte header.
std::string targa(int type, std::uint32_t width, std::uint32_t height, int depth, const std::string& data)
{
    // The list of characters keeps the zero bytes, where a plain string literal would end at the
    // first one. These 8 bytes and the five pairs after them make up the header's 18.
    std::string bytes = {'\0', '\0', char(type), '\0', '\0', '\0', '\0', '\0'};
    putLittle(bytes, 0, 2);
    putLittle(bytes, 0, 2);
    putLittle(bytes, width, 2);
    putLittle(bytes, height, 2);
    bytes += {char(depth), '\0'};
    return bytes + data;
}

// A BMP's file and info headers (40 bytes) for an 8-bit palette image.
std::string bitmapHeader(std::int32_t width, std::int32_t height)
{
    std::string bytes = "BM";
    putLittle(bytes, 0, 4);
    putLittle(bytes, 0, 4);
    // The pixels start after the file header of 14 bytes, the info header of 40 and a palette of
    // 256 colours with 4 bytes each, at byte 1078.
    putLittle(bytes, 14 + 40 + 1024, 4);
    putLittle(bytes, 40, 4);
    putLittle(bytes, std::uint32_t(width), 4);
    // A negative height means rows stored from the top down. The cast keeps its bits, so -16384 is
    // written as 0xFFFFC000.
    putLittle(bytes, std::uint32_t(height), 4);
    putLittle(bytes, 1, 2);
    putLittle(bytes, 8, 2);
    // The fields written so far take 16 of the info header's 40 bytes; the 24 zeros fill up the
    // rest.
    bytes.append(24, '\0');
    return bytes;
}

// Each sample byte is 0x2A, so an 8-bit map made this way is flat at 42. For deeper or coloured
// images the caller asks for more bytes per pixel.
std::string greyMap(const std::string& header, std::size_t sampleBytes)
{
    return header + std::string(sampleBytes, '\x2A');
}

// PNG with another colour type: byte 25 of the file is the header's colour type.
std::string withPngColourType(std::string png, char type)
{
    // Before it come the signature of 8 bytes, the chunk's length and type, the width and height,
    // and the depth at byte 24. The chunk's checksum is not renewed.
    png[25] = type;
    return png;
}
}

TEST_F(TLTerrainManagerTest, theFilesOwnHeaderDecidesFormatDepthAndSizeBeforeDecoding)
{
    OgreExt::ScopedSilentMode quiet;
    const std::string notGrey = "Error: Heightmap image is not a grayscale image.";
    const std::string sixteenBits =
        "Error: Heightmap image has 16 bits per sample; a terrain is read from 8-bit grayscale images only.";
    const std::string damaged = "its header is cut short or damaged.";
    const std::string foreign = "it is no PNG, TGA, BMP or Netpbm image";
    // 2 MB of run-length TGA: 0xFF repeats one sample 128 times, so this
    // claims and would decode to 16384 x 16384.
    std::string runs;
    for (int i = 0; i < 1 << 20; ++i)
        runs += {char(0xFF), '\x2A'};
    // A file is refused in one of two ways: wrong depth or colour throws, while a wrong size, a
    // damaged header or a foreign format is only logged and the call returns. Each case therefore
    // fills in either thrown or logged.
    struct Case
    {
        const char* file;
        std::string bytes;
        const std::string* thrown;   // the engine exception's text; null: none
        std::string logged;          // the refusal's log line; empty: none
    };
    // Each file is made to fail on one point that its header alone can show. The tall bitmap
    // stores its height as negative, yet must be reported as 16384. The TGA of type 0 is complete
    // in length but holds no image, so it counts as foreign and not as damaged.
    const Case cases[] = {
        // The codec would give the 16-bit files' high bytes as an 8-bit image.
        {"deep16.png", TerrainTestEngine::greyPng(256, 256, 16, 256, 0x2A17), &sixteenBits, ""},
        {"deep16.pgm", greyMap("P5\n# drawn by hand\n256 256\n65535\n", 256 * 256 * 2), &sixteenBits, ""},
        {"deep16.tga", targa(3, 256, 256, 16, std::string(256 * 256 * 2, '\x2A')), &sixteenBits, ""},
        // Colour, whatever the depth: the terrain's samples are grey.
        {"rgb.png", withPngColourType(TerrainTestEngine::greyPng(256, 256, 8, 256, 40), 2), &notGrey, ""},
        {"alpha.png", withPngColourType(TerrainTestEngine::greyPng(256, 256, 8, 256, 40), 4), &notGrey, ""},
        {"rgb.tga", targa(2, 256, 256, 24, std::string(256 * 256 * 3, '\x2A')), &notGrey, ""},
        {"rgb.ppm", greyMap("P6\n256 256\n255\n", 256 * 256 * 3), &notGrey, ""},
        {"palette.bmp", bitmapHeader(256, 256) + std::string(1024 + 256 * 256, '\x2A'), &notGrey, ""},
        // Sizes over the limit, refused by what the header claims: decoding
        // would cost hundreds of megabytes, or fail on the missing rows.
        {"vast.png", TerrainTestEngine::greyPng(16384, 16384, 8, 1, 0), nullptr,
         "Cannot load heightmap 'vast.png' (16384x16384)."},
        {"vast.tga", targa(11, 16384, 16384, 8, runs), nullptr, "Cannot load heightmap 'vast.tga' (16384x16384)."},
        {"vast.pgm", greyMap("P5 16384 16384 255\n", 4096), nullptr,
         "Cannot load heightmap 'vast.pgm' (16384x16384)."},
        {"vast.bmp", bitmapHeader(16384, -16384), nullptr, "Cannot load heightmap 'vast.bmp' (16384x16384)."},
        {"oblong.tga", targa(3, 512, 256, 8, std::string(512 * 256, '\x2A')), nullptr,
         "Cannot load heightmap 'oblong.tga' (512x256)."},
        // Headers cut short.
        {"short.png", TerrainTestEngine::greyPng(256, 256, 8, 256, 40).substr(0, 20), nullptr, damaged},
        {"short.tga", targa(3, 256, 256, 8, "").substr(0, 10), nullptr, damaged},
        {"short.bmp", bitmapHeader(256, 256).substr(0, 20), nullptr, damaged},
        {"short.pgm", "P5\n256", nullptr, damaged},
        // No format the terrain reads.
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(64, '\0'), nullptr, foreign},
        {"typeless.tga", targa(0, 256, 256, 8, std::string(256 * 256, '\x2A')), nullptr, foreign},
        {"empty.png", "", nullptr, foreign},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string file = engine.writeScratchBytes(c.file, c.bytes);
        log.lines.clear();
        try
        {
            create("refused", file, Ogre::Vector3::ZERO);
            // Reached only if the call returned, so a case that expects an exception fails here.
            EXPECT_EQ(nullptr, c.thrown) << "no exception";
        }
        catch (const OgreExt::Exception& e)
        {
            // Must be an assertion that stops the test, since the text behind the pointer is read
            // two lines further on.
            ASSERT_NE(nullptr, c.thrown) << e.getDescription();
            EXPECT_EQ(4, e.getNumber());
            EXPECT_EQ(*c.thrown, e.getDescription());
        }
        if (!c.logged.empty())
        {
            EXPECT_TRUE(log.contains(c.logged));
        }
        // The codec never ran: its load is what the log would time.
        EXPECT_FALSE(log.contains(std::string("heightMap.load(") + c.file + ")"));
        EXPECT_TRUE(manager->getEntries().empty());
        // Whichever way the file was refused, the scene must look as if the call had never been
        // made.
        EXPECT_EQ(0u, root->numChildren());
    }
}

TEST_F(TLTerrainManagerTest, eightBitGreyMapsOfEveryFormatAreReadAsBefore)
{
    struct Case { const char* file; std::string bytes; float height; };
    // The PNG is drawn with 40 and the TGA filled with 0x28, which is also 40. The PGM comes from
    // greyMap, whose samples are 0x2A, hence its 42.
    const Case cases[] = {
        {"plain8.png", TerrainTestEngine::greyPng(256, 256, 8, 256, 40), 40.0f},
        {"plain8.tga", targa(3, 256, 256, 8, std::string(256 * 256, '\x28')), 40.0f},
        {"plain8.pgm", greyMap("P5\n# a comment\n256 256\n255\n", 256 * 256), 42.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // All the pieces stay in one manager, which refuses a name used twice, so each gets the
        // name of its file.
        const std::string name = std::string("plain_") + c.file;
        create(name, engine.writeScratchBytes(c.file, c.bytes), Ogre::Vector3::ZERO);
        ASSERT_NE(nullptr, manager->findPiece(name));
        // Reads the map's own sample and not the manager's height, because the three terrains lie
        // on the same spot.
        EXPECT_FLOAT_EQ(c.height, manager->findPiece(name)->heightMap->at(100, 100));
    }
}

TEST_F(TLTerrainManagerTest, tellsTheHostOfEveryNewPieceWithItsPathGridSizeAndOfItsEnd)
{
    manager->createTerrainFromHeightMap("a", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                        Ogre::Vector3::UNIT_SCALE, false);
    manager->createTerrainFromHeightMap("b", "sample_isle.png", "Test/Terrain", 128, Ogre::Vector3(300, 0, 0),
                                        Ogre::Vector3::UNIT_SCALE, false);
    // The name is taken already, so this terrain is refused and the host must not hear of it. Its
    // grid size of 32 would show up in the list if it did.
    manager->createTerrainFromHeightMap("a", "sample_isle.png", "Test/Terrain", 32, Ogre::Vector3::ZERO,
                                        Ogre::Vector3::UNIT_SCALE, false);
    const std::vector<std::pair<const TLTerrainPiece*, int>> expected = {{manager->findPiece("a"), 64},
                                                                         {manager->findPiece("b"), 128}};
    EXPECT_EQ(expected, host.added);
    EXPECT_TRUE(host.piecesAtDestruction.empty());
    manager.reset();
    // One entry of 2 means that the host was told once, and at a moment when both pieces still
    // existed.
    EXPECT_EQ(std::vector<std::size_t>{2}, host.piecesAtDestruction);
}

TEST_F(TLTerrainManagerTest, everyPieceHasACoastThatTheManagerSwitchesAndUpdates)
{
    // The switch is turned around between the two terrains, so each coast is made under a
    // different setting.
    manager->showCoast(false);
    create("dry", "sample_isle.png", {0, -20, 0});
    manager->showCoast(true);
    create("wet", "sample_isle.png", {0, -20, 300});
    const auto& entries = manager->getEntries();
    ASSERT_EQ(2u, entries.size());
    ASSERT_NE(nullptr, entries[0]->coast);
    ASSERT_NE(nullptr, entries[1]->coast);
    // A coast made while switched off does not scan.
    EXPECT_TRUE(entries[0]->coast->getSeawardPoints().empty());
    EXPECT_FALSE(entries[1]->coast->getSeawardPoints().empty());
    // Switching reaches coasts that exist already, not just those made later. Both are checked in
    // both directions, as they began differently.
    manager->showCoast(false);
    EXPECT_FALSE(entries[0]->coast->isEnabled());
    EXPECT_FALSE(entries[1]->coast->isEnabled());
    manager->showCoast(true);
    EXPECT_TRUE(entries[0]->coast->isEnabled() && entries[1]->coast->isEnabled());

    // The frame's update reaches the coast: it keeps the points near the camera.
    Ogre::Camera* camera = engine.scene->createCamera("CoastCam");
    // The second piece starts at z = 300, so its middle is at 128, 428, and the eye stands 100
    // above that.
    Ogre::SceneNode* eye = engine.scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(128, 100, 428));
    eye->attachObject(camera);
    host.camera = camera;
    // Points are known from the scan, but none counts as visible until an update has compared them
    // with the camera.
    EXPECT_TRUE(entries[1]->coast->getVisibleSeawardPoints().empty());
    manager->update();
    EXPECT_FALSE(entries[1]->coast->getVisibleSeawardPoints().empty());
}

TEST_F(TLTerrainManagerTest, aHeightmapNameWithADotBringsItsCoastFile)
{
    useCoastCache();
    engine.writeScratch("dotted.isle.pgm", TerrainTestEngine::sample("sample_isle.png"));
    // The coast file lies beside the heightmap and shares its name up to the last dot. Cutting at
    // the first dot would look for dotted.coast and miss it.
    engine.writeScratchBytes("dotted.isle.coast", "5 1 256  shore 3  40 40 0  60 40 0  80 45 0");
    create("isle", "dotted.isle.pgm", {0, -20, 0});
    const CWaterCoastManager* coast = manager->getEntries().at(0)->coast;
    ASSERT_EQ(1u, coast->getPolylines().size());
    EXPECT_EQ(1u, coast->getPolylines().count("shore"));
    // Reading the coast also leaves a file in the cache folder, named after the heightmap and not
    // after the terrain.
    EXPECT_TRUE(std::filesystem::exists(coastCache / "dotted.isle.coast"));
}

TEST_F(TLTerrainManagerTest, oneHeightmapLaidTwiceGivesEachPieceTheCoastOfItsOwnPlace)
{
    useCoastCache();
    engine.writeScratch("twice.isle.pgm", TerrainTestEngine::sample("sample_isle.png"));
    engine.writeScratchBytes("twice.isle.coast", "5 1 256  shore 3  40 40 0  60 40 0  80 45 0");
    create("west", "twice.isle.pgm", {0, -20, 0});
    create("east", "twice.isle.pgm", {300, -20, 0});
    // A copy, because these points are compared again after the manager and its coasts are gone.
    // The reference to the eastern points below ends with the manager and must not be read after
    // that.
    const std::vector<Ogre::Vector3> west = manager->getEntries().at(0)->coast->getSeawardPoints();
    const std::vector<Ogre::Vector3>& east = manager->getEntries().at(1)->coast->getSeawardPoints();
    ASSERT_FALSE(west.empty());
    // The sizes have to agree before the loop, which indexes both lists by the length of the
    // first.
    ASSERT_EQ(west.size(), east.size());
    for (std::size_t i = 0; i < west.size(); ++i)
        EXPECT_LT(east[i].distance(west[i] + Ogre::Vector3(300, 0, 0)), 1e-3f) << i;
    // The first place's coast is the one kept for the next battle.
    manager.reset();
    // The old manager has been ended beforehand. A plain assignment would build the new one first,
    // and for a moment two would share the root node and the global pointer.
    manager = std::make_unique<TLTerrainManager>(root, &host);
    create("west", "twice.isle.pgm", {0, -20, 0});
    // The comparison is exact, without a tolerance. Had the eastern piece replaced the kept coast,
    // these points would be 300 units off.
    EXPECT_EQ(west, manager->getEntries().at(0)->coast->getSeawardPoints());
}
