/*
 * Checks the buffers behind static scenery: TLStaticRenderableImpl gathers world-space vertices
 * and index lists, and TLStaticRenderable draws them with one material. Vertices are added from
 * sub-meshes of differing layouts, and indices are written between beginIndices() and
 * endIndices(). Both buffers start with room for one element and double as needed, so the tests
 * also check that the draw data follows to the new buffer. Copies of a renderable share one impl.
 * Vertex data that cannot be read is refused before it changes the impl or the caller's box.
 */
#include "StaticGeometryTestSupport.h"

#include "OgreExt/Exception.h"
#include "RenderQueueWatch.h"

#include <functional>

namespace
{
// A world transform whose effect is worked out by hand below: scale 2,
// a quarter turn about y ((x, y, z) → (z, y, -x)), then a move.
Ogre::Matrix4 turnedWorld()
{
    Ogre::Matrix4 world;
    world.makeTransform(Ogre::Vector3(10, 20, 30), Ogre::Vector3(2, 2, 2),
                        Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    return world;
}

Ogre::Matrix4 translation(float x, float y, float z)
{
    Ogre::Matrix4 matrix;
    matrix.makeTrans(x, y, z);
    return matrix;
}

// The quarter turn of turnedWorld() without its scale and move, which is all that a normal should
// undergo.
Ogre::Vector3 turned(const Ogre::Vector3& v)
{
    return Ogre::Vector3(v.z, v.y, -v.x);
}

void expectNear(const Ogre::Vector3& expected, const Ogre::Vector3& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f);
    EXPECT_NEAR(expected.y, actual.y, 1e-4f);
    EXPECT_NEAR(expected.z, actual.z, 1e-4f);
}

// Performs one complete fill. The chunks are appended one by one, so a case can make the buffer
// grow while it is being written.
void fill(TLStaticRenderableImpl& impl, const std::vector<std::vector<std::int32_t>>& chunks)
{
    impl.beginIndices();
    for (const std::vector<std::int32_t>& chunk : chunks)
        impl.appendIndices(chunk.data(), chunk.size());
    impl.endIndices();
}
}

class TLStaticRenderableTest : public StaticSceneryFixture
{
protected:
    // The red half of a box in the renderable, placed by `world`.
    void addRedBox(TLStaticRenderableImpl& impl, const std::string& meshName,
                   const Ogre::Matrix4& world = Ogre::Matrix4::IDENTITY)
    {
        // The bounds go into a local box and are dropped, since the callers only want the
        // vertices.
        Ogre::AxisAlignedBox box;
        impl.addVertices(entityOf(TestMeshes::makeBox(meshName, TestLayout::INTERLEAVED))->getSubEntity(0), world,
                         box);
    }
    // addVertices throws code 9 with `description` and leaves the box alone.
    static void expectRefused(TLStaticRenderableImpl& impl, Ogre::SubEntity* sub, const std::string& description)
    {
        // The box starts out null, so any point merged before the exception would show at the end.
        Ogre::AxisAlignedBox box;
        try
        {
            OgreExt::ScopedSilentMode quiet;
            impl.addVertices(sub, Ogre::Matrix4::IDENTITY, box);
            // Reached only if addVertices accepted the data, which would otherwise let the test
            // pass without any check.
            ADD_FAILURE() << "no exception";
        }
        catch (const OgreExt::Exception& e)
        {
            EXPECT_EQ(9, e.getNumber());
            EXPECT_EQ(description, e.getDescription());
            EXPECT_EQ("TLStaticRenderableImpl::addVertices", e.getSource());
        }
        EXPECT_TRUE(box.isNull());
    }
};

// The capacity ends at the first power of two that holds all indices, whether they came at once or
// in pieces.
TEST_F(TLStaticRenderableTest, indexBufferGrowsByDoublingAndKeepsWhatTheFillWrote)
{
    struct Case { const char* what; std::vector<std::vector<std::int32_t>> chunks; std::size_t capacity; };
    // In the third case the capacity goes from 1 to 4 for three indices and then to 8 for five, so
    // the values already written have to be carried over twice. Eight fits exactly; the ninth
    // doubles to 16.
    const Case cases[] = {
        {"one", {{7}}, 1},
        {"five at once", {{1, 2, 3, 4, 5}}, 8},
        {"five, growing twice during the fill", {{1}, {2, 3}, {4, 5}}, 8},
        {"eight", {{1, 2, 3}, {4, 5, 6, 7, 8}}, 8},
        {"nine", {{1, 2, 3, 4, 5, 6, 7, 8}, {9}}, 16},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLStaticRenderableImpl impl;
        EXPECT_EQ(1u, impl.getIndexCapacity());
        fill(impl, c.chunks);
        std::vector<std::int32_t> expected;
        for (const auto& chunk : c.chunks)
            expected.insert(expected.end(), chunk.begin(), chunk.end());
        EXPECT_EQ(c.capacity, impl.getIndexCapacity());
        // The capacity reported must be that of the real buffer, and the index data must point to
        // this buffer; after a growth the old one would no longer hold the full list.
        EXPECT_EQ(c.capacity, impl.getIndexBuffer()->getNumIndexes());
        EXPECT_EQ(impl.getIndexBuffer(), impl.getIndexData()->indexBuffer);
        EXPECT_EQ(expected, TestMeshes::readIndices(impl));
        EXPECT_FALSE(impl.isFilling());
    }
}

// A fill starts again from the first index and does not add to the last one. The room for 8 gained
// by the first fill is kept for the next.
TEST_F(TLStaticRenderableTest, aNewFillReplacesTheLastOneWithoutShrinking)
{
    TLStaticRenderableImpl impl;
    fill(impl, {{1, 2, 3, 4, 5}});
    fill(impl, {{9, 8}});
    EXPECT_EQ(8u, impl.getIndexCapacity());
    EXPECT_EQ((std::vector<std::int32_t>{9, 8}), TestMeshes::readIndices(impl));
    // Without beginIndices() before it, the append is ignored: the count stays 2.
    impl.appendIndices(std::vector<std::int32_t>{1}.data(), 1);
    EXPECT_EQ(2u, impl.getIndexCount()) << "nothing is appended outside a fill";
}

// Growing changes only the room, not the number of vertices, and what was stored must be copied
// into the larger buffer.
TEST_F(TLStaticRenderableTest, vertexBufferGrowsByDoublingAndKeepsItsVertices)
{
    TLStaticRenderableImpl impl;
    EXPECT_EQ(1u, impl.getVertexCapacity());
    addRedBox(impl, "grow");
    ASSERT_EQ(12u, impl.getVertexCount());
    // Twelve vertices from one half of the box need 1, 2, 4, 8, 16.
    EXPECT_EQ(16u, impl.getVertexCapacity());
    const std::vector<StaticVertex> before = TestMeshes::readVertices(impl);
    struct Case { std::size_t needed; std::size_t capacity; };
    // The room carries over from case to case: 5 already fits in 16 and changes nothing, 17
    // doubles once to 32, and 100 doubles twice to 128.
    for (const Case& c : {Case{5, 16}, Case{17, 32}, Case{100, 128}})
    {
        SCOPED_TRACE(c.needed);
        impl.growVertices(c.needed);
        EXPECT_EQ(c.capacity, impl.getVertexCapacity());
        EXPECT_EQ(c.capacity, impl.getVertexBuffer()->getNumVertices());
        // Binding 0 has to be moved to the new buffer as well, or drawing would go on reading the
        // old one.
        EXPECT_EQ(impl.getVertexBuffer(), impl.getVertexData()->vertexBufferBinding->getBuffer(0));
        const std::vector<StaticVertex> after = TestMeshes::readVertices(impl);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].position, after[i].position);
    }
    TLStaticRenderableImpl small;
    small.growVertices(5);
    EXPECT_EQ(8u, small.getVertexCapacity());
    EXPECT_EQ(0u, small.getVertexCount());
}

// A renderable lacking either half has nothing to draw and must stay out of the render queue
// altogether.
TEST_F(TLStaticRenderableTest, isQueuedWithPriority98OnlyWithVerticesAndIndices)
{
    struct Case { const char* what; bool vertices; bool indices; bool queued; };
    const Case cases[] = {
        {"nothing", false, false, false},
        {"vertices without indices", true, false, false},
        {"indices without vertices", false, true, false},
        {"both", true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLStaticRenderable renderable(TestMeshes::material(TestMeshes::RED));
        renderable.setRenderQueueGroup(60);
        // The mesh name contains the case's text, so the two cases that add vertices do not ask
        // for the same mesh name.
        if (c.vertices)
            addRedBox(renderable.getImpl(), std::string("queue ") + c.what);
        if (c.indices)
            fill(renderable.getImpl(), {{0, 1, 2}});
        if (!c.queued)
        {
            EXPECT_TRUE(RenderQueueWatch::queuedBy(renderable).empty());
            continue;
        }
        // Exactly one entry, in the group set above and with priority 98.
        EXPECT_EQ((std::vector<std::pair<int, int>>{{60, 98}}), RenderQueueWatch::queuedBy(renderable));
    }
}

// The operation must refer to the impl's own data objects and not to copies, so that later growth
// and fills reach the drawing. With no vertices added, the box is still null.
TEST_F(TLStaticRenderableTest, drawsTheImplsBuffersAsOneIndexedTriangleList)
{
    TLStaticRenderable renderable(TestMeshes::material(TestMeshes::BLUE));
    Ogre::RenderOperation op;
    renderable.getRenderOperation(op);
    EXPECT_EQ(Ogre::RenderOperation::OT_TRIANGLE_LIST, op.operationType);
    EXPECT_TRUE(op.useIndexes);
    EXPECT_EQ(renderable.getImpl().getVertexData(), op.vertexData);
    EXPECT_EQ(renderable.getImpl().getIndexData(), op.indexData);
    EXPECT_EQ(TestMeshes::BLUE, renderable.getMaterial()->getName());
    EXPECT_TRUE(renderable.getBoundingBox().isNull());
}

// The impl is held jointly: vertices added through the copy are seen by the original, and
// destroying the copy must not take the buffers along.
TEST_F(TLStaticRenderableTest, aCopySharesTheImplAndKeepsMaterialAndBox)
{
    TLStaticRenderable original(TestMeshes::material(TestMeshes::BLUE));
    original.boundingBox().merge(Ogre::Vector3(1, 2, 3));
    std::unique_ptr<TLStaticRenderable> copy(new TLStaticRenderable(original));
    EXPECT_EQ(&original.getImpl(), &copy->getImpl());
    EXPECT_EQ(TestMeshes::BLUE, copy->getMaterial()->getName());
    EXPECT_EQ(original.getBoundingBox(), copy->getBoundingBox());
    addRedBox(copy->getImpl(), "shared");
    copy.reset();
    EXPECT_EQ(12u, original.getImpl().getVertexCount()) << "the impl outlives the copy";
}

// An index list names a vertex once for each triangle that uses it, so moving at every mention
// would carry it too far.
TEST_F(TLStaticRenderableTest, transformVerticesMovesEachNamedVertexOnce)
{
    TLStaticRenderableImpl impl;
    addRedBox(impl, "move");
    const std::vector<StaticVertex> before = TestMeshes::readVertices(impl);
    // Vertex 2 appears three times and must move by 100, not 300. The buffer holds vertices 0 to
    // 11, so -1, 12 and 1000 name nothing and are skipped.
    const std::vector<std::int32_t> list = {2, 2, 2, 5, -1, 12, 1000};
    impl.transformVertices(list.data(), list.size(), translation(100, 0, 0));
    const std::vector<StaticVertex> after = TestMeshes::readVertices(impl);
    for (std::size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE(i);
        const bool named = i == 2 || i == 5;
        EXPECT_EQ(before[i].position + Ogre::Vector3(named ? 100.0f : 0.0f, 0, 0), after[i].position);
        EXPECT_EQ(before[i].normal, after[i].normal);
        EXPECT_EQ(before[i].uv, after[i].uv);
    }
}

// The sum and the count serve for an average over several calls, so they are added to and not
// started afresh, and a repeated vertex must not weigh more.
TEST_F(TLStaticRenderableTest, accumulateBoundsCountsEachNamedVertexOnce)
{
    TLStaticRenderableImpl impl;
    addRedBox(impl, "bounds", translation(0, 10, 0));
    const std::vector<StaticVertex> vertices = TestMeshes::readVertices(impl);
    // Two different valid vertices, 0 and 6, raise the count from 3 to 5; 99 lies outside the
    // buffer and adds nothing.
    const std::vector<std::int32_t> list = {0, 6, 0, 6, 6, 99};
    Ogre::AxisAlignedBox box;
    Ogre::Vector3 sum(1, 1, 1);
    int count = 3;
    impl.accumulateBounds(list.data(), list.size(), box, sum, count);
    EXPECT_EQ(5, count);
    expectNear(Ogre::Vector3(1, 1, 1) + vertices[0].position + vertices[6].position, sum);
    Ogre::AxisAlignedBox expected;
    expected.merge(vertices[0].position);
    expected.merge(vertices[6].position);
    EXPECT_EQ(expected, box);
}

// The message names the mesh, so the faulty model can be found. Both separate and interleaved
// buffers are tried, as the missing element is looked up in the declaration either way.
TEST_F(TLStaticRenderableTest, aSubMeshWithoutAnElementIsRefusedWithItsName)
{
    struct Case { Ogre::VertexElementSemantic omit; const char* start; };
    const Case cases[] = {
        {Ogre::VES_POSITION, "Cannot find position data for mesh "},
        {Ogre::VES_NORMAL, "Cannot find normals for mesh "},
        {Ogre::VES_TEXTURE_COORDINATES, "Cannot find texture coordinates for mesh "},
    };
    for (const Case& c : cases)
    {
        for (TestLayout layout : {TestLayout::SEPARATE, TestLayout::INTERLEAVED})
        {
            const std::string name = std::string("without ") + c.start + std::to_string(int(layout));
            SCOPED_TRACE(name);
            TLStaticRenderableImpl impl;
            // Twelve vertices are in place before the bad sub-mesh comes, so the count afterwards
            // shows that the refusal left them alone and added none.
            addRedBox(impl, "before " + name);
            Ogre::SubEntity* sub = entityOf(TestMeshes::makeBox(name, layout, c.omit))->getSubEntity(1);
            expectRefused(impl, sub, c.start + name + ". Re-export PLEASE!!!");
            EXPECT_EQ(12u, impl.getVertexCount());
        }
    }
}

// Wherever an element lies in the source buffers, the result must be the same: positions and
// normals in world space, texture coordinates unchanged.
TEST_F(TLStaticRenderableTest, everyLayoutGivesTheSameWorldVertices)
{
    const Ogre::Matrix4 world = turnedWorld();
    for (TestLayout layout : {TestLayout::SEPARATE, TestLayout::INTERLEAVED, TestLayout::PADDED})
    {
        SCOPED_TRACE(int(layout));
        Ogre::Entity* entity = entityOf(TestMeshes::makeBox("layout " + std::to_string(int(layout)), layout));
        TLStaticRenderableImpl impl;
        Ogre::AxisAlignedBox box;
        for (int materialIndex : {0, 1})
            EXPECT_EQ(materialIndex * 12, impl.addVertices(entity->getSubEntity(materialIndex), world, box));
        const std::vector<StaticVertex> out = TestMeshes::readVertices(impl);
        ASSERT_EQ(24u, out.size());
        for (int materialIndex : {0, 1})
        {
            const std::vector<StaticVertex> in = TestMeshes::boxVertices(materialIndex);
            for (std::size_t i = 0; i < in.size(); ++i)
            {
                SCOPED_TRACE(i);
                const StaticVertex& made = out[materialIndex * 12 + i];
                // A position is turned, scaled by 2 and then moved; for example (1, 0, 0) becomes
                // (0, 0, -1), then (0, 0, -2), and ends at (10, 20, 28).
                expectNear(turned(in[i].position) * 2.0f + Ogre::Vector3(10, 20, 30), made.position);
                expectNear(turned(in[i].normal), made.normal);
                // The scale of 2 must not be left in the normal, which keeps its length of 1.
                EXPECT_NEAR(1.0f, made.normal.length(), 1e-5f);
                EXPECT_EQ(in[i].uv, made.uv);
            }
        }
        // The box reaches 1 to each side of its centre, 2 after scaling, around the centre moved
        // to (10, 20, 30).
        expectNear(Ogre::Vector3(8, 18, 28), box.getMinimum());
        expectNear(Ogre::Vector3(12, 22, 32), box.getMaximum());
    }
}

// A reset goes back to the starting room of one vertex, not to a missing buffer, and an impl
// without vertices is not queued.
TEST_F(TLStaticRenderableTest, resetVerticesLeavesNothingToDraw)
{
    TLStaticRenderable renderable(TestMeshes::material(TestMeshes::RED));
    addRedBox(renderable.getImpl(), "reset");
    fill(renderable.getImpl(), {{0, 1, 2}});
    renderable.getImpl().resetVertices();
    EXPECT_EQ(0u, renderable.getImpl().getVertexCount());
    EXPECT_EQ(1u, renderable.getImpl().getVertexCapacity());
    EXPECT_EQ(1u, renderable.getImpl().getVertexBuffer()->getNumVertices());
    EXPECT_TRUE(RenderQueueWatch::queuedBy(renderable).empty());
}

// An element that is present but of an unfit type, or whose buffer is too short or missing, is
// refused with the same message as one that is absent.
TEST_F(TLStaticRenderableTest, vertexDataThatCannotBeReadSafelyIsRefused)
{
    using Change = std::function<void(Ogre::VertexData&)>;
    // Gives back a change that alters only the type of one element, leaving its source and offset.
    // The loop is needed because modifyElement takes the element's index and not a pointer.
    auto retype = [](Ogre::VertexElementSemantic semantic, Ogre::VertexElementType type) {
        return [semantic, type](Ogre::VertexData& data) {
            Ogre::VertexDeclaration& declaration = *data.vertexDeclaration;
            const Ogre::VertexElement* element = declaration.findElementBySemantic(semantic);
            for (unsigned short i = 0; i < declaration.getElementCount(); ++i)
                if (declaration.getElement(i) == element)
                    declaration.modifyElement(i, element->getSource(), element->getOffset(), type, semantic);
        };
    };
    struct Case { const char* what; Change change; const char* start; };
    // A count one above the buffer's size would read past its end and is noticed at the positions.
    // In the separate layout, source 1 supplies the normals, so unbinding it gives the error for
    // normals.
    const Case cases[] = {
        {"positions of two floats", retype(Ogre::VES_POSITION, Ogre::VET_FLOAT2),
         "Cannot find position data for mesh "},
        {"packed normals", retype(Ogre::VES_NORMAL, Ogre::VET_UBYTE4_NORM), "Cannot find normals for mesh "},
        {"one texture coordinate", retype(Ogre::VES_TEXTURE_COORDINATES, Ogre::VET_FLOAT1),
         "Cannot find texture coordinates for mesh "},
        {"more vertices than the buffer", [](Ogre::VertexData& data) { data.vertexCount += 1; },
         "Cannot find position data for mesh "},
        {"an unbound buffer", [](Ogre::VertexData& data) { data.vertexBufferBinding->unsetBinding(1); },
         "Cannot find normals for mesh "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("unreadable ") + c.what;
        const Ogre::MeshPtr mesh = TestMeshes::makeBox(name, TestLayout::SEPARATE);
        Ogre::SubEntity* sub = entityOf(mesh)->getSubEntity(0);
        // The change comes after the entity was made from the intact mesh, so the check has to
        // look at the vertex data as it is when addVertices is called.
        c.change(*mesh->getSubMesh(0)->vertexData);
        TLStaticRenderableImpl impl;
        expectRefused(impl, sub, c.start + name + ". Re-export PLEASE!!!");
        EXPECT_EQ(0u, impl.getVertexCount());
    }
}

// An empty sub-mesh is not an error. The call still answers 12, the place where its vertices would
// have begun, and neither the count nor the box changes.
TEST_F(TLStaticRenderableTest, aSubMeshWithoutVerticesAddsNothing)
{
    const Ogre::MeshPtr mesh = TestMeshes::makeBox("no vertices", TestLayout::INTERLEAVED);
    Ogre::SubEntity* sub = entityOf(mesh)->getSubEntity(1);
    TLStaticRenderableImpl impl;
    addRedBox(impl, "before no vertices");
    mesh->getSubMesh(1)->vertexData->vertexCount = 0;
    Ogre::AxisAlignedBox box;
    EXPECT_EQ(12, impl.addVertices(sub, Ogre::Matrix4::IDENTITY, box));
    EXPECT_EQ(12u, impl.getVertexCount());
    EXPECT_TRUE(box.isNull());
}
