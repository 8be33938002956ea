/*
 * Checks what shapes and appearances produce together: vertex counts, colours, uploads, the
 * minimap outline, visibility and refused primitives. Areas come from the inherited scene's
 * manager and are built twice, once at the default size and again when the test's dimensions are
 * set. The tests then cast to the concrete appearance and read its vertices, either as the shape
 * left them or as read back from the uploaded buffer.
 */
#include "AreaTestScene.h"

#include "OgreExt/ColourPacking.h"
#include "OgreExt/Exception.h"
#include "TLCircularArea.h"

#include <gtest/gtest.h>

class TLAreaAppearanceTest : public ::testing::Test, public AreaTestScene
{
protected:
    // The name joins type and appearance, so one pair can exist only once at a time. For a circle
    // d1 is the radius and d2 the number of segments; for a rectangle they are width and depth.
    TLArea* make(const char* type, const char* appearance, float d1, float d2)
    {
        TLArea* area = manager->createArea(std::string(type) + appearance, type, appearance);
        area->setDimensions(d1, d2);
        return area;
    }
    // Null when the area wears another appearance, which is how the first test tells the kinds
    // apart.
    static const TLSolidAreaAppearance* solid(const TLArea* area)
    {
        return dynamic_cast<const TLSolidAreaAppearance*>(area->getAppearance());
    }
    static TLOutlinedAreaAppearance* outlined(const TLArea* area)
    {
        return dynamic_cast<TLOutlinedAreaAppearance*>(area->getAppearance());
    }
};

TEST_F(TLAreaAppearanceTest, buildsAsManyPrimitivesAsTheBorderAsks)
{
    struct Case
    {
        const char* type;
        const char* appearance;
        float d1, d2;
        std::size_t vertices;
        std::size_t outline;
    };
    // A triangle counts three vertices and a square six: ten squares on each of six arcs give 10 *
    // 6 * 6 = 360, and six squares around the rectangle give 36. The outline has one vertex per
    // segment or corner, whatever the appearance.
    const Case cases[] = {
        // A fan of six triangles.
        {"Circular", "Solid", 50.0f, 6.0f, 18u, 6u},
        // Six arcs of 500 units, a square every 50.
        {"Circular", "Outlined", 500.0f, 6.0f, 360u, 6u},
        // Each arc shorter than half a step carries no square.
        {"Circular", "Outlined", 20.0f, 6.0f, 0u, 6u},
        // One arc from (r, 0) back to itself.
        {"Circular", "Solid", 50.0f, 1.0f, 3u, 1u},
        {"Circular", "Solid", 50.0f, 0.0f, 0u, 0u},
        {"Rectangular", "Solid", 100.0f, 40.0f, 6u, 4u},
        // 2 + 1 + 2 + 1 squares along the sides.
        {"Rectangular", "Outlined", 100.0f, 40.0f, 36u, 4u},
        // Nothing to draw: neither geometry nor outline is built.
        {"Rectangular", "Invisible", 100.0f, 40.0f, 0u, 0u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.appearance + " " + std::to_string(c.d1) + " "
                     + std::to_string(c.d2));
        // Several rows share a type and an appearance and so a name; without this the second of
        // them would be refused as taken.
        manager->destroyAllAreas();
        const TLArea* area = make(c.type, c.appearance, c.d1, c.d2);
        // An invisible area matches neither cast and counts as 0.
        const std::size_t vertices = solid(area) ? solid(area)->getVertices().size()
                                     : outlined(area) ? outlined(area)->getVertices().size()
                                                      : 0u;
        EXPECT_EQ(c.vertices, vertices);
        EXPECT_EQ(c.outline, area->getMinimapOutline()->getVertices().size());
    }
}

TEST_F(TLAreaAppearanceTest, anOutlinedPointIsATexturedSquareAroundIt)
{
    TLOutlinedAreaAppearance* look = outlined(make("Rectangular", "Outlined", 10.0f, 10.0f));
    // Removes the squares the 10 by 10 border left, so the indices below count from the first
    // point added here.
    look->clear();
    for (const Ogre::Vector2& p : {Ogre::Vector2(0, 0), Ogre::Vector2(100, 0), Ogre::Vector2(-40, 300)})
        look->addPoint(p.x, p.y);
    ASSERT_EQ(18u, look->getVertices().size());
    // Vertex 12 opens the third square, around (−40, 300): half a side of 12.5 less on both axes
    // gives (−52.5, 287.5). Vertex 14 is the opposite corner, 12.5 more on both.
    const TLAreaTexturedVertex& first = look->getVertices()[12];
    EXPECT_EQ(-52.5f, first.x);
    EXPECT_EQ(287.5f, first.z);
    const TLAreaTexturedVertex& third = look->getVertices()[14];
    EXPECT_EQ(-27.5f, third.x);
    EXPECT_EQ(312.5f, third.z);
    EXPECT_EQ(1.0f, third.u);
    EXPECT_EQ(1.0f, third.v);
    // The box spans all three squares: its lowest x comes from the third point, its lowest z from
    // the two at z = 0.
    EXPECT_EQ(Ogre::Vector3(-52.5f, 0.0f, -12.5f), look->getBoundingBox().getMinimum());
    look->clear();
    EXPECT_TRUE(look->getVertices().empty());
    EXPECT_TRUE(look->getBoundingBox().isNull());
}

TEST_F(TLAreaAppearanceTest, aColourChangeRecoloursWithoutARebuild)
{
    TLArea* area = make("Circular", "Solid", 200.0f, 4.0f);
    const TLSolidAreaAppearance* look = solid(area);
    ASSERT_EQ(12u, look->getVertices().size());
    // A copy, since the vertices behind the reference change with the colour.
    const std::vector<TLAreaColourVertex> before = look->getVertices();
    const Ogre::ColourValue magenta(1.0f, 0.0f, 1.0f, 0.6f);
    area->getAppearance()->setColour(magenta);
    ASSERT_EQ(12u, look->getVertices().size());
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(before[i].x, look->getVertices()[i].x);
        EXPECT_EQ(before[i].z, look->getVertices()[i].z);
        EXPECT_EQ(OgreExt::ColourPacking::pack(magenta), look->getVertices()[i].colour);
    }
    // Without this the loop would also pass if the area had been magenta from the start.
    EXPECT_NE(before[0].colour, look->getVertices()[0].colour);
    EXPECT_TRUE(look->isDirty());
}

TEST_F(TLAreaAppearanceTest, theCardGetsTheVerticesOnlyWhenDirtyInABufferThatOnlyGrows)
{
    TLArea* area = make("Circular", "Solid", 200.0f, 8.0f);
    // uploadNow changes the appearance, while the helper hands out a const pointer.
    auto* look = const_cast<TLSolidAreaAppearance*>(solid(area));
    // Setting dimensions fills only the vertex list; nothing counts as drawn before an upload.
    EXPECT_EQ(0u, look->getDrawnCount());
    look->uploadNow();
    // Eight segments of three vertices each.
    EXPECT_EQ(24u, look->getDrawnCount());
    EXPECT_EQ(24u, look->getCapacity());
    EXPECT_FALSE(look->isDirty());
    const std::vector<TLAreaColourVertex> uploaded = look->readUploaded();
    ASSERT_EQ(24u, uploaded.size());
    EXPECT_EQ(look->getVertices()[5].x, uploaded[5].x);
    // Three segments need 9 vertices and the buffer keeps room for 24, so the drawn count, not the
    // capacity, says how many are valid.
    area->setDimensions(200.0f, 3.0f);
    look->uploadNow();
    EXPECT_EQ(9u, look->getDrawnCount());
    EXPECT_EQ(24u, look->getCapacity());
}

TEST_F(TLAreaAppearanceTest, theMinimapOutlineClosesItsLoop)
{
    TLArea* area = make("Rectangular", "Solid", 100.0f, 40.0f);
    TLAreaMinimapRenderable* outline = area->getMinimapOutline();
    outline->uploadNow();
    const std::vector<TLAreaColourVertex> strip = outline->readUploaded();
    // Four corners and the first one again: a line strip does not join its ends by itself.
    ASSERT_EQ(5u, strip.size());
    EXPECT_EQ(-50.0f, strip.front().x);
    EXPECT_EQ(-20.0f, strip.front().z);
    EXPECT_EQ(strip.front().x, strip.back().x);
    EXPECT_EQ(strip.front().z, strip.back().z);
    EXPECT_EQ(Ogre::RenderOperation::OT_LINE_STRIP, outline->renderOperation().operationType);
    EXPECT_EQ(1000000.0f, outline->getBoundingBox().getMaximum().x);
    outline->clear();
    outline->uploadNow();
    // An empty outline uploads nothing at all, not even a closing vertex.
    EXPECT_EQ(0u, outline->getDrawnCount());
    const Ogre::ColourValue green(0.0f, 1.0f, 0.0f, 1.0f);
    // Set before the vertex is added, which takes the colour in force at that moment.
    outline->setColour(green);
    outline->addVertex(1.0f, 2.0f);
    EXPECT_EQ(OgreExt::ColourPacking::pack(green), outline->getVertices().front().colour);
}

TEST_F(TLAreaAppearanceTest, visibilityFollowsTheAppearance)
{
    struct Case
    {
        const char* appearance;
        bool shown;
    };
    const Case cases[] = {{"Solid", true}, {"Outlined", true}, {"Invisible", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.appearance);
        TLArea* area = make("Circular", c.appearance, 100.0f, 6.0f);
        // A new area starts hidden whatever its appearance, so the change below is due to
        // setVisible alone.
        EXPECT_FALSE(area->isVisible());
        area->setVisible(true);
        // The answer comes by way of the appearance: an invisible one stays hidden even when told
        // to show.
        EXPECT_EQ(c.shown, area->isVisible());
        // Only the minimap's view draws group 80.
        EXPECT_EQ(80, area->getMinimapOutline()->getRenderQueueGroup());
    }
}

TEST_F(TLAreaAppearanceTest, refusesPrimitivesItCannotDraw)
{
    struct Case
    {
        const char* appearance;
        int primitive;
        const char* text;
    };
    const Case cases[] = {
        {"Outlined", 2, "Outlined area cannot be constructed from lines."},
        {"Outlined", 3, "Outlined area cannot be constructed from triangles."},
        {"Solid", 1, "Solid area cannot be constructed from points."},
        {"Invisible", 3, "Invisible area cannot be constructed from triangles."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Building the area succeeds, as the shape emits only what the appearance asks for; the
        // wrong primitive is handed over directly below.
        TLAreaAppearance* look = make("Circular", c.appearance, 50.0f, 6.0f)->getAppearance();
        try
        {
            if (c.primitive == 1)
                look->addPoint(0, 0);
            else if (c.primitive == 2)
                look->addLine(0, 0, 1, 1);
            else
                look->addTriangle(0, 0, 1, 1, 2, 0);
            // Reached only when the call returned. The failure is recorded and the remaining rows
            // still run.
            ADD_FAILURE() << "no exception";
        }
        catch (const OgreExt::Exception& error)
        {
            EXPECT_EQ(9, error.getNumber());
            EXPECT_EQ(c.text, error.getDescription());
        }
        // Frees the name for the next row, which may use the same appearance.
        manager->destroyAllAreas();
    }
}

TEST_F(TLAreaAppearanceTest, aHugeAreaStaysAFewThousandSquares)
{
    // With 4096 segments at this radius one segment alone would fill the limit many times over, so
    // this ends only if the emission stops early. The bound is 65536 squares of six vertices.
    const TLArea* area = make("Circular", "Outlined", 1e30f, 4096.0f);
    EXPECT_LE(outlined(area)->getVertices().size(), TLOutlinedAreaAppearance::MAX_POINTS * 6);
    // The limit holds for squares only: the outline keeps a vertex for each segment.
    EXPECT_EQ(4096u, area->getMinimapOutline()->getVertices().size());
}
