/*
 * Draws the sample island in a real window and reads single pixels back to see where ground
 * appears. The resources and the camera are set up first, then a manager builds the terrain, is
 * updated and the window renders one frame. Each probe projects a world point into that frame and
 * compares the pixel with the ground's colour or the black background.
 */
#include "TerrainWindowProbe.h"

#include "TLTerrainHost.h"
#include "TLTerrainManager.h"

#include <gtest/gtest.h>


TEST(TLTerrainRender, sampleIslandDrawsWithItsMaterialAndNothingBeyondTheMap)
{
    GuiTestWindow window(terrainWindowOptions());
    // The skip returns from the test at once, so nothing below runs without a window.
    if (!window.available())
        GTEST_SKIP() << "no display";
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", "General");
    Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup("General");
    GuiTestWindow::solid("Test/Ground", Ogre::ColourValue(0.2f, 0.8f, 0.3f));

    Ogre::Camera* camera = window.camera();
    camera->setNearClipDistance(1.0f);
    camera->setFarClipDistance(5000.0f);
    camera->setAspectRatio(float(window.width()) / float(window.height()));
    Ogre::SceneNode* eye = window.sceneManager()->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(128, 300, 400));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(128, 0, 150), Ogre::Node::TS_WORLD);

    TerrainWindowHost host(camera);
    // Made outside the block below, so that the node outlives the manager and its children can be
    // counted afterwards.
    Ogre::SceneNode* root = window.sceneManager()->getRootSceneNode()->createChildSceneNode("TerrainRoot");
    {
        TLTerrainManager manager(root, &host);
        manager.createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Ground", 64, Ogre::Vector3::ZERO,
                                           Ogre::Vector3::UNIT_SCALE, false);
        ASSERT_NE(nullptr, manager.findPiece("isle"));
        // The first two updates attach everything; the third culls.
        for (int i = 0; i < 3; ++i)
            manager.update();
        window.render();

        const Ogre::ColourValue ground(0.2f, 0.8f, 0.3f);
        struct Probe { const char* what; Ogre::Vector3 point; bool ground; };
        // The plateau's height is asked of the manager, so the probe sits on the surface. The two
        // outer points lie 148 to either side of the camera's x of 128.
        const Probe probes[] = {
            {"plateau", {90, manager.getHeight(90.5f, 140.5f), 140}, true},
            {"sea floor", {40, 0, 220}, true},
            {"beyond the west edge", {-20, 0, 300}, false},
            {"beyond the east edge", {276, 0, 300}, false},
        };
        for (const Probe& p : probes)
        {
            SCOPED_TRACE(p.what);
            const auto [x, y] = projectToWindow(window, p.point);
            // A probe that falls outside the window, or within two pixels of its border, fails
            // here instead of reading a meaningless pixel.
            ASSERT_TRUE(x > 2 && x < window.width() - 2 && y > 2 && y < window.height() - 2) << x << ", " << y;
            if (p.ground)
                EXPECT_TRUE(window.pixelIs(x, y, ground)) << window.pixel(x, y);
            else
                EXPECT_TRUE(window.pixelIs(x, y, Ogre::ColourValue::Black)) << window.pixel(x, y);
        }
    }
    // The manager took its piece's node with it.
    EXPECT_EQ(0u, root->numChildren());
}
