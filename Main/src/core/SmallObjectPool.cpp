#include "SmallObjectPool.h"

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <map>

// The global pools, by block size.  At exit a pool with no live blocks is destroyed at once;
// one that still lends blocks to objects released by later static destructors
// stays until its last block is back (see SmallObjectPool::free).
namespace
{
// Lock-free path to the pools of common sizes: every shared reference asks for
// the count pool, so the registry's map and lock stay off the hot path.
constexpr std::size_t FAST_SIZES = 65;
std::atomic<SmallObjectPool*> gFastPools[FAST_SIZES];

void setFastPool(std::size_t size, SmallObjectPool* pool)
{
    if (size < FAST_SIZES)
        gFastPools[size].store(pool, std::memory_order_release);
}
}

struct PoolRegistry
{
    std::mutex lock;
    std::map<std::size_t, SmallObjectPool*> pools;

    static PoolRegistry& instance()
    {
        // Never destroyed: static destructors may still release blocks.
        static PoolRegistry* registry = [] {
            auto* r = new PoolRegistry;
            std::atexit(&PoolRegistry::shutDown);
            return r;
        }();
        return *registry;
    }

    static void shutDown()
    {
        PoolRegistry& r = instance();
        std::lock_guard<std::mutex> guard(r.lock);
        for (auto& entry : r.pools)
        {
            SmallObjectPool* pool = entry.second;
            bool idle;
            {
                std::lock_guard<std::mutex> poolGuard(pool->mLock);
                pool->mShutDown = true;
                idle = pool->mLiveBlocks == 0;
            }
            if (idle)
            {
                setFastPool(entry.first, nullptr);
                delete pool;
                entry.second = nullptr;
            }
        }
        // Pools still lending blocks stay registered so late releases find them.
        for (auto it = r.pools.begin(); it != r.pools.end();)
            it = it->second ? std::next(it) : r.pools.erase(it);
    }

    static void retire(SmallObjectPool* pool)
    {
        PoolRegistry& r = instance();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.pools.find(pool->blockSize());
        if (it != r.pools.end() && it->second == pool)
        {
            setFastPool(it->first, nullptr);
            r.pools.erase(it);
        }   // the next allocation of this size makes a fresh pool
        delete pool;
    }
};

SmallObjectPool::SmallObjectPool(std::size_t blockSize)
    : mBlockSize(blockSize < 1 ? 1 : blockSize)
{
}

SmallObjectPool::~SmallObjectPool()
{
    for (Chunk& c : mChunks)
        delete[] c.data;
}

bool SmallObjectPool::Chunk::contains(const void* p, std::size_t chunkBytes) const
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    return b >= data && b < data + chunkBytes;
}

SmallObjectPool::Chunk SmallObjectPool::makeChunk() const
{
    Chunk c;
    c.data = new std::uint8_t[mBlockSize * BLOCKS_PER_CHUNK];
    // The free list runs through the first byte of each free block.
    for (int i = 0; i < BLOCKS_PER_CHUNK; ++i)
        c.data[i * mBlockSize] = static_cast<std::uint8_t>(i + 1);
    c.firstFree = 0;
    c.freeCount = BLOCKS_PER_CHUNK;
    return c;
}

void* SmallObjectPool::allocate()
{
    std::lock_guard<std::mutex> guard(mLock);
    ++mLiveBlocks;
    if (mAllocChunk >= mChunks.size() || mChunks[mAllocChunk].freeCount == 0)
    {
        mAllocChunk = SIZE_MAX;
        for (std::size_t i = 0; mChunksWithRoom > 0 && i < mChunks.size(); ++i)
            if (mChunks[i].freeCount > 0) { mAllocChunk = i; break; }
        if (mAllocChunk == SIZE_MAX)
        {
            mChunks.push_back(makeChunk());
            mAllocChunk = mChunks.size() - 1;
            mReleaseChunk = 0;
            indexChunk(mAllocChunk);
            ++mChunksWithRoom;
        }
    }
    Chunk& c = mChunks[mAllocChunk];
    std::uint8_t* block = c.data + c.firstFree * mBlockSize;
    c.firstFree = *block;
    if (--c.freeCount == 0)
        --mChunksWithRoom;
    return block;
}

SmallObjectPool::Chunk* SmallObjectPool::findChunk(void* block)
{
    const std::size_t bytes = mBlockSize * BLOCKS_PER_CHUNK;
    if (mReleaseChunk < mChunks.size() && mChunks[mReleaseChunk].contains(block, bytes))
        return &mChunks[mReleaseChunk];
    if (mAllocChunk < mChunks.size() && mChunks[mAllocChunk].contains(block, bytes))
    {
        mReleaseChunk = mAllocChunk;
        return &mChunks[mReleaseChunk];
    }
    auto after = mChunkAt.upper_bound(static_cast<const std::uint8_t*>(block));
    if (after == mChunkAt.begin())
        return nullptr;
    const std::size_t i = std::prev(after)->second;
    if (!mChunks[i].contains(block, bytes))
        return nullptr;
    mReleaseChunk = i;
    return &mChunks[i];
}

void SmallObjectPool::free(void* block)
{
    if (!block)
        return;
    bool destroyNow = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        Chunk* c = findChunk(block);
        if (!c)
            return;            // not ours: ignoring it is safer than corrupting a chunk
        --mLiveBlocks;
        auto* b = static_cast<std::uint8_t*>(block);
        *b = c->firstFree;
        c->firstFree = static_cast<std::uint8_t>((b - c->data) / mBlockSize);
        if (c->freeCount++ == 0)
            ++mChunksWithRoom;
        if (c->freeCount == BLOCKS_PER_CHUNK)
            keepAtMostOneFreeChunk(mReleaseChunk);
        destroyNow = mShutDown && mLiveBlocks == 0;
    }
    if (destroyNow)
        PoolRegistry::retire(this);   // the exit hook left it alive for late releases
}

// Only a wholly free chunk is dropped.
void SmallObjectPool::dropLastChunk()
{
    mChunkAt.erase(mChunks.back().data);
    --mChunksWithRoom;
    delete[] mChunks.back().data;
    mChunks.pop_back();
}

void SmallObjectPool::keepAtMostOneFreeChunk(std::size_t released)
{
    const std::size_t last = mChunks.size() - 1;
    if (released != last)
    {
        if (mChunks[last].freeCount == BLOCKS_PER_CHUNK)
        {
            dropLastChunk();
            mAllocChunk = released;
        }
        else
        {
            std::swap(mChunks[released], mChunks[last]);
            indexChunk(released);
            indexChunk(last);
            mAllocChunk = last;
            mReleaseChunk = released;
        }
    }
    else if (mChunks.size() >= 2 && mChunks[last - 1].freeCount == BLOCKS_PER_CHUNK)
    {
        dropLastChunk();
        mAllocChunk = 0;
        mReleaseChunk = 0;
    }
}

std::size_t SmallObjectPool::chunkCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mChunks.size();
}

int SmallObjectPool::freeBlocksInChunk(std::size_t chunk) const
{
    std::lock_guard<std::mutex> guard(mLock);
    return chunk < mChunks.size() ? mChunks[chunk].freeCount : -1;
}

long SmallObjectPool::liveBlocks() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mLiveBlocks;
}

SmallObjectPool& SmallObjectPool::forSize(std::size_t blockSize)
{
    if (blockSize < FAST_SIZES)
        if (SmallObjectPool* pool = gFastPools[blockSize].load(std::memory_order_acquire))
            return *pool;
    PoolRegistry& r = PoolRegistry::instance();
    std::lock_guard<std::mutex> guard(r.lock);
    SmallObjectPool*& pool = r.pools[blockSize];
    if (!pool)
        pool = new SmallObjectPool(blockSize);
    setFastPool(blockSize, pool);
    return *pool;
}
