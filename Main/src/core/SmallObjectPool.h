#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// Fixed-size block pool for the many tiny objects of the data layer: reference
// counts, value holders and mapped-file views.  Blocks come in chunks of 255
// (block indexes are 8-bit and 255 is the full count); a pool keeps at most one
// wholly free chunk so memory goes back to the heap when use falls.
// Thread-safe: every allocation and release holds the pool's lock.  The pools
// are the only locked structures of the data layer.
class SmallObjectPool
{
public:
    static constexpr int BLOCKS_PER_CHUNK = 255;

    explicit SmallObjectPool(std::size_t blockSize);
    ~SmallObjectPool();
    SmallObjectPool(const SmallObjectPool&) = delete;
    SmallObjectPool& operator=(const SmallObjectPool&) = delete;

    void* allocate();
    void free(void* block);

    std::size_t blockSize() const { return mBlockSize; }
    // Introspection for tests and statistics.
    std::size_t chunkCount() const;
    int freeBlocksInChunk(std::size_t chunk) const;
    long liveBlocks() const;

    // The process-wide pool for a block size, created on first use.  Its memory
    // is returned once the program exits and the last block is back.
    static SmallObjectPool& forSize(std::size_t blockSize);

private:
    struct Chunk
    {
        std::uint8_t* data = nullptr;
        std::uint8_t firstFree = 0;
        std::uint8_t freeCount = 0;
        bool contains(const void* p, std::size_t chunkBytes) const;
    };

    Chunk makeChunk() const;
    Chunk* findChunk(void* block);
    void keepAtMostOneFreeChunk(std::size_t released);
    void dropLastChunk();

    void indexChunk(std::size_t chunk) { mChunkAt[mChunks[chunk].data] = chunk; }

    std::size_t mBlockSize;
    mutable std::mutex mLock;
    std::vector<Chunk> mChunks;
    // Each chunk's index by its first byte: a block released out of the
    // chunks last used finds its chunk without a walk over all of them, which
    // would make releasing a large tree cost the square of its blocks.
    std::map<const std::uint8_t*, std::size_t> mChunkAt;
    // How many chunks have a free block; with none, a full pool grows at once.
    std::size_t mChunksWithRoom = 0;
    std::size_t mAllocChunk = SIZE_MAX;
    std::size_t mReleaseChunk = SIZE_MAX;
    long mLiveBlocks = 0;
    bool mShutDown = false;

    friend struct PoolRegistry;
};

// Allocation through a global pool by the size of T, for classes that overload
// operator new/delete to live in the pools.
template <std::size_t Size>
struct PooledAllocation
{
    static void* operator new(std::size_t size) { return SmallObjectPool::forSize(size).allocate(); }
    static void operator delete(void* p, std::size_t size) { SmallObjectPool::forSize(size).free(p); }
};
