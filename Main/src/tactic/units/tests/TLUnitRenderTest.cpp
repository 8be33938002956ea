#include "GuiTestWindow.h"

#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "UnitTestScene.h"

#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const Ogre::ColourValue HULL(0.45f, 0.47f, 0.5f);
const Ogre::ColourValue HULL_FAR(0.9f, 0.55f, 0.1f);

// The pixel at which a world point shows.
std::pair<int, int> project(const GuiTestWindow& window, const Ogre::Vector3& point)
{
    const Ogre::Camera* camera = window.camera();
    const Ogre::Vector3 ndc = camera->getProjectionMatrix() * camera->getViewMatrix() * point;
    return {int((ndc.x * 0.5f + 0.5f) * float(window.width())), int((0.5f - ndc.y * 0.5f) * float(window.height()))};
}
}

TEST(TLUnitRender, sampleCruiserShowsTheModelOfItsDistance)
{
    GuiTestWindow::Options options;
    options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
    GuiTestWindow window(options);
    if (!window.available())
        GTEST_SKIP() << "no display";
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_UNIT_SAMPLES, "FileSystem", "General");
    Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup("General");
    for (const char* material : {"UnitSamples/Hull", "UnitSamples/HullFar"})
        ASSERT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists(material)) << material;
    OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
    OgreResourceProvider archives;
    setResourceProvider(&archives);
    FakeUnitHost host;
    host.gameParams = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
    TLUnitHost::install(&host);

    Ogre::Camera* camera = window.camera();
    camera->setNearClipDistance(1.0f);
    camera->setFarClipDistance(20000.0f);
    camera->setAspectRatio(float(window.width()) / float(window.height()));
    Ogre::SceneNode* eye = window.sceneManager()->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, 0, 0));
    eye->attachObject(camera);
    // Looking along -x: the cruiser's length lies across the picture.
    eye->lookAt(Ogre::Vector3(-1, 0, 0), Ogre::Node::TS_WORLD);
    host.camera = camera;
    // As in a battle, whose view leaves the ships' mirrored copies to the
    // water's reflection.
    window.sceneManager()->addSpecialCaseRenderQueue(61);
    window.sceneManager()->setSpecialCaseRenderQueueMode(Ogre::SceneManager::SCRQM_EXCLUDE);
    {
        TLUnitManager manager(makeObjectAttribute("UnitManager"), window.sceneManager(),
                              window.sceneManager()->getRootSceneNode());
        TLUnitRef cruiser =
            manager.instantiate(window.sceneManager()->getRootSceneNode(), "SampleCruiser", "Pictured", false);
        ASSERT_TRUE(cruiser);
        ASSERT_NE(nullptr, cruiser->mLOD4Node);
        const float farDistance = std::sqrt(cruiser->Lod4DistanceSq);
        struct Case
        {
            const char* what;
            float distance;
            bool visible;
            bool far;
        };
        for (const Case& c : {Case{"close", 300.0f, true, false},
                              Case{"beyond its far distance", farDistance + 50.0f, true, true},
                              Case{"hidden", 300.0f, false, false}})
        {
            SCOPED_TRACE(c.what);
            cruiser->setPosition(Ogre::Vector3(-c.distance, 0, 0));
            cruiser->setVisible(c.visible);
            cruiser->graphUpdate();
            window.render();
            const auto [x, y] = project(window, Ogre::Vector3(-c.distance, 1, 0));
            const auto [left, top] = project(window, Ogre::Vector3(-c.distance, 6, 60));
            const auto [right, bottom] = project(window, Ogre::Vector3(-c.distance, -4, -60));
            const int hullPixels = window.pixelsOf(HULL, left - 2, top - 2, right + 2, bottom + 2);
            const int farPixels = window.pixelsOf(HULL_FAR, left - 2, top - 2, right + 2, bottom + 2);
            const Ogre::ColourValue expected = !c.visible ? Ogre::ColourValue::Black : c.far ? HULL_FAR : HULL;
            EXPECT_TRUE(window.pixelIs(x, y, expected)) << window.pixel(x, y);
            EXPECT_EQ(c.visible && !c.far, hullPixels > 0) << hullPixels;
            EXPECT_EQ(c.visible && c.far, farPixels > 0) << farPixels;
        }
    }
    TLUnitHost::install(nullptr);
    setResourceProvider(nullptr);
}
