// The grid, the line sets and the labels drawn by the real render system: one
// frame on a black viewport, seen from straight above, with pixels probed
// where known points project.

#include "Grid.h"
#include "LinesManager.h"
#include "Text3DTestSupport.h"
#include "WideBatchLine.h"

#include <OgreExt/TextureQuality.h>

#include <OgreRenderQueue.h>

#include <filesystem>

namespace
{
class SceneDrawingTest : public Text3DWindowTest
{
protected:
    void SetUp() override
    {
        Text3DWindowTest::SetUp();
        if (IsSkipped())
            return;
        // 100 above the origin looking down: world x to the right, world -z up
        // the screen.
        cameraNode->setPosition(0, 100, 0);
        cameraNode->setOrientation(Ogre::Quaternion(Ogre::Degree(-90), Ogre::Vector3::UNIT_X));
        // The labels take their colour from the ambient light.
        scene->setAmbientLight(Ogre::ColourValue::White);
    }

    // Where a world point shows in the window, in pixels.
    Ogre::Vector2 pixelOf(const Ogre::Vector3& world) const
    {
        const Ogre::Vector3 clip = camera->getProjectionMatrix() * (camera->getViewMatrix() * world);
        return Ogre::Vector2((clip.x + 1) / 2 * float(window.width()), (1 - clip.y) / 2 * float(window.height()));
    }

    // Whether the colour shows within a pixel of where the point projects (a
    // thin line may fall on the neighbouring pixel).
    bool showsNear(const Ogre::Vector3& world, const Ogre::ColourValue& colour) const
    {
        const Ogre::Vector2 at = pixelOf(world);
        const int x = int(at.x);
        const int y = int(at.y);
        return window.pixelsOf(colour, x - 1, y - 1, x + 2, y + 2) > 0;
    }

    struct Rectangle
    {
        int left, top, right, bottom;
    };
    // The label's quad on the screen, grown by `margin` pixels.
    Rectangle screenRectangle(const Text3DLabel& label, int margin) const
    {
        const float halfWidth = label.renderable->getWidth() / 2;
        const float halfHeight = label.renderable->getHeight() / 2;
        const Ogre::Affine3& toWorld = label.node->_getFullTransform();
        const Ogre::Vector2 corner = pixelOf(toWorld * Ogre::Vector3(-halfWidth, 0, -halfHeight));
        const Ogre::Vector2 opposite = pixelOf(toWorld * Ogre::Vector3(halfWidth, 0, halfHeight));
        return {int(std::min(corner.x, opposite.x)) - margin, int(std::min(corner.y, opposite.y)) - margin,
                int(std::max(corner.x, opposite.x)) + 1 + margin, int(std::max(corner.y, opposite.y)) + 1 + margin};
    }
    int litInside(const Rectangle& r) const { return window.litPixels(r.left, r.top, r.right, r.bottom); }
    int litOutside(const Rectangle& r) const
    {
        return window.litPixels(0, 0, window.width(), window.height()) - litInside(r);
    }

    // A label of the given colour at the origin, shown, after one update.
    const Text3DLabel& drawLabel(Text3DManager& manager, const Ogre::ColourValue& colour)
    {
        Text3DParams params;
        params.colour = colour;
        const int id = manager.addText(u"AB", params, nullptr);
        manager.setVisible(id, true);
        manager.update(camera);
        window.render();
        return *manager.getLabel(id);
    }
};
}

TEST_F(SceneDrawingTest, gridBandAndThinLineShowTheirColours)
{
    Ogre::Plane ground;
    ground.normal = Ogre::Vector3::UNIT_Y;
    ground.d = 0;
    Grid grid("grid", ground, 60, 60, 6, 6, Ogre::Vector3::UNIT_Z, Ogre::ColourValue::Red);
    scene->getRootSceneNode()->createChildSceneNode()->attachObject(&grid);

    LinesManager lines;
    LineBatch* batch = lines.createBatch("Routes", "", 1);
    scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, 1, 0))->attachObject(batch);
    WideBatchLine band(6, 1, Ogre::Vector3(-25, 0, -25), Ogre::Vector3(25, 0, -25), Ogre::Vector3::UNIT_Y);
    band.setColour(Ogre::ColourValue::Green);
    batch->addLine(&band, true);
    LineBatch* borders = lines.createBatch("Borders", "", 0);
    borders->setOperationType(Ogre::RenderOperation::OT_LINE_LIST);
    scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, 1, 0))->attachObject(borders);
    BatchLine border(Ogre::Vector3(-25, 0, 25), Ogre::Vector3(25, 0, 25), 1, Ogre::ColourValue::Blue);
    borders->addLine(&border, true);
    window.render();

    // On the grid's lines (x = 10 between the cross lines), not between them.
    EXPECT_TRUE(showsNear(Ogre::Vector3(10, 0, 5), Ogre::ColourValue::Red));
    EXPECT_TRUE(showsNear(Ogre::Vector3(-5, 0, 20), Ogre::ColourValue::Red));
    EXPECT_TRUE(window.pixelIs(int(pixelOf(Ogre::Vector3(5, 0, 5)).x), int(pixelOf(Ogre::Vector3(5, 0, 5)).y),
                               Ogre::ColourValue::Black));
    // The band lies over the grid, its middle and its edges green.
    for (const Ogre::Vector3& onBand : {Ogre::Vector3(0, 1, -25), Ogre::Vector3(-20, 1, -27), Ogre::Vector3(20, 1, -23)})
    {
        SCOPED_TRACE(onBand);
        const Ogre::Vector2 at = pixelOf(onBand);
        EXPECT_TRUE(window.pixelIs(int(at.x), int(at.y), Ogre::ColourValue::Green));
    }
    // A thin line where it runs, and only there.
    EXPECT_TRUE(showsNear(Ogre::Vector3(12, 1, 25), Ogre::ColourValue::Blue));
    EXPECT_FALSE(showsNear(Ogre::Vector3(12, 1, 28), Ogre::ColourValue::Blue));
    scene->getRootSceneNode()->removeAndDestroyAllChildren();
}

TEST_F(SceneDrawingTest, aLabelLightsOnlyItsRectangleInItsColour)
{
    Text3DManager manager(scene, config());
    const Text3DLabel& label = drawLabel(manager, Ogre::ColourValue(1, 1, 0));
    const Rectangle inside = screenRectangle(label, 0);
    ASSERT_GT(inside.right - inside.left, 10);
    EXPECT_GT(litInside(inside), 20);
    EXPECT_EQ(0, litOutside(screenRectangle(label, 2)));
    // Tinted: the text is yellow, never white.
    EXPECT_GT(window.pixelsOf(Ogre::ColourValue(1, 1, 0), inside.left, inside.top, inside.right, inside.bottom), 0);
    EXPECT_EQ(0, window.pixelsOf(Ogre::ColourValue::White, inside.left, inside.top, inside.right, inside.bottom));
}

TEST_F(SceneDrawingTest, aLabelFadedOutLeavesItsRectangleBlack)
{
    // Fully transparent from 20 on; the camera is about 95 away.
    Text3DManager manager(scene, config("<float name=\"SLTextPositionToBeginAlpha\" value=\"10\" />"
                                        "<float name=\"SLTextPositionToEndAlpha\" value=\"20\" />"));
    const Text3DLabel& label = drawLabel(manager, Ogre::ColourValue(1, 1, 0));
    EXPECT_EQ(0, litInside(screenRectangle(label, 2)));
}

TEST_F(SceneDrawingTest, aBatchWithoutVerticesIsNotQueued)
{
    LinesManager lines;
    LineBatch* batch = lines.createBatch("b", "", 0);
    batch->getMaterial()->load();
    Ogre::RenderQueue queue;
    batch->_updateRenderQueue(&queue);
    EXPECT_FALSE(queue.getQueueGroup(queue.getDefaultQueueGroup())->getIterator().hasMoreElements());

    BatchLine line(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_X, 1, Ogre::ColourValue::White);
    batch->addLine(&line, true);
    batch->_updateRenderQueue(&queue);
    auto priorities = queue.getQueueGroup(queue.getDefaultQueueGroup())->getIterator();
    ASSERT_TRUE(priorities.hasMoreElements());
    EXPECT_EQ(LineBatch::RENDER_PRIORITY, priorities.peekNextKey());
}

TEST_F(SceneDrawingTest, aBatchsMaterialKeepsItsTexturesFullSize)
{
    window.engine.root().loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm-line-patterns-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    for (const char* name : {"pattern.png", "plain.png"})
        Ogre::Image(Ogre::PF_BYTE_RGBA, 64, 64).save((folder / name).string());
    OgreExt::TextureQuality quality;
    quality.setQualityCoef(4);
    Ogre::ResourceGroupManager::getSingleton().addResourceLocation(folder.string(), "FileSystem", "LinePatterns");
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Test/Pattern", "LinePatterns");
    material->getTechnique(0)->getPass(0)->createTextureUnitState("pattern.png");

    LinesManager lines;
    lines.createBatch("Borders", "Test/Pattern", 0);
    EXPECT_EQ(64u, Ogre::TextureManager::getSingleton().getByName("pattern.png", "LinePatterns")->getWidth());
    EXPECT_EQ(16u, Ogre::TextureManager::getSingleton().load("plain.png", "LinePatterns")->getWidth());
    std::filesystem::remove_all(folder);
}
