// The player's camera as the minimap's overlay draws it: the arrow's size
// against the minimap's zoom, and the outline of the ground the camera sees
// for cameras looking down, at the horizon, upside down and up.

#include "TLMinimapFrustumRenderable.h"

#include "UnitTestScene.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Hangs the player's camera on a node of its own. The view is square with an angle of 90 degrees,
// so at a depth of 100 its corners lie 100 to the side and 100 up or down, which gives the
// footprints their round numbers.
class TLMinimapFrustumTest : public testing::Test, public UnitTestScene
{
protected:
    TLMinimapFrustumTest()
    {
        // The material manager is a singleton and Ogre refuses to create the same name twice, so
        // the material is made just when it is missing.
        if (!Ogre::MaterialManager::getSingleton().getByName(TLMinimapFrustumRenderable::MATERIAL))
            Ogre::MaterialManager::getSingleton().create(TLMinimapFrustumRenderable::MATERIAL, Ogre::RGN_DEFAULT);
        node = root()->createChildSceneNode();
        camera = scene->createCamera("Player");
        node->attachObject(camera);
        camera->setFOVy(Ogre::Degree(90.0f));
        camera->setAspectRatio(1.0f);
        camera->setNearClipDistance(1.0f);
    }
    void place(const Ogre::Vector3& position, const Ogre::Quaternion& orientation)
    {
        node->setPosition(position);
        node->setOrientation(orientation);
        // Brings the derived position and orientation up to date at once, since no frame is
        // rendered here that would do it.
        node->_update(true, false);
    }
    // The vertices from the camera's space back into the world.
    std::vector<Ogre::Vector3> inWorld(const TLMinimapFrustumRenderable& frustum) const
    {
        // Turning first and adding the position afterwards undoes the camera's transform. The
        // other way round, the position would be turned as well.
        std::vector<Ogre::Vector3> points;
        for (const TLAreaColourVertex& vertex : frustum.getVertices())
            points.push_back(camera->getDerivedOrientation() * Ogre::Vector3(vertex.x, vertex.y, vertex.z) +
                             camera->getDerivedPosition());
        return points;
    }

    Ogre::SceneNode* node = nullptr;
    Ogre::Camera* camera = nullptr;
    // The tests hand the renderable a function that reads this field, so a new value counts from
    // the next rebuild.
    float zoom = 1.0f;
};

// Within one unit in 100,000 of the expected point's distance.
void expectNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual)
{
    // The relative part allows for float rounding at far points, the fixed part for points close
    // to the origin. For (100, 0, 100), about 141 long, the sum is about 0.0024.
    const float tolerance = expected.length() * 1e-5f + 1e-3f;
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
}

TEST_F(TLMinimapFrustumTest, theArrowKeepsItsSizeOnTheMinimapWhateverTheZoom)
{
    TLMinimapFrustumRenderable frustum(camera, [this] { return zoom; });
    EXPECT_EQ(82, frustum.getRenderQueueGroup());
    EXPECT_EQ(Ogre::RenderOperation::OT_LINE_LIST, frustum.renderOperation().operationType);
    EXPECT_EQ(1000000.0f, frustum.getBoundingBox().getMaximum().x);
    const std::uint32_t yellow = OgreExt::ColourPacking::pack(Ogre::ColourValue(1.0f, 1.0f, 0.0f));
    struct Case
    {
        float zoom;
        float halfWidth;
        float tipZ;
    };
    // The sizes are divided by the zoom, so zoom 2 turns 1000 into 500 and 2000 into 1000. The tip
    // has a negative z because an Ogre camera looks along its negative z axis.
    for (const Case& c : {Case{1.0f, 1000.0f, -2000.0f}, Case{2.0f, 500.0f, -1000.0f}})
    {
        SCOPED_TRACE(c.zoom);
        zoom = c.zoom;
        frustum.rebuild();
        const std::vector<TLAreaColourVertex>& lines = frustum.getVertices();
        // A line list takes two vertices per line, so four lines need eight and a shared corner is
        // stored twice.
        ASSERT_EQ(8u, lines.size());
        float widest = 0.0f;
        float farthest = 0.0f;
        for (const TLAreaColourVertex& vertex : lines)
        {
            widest = std::max(widest, std::fabs(vertex.x));
            farthest = std::min(farthest, vertex.z);
            EXPECT_EQ(0.0f, vertex.y);
            EXPECT_EQ(yellow, vertex.colour);
        }
        EXPECT_EQ(c.halfWidth, widest);
        EXPECT_EQ(c.tipZ, farthest);
        // Four lines joined end to end, back to the tip.
        EXPECT_EQ(c.tipZ, lines.front().z);
        EXPECT_EQ(c.tipZ, lines.back().z);
        // Vertices 1 and 2, 3 and 4, and 5 and 6 are the end of one line and the start of the
        // next.
        for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
        {
            EXPECT_EQ(lines[i].x, lines[i + 1].x);
            EXPECT_EQ(lines[i].z, lines[i + 1].z);
        }
    }
}

TEST_F(TLMinimapFrustumTest, theFootprintIsWhereTheCornersOfTheViewMeetTheSea)
{
    // A corner ray moves by the same amount on all three axes, so its step (1, 1, 1) has the
    // length of the square root of 3. A point at FAR_POINT along it is therefore this far away on
    // each axis.
    const float far = TLMinimapFrustumRenderable::FAR_POINT / std::sqrt(3.0f);
    const Ogre::Quaternion down(Ogre::Degree(-90.0f), Ogre::Vector3::UNIT_X);
    const Ogre::Quaternion upsideDown(Ogre::Degree(180.0f), Ogre::Vector3::UNIT_Z);
    const Ogre::Quaternion up(Ogre::Degree(90.0f), Ogre::Vector3::UNIT_X);
    struct Case
    {
        const char* what;
        Ogre::Quaternion orientation;
        // Round the outline, lower corners first; none: arrow alone.
        std::vector<Ogre::Vector3> corners;
    };
    // The camera stands 100 above the sea. At the horizon, the lower rays fall 100 while going 100
    // forward and meet the sea there. The upper ones rise and end at the far point. Upside down,
    // the camera's lower corners are the rising ones, so the far points come first. Looking up,
    // none of the rays comes down and no outline is left.
    const Case cases[] = {
        {"straight down", down, {{-100, 0, 100}, {100, 0, 100}, {100, 0, -100}, {-100, 0, -100}}},
        {"at the horizon", Ogre::Quaternion::IDENTITY,
         {{-100, 0, -100}, {100, 0, -100}, {far, 100 + far, -far}, {-far, 100 + far, -far}}},
        {"upside down at the horizon", upsideDown,
         {{far, 100 + far, -far}, {-far, 100 + far, -far}, {-100, 0, -100}, {100, 0, -100}}},
        {"up", up, {}},
    };
    const std::uint32_t white = OgreExt::ColourPacking::pack(Ogre::ColourValue::White);
    TLMinimapFrustumRenderable frustum(camera, [this] { return zoom; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        place(Ogre::Vector3(0.0f, 100.0f, 0.0f), c.orientation);
        // Switched off explicitly in each round, because the round before left the footprint
        // visible.
        frustum.setFootprintVisible(false);
        frustum.rebuild();
        EXPECT_EQ(8u, frustum.getVertices().size());
        frustum.setFootprintVisible(true);
        frustum.rebuild();
        const std::vector<Ogre::Vector3> points = inWorld(frustum);
        ASSERT_EQ(8u + 2 * c.corners.size(), points.size());
        for (std::size_t i = 0; i < c.corners.size(); ++i)
        {
            SCOPED_TRACE(i);
            // The arrow fills the first eight vertices, so side i has its ends at 8 + 2i and 9 +
            // 2i. The modulo leads the last side back to the first corner.
            expectNear(c.corners[i], points[8 + 2 * i]);
            expectNear(c.corners[(i + 1) % c.corners.size()], points[9 + 2 * i]);
            EXPECT_EQ(white, frustum.getVertices()[8 + 2 * i].colour);
        }
    }
}

// The minimap's own camera draws it (the minimap's tests show it); any other
// camera leaves it alone, so it is never even made for the 3-D view.
TEST_F(TLMinimapFrustumTest, anyOtherCameraThanTheMinimapsLeavesItOut)
{
    TLMinimapFrustumRenderable frustum(camera, [this] { return zoom; });
    frustum.setFootprintVisible(true);
    node->attachObject(&frustum);
    place(Ogre::Vector3(0.0f, 100.0f, 0.0f), Ogre::Quaternion(Ogre::Degree(-90.0f), Ogre::Vector3::UNIT_X));
    Ogre::RenderQueue queue;
    // The player's own camera is among the others: the outline is about it, but it is not the one
    // that draws it.
    for (Ogre::Camera* other : {camera, scene->createCamera("ReflectionCam")})
    {
        // Ogre makes these two calls in this order when it gathers the objects for a camera's
        // view.
        frustum._notifyCurrentCamera(other);
        frustum._updateRenderQueue(&queue);
        EXPECT_EQ(0u, frustum.getDrawnCount());
        EXPECT_TRUE(frustum.getVertices().empty());
    }
    // The renderable is local to the test while the node belongs to the scene, so they are parted
    // before the renderable goes.
    node->detachObject(&frustum);
}
