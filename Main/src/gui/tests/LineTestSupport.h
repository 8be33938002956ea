/*
 * Gives the line batch tests a shared fixture: a headless engine, a scene and a vertex buffer. A
 * test hangs batches on scene nodes, lets them write to a buffer, reads vertices back with read()
 * and compares them field by field with expectSame(). The scene and the buffer are made through
 * the engine, so it has to exist first.
 */
#pragma once

#include "LineBatch.h"
#include "LinesManager.h"

#include "HeadlessEngine.h"

#include <OgreHardwareBufferManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <vector>

// The engine without a window (buffers in memory), a scene for the batches'
// nodes and a buffer like one layer's.
class LineSetTest : public ::testing::Test
{
protected:
    LineSetTest()
        : scene(engine.root()->createSceneManager()),
          buffer(Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
              LineBatch::VERTEX_SIZE, LinesManager::BUFFER_VERTICES, Ogre::HardwareBuffer::HBU_STATIC, false))
    {
    }

    // `count` vertices of the buffer from `first`.
    std::vector<LineVertex> read(std::size_t first, std::size_t count) const { return read(buffer, first, count); }
    static std::vector<LineVertex> read(const Ogre::HardwareVertexBufferSharedPtr& buffer, std::size_t first,
                                        std::size_t count)
    {
        // The copy is raw, so LineBatch::VERTEX_SIZE has to match the size of a LineVertex. With
        // first 2 and count 2 it skips two vertices and returns the next two.
        std::vector<LineVertex> vertices(count);
        buffer->readData(first * LineBatch::VERTEX_SIZE, count * LineBatch::VERTEX_SIZE, vertices.data());
        return vertices;
    }

    // A batch hung on a new node of the scene.
    LineBatch* attached(LineBatch* batch)
    {
        scene->getRootSceneNode()->createChildSceneNode()->attachObject(batch);
        return batch;
    }

    static void expectSame(const std::vector<LineVertex>& expected, const std::vector<LineVertex>& actual)
    {
        // A size mismatch leaves this function here, so the loop can't index past the shorter
        // vector. The calling test goes on.
        ASSERT_EQ(expected.size(), actual.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(expected[i].position, actual[i].position);
            EXPECT_EQ(expected[i].colour, actual[i].colour);
            EXPECT_EQ(expected[i].u, actual[i].u);
            EXPECT_EQ(expected[i].v, actual[i].v);
        }
    }
    static void expectSame(const std::vector<LineVertex>& expected, LineVertexRange actual)
    {
        expectSame(expected, std::vector<LineVertex>(actual.begin(), actual.end()));
    }
    static void expectSame(LineVertexRange expected, const std::vector<LineVertex>& actual)
    {
        expectSame(std::vector<LineVertex>(expected.begin(), expected.end()), actual);
    }

    // Members are built in this order and destroyed in reverse, so the engine must stay first: the
    // constructor uses it for the scene, and the buffer is released while it still lives.
    HeadlessEngine engine;
    Ogre::SceneManager* scene;
    Ogre::HardwareVertexBufferSharedPtr buffer;
};
