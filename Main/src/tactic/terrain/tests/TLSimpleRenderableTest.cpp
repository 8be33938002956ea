/*
 * Checks when a renderable enters the render queue, what becomes of its material when it dies, and
 * the depth it reports for sorting. Each test starts its own engine before it makes a renderable,
 * so the renderable is destroyed while the engine still runs. The queue test fills the operation
 * through the reference the renderable hands out and reads back pairs of group and priority.
 */
#include "TerrainTestEngine.h"

#include "RenderQueueWatch.h"
#include "TLSimpleRenderable.h"

TEST(TLSimpleRenderable, queuesOnlyAnOperationWithSomethingToDraw)
{
    TerrainTestEngine engine;
    Ogre::VertexData vertices;
    Ogre::IndexData indices;
    struct Case { const char* what; std::size_t vertexCount; bool indexed; std::size_t indexCount; int priority;
                  bool queued; };
    const Case cases[] = {
        {"no vertices", 0, false, 0, 100, false},
        {"indexed without indices", 6, true, 0, 100, false},
        {"vertices", 6, false, 0, 100, true},
        {"indexed", 6, true, 3, 100, true},
        {"own priority", 6, true, 3, 7, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TLSimpleRenderable renderable;
        EXPECT_EQ(100, renderable.getRenderPriority());
        EXPECT_FALSE(renderable.getUseIdentityView());
        EXPECT_FALSE(renderable.getUseIdentityProjection());
        // A renderable that owned Test/Terrain would remove it at the end of the first case and
        // leave the later ones without a material.
        renderable.setOwnMaterial(false);
        renderable.setMaterial(Ogre::MaterialManager::getSingleton().getByName("Test/Terrain"));
        renderable.setRenderQueueGroup(30);
        renderable.setRenderPriority(c.priority);
        vertices.vertexCount = c.vertexCount;
        indices.indexCount = c.indexCount;
        // This is a reference, so the assignments below change the renderable's own operation. The
        // vertex and index data stay outside it and are reused by every case.
        Ogre::RenderOperation& op = renderable.renderOperation();
        op.vertexData = &vertices;
        op.useIndexes = c.indexed;
        op.indexData = c.indexed ? &indices : nullptr;

        const std::vector<std::pair<int, int>> queued = RenderQueueWatch::queuedBy(renderable);
        if (!c.queued)
        {
            EXPECT_TRUE(queued.empty());
            continue;
        }
        ASSERT_EQ(1u, queued.size());
        EXPECT_EQ(30, queued[0].first);
        EXPECT_EQ(c.priority, queued[0].second);
    }
}

TEST(TLSimpleRenderable, takesItsOwnMaterialAlongWhenItGoes)
{
    TerrainTestEngine engine;
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    struct Case { const char* material; bool own; };
    const Case cases[] = {{"Test/Own", true}, {"Test/Shared", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.material);
        {
            // The inner block ends the renderable's life before the material is looked up below.
            TLSimpleRenderable renderable;
            renderable.setMaterial(materials.create(c.material, "General"));
            renderable.setOwnMaterial(c.own);
        }
        EXPECT_EQ(!c.own, materials.resourceExists(c.material, "General"));
    }
}

TEST(TLSimpleRenderable, viewDepthIsTheSquaredDistanceToItsNode)
{
    TerrainTestEngine engine;
    TLSimpleRenderable renderable;
    renderable.setOwnMaterial(false);
    Ogre::SceneNode* node = engine.scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(3, 4, 0));
    node->attachObject(&renderable);
    Ogre::Camera* camera = engine.scene->createCamera("eye");
    engine.scene->getRootSceneNode()->createChildSceneNode(Ogre::Vector3(0, 0, 12))->attachObject(camera);
    // The offsets from camera to node are 3, 4 and -12, so the result is 169 and not the distance
    // 13.
    EXPECT_FLOAT_EQ(9.0f + 16.0f + 144.0f, renderable.getSquaredViewDepth(camera));
    // The renderable lives on the stack and has to leave the node before it goes out of scope.
    node->detachObject(&renderable);
}
