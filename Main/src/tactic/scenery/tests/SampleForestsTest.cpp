#include "ForestTestSupport.h"

#include "OgreExt/ResourceLookup.h"
#include "OgreResourceProvider.h"

#include "TreeValues.h"


namespace
{
// The shipped tree kinds with the generated meshes, read as the game reads
// them.
class SampleForestsTest : public ForestFixture
{
protected:
    SampleForestsTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/trees", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        // Their pictures need a texture manager, which only a window has:
        // the staged battle draws them.
        for (const char* material : {"Trees/SamplePalm", "Trees/SamplePine", TLForest::SHADOW_MATERIAL})
            Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
        world.log.lines.clear();
    }

    OgreResourceProvider archives;
};
}

TEST_F(SampleForestsTest, thePalmAndThePineMakeForestsOfTheirMeshesAndMaterials)
{
    makeTrees();
    struct Case
    {
        const char* kind;
        const char* material;
        const char* subst;
        float treeSize;
    };
    for (const Case& c : {Case{"SamplePalm", "Trees/SamplePalm", "sample_palm", 16.0f},
                          Case{"SamplePine", "Trees/SamplePine", "sample_pine", 15.0f}})
    {
        const TLTreeManager::ForestRef forest = trees->getForest(c.kind);
        ASSERT_TRUE(forest) << c.kind;
        EXPECT_EQ(forest->getMaterial()->getName(), c.material);
        EXPECT_EQ(forest->getKind().treeSize, c.treeSize);
        // Plain triangle triples, and the flat shadow square apart.
        EXPECT_GT(forest->getTemplateVertices().size(), 30u) << c.kind;
        EXPECT_EQ(forest->getTemplateVertices().size() % 3, 0u) << c.kind;
        EXPECT_EQ(forest->getShadowTemplateVertices().size(), 6u) << c.kind;
        for (const TLForestVertex& vertex : forest->getShadowTemplateVertices())
            EXPECT_LT(vertex.y, 0.5f) << c.kind;
        // Every tree stands on its position.
        float lowest = 1e9f;
        for (const TLForestVertex& vertex : forest->getTemplateVertices())
            lowest = std::min(lowest, vertex.y);
        EXPECT_EQ(lowest, 0.0f) << c.kind;
        // A map entry of the kind's substitution is never made a unit.
        const ObjectAttributeRef entry = makeObjectAttribute("tree");
        writeChildValue<StringAttribute>(entry, "OriginalPrototype", c.subst);
        EXPECT_FALSE(trees->takeMapObject(entry)) << c.kind;
    }
    EXPECT_EQ(trees->getForests().size(), 2u);
    EXPECT_EQ(std::vector<std::string>{}, world.log.lines);
}
