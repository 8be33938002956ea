/*
 * Draws the noise maker's height and normal maps on a real GL render system and reads the texels
 * back to compare them with values worked out on the processor. The noise maker looks up its
 * effects while it is constructed, so a test puts materials and programs into the group first. A
 * frame is prepareVertices, which advances the noise and fills the noise textures, then
 * generateNormalMap, which draws from them. The engine is shared by the suite, while the log, the
 * parameters and the contents of the resource group belong to a single test.
 */
#include "PGSoftwareNoisemaker.h"
#include "GlWindowEngine.h"
#include "TLLeftoverChecks.h"
#include "UnitTestScene.h"

#include "OgreExt/Exception.h"

#include <OgreHardwarePixelBuffer.h>
#include <OgreHighLevelGpuProgram.h>
#include <OgreHighLevelGpuProgramManager.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const WATER_GROUP = "PGWaterTest";

// The noise maker on the GL render system, with the sea's effects as the
// game ships them.  One window serves the suite; each test parses the
// effects anew and leaves none of its materials or programs behind.
class PGSoftwareNoisemakerDeviceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The location is added once and has to outlast the clearing of the group after each test,
        // since later tests open water.material from it again.
        engine = new GlWindowEngine();
        if (engine->available())
            Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_DATA_DIR "/arch0000/tactic",
                                                                           "FileSystem", WATER_GROUP);
    }
    static void TearDownTestSuite()
    {
        delete engine;
        engine = nullptr;
    }
    void SetUp() override
    {
        // A skip here keeps the test body from running, but gtest still calls TearDown, which
        // therefore asks for the engine itself.
        if (!engine->available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        // The smoothed step is static, so without this a test would start with the animation speed
        // left over from the one before.
        PGSoftwareNoisemaker::resetSmoothedTimeStep();
    }
    void TearDown() override
    {
        PGSoftwareNoisemaker::resetSmoothedTimeStep();
        // Material and program names must be unique in their manager; clearing the group lets the
        // next test create the same names again.
        if (engine->available())
            Ogre::ResourceGroupManager::getSingleton().clearResourceGroup(WATER_GROUP);
    }
    static Ogre::Root* root() { return &engine->root(); }

    static void loadWaterEffects()
    {
        Ogre::DataStreamPtr script = Ogre::ResourceGroupManager::getSingleton().openResource("water.material", WATER_GROUP);
        Ogre::MaterialManager::getSingleton().parseScript(script, WATER_GROUP);
    }

    // The unit square onto (-100 ... 100) x (-100 ... 100) of the water.
    static Ogre::Matrix4 squareRange()
    {
        // Rows are written out one after another: (u, v, z, 1) becomes (200 u - 100, z, 200 v -
        // 100, 1), so u = 0.5, v = 0.25 lands on x = 0, z = -50.
        return Ogre::Matrix4(200, 0, 0, -100, 0, 0, 1, 0, 0, 200, 0, -100, 0, 0, 0, 1);
    }

    static std::vector<float> readRgb(const Ogre::TexturePtr& texture)
    {
        const Ogre::HardwarePixelBufferSharedPtr buffer = texture->getBuffer();
        std::vector<float> texels(buffer->getWidth() * buffer->getHeight() * 3);
        // The blit converts from the texture's own format to three tightly packed floats a texel,
        // row by row, so callers find a channel at (y * width + x) * 3 + c.
        buffer->blitToMemory(Ogre::PixelBox(buffer->getWidth(), buffer->getHeight(), 1, Ogre::PF_FLOAT32_RGB, texels.data()));
        return texels;
    }

    std::vector<float> renderedNormals(PGSoftwareNoisemaker& noise, float timeStep)
    {
        // The vertices come first because this step makes the noise that the normal map is drawn
        // from.
        noise.prepareVertices(squareRange(), timeStep);
        noise.generateNormalMap();
        return readRgb(noise.getNormalMap());
    }

    static GlWindowEngine* engine;
    RecordingLogSink log;
    // Noise makers get the address of this object, so it must outlive them, and a value changed
    // between two frames takes effect in the next.
    PGParameters parameters;
};

GlWindowEngine* PGSoftwareNoisemakerDeviceTest::engine = nullptr;

// Decoded normals, x y z per texel.
std::vector<float> decoded(const std::vector<float>& stored)
{
    // A texture channel holds 0 to 1, a normal's part -1 to 1: stored 0.5 decodes to 0 and stored
    // 1 to 1.
    std::vector<float> normals(stored.size());
    std::transform(stored.begin(), stored.end(), normals.begin(), [](float value) { return 2.0f * value - 1.0f; });
    return normals;
}

// Compares only as far as the shorter of the two reaches, so it says nothing about a difference in
// length.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        largest = std::max(largest, std::fabs(a[k] - b[k]));
    return largest;
}
}

TEST_F(PGSoftwareNoisemakerDeviceTest, normalMapShowsTheWavesOfTheStrengthAndIsFlatWithout)
{
    loadWaterEffects();
    PGSoftwareNoisemaker noise(65, 33, &parameters, root());
    ASSERT_TRUE(noise.isEnabled());
    ASSERT_EQ(256u, noise.getNormalMap()->getWidth());
    ASSERT_EQ(512u, noise.getNormalMap()->getHeight());
    const std::vector<float> waves = decoded(renderedNormals(noise, 25.0f));
    // Both start at the far end of the decoded range, so that the first texel replaces them. The
    // remainder k % 3 picks the channel: k = 4 is the y of the second texel.
    float lowest[3] = {1.0f, 1.0f, 1.0f};
    float highest[3] = {-1.0f, -1.0f, -1.0f};
    for (std::size_t k = 0; k < waves.size(); ++k)
    {
        lowest[k % 3] = std::min(lowest[k % 3], waves[k]);
        highest[k % 3] = std::max(highest[k % 3], waves[k]);
    }
    // The waves tilt the normal one way and the other along x and along z,
    // and it never points down.
    for (int c : {0, 2})
    {
        EXPECT_GT(highest[c] - lowest[c], 0.05f) << "channel " << c;
        EXPECT_LT(lowest[c], 0.0f) << "channel " << c;
        EXPECT_GT(highest[c], 0.0f) << "channel " << c;
    }
    EXPECT_GT(lowest[1], 0.0f);

    // The same noise maker goes on with the new strength, so this also shows that the parameter is
    // read again for each drawn frame and not kept from construction.
    parameters.setFloat(PGParameters::P_STRENGTH, 0.0f);
    const std::vector<float> flat = decoded(renderedNormals(noise, 25.0f));
    std::vector<float> up(flat.size(), 0.0f);
    for (std::size_t k = 1; k < up.size(); k += 3)
        up[k] = 1.0f;
    // The tolerance leaves room for storage: in eight bits, for one, 128 decodes to about 0.004
    // and not to 0.
    EXPECT_LT(largestDifference(up, flat), 0.02f);
    EXPECT_EQ(0, log.countContaining("ERROR"));
}

TEST_F(PGSoftwareNoisemakerDeviceTest, everyLevelOfBothNoiseTexturesHoldsThePackedMaps)
{
    loadWaterEffects();
    // Four octaves are packed into one map, so eight are needed to give both noise textures
    // something to hold.
    parameters.setInt(PGParameters::P_OCTAVES, 8);
    PGSoftwareNoisemaker noise(17, 17, &parameters, root());
    ASSERT_TRUE(noise.isEnabled());
    noise.prepareVertices(squareRange(), 25.0f);
    for (int i = 0; i < 2; ++i)
    {
        const Ogre::TexturePtr& texture = noise.getNoiseTexture(i);
        ASSERT_EQ(Ogre::PF_L16, texture->getFormat());
        const std::vector<PGSoftwareNoisemaker::Level> expected = PGSoftwareNoisemaker::noiseLevels(noise.getPackedMap(i));
        // Ogre does not count the first level among the mipmaps: the eight levels from 128 down to
        // 1 are seven mipmaps and one more.
        ASSERT_EQ(expected.size(), std::size_t(texture->getNumMipmaps()) + 1);
        for (std::size_t level = 0; level < expected.size(); ++level)
        {
            const std::uint32_t side = 128u >> level;
            PGSoftwareNoisemaker::Level texels(side * side);
            // The box has the texture's own format, so nothing is converted and the texels can be
            // compared exactly.
            texture->getBuffer(0, level)->blitToMemory(Ogre::PixelBox(side, side, 1, Ogre::PF_L16, texels.data()));
            EXPECT_EQ(expected[level], texels) << "noise" << i << " level " << level;
        }
    }
}

TEST_F(PGSoftwareNoisemakerDeviceTest, aLostAndRestoredDeviceGivesTheSameMapsForTheSameNoise)
{
    loadWaterEffects();
    PGSoftwareNoisemaker noise(65, 33, &parameters, root());
    noise.prepareVertices(squareRange(), 25.0f);
    noise.generateNormalMap();
    const std::vector<float> heights = readRgb(noise.getHeightMap());
    const std::vector<float> normals = readRgb(noise.getNormalMap());

    ASSERT_TRUE(noise._onDeviceLost());
    EXPECT_FALSE(noise.getNormalMap());
    EXPECT_FALSE(noise.getNoiseTexture(0));
    ASSERT_TRUE(noise._onDeviceRestored());
    // There is no prepareVertices in between, as that would advance the time and change the noise.
    // Restoring alone must fill the new noise textures from the maps kept on the processor.
    noise.generateNormalMap();
    EXPECT_EQ(heights, readRgb(noise.getHeightMap()));
    EXPECT_EQ(normals, readRgb(noise.getNormalMap()));
}

TEST_F(PGSoftwareNoisemakerDeviceTest, anEffectThatDoesNotCompileThrowsTheCompilersMessage)
{
    Ogre::HighLevelGpuProgramPtr broken = Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(
        "PG/BrokenFP", WATER_GROUP, "glsl", Ogre::GPT_FRAGMENT_PROGRAM);
    broken->setSource("#version 120\nvoid main() { gl_FragColor = undeclaredWave; }\n");
    // Takes the name the noise maker looks for. The shipped effects are not loaded in this test,
    // because a second material of that name could not be created in the group.
    Ogre::MaterialPtr effect = Ogre::MaterialManager::getSingleton().create("PG/HeightMapGen", WATER_GROUP);
    effect->getTechnique(0)->getPass(0)->setFragmentProgram("PG/BrokenFP");
    try
    {
        // Lives to the end of the try block, so the silence is over before the checks in the
        // handler run.
        const OgreExt::ScopedSilentMode quiet;
        PGSoftwareNoisemaker noise(17, 17, &parameters, root());
        FAIL() << "a broken effect was taken";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(9, e.getNumber());
        EXPECT_EQ("PGSoftwareNoisemaker::loadEffects", e.getSource());
        // The undeclared name occurs only in the shader source, so finding it proves that the
        // compiler's own text came through.
        EXPECT_NE(std::string::npos, e.getDescription().find("undeclaredWave")) << e.getDescription();
    }
}

TEST_F(PGSoftwareNoisemakerDeviceTest, anEffectTheCardCannotRunIsLoggedAndLeavesTheNoiseMakerOff)
{
    loadWaterEffects();
    // A program in a language this render system does not compile.
    Ogre::HighLevelGpuProgramPtr foreign = Ogre::HighLevelGpuProgramManager::getSingleton().createProgram(
        "PG/ForeignFP", WATER_GROUP, "hlsl", Ogre::GPT_FRAGMENT_PROGRAM);
    Ogre::MaterialPtr effect = Ogre::MaterialManager::getSingleton().getByName("PG/NormalMapGen", WATER_GROUP);
    // The swap must happen before the noise maker is built. Unlike a failed compilation, an
    // unsupported technique must not throw but only switch the effects off.
    effect->getTechnique(0)->getPass(0)->setFragmentProgram("PG/ForeignFP");
    PGSoftwareNoisemaker noise(17, 17, &parameters, root());
    EXPECT_FALSE(noise.isEnabled());
    EXPECT_EQ(1, log.countContaining("Cannot set technique for nmap effect: "));
    // Without its effects it draws nothing and keeps its grid on the processor.
    noise.prepareVertices(squareRange(), 25.0f);
    noise.generateNormalMap();
}

TEST_F(PGSoftwareNoisemakerDeviceTest, normalMapsMipmapsFollowItsFirstLevelDownToOneTexel)
{
    loadWaterEffects();
    PGSoftwareNoisemaker noise(65, 33, &parameters, root());
    const std::vector<float> first = renderedNormals(noise, 25.0f);
    const Ogre::TexturePtr& map = noise.getNormalMap();
    // The longer side decides: 512 halves nine times to reach 1, while the width of 256 is at 1
    // after eight and stays there.
    ASSERT_EQ(9u, map->getNumMipmaps());
    const Ogre::HardwarePixelBufferSharedPtr second = map->getBuffer(0, 1);
    ASSERT_EQ(128u, second->getWidth());
    std::vector<float> halved(128 * 256 * 3);
    second->blitToMemory(Ogre::PixelBox(128, 256, 1, Ogre::PF_FLOAT32_RGB, halved.data()));
    // First, inner and last texels: the last, 127 and 255, average columns 254 and 255 of rows 510
    // and 511.
    for (int y : {0, 100, 255})
        for (int x : {0, 37, 127})
            for (int c = 0; c < 3; ++c)
            {
                const auto texel = [&first, c](int tx, int ty) { return first[(ty * 256 + tx) * 3 + c]; };
                const float mean =
                    (texel(2 * x, 2 * y) + texel(2 * x + 1, 2 * y) + texel(2 * x, 2 * y + 1) + texel(2 * x + 1, 2 * y + 1)) / 4;
                // Texel (37, 100) is the mean of columns 74 and 75 in rows 200 and 201; the
                // tolerance covers rounding in the stored format.
                EXPECT_NEAR(mean, halved[(y * 128 + x) * 3 + c], 0.01f) << x << ", " << y << " channel " << c;
            }
    float last[3] = {0.0f, 0.0f, 0.0f};
    map->getBuffer(0, 9)->blitToMemory(Ogre::PixelBox(1, 1, 1, Ogre::PF_FLOAT32_RGB, last));
    // The mean normal of a sea of waves points up.
    EXPECT_GT(2.0f * last[1] - 1.0f, 0.8f);
}

TEST_F(PGSoftwareNoisemakerDeviceTest, theMapsTakeTheirRenderTargetsAlongWhileASurfaceStillHoldsThem)
{
    loadWaterEffects();
    // Held by pointer so that the second step can destroy it in the middle of the test.
    auto noise = std::make_unique<PGSoftwareNoisemaker>(65, 33, &parameters, root());
    // The surface's effect draws with the normal map as one of its layers.
    Ogre::TextureUnitState* layer = Ogre::MaterialManager::getSingleton()
                                        .create("PG/TestSurface", WATER_GROUP)
                                        ->getTechnique(0)
                                        ->getPass(0)
                                        ->createTextureUnitState();
    // Counts render targets by the end of their names, so it needs no hold on the textures, which
    // would itself keep them alive.
    const auto drawnInto = [] {
        return leftovers::targetsEndingIn("/PG/NormalMap").size() + leftovers::targetsEndingIn("/PG/HeightMap").size();
    };
    for (const char* step : {"lost device", "noise maker gone"})
    {
        SCOPED_TRACE(step);
        noise->prepareVertices(squareRange(), 25.0f);
        noise->generateNormalMap();
        // The layer shares ownership of the texture, so the texture outlives the noise maker's own
        // reference. The targets must go all the same.
        layer->setTexture(noise->getNormalMap());
        ASSERT_GT(drawnInto(), 1u) << "each level of the normal map is a target";
        const bool lost = std::string(step) == "lost device";
        if (lost)
            noise->_onDeviceLost();
        else
            noise.reset();
        EXPECT_EQ(0u, drawnInto());
        if (lost)
        {
            // The second step needs a working noise maker, with new maps to draw into and to hand
            // to the layer.
            ASSERT_TRUE(noise->_onDeviceRestored());
        }
    }
}
