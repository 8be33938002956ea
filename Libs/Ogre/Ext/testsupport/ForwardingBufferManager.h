#pragma once

// The engine's singleton buffer manager made over a buffer-making base of a
// test's own (a counting or checking variant of the default, system-memory
// one): every buffer request goes to that base, which the test can read.

#include <OgreHardwareBufferManager.h>

#include <memory>

template <class Base>
class ForwardingBufferManager : public Ogre::HardwareBufferManager
{
public:
    ForwardingBufferManager() : mImpl(new Base()) {}
    ~ForwardingBufferManager() override
    {
        // Before the base goes, which made them.
        destroyAllDeclarations();
        destroyAllBindings();
    }

    Ogre::HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t count,
                                                           Ogre::HardwareBuffer::Usage usage,
                                                           bool shadow = false) override
    {
        return mImpl->createVertexBuffer(vertexSize, count, usage, shadow);
    }
    Ogre::HardwareIndexBufferSharedPtr createIndexBuffer(Ogre::HardwareIndexBuffer::IndexType type, size_t count,
                                                         Ogre::HardwareBuffer::Usage usage,
                                                         bool shadow = false) override
    {
        return mImpl->createIndexBuffer(type, count, usage, shadow);
    }
    Ogre::RenderToVertexBufferSharedPtr createRenderToVertexBuffer() override
    {
        return mImpl->createRenderToVertexBuffer();
    }
    Ogre::HardwareUniformBufferSharedPtr createUniformBuffer(size_t bytes, Ogre::HardwareBuffer::Usage usage,
                                                             bool shadow, const Ogre::String& name = "") override
    {
        return mImpl->createUniformBuffer(bytes, usage, shadow, name);
    }
    Ogre::HardwareCounterBufferSharedPtr createCounterBuffer(size_t bytes, Ogre::HardwareBuffer::Usage usage,
                                                             bool shadow, const Ogre::String& name = "") override
    {
        return mImpl->createCounterBuffer(bytes, usage, shadow, name);
    }

protected:
    const Base& base() const { return *mImpl; }

private:
    std::unique_ptr<Base> mImpl;
};
