/*
 * Finds where a vertex element of a mesh lies, checks that it can be read, and hands out pointers
 * to its bytes. findMeshElement comes first, since TLMeshVertexLocks::first relies on its result
 * having both an element and a buffer. The pointers hold only while the locks object lives.
 */
#include "TLMeshVertexSource.h"

#include "OgreExt/Exception.h"

#include <OgreVertexIndexData.h>

#include <cstring>

TLMeshElement findMeshElement(const Ogre::VertexData& data, Ogre::VertexElementSemantic semantic,
                              unsigned short floats, const char* missing, const std::string& meshName,
                              const char* function)
{
    TLMeshElement source;
    source.element = data.vertexDeclaration->findElementBySemantic(semantic);
    // Ogre throws its own exception for an unbound source; asking first leaves the buffer null, so
    // this case ends in the exception below too.
    if (source.element != nullptr && data.vertexBufferBinding->isBufferBound(source.element->getSource()))
        source.buffer = data.vertexBufferBinding->getBuffer(source.element->getSource());
    const Ogre::VertexElement* element = source.element;
    // A buffer is set only when the element was found, so testing it first guards the element
    // calls after it. More floats than needed are fine: a FLOAT4 passes where 3 are asked for.
    const bool readable = source.buffer &&
                          Ogre::VertexElement::getBaseType(element->getType()) == Ogre::VET_FLOAT1 &&
                          Ogre::VertexElement::getTypeCount(element->getType()) >= floats &&
                          element->getOffset() + element->getSize() <= source.buffer->getVertexSize() &&
                          data.vertexStart + data.vertexCount <= source.buffer->getNumVertices();
    if (!readable)
        QM_THROW(9, std::string(missing) + meshName + ". Re-export PLEASE!!!", function);
    return source;
}

TLMeshVertexLocks::~TLMeshVertexLocks()
{
    for (auto& entry : mLocked)
        entry.first->unlock();
}

const unsigned char* TLMeshVertexLocks::first(const TLMeshElement& source)
{
    Ogre::HardwareVertexBuffer* buffer = source.buffer.get();
    auto it = mLocked.find(buffer);
    // Elements of an interleaved mesh share one buffer, and Ogre refuses to lock a buffer that is
    // already locked.
    if (it == mLocked.end())
    {
        const std::size_t size = buffer->getVertexSize();
        void* base =
            buffer->lock(mData.vertexStart * size, mData.vertexCount * size, Ogre::HardwareBuffer::HBL_READ_ONLY);
        it = mLocked.emplace(buffer, static_cast<const unsigned char*>(base)).first;
    }
    // The lock starts at vertexStart, so only the element's own offset is added here.
    return it->second + source.element->getOffset();
}

Ogre::Vector3 readMeshVector3(const unsigned char* at)
{
    float value[3];
    std::memcpy(value, at, sizeof(value));
    return Ogre::Vector3(value[0], value[1], value[2]);
}
