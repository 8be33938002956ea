#include "SmallObjectPool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
std::vector<void*> allocateMany(SmallObjectPool& pool, int count)
{
    std::vector<void*> blocks;
    for (int i = 0; i < count; ++i)
        blocks.push_back(pool.allocate());
    return blocks;
}
}

TEST(SmallObjectPool, chunksHold255Blocks)
{
    struct Case { int blocks; std::size_t chunks; int freeInLast; };
    const Case cases[] = {{1, 1, 254}, {255, 1, 0}, {256, 2, 254}, {510, 2, 0}, {511, 3, 254}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.blocks);
        SmallObjectPool pool(4);
        std::vector<void*> blocks = allocateMany(pool, c.blocks);
        EXPECT_EQ(c.chunks, pool.chunkCount());
        EXPECT_EQ(c.freeInLast, pool.freeBlocksInChunk(c.chunks - 1));
        EXPECT_EQ(c.blocks, pool.liveBlocks());
        for (void* b : blocks)
            pool.free(b);
        EXPECT_EQ(0, pool.liveBlocks());
    }
}

TEST(SmallObjectPool, blocksAreDistinctAndWritable)
{
    SmallObjectPool pool(16);
    std::vector<void*> blocks = allocateMany(pool, 600);
    std::set<void*> unique(blocks.begin(), blocks.end());
    EXPECT_EQ(blocks.size(), unique.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
        std::fill_n(static_cast<unsigned char*>(blocks[i]), 16, static_cast<unsigned char>(i));
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(i), static_cast<unsigned char*>(blocks[i])[15]);
    for (void* b : blocks)
        pool.free(b);
}

TEST(SmallObjectPool, keepsAtMostOneWhollyFreeChunk)
{
    SmallObjectPool pool(8);
    std::vector<void*> blocks = allocateMany(pool, 3 * 255);
    ASSERT_EQ(3u, pool.chunkCount());
    // Free the first chunk entirely: it is kept as the one free chunk.
    for (int i = 0; i < 255; ++i)
        pool.free(blocks[i]);
    EXPECT_EQ(3u, pool.chunkCount());
    // Free the second too: now two would be free, so one goes.
    for (int i = 255; i < 510; ++i)
        pool.free(blocks[i]);
    EXPECT_EQ(2u, pool.chunkCount());
    for (int i = 510; i < 765; ++i)
        pool.free(blocks[i]);
    EXPECT_EQ(1u, pool.chunkCount());
    EXPECT_EQ(255, pool.freeBlocksInChunk(0));
    // A freed block is served again before the pool grows.
    void* again = pool.allocate();
    EXPECT_EQ(1u, pool.chunkCount());
    pool.free(again);
}

TEST(SmallObjectPool, foreignBlockIsIgnored)
{
    SmallObjectPool pool(4);
    void* block = pool.allocate();
    int notFromPool = 0;
    pool.free(&notFromPool);
    EXPECT_EQ(1, pool.liveBlocks());
    pool.free(block);
    EXPECT_EQ(0, pool.liveBlocks());
}

TEST(SmallObjectPool, globalPoolIsOnePerSize)
{
    EXPECT_EQ(&SmallObjectPool::forSize(12), &SmallObjectPool::forSize(12));
    EXPECT_NE(&SmallObjectPool::forSize(12), &SmallObjectPool::forSize(16));
    EXPECT_EQ(12u, SmallObjectPool::forSize(12).blockSize());
}
