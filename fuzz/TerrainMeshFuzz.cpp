// A terrain mesh file as it lies in the archive: the engine's XML mesh text.

#include "FuzzSupport.h"
#include "Log.h"
#include "TLTerrainMeshFile.h"

#include <cmath>

namespace
{
// Counts the errors, which a refused mesh must have logged; prints nothing.
class ErrorCounter : public LogSink
{
public:
    void write(const std::string&, int level) override { errors += level == 3 ? 1 : 0; }
    std::size_t errors = 0;
};

ErrorCounter counter;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setLogSink(&counter);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    TLTerrainMeshFile file;
    counter.errors = 0;
    const bool read = file.read(text, "fuzz.mesh.xml", Ogre::Matrix4::IDENTITY);
    if (!read)
    {
        // A refusal always says why.
        if (counter.errors == 0)
            __builtin_trap();
        return 0;
    }
    // An accepted mesh has vertices that 16-bit faces can reach, finite
    // positions inside its bounds, and whole triangles of its own vertices.
    if (file.vertices.empty() || file.vertices.size() > 65536 || counter.errors != 0)
        __builtin_trap();
    for (const TLTerrainVertex& vertex : file.vertices)
        if (!std::isfinite(vertex.position.length()) || !file.bounds.contains(vertex.position))
            __builtin_trap();
    for (const TLTerrainSubMeshData& subMesh : file.subMeshes)
    {
        if (subMesh.indexes.empty() || subMesh.indexes.size() % 3 != 0)
            __builtin_trap();
        for (const std::uint16_t index : subMesh.indexes)
            if (index >= file.vertices.size())
                __builtin_trap();
    }
    return 0;
}
