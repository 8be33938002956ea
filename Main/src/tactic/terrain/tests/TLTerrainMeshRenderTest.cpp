/*
 * Renders a small mesh terrain beside a heightmap terrain in a window and checks the pixel colours
 * at two known vertices, the render queue each half of the islet is drawn in, and that the scene
 * holds no trace of the islet once the manager is gone. The recorder is hooked to the scene
 * manager before the first render, and the manager lives in an inner block so that its destructor
 * runs before the last checks. Without a display the test is skipped.
 */
#include "TerrainWindowProbe.h"

#include "TLTerrainHost.h"
#include "TLTerrainManager.h"

#include <OgreEntity.h>
#include <OgreRenderObjectListener.h>
#include <OgreRenderQueueListener.h>
#include <OgreSubEntity.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{
// Which render queue group each drawn entity was drawn in.
class QueueRecorder : public Ogre::RenderQueueListener, public Ogre::RenderObjectListener
{
public:
    // The object callback is not told its queue, so the latest queue start is kept here; Ogre
    // announces a queue before drawing the objects in it.
    void renderQueueStarted(Ogre::uint8 queue, const Ogre::String&, bool&) override { mQueue = queue; }
    void notifyRenderSingleObject(Ogre::Renderable* renderable, const Ogre::Pass*, const Ogre::AutoParamDataSource*,
                                  const Ogre::LightList*, bool) override
    {
        // Renderables that are not part of an entity fail the cast and are left out. The set keeps
        // a queue once, however many submeshes or passes are drawn in it.
        if (const auto* sub = dynamic_cast<const Ogre::SubEntity*>(renderable))
            queues[sub->getParent()->getName()].insert(mQueue);
    }
    std::map<std::string, std::set<int>> queues;

private:
    // Queue ids are unsigned, so an entity drawn before any queue start would show up as -1 and
    // not pass for a real queue.
    int mQueue = -1;
};
}

TEST(TLTerrainMeshRender, isletBesideTheIslandDrawsItsLandAfterTheSeabed)
{
    GuiTestWindow window(terrainWindowOptions());
    if (!window.available())
        GTEST_SKIP() << "no display";
    Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
    groups.addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", "General");
    groups.addResourceLocation(QM_DATA_DIR "/arch0000/terrain", "FileSystem", "General");
    groups.initialiseResourceGroup("General");
    // The islet's material stretches the island's colour map once over it.
    Ogre::Image colourMap;
    colourMap.load("sample_isle_colour.png", "General");
    // The clamp is for coordinates of 1, which would index one past the end: in a map 256 wide,
    // 0.5 reads column 128 and 1.0 reads 255 instead of 256.
    const auto colourAt = [&](float u, float v) {
        return colourMap.getColourAt(std::min<std::size_t>(colourMap.getWidth() - 1, std::size_t(u * float(colourMap.getWidth()))),
                                     std::min<std::size_t>(colourMap.getHeight() - 1, std::size_t(v * float(colourMap.getHeight()))), 0);
    };
    GuiTestWindow::solid("Test/Ground", Ogre::ColourValue(0.2f, 0.8f, 0.3f));

    Ogre::Camera* camera = window.camera();
    camera->setNearClipDistance(1.0f);
    camera->setFarClipDistance(20000.0f);
    camera->setAspectRatio(float(window.width()) / float(window.height()));
    Ogre::SceneNode* eye =
        window.sceneManager()->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(3600, 900, 1400));
    eye->attachObject(camera);
    eye->lookAt(Ogre::Vector3(3600, 0, 0), Ogre::Node::TS_WORLD);

    QueueRecorder recorder;
    window.sceneManager()->addRenderQueueListener(&recorder);
    window.sceneManager()->addRenderObjectListener(&recorder);
    TerrainWindowHost host(camera);
    Ogre::SceneNode* root = window.sceneManager()->getRootSceneNode()->createChildSceneNode("TerrainRoot");
    {
        TLTerrainManager manager(root, &host);
        manager.createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Ground", 64,
                                           Ogre::Vector3(-4000, -20, -4000), Ogre::Vector3(8000, 400, 8000), true);
        manager.createTerrainFromMesh("islet", "sample_islet_surface.mesh.xml", "sample_islet_underwater.mesh.xml",
                                      64, 128, Ogre::Vector3::UNIT_SCALE);
        for (int i = 0; i < 3; ++i)
            manager.update();
        window.render();

        // The islet's top and a vertex of its slope under the sea, with their
        // first texture coordinates.
        struct Probe { Ogre::Vector3 vertex; float u, v; };
        const Probe probes[] = {{{3600, 30, 0}, 0.5f, 0.5f}, {{3400, -14.721f, 400}, 2.0f / 6.0f, 5.0f / 6.0f}};
        for (const Probe& p : probes)
        {
            const auto [x, y] = projectToWindow(window, p.vertex);
            ASSERT_TRUE(x > 2 && x < window.width() - 2 && y > 2 && y < window.height() - 2) << x << ", " << y;
            EXPECT_TRUE(window.pixelIs(x, y, colourAt(p.u, p.v), 0.08f))
                << p.vertex << ": " << window.pixel(x, y) << " against " << colourAt(p.u, p.v);
        }
        // operator[] yields an empty set for an entity that was never drawn, so a missing draw
        // fails here as well as a wrong or second queue. Ogre draws groups in rising order, 10
        // before 30.
        EXPECT_EQ(recorder.queues["islet_surface_terrain"], std::set<int>{30});
        EXPECT_EQ(recorder.queues["islet_underwater_terrain"], std::set<int>{10});
    }
    window.sceneManager()->removeRenderObjectListener(&recorder);
    window.sceneManager()->removeRenderQueueListener(&recorder);
    EXPECT_EQ(0u, root->numChildren());
    EXPECT_FALSE(window.sceneManager()->hasEntity("islet_surface_terrain"));
    EXPECT_FALSE(window.sceneManager()->hasEntity("islet_underwater_terrain"));
    recorder.queues.clear();
    window.render();
    EXPECT_TRUE(recorder.queues.empty());
}
