#pragma once

// System-memory hardware buffers, as the engine's default buffer manager
// makes them, that count every buffer made, locked, read or written on a
// thread other than the one that made the manager.  A real render system
// may only be called on the thread that owns its context: a test that runs
// work on other threads checks that the count stays 0.

#include "ForwardingBufferManager.h"

#include <OgreDefaultHardwareBufferManager.h>

#include <atomic>
#include <cstddef>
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

// A default buffer whose every access is checked.
template <class Buffer>
class ThreadChecked : public Buffer
{
public:
    using Buffer::Buffer;
    using Ogre::HardwareBuffer::lock;
    void* lock(size_t offset, size_t length, Ogre::HardwareBuffer::LockOptions options) override
    {
        ThreadCheckedBuffers::note();
        return Buffer::lock(offset, length, options);
    }
    void readData(size_t offset, size_t length, void* dest) override
    {
        ThreadCheckedBuffers::note();
        Buffer::readData(offset, length, dest);
    }
    void writeData(size_t offset, size_t length, const void* source, bool discard = false) override
    {
        ThreadCheckedBuffers::note();
        Buffer::writeData(offset, length, source, discard);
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
        using Checked = ThreadChecked<Ogre::DefaultHardwareVertexBuffer>;
        return Ogre::HardwareVertexBufferSharedPtr(new Checked(this, vertexSize, numVerts, usage));
    }
    Ogre::HardwareIndexBufferSharedPtr createIndexBuffer(Ogre::HardwareIndexBuffer::IndexType type, size_t numIndexes,
                                                         Ogre::HardwareBuffer::Usage usage, bool = false) override
    {
        ThreadCheckedBuffers::note();
        using Checked = ThreadChecked<Ogre::DefaultHardwareIndexBuffer>;
        return Ogre::HardwareIndexBufferSharedPtr(new Checked(type, numIndexes, usage));
    }
};

// The singleton buffer manager of a headless engine.
class ThreadCheckedBufferManager : public ForwardingBufferManager<ThreadCheckedBufferManagerBase>
{
public:
    ThreadCheckedBufferManager() { ThreadCheckedBuffers::setOwner(std::this_thread::get_id()); }
};
