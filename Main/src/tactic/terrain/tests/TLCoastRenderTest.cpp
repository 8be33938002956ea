/*
 * Draws the sample island in a real window and compares grabbed pixels with the colours expected
 * of the coast line and its waves. A small host lends the terrain manager a camera, an ambient
 * colour and a cache folder. A frame is made by updating the manager, rendering and then grabbing,
 * and pixels are read after that. World points are projected to window pixels and checked to lie
 * inside the window before they are read. The manager lives in an inner block, so that the scene
 * and the materials can be compared with their earlier state once it is gone.
 */
#include "TerrainWindowProbe.h"

#include "Attribute.h"
#include "CWaterCoastManager.h"
#include "CoastWave.h"
#include "TLSimpleRenderable.h"
#include "TLTerrainHost.h"
#include "TLTerrainManager.h"

#include <OgreImage.h>
#include <OgreMaterialManager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{
// Keeps a plain pointer to the camera and does not own it, so the camera must outlive the host.
// The test likewise declares the host before the manager that is given its address.
class CoastWindowHost : public TLTerrainHost
{
public:
    CoastWindowHost(Ogre::Camera* camera, std::string cache) : mCamera(camera), mCache(std::move(cache)) {}
    Ogre::Camera* getMainCamera() const override { return mCamera; }
    AttributeRef getConfigValue(const std::string& path) const override
    {
        // The cache folder is the one setting supplied; other paths get an empty reference.
        if (path == "TLevel.PathToLandscapeCache")
            return AttributeRef(new StringAttribute("PathToLandscapeCache", mCache));
        return AttributeRef();
    }
    const Ogre::ColourValue& getAmbientLight() const override { return ambient; }

    // Handed out by reference, so it has to be a member. The test compares the coast line's pixel
    // with this same value.
    Ogre::ColourValue ambient = Ogre::ColourValue(0.95f, 0.92f, 0.8f);

private:
    Ogre::Camera* mCamera;
    std::string mCache;
};

// Keeps clear of the window's edge: at a width of 800, columns 3 to 797 pass.
bool inside(const GuiTestWindow& window, const std::pair<int, int>& pixel)
{
    return pixel.first > 2 && pixel.first < window.width() - 2 && pixel.second > 2 && pixel.second < window.height() - 2;
}

// The colour at the middle of each wave frame, as its picture holds it.
std::vector<Ogre::ColourValue> waveFrameColours()
{
    std::vector<Ogre::ColourValue> colours;
    for (int k = 0; k < 8; ++k)
    {
        Ogre::Image frame;
        frame.load("wave_" + std::to_string(k) + ".png", "General");
        colours.push_back(frame.getColourAt(frame.getWidth() / 2, frame.getHeight() / 2, 0));
    }
    return colours;
}

// A quad is stored as two triangles with six vertices. Indices 0, 1, 2 and 5 are its four
// different corners; averaging all six would count two corners twice and shift the middle.
Ogre::Vector3 middleOf(const CoastWave& wave)
{
    Ogre::Vector3 sum = Ogre::Vector3::ZERO;
    for (int k : {0, 1, 2, 5})
        sum += Ogre::Vector3(wave.getVertex(k).x, wave.getVertex(k).y, wave.getVertex(k).z);
    return sum / 4.0f;
}

// Taken before the manager exists and after it is gone, so a material copy left behind by a wave
// shows as a difference.
std::size_t materialCount()
{
    std::size_t count = 0;
    for (const auto& entry : Ogre::MaterialManager::getSingleton().getResourceIterator())
        count += entry.second ? 1 : 0;
    return count;
}

void savePicture(GuiTestWindow& window, const char* name)
{
    // QM_COAST_PICTURES=<folder> keeps what the test looked at.
    const char* folder = std::getenv("QM_COAST_PICTURES");
    if (folder != nullptr)
        window.engine.window->writeContentsToFile(std::string(folder) + "/" + name);
}
}

TEST(TLCoastRender, theSampleIslandShowsItsCoastLineAndWavesAndTakesThemAlong)
{
    GuiTestWindow window(terrainWindowOptions());
    if (!window.available())
        GTEST_SKIP() << "no display";
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", "General");
    groups.addResourceLocation(QM_DATA_DIR "/arch0000/terrain", "FileSystem", "General");
    groups.addResourceLocation(QM_DATA_DIR "/arch0000/maps", "FileSystem", "General");
    // Ogre parses the scripts in the locations known at this point, so the folders have to be
    // added first.
    groups.initialiseResourceGroup("General");
    // The process id keeps runs at the same time from sharing a cache folder.
    const std::filesystem::path cache =
        std::filesystem::temp_directory_path() / ("qm-coast-render-" + std::to_string(::getpid()));

    // Over the sea south of the island, looking north-west onto its shore.
    Ogre::Camera* camera = window.camera();
    camera->setNearClipDistance(1.0f);
    camera->setFarClipDistance(20000.0f);
    // The casts avoid integer division, which would turn 800 / 600 into 1.
    camera->setAspectRatio(float(window.width()) / float(window.height()));
    Ogre::SceneNode* eye =
        window.sceneManager()->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(300, 160, 2850));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(150, 0, 2450), Ogre::Node::TS_WORLD);
    // Brings the node's derived position and direction up to date before the manager first uses
    // the camera; Ogre normally does this while rendering a frame.
    eye->_update(true, true);

    CoastWindowHost host(camera, cache.string() + "/");
    Ogre::SceneNode* root = window.sceneManager()->getRootSceneNode()->createChildSceneNode("TerrainRoot");
    // Counted after the resource scripts are parsed, so their materials belong to the baseline.
    const std::size_t materialsBefore = materialCount();
    {
        TLTerrainManager manager(root, &host);
        manager.showCoast(true);
        // As the sample battle's map script makes it.
        manager.createTerrainFromHeightMap("isle", "sample_isle.png", "Sample/Terrain", 64, {-4000, -20, -4000},
                                           {8000, 400, 8000}, true);
        ASSERT_EQ(1u, manager.getEntries().size());
        const CWaterCoastManager& coast = *manager.getEntries()[0]->coast;
        ASSERT_EQ(2u, coast.getPolylines().size());
        ASSERT_FALSE(coast.getStripVertices().empty());
        manager.update();
        window.render();
        window.grab();
        savePicture(window, "coast-first-frame.png");

        // The strip quad nearest the camera shows the line's colour: the
        // ambient light, opaque this near.
        const std::vector<CoastVertex>& strip = coast.getVisibleStripVertices();
        ASSERT_FALSE(strip.empty());
        std::size_t nearest = 0;
        // Six vertices make one quad, and its first vertex is enough to compare distances.
        for (std::size_t group = 0; group < strip.size(); group += 6)
            if (eye->getPosition().distance({strip[group].x, strip[group].y, strip[group].z}) <
                eye->getPosition().distance({strip[nearest].x, strip[nearest].y, strip[nearest].z}))
                nearest = group;
        Ogre::Vector3 middle = Ogre::Vector3::ZERO;
        for (int k : {0, 1, 2, 5})
            middle += Ogre::Vector3(strip[nearest + k].x, strip[nearest + k].y + 0.1f, strip[nearest + k].z);
        middle /= 4.0f;
        EXPECT_LT(eye->getPosition().distance(middle), 600.0f);
        const auto linePixel = projectToWindow(window, middle);
        ASSERT_TRUE(inside(window, linePixel)) << linePixel.first << ", " << linePixel.second;
        // A wave within 10 units of the spot may paint over the line. The colour is then not
        // checked, as the pixel could rightly show the wave.
        bool covered = false;
        for (const auto& wave : coast.getWaves())
            covered = covered || (wave->getRenderable() != nullptr &&
                                  wave->getRenderable()->getBoundingBox().intersects(Ogre::Sphere(middle, 10.0f)));
        if (!covered)
        {
            EXPECT_TRUE(window.pixelIs(linePixel.first, linePixel.second, host.ambient))
                << window.pixel(linePixel.first, linePixel.second);
        }

        // Within 300 frames a wave shows one of its frames at its middle.
        const std::vector<Ogre::ColourValue> frames = waveFrameColours();
        bool waveSeen = false;
        int shownWaves = 0;
        // Stops at the first wave recognised; 300 frames is the limit for a wave to appear.
        for (int frame = 0; frame < 300 && !waveSeen; ++frame)
        {
            manager.update();
            window.render();
            window.grab();
            for (const auto& wave : coast.getWaves())
            {
                if (wave->getRenderable() == nullptr)
                    continue;
                // Counts drawn waves per frame, not different waves: one wave on show for ten
                // frames adds ten. The number explains a failure below.
                ++shownWaves;
                const auto pixel = projectToWindow(window, middleOf(*wave));
                if (!inside(window, pixel))
                    continue;
                // Any of the eight pictures will do, because the test does not track which one a
                // wave is showing.
                for (const Ogre::ColourValue& colour : frames)
                    waveSeen = waveSeen || window.pixelIs(pixel.first, pixel.second, colour);
            }
        }
        savePicture(window, "coast-wave.png");
        EXPECT_TRUE(waveSeen) << shownWaves << " wave frames drawn";
        // The file is named after the height image, not after the terrain's name "isle".
        EXPECT_TRUE(std::filesystem::exists(cache / "sample_isle.coast"));
    }
    // Gone with the terrain: the line, every wave with its material copy, the wave node.
    EXPECT_EQ(0u, root->numChildren());
    EXPECT_EQ(0u, window.sceneManager()->getRootSceneNode()->numAttachedObjects());
    EXPECT_EQ(materialsBefore, materialCount());
    // One more frame without the manager would bring out anything in the scene that still refers
    // to it.
    window.render();
    std::error_code ignored;
    // With the error code a failed removal is ignored instead of throwing out of the test.
    std::filesystem::remove_all(cache, ignored);
}
