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

// Blocks released in any order across many chunks, while wholly free chunks
// trade places with the last one or are dropped, each go back to their own
// chunk; and the room they leave is lent again before the pool grows.
TEST(SmallObjectPool, releasesInAnyOrderFindTheirChunksAndTheirRoomIsLentAgain)
{
    constexpr int CHUNKS = 6;
    constexpr int BLOCKS = CHUNKS * SmallObjectPool::BLOCKS_PER_CHUNK;
    struct Order { const char* name; int (*at)(int); };
    const Order orders[] = {
        {"forward", [](int i) { return i; }},
        {"backward", [](int i) { return BLOCKS - 1 - i; }},
        // One block of each chunk in turn: every release leaves the chunk
        // the last one went to.
        {"across chunks", [](int i) { return (i % CHUNKS) * SmallObjectPool::BLOCKS_PER_CHUNK + i / CHUNKS; }},
        // The second chunk first: wholly free, it trades places with the last.
        {"second chunk first",
         [](int i) { return (i + SmallObjectPool::BLOCKS_PER_CHUNK) % BLOCKS; }},
    };
    for (const Order& order : orders)
    {
        SCOPED_TRACE(order.name);
        SmallObjectPool pool(8);
        const std::vector<void*> blocks = allocateMany(pool, BLOCKS);
        ASSERT_EQ(std::size_t(CHUNKS), pool.chunkCount());
        // Half of them back, then a chunk's worth lent again: no new chunk.
        for (int i = 0; i < BLOCKS / 2; ++i)
            pool.free(blocks[static_cast<std::size_t>(order.at(i))]);
        EXPECT_EQ(BLOCKS - BLOCKS / 2, pool.liveBlocks());
        const std::size_t chunks = pool.chunkCount();
        std::vector<void*> lent = allocateMany(pool, SmallObjectPool::BLOCKS_PER_CHUNK);
        EXPECT_EQ(chunks, pool.chunkCount());
        for (void* b : lent)
            pool.free(b);
        for (int i = BLOCKS / 2; i < BLOCKS; ++i)
            pool.free(blocks[static_cast<std::size_t>(order.at(i))]);
        EXPECT_EQ(0, pool.liveBlocks());
        for (std::size_t chunk = 0; chunk < pool.chunkCount(); ++chunk)
            EXPECT_EQ(SmallObjectPool::BLOCKS_PER_CHUNK, pool.freeBlocksInChunk(chunk)) << chunk;
        // Between and beyond the chunks: not the pool's.
        int notFromPool = 0;
        pool.free(&notFromPool);
        EXPECT_EQ(0, pool.liveBlocks());
    }
}
