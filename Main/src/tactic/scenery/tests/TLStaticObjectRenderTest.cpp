/*
 * Renders three sample houses in a real window and compares single pixels with the colours of
 * their materials. A world point on a house's front wall is projected through the current camera
 * to find the pixel to read. The scene changes only through the manager's update(), so the test
 * counts steps exactly: houses are visited every fifth step, and a change of mesh also waits for a
 * hold. The test is skipped without a display.
 */
#include "GuiTestWindow.h"
#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "ResourceProvider.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLUnitManager.h"
#include "UnitTestScene.h"
#include "ValueReaders.h"

#include <OgreDataStream.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace
{
// The sample buildings' colours (data/arch0000/tactic/statics.material).
const Ogre::ColourValue WALL(0.8f, 0.6f, 0.2f);
const Ogre::ColourValue FAR(0.2f, 0.7f, 0.7f);
const Ogre::ColourValue RUIN(0.3f, 0.2f, 0.35f);

// Ogre's matrix product with a Vector3 divides by w, so the result runs from -1 to 1 across the
// view. The y axis is flipped because pixel rows count downwards: a y of 1 gives row 0, and 0
// gives the middle row.
std::pair<int, int> project(const GuiTestWindow& window, const Ogre::Vector3& point)
{
    const Ogre::Camera* camera = window.camera();
    const Ogre::Vector3 ndc = camera->getProjectionMatrix() * camera->getViewMatrix() * point;
    return {int((ndc.x * 0.5f + 0.5f) * float(window.width())), int((0.5f - ndc.y * 0.5f) * float(window.height()))};
}

void readStaticMaterials()
{
    std::ifstream file(QM_DATA_DIR "/arch0000/tactic/statics.material");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The stream reads straight from the string's memory without taking it over, so the text has
    // to live until parseScript has returned.
    Ogre::DataStreamPtr stream = std::make_shared<Ogre::MemoryDataStream>(&text[0], text.size());
    Ogre::MaterialManager::getSingleton().parseScript(stream, Ogre::RGN_DEFAULT);
}

// The level's part the buildings need: the unit root and the camera.
class RenderHost : public FakeUnitHost
{
public:
    // The node belongs to the scene manager. It is filled in before the host is installed, so code
    // asking the host for the root does not get null.
    Ogre::SceneNode* getUnitRoot() const override { return root; }
    Ogre::SceneNode* root = nullptr;
};
}

// Three sample houses seen as the battle sees them: drawn from their
// cluster's buffers once visited, far away as their far mesh, as a ruin
// once destroyed, and gone with the manager.
TEST(TLStaticObjectRender, sampleHousesShowTheMeshOfTheirDistanceAndTheirRuin)
{
    GuiTestWindow::Options options;
    options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
    GuiTestWindow window(options);
    if (!window.available())
        GTEST_SKIP() << "no display";
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(QM_UNIT_SAMPLES, "FileSystem", "General");
    Ogre::ResourceGroupManager::getSingleton().initialiseResourceGroup("General");
    readStaticMaterials();
    OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
    OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/tactic", "FileSystem");
    OgreResourceProvider archives;
    setResourceProvider(&archives);
    RenderHost host;
    Ogre::SceneManager* scene = window.sceneManager();
    host.root = scene->getRootSceneNode()->createChildSceneNode("UnitRoot");
    TLUnitHost::install(&host);
    Ogre::Camera* camera = window.camera();
    camera->setNearClipDistance(1.0f);
    // Far enough to keep the houses in view from 2000 units away later on.
    camera->setFarClipDistance(20000.0f);
    camera->setAspectRatio(float(window.width()) / float(window.height()));
    Ogre::SceneNode* eye = scene->getRootSceneNode()->createChildSceneNode();
    eye->attachObject(camera);
    host.camera = camera;
    auto lookFrom = [&](float distance) {
        eye->setPosition(0, 20, distance);
        eye->lookAt(Ogre::Vector3(0, 5, 0), Ogre::Node::TS_WORLD);
        // Updates the node at once, because the projection reads the camera's view matrix, in some
        // checks before the next frame is drawn.
        eye->_update(true, false);
    };
    // The front wall's middle of the house at x, as the camera sees it.
    auto wallAt = [&](float x, float height) { return project(window, Ogre::Vector3(x, height, 6.5f)); };
    {
        ObjectAttributeRef params = makeObjectAttribute("UnitManager");
        params->createChild(ATTR_STRING, "SizeClasses")->fromString("res://SampleSizeClasses.xml");
        // Declared before the statics and the houses, so it is destroyed after them if the block
        // is left early.
        TLUnitManager units(params, scene, host.root);
        auto statics = std::make_unique<TLStaticObjectManager>();
        std::vector<TLStaticObjectRef> houses;
        for (float x : {-40.0f, 0.0f, 40.0f})
        {
            const ObjectAttributeRef entry = makeObjectAttribute("sample_house");
            entry->addChild(writeVector3("Position", Ogre::Vector3(x, 0, 0)));
            houses.push_back(TLStaticObject::create(entry, false));
            ASSERT_TRUE(houses.back());
            statics->addObject(houses.back());
            houses.back()->prepareGeometry();
        }
        lookFrom(150.0f);
        // Five consecutive steps contain one visit whatever the counter starts from, so the houses
        // have their mesh chosen before the frame is drawn.
        for (int step = 0; step < 5; ++step)
            statics->update();
        window.render();
        for (float x : {-40.0f, 0.0f, 40.0f})
        {
            const auto [px, py] = wallAt(x, 4.0f);
            EXPECT_TRUE(window.pixelIs(px, py, WALL)) << x << ": " << window.pixel(px, py);
        }

        // Destroyed in the step before a visit: that visit is the 31st step.
        while (statics->getFrameCounter() % 5 != 4)
            statics->update();
        houses[1]->applyDamage(1000.0f);
        // With the counter at 4 modulo 5, visits fall on steps 1, 6, 11 and so on to 26 and 31.
        // The first 30 steps must leave the intact wall on screen, and the single update after the
        // next check brings the ruin.
        for (int step = 0; step < 30; ++step)
            statics->update();
        window.render();
        const auto [liveX, liveY] = wallAt(0.0f, 4.0f);
        EXPECT_TRUE(window.pixelIs(liveX, liveY, WALL)) << window.pixel(liveX, liveY);
        statics->update();
        window.render();
        const auto [ruinX, ruinY] = wallAt(0.0f, 1.5f);
        EXPECT_TRUE(window.pixelIs(ruinX, ruinY, RUIN)) << window.pixel(ruinX, ruinY);
        // The ruin is lower than the house: at height 1.5 its colour shows, while at 6 the black
        // background has replaced the wall.
        const auto [aboveX, aboveY] = wallAt(0.0f, 6.0f);
        EXPECT_TRUE(window.pixelIs(aboveX, aboveY, Ogre::ColourValue::Black)) << window.pixel(aboveX, aboveY);

        // From 2,000 away, once the last choice's hold is over.
        lookFrom(2000.0f);
        // At one visit per five steps this gives LOD_HOLD_FRAMES + 1 visits, one more than the
        // hold.
        for (int step = 0; step < 5 * (TLStaticObject::LOD_HOLD_FRAMES + 1); ++step)
            statics->update();
        window.render();
        // The middle house is left out because it is a ruin by now and would not show the far
        // mesh's colour.
        for (float x : {-40.0f, 40.0f})
        {
            const auto [px, py] = wallAt(x, 5.0f);
            EXPECT_TRUE(window.pixelIs(px, py, FAR)) << x << ": " << window.pixel(px, py);
        }

        // The level's end takes every building and buffer with it.
        houses.clear();
        // The test's own references are dropped first, then the manager, while the unit manager
        // and the root node still exist.
        statics.reset();
        lookFrom(150.0f);
        window.render();
        for (float x : {-40.0f, 0.0f, 40.0f})
        {
            const auto [px, py] = wallAt(x, 4.0f);
            EXPECT_TRUE(window.pixelIs(px, py, Ogre::ColourValue::Black)) << x << ": " << window.pixel(px, py);
        }
        // Black pixels alone could also mean hidden objects, so the root is checked for leftovers
        // too.
        EXPECT_EQ(0u, host.root->numAttachedObjects());
    }
    // The root goes once the block has ended and the unit manager that was given it is gone. The
    // host and the provider are locals, so their global pointers are cleared before they go out of
    // scope.
    scene->destroySceneNode(host.root);
    TLUnitHost::install(nullptr);
    setResourceProvider(nullptr);
}
