#pragma once

#include <OgreHardwareVertexBuffer.h>
#include <OgreVector.h>

#include <map>
#include <string>

namespace Ogre
{
class VertexData;
}

// One element of a mesh's vertices as it is read: where its buffer lies and
// how far apart its values are.  Any layout the declaration describes is
// read, interleaved or not.
struct TLMeshElement
{
    const Ogre::VertexElement* element = nullptr;
    Ogre::HardwareVertexBufferSharedPtr buffer;
};

// The element (index 0) of `semantic`.  It must be bound, hold at least
// `floats` floats and lie inside its buffer's vertex; anything else cannot be
// read safely and counts as missing: the engine exception 9 with `missing` +
// the mesh's name + ". Re-export PLEASE!!!", located at `function`.
TLMeshElement findMeshElement(const Ogre::VertexData& data, Ogre::VertexElementSemantic semantic,
                              unsigned short floats, const char* missing, const std::string& meshName,
                              const char* function);

// A mesh's buffers, each locked once for reading over the vertex data's
// range however many elements it holds; unlocked when this goes.
class TLMeshVertexLocks
{
public:
    explicit TLMeshVertexLocks(const Ogre::VertexData& data) : mData(data) {}
    ~TLMeshVertexLocks();
    TLMeshVertexLocks(const TLMeshVertexLocks&) = delete;
    TLMeshVertexLocks& operator=(const TLMeshVertexLocks&) = delete;

    // The element's floats in vertex 0 of the range; the next vertex lies
    // the buffer's vertex size further.
    const unsigned char* first(const TLMeshElement& source);

private:
    const Ogre::VertexData& mData;
    std::map<Ogre::HardwareVertexBuffer*, const unsigned char*> mLocked;
};

// Three floats from unaligned bytes.
Ogre::Vector3 readMeshVector3(const unsigned char* at);
