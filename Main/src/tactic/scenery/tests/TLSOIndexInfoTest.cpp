/*
 * Copies ranges of index buffers into lists of 32-bit indices and checks the values, the empty
 * case and the refusal of a range that is too long. The buffers come from a box mesh whose first
 * submesh has 16-bit indices and whose second has 32-bit ones. A buffer must be unlocked again
 * after a successful copy as well as after a refusal.
 */
#include "StaticGeometryTestSupport.h"

#include "TLSOIndexInfo.h"

#include "OgreExt/Exception.h"

class TLSOIndexInfoTest : public StaticSceneryFixture
{
};

TEST_F(TLSOIndexInfoTest, readsSixteenAndThirtyTwoBitIndicesOffsetByTheBaseVertex)
{
    const Ogre::MeshPtr mesh = TestMeshes::makeBox("indexed", TestLayout::INTERLEAVED);
    struct Case { const char* what; int subMesh; std::size_t start; std::size_t count; std::int32_t base; };
    // A face has 6 indices, so the second one starts at 6. The base of 70000 does not fit into 16
    // bits, so the sums need the wider type.
    const Case cases[] = {
        {"16-bit, whole list", 0, 0, 18, 100},
        {"32-bit, whole list", 1, 0, 18, 70000},
        {"16-bit, second face", 0, 6, 6, 12},
        {"32-bit, last index", 1, 17, 1, 0},
    };
    const std::vector<std::uint32_t> stored = TestMeshes::faceIndices(TestMeshes::FACES_PER_MATERIAL);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ogre::IndexData data;
        data.indexBuffer = mesh->getSubMesh(c.subMesh)->indexData->indexBuffer;
        data.indexStart = c.start;
        data.indexCount = c.count;
        const Ogre::MaterialPtr material = TestMeshes::material(TestMeshes::RED);
        const TLSOIndexInfo info(material, data, c.base);
        std::vector<std::int32_t> expected;
        // Only the values are shifted by the base; the start moves the place where reading begins.
        // For the second face these are entries 6 to 11, each plus 12.
        for (std::size_t i = c.start; i < c.start + c.count; ++i)
            expected.push_back(static_cast<std::int32_t>(stored[i]) + c.base);
        EXPECT_EQ(expected, info.getIndices());
        EXPECT_EQ(c.count, info.getCount());
        EXPECT_EQ(material, info.getMaterial());
        EXPECT_FALSE(data.indexBuffer->isLocked());
    }
}

TEST_F(TLSOIndexInfoTest, anEmptyListAllocatesNothingEvenWithoutABuffer)
{
    const Ogre::MeshPtr mesh = TestMeshes::makeBox("empty list", TestLayout::INTERLEAVED);
    Ogre::IndexData withBuffer;
    withBuffer.indexBuffer = mesh->getSubMesh(0)->indexData->indexBuffer;
    withBuffer.indexCount = 0;
    // Has a null buffer and a count of 0, so the count must be tested before the buffer is
    // touched.
    Ogre::IndexData withoutBuffer;
    for (const Ogre::IndexData* data : {&withBuffer, &withoutBuffer})
    {
        const TLSOIndexInfo info(TestMeshes::material(TestMeshes::BLUE), *data, 5);
        EXPECT_EQ(0u, info.getCount());
        EXPECT_EQ(0u, info.getIndices().capacity());
    }
}

TEST_F(TLSOIndexInfoTest, aRangeBeyondTheIndexBufferIsRefused)
{
    const Ogre::MeshPtr mesh = TestMeshes::makeBox("short list", TestLayout::INTERLEAVED);
    Ogre::IndexData data;
    data.indexBuffer = mesh->getSubMesh(1)->indexData->indexBuffer;
    // 12 + 7 = 19 is one more than the 18 indices present. The range is refused as a whole and not
    // cut short.
    data.indexStart = 12;
    data.indexCount = 7;
    try
    {
        OgreExt::ScopedSilentMode quiet;
        TLSOIndexInfo info(TestMeshes::material(TestMeshes::BLUE), data, 0);
        ADD_FAILURE() << "no exception";
    }
    catch (const OgreExt::Exception& e)
    {
        EXPECT_EQ(9, e.getNumber());
        EXPECT_EQ("TLSOIndexInfo::TLSOIndexInfo", e.getSource());
    }
    EXPECT_FALSE(data.indexBuffer->isLocked());
}
