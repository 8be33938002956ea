#pragma once

#include <OgreMaterial.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace Ogre
{
class IndexData;
}

// One index list of one material of one level of detail of a static object,
// already offset into the vertices its cluster's renderable of that material
// holds.  Objects write it into the renderable whenever they are drawn.
class TLSOIndexInfo
{
public:
    // Reads the sub-mesh's indices (16- or 32-bit) and adds `baseVertex`,
    // where the sub-mesh's vertices begin in the cluster renderable.  A range
    // beyond the index buffer throws code 9.
    TLSOIndexInfo(const Ogre::MaterialPtr& material, const Ogre::IndexData& indexData, std::int32_t baseVertex);
    // A list read back from the object cache.
    TLSOIndexInfo(const Ogre::MaterialPtr& material, std::vector<std::int32_t> indices);

    // The cache record: material name, count, the indices.
    void write(std::ostream& out) const;
    // Null, with `ok` false, for a record cut short.  A material the
    // resources no longer know is logged and drawn as the stand-in.
    static TLSOIndexInfo* read(std::istream& in, bool& ok);
    // A clone of "DEBUG/TestMap" under `wanted` (the one made before, when
    // there is one), logged as missing by `source`; code 7 without the
    // debug material.
    static Ogre::MaterialPtr standInMaterial(const std::string& wanted, const char* source);

    const std::vector<std::int32_t>& getIndices() const { return mIndices; }
    std::uint32_t getCount() const { return static_cast<std::uint32_t>(mIndices.size()); }
    const Ogre::MaterialPtr& getMaterial() const { return mMaterial; }

private:
    std::vector<std::int32_t> mIndices;
    Ogre::MaterialPtr mMaterial;
};
