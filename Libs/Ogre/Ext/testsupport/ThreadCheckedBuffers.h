#pragma once

// System-memory hardware buffers, as the engine's default buffer manager
// makes them, that count every buffer made, locked, read or written on a
// thread other than the one that made the manager.  A real render system
// may only be called on the thread that owns its context: a test that runs
// work on other threads checks that the count stays 0.

#include <OgreDefaultHardwareBufferManager.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

class ThreadCheckedBuffers
{
public:
    // Calls made off the owning thread since the last reset.
    static int strayCalls() { return counter().load(); }
    static void reset() { counter() = 0; }

    // The manager's side: the owner is set before other threads start.
    static void setOwner(std::thread::id id) { owner() = id; }
    static void note()
    {
        if (std::this_thread::get_id() != owner())
            ++counter();
    }

private:
    static std::atomic<int>& counter()
    {
        static std::atomic<int> count{0};
        return count;
    }
    static std::thread::id& owner()
    {
        static std::thread::id id;
        return id;
    }
};

class ThreadCheckedVertexBuffer : public Ogre::DefaultHardwareVertexBuffer
{
public:
    using Ogre::DefaultHardwareVertexBuffer::DefaultHardwareVertexBuffer;
    using Ogre::HardwareBuffer::lock;
    void* lock(size_t offset, size_t length, LockOptions options) override
    {
        ThreadCheckedBuffers::note();
        return Ogre::DefaultHardwareVertexBuffer::lock(offset, length, options);
    }
    void readData(size_t offset, size_t length, void* dest) override
    {
        ThreadCheckedBuffers::note();
        Ogre::DefaultHardwareVertexBuffer::readData(offset, length, dest);
    }
    void writeData(size_t offset, size_t length, const void* source, bool discard = false) override
    {
        ThreadCheckedBuffers::note();
        Ogre::DefaultHardwareVertexBuffer::writeData(offset, length, source, discard);
    }
};

class ThreadCheckedIndexBuffer : public Ogre::DefaultHardwareIndexBuffer
{
public:
    using Ogre::DefaultHardwareIndexBuffer::DefaultHardwareIndexBuffer;
    using Ogre::HardwareBuffer::lock;
    void* lock(size_t offset, size_t length, LockOptions options) override
    {
        ThreadCheckedBuffers::note();
        return Ogre::DefaultHardwareIndexBuffer::lock(offset, length, options);
    }
    void readData(size_t offset, size_t length, void* dest) override
    {
        ThreadCheckedBuffers::note();
        Ogre::DefaultHardwareIndexBuffer::readData(offset, length, dest);
    }
    void writeData(size_t offset, size_t length, const void* source, bool discard = false) override
    {
        ThreadCheckedBuffers::note();
        Ogre::DefaultHardwareIndexBuffer::writeData(offset, length, source, discard);
    }
};

class ThreadCheckedBufferManagerBase : public Ogre::DefaultHardwareBufferManagerBase
{
public:
    Ogre::HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                           Ogre::HardwareBuffer::Usage usage,
                                                           bool = false) override
    {
        ThreadCheckedBuffers::note();
        return Ogre::HardwareVertexBufferSharedPtr(new ThreadCheckedVertexBuffer(this, vertexSize, numVerts, usage));
    }
    Ogre::HardwareIndexBufferSharedPtr createIndexBuffer(Ogre::HardwareIndexBuffer::IndexType type, size_t numIndexes,
                                                         Ogre::HardwareBuffer::Usage usage, bool = false) override
    {
        ThreadCheckedBuffers::note();
        return Ogre::HardwareIndexBufferSharedPtr(new ThreadCheckedIndexBuffer(type, numIndexes, usage));
    }
};

// The singleton buffer manager of a headless engine.
class ThreadCheckedBufferManager : public Ogre::HardwareBufferManager
{
public:
    ThreadCheckedBufferManager() : mImpl(new ThreadCheckedBufferManagerBase())
    {
        ThreadCheckedBuffers::setOwner(std::this_thread::get_id());
    }
    ~ThreadCheckedBufferManager() override
    {
        destroyAllDeclarations();
        destroyAllBindings();
    }
    Ogre::HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts,
                                                           Ogre::HardwareBuffer::Usage usage,
                                                           bool useShadowBuffer = false) override
    {
        return mImpl->createVertexBuffer(vertexSize, numVerts, usage, useShadowBuffer);
    }
    Ogre::HardwareIndexBufferSharedPtr createIndexBuffer(Ogre::HardwareIndexBuffer::IndexType type, size_t numIndexes,
                                                         Ogre::HardwareBuffer::Usage usage,
                                                         bool useShadowBuffer = false) override
    {
        return mImpl->createIndexBuffer(type, numIndexes, usage, useShadowBuffer);
    }
    Ogre::RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override
    {
        return mImpl->createRenderToVertexBuffer();
    }
    Ogre::HardwareUniformBufferSharedPtr createUniformBuffer(size_t sizeBytes, Ogre::HardwareBuffer::Usage usage,
                                                             bool useShadowBuffer,
                                                             const Ogre::String& name = "") override
    {
        return mImpl->createUniformBuffer(sizeBytes, usage, useShadowBuffer, name);
    }
    Ogre::HardwareCounterBufferSharedPtr createCounterBuffer(size_t sizeBytes, Ogre::HardwareBuffer::Usage usage,
                                                             bool useShadowBuffer,
                                                             const Ogre::String& name = "") override
    {
        return mImpl->createCounterBuffer(sizeBytes, usage, useShadowBuffer, name);
    }

private:
    std::unique_ptr<Ogre::HardwareBufferManagerBase> mImpl;
};
