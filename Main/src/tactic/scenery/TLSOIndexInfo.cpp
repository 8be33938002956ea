/*
 * Turns a sub-mesh's index range into 32-bit indices shifted to where its vertices begin, and
 * stores such lists in a binary cache and restores them. The indices are written already shifted,
 * so reading them back needs no base vertex. A material that cannot be found on reading is
 * replaced through standInMaterial, so the list can still be drawn.
 */
#include "TLSOIndexInfo.h"

#include "ByteBuffer.h"
#include "Log.h"
#include "OgreExt/Exception.h"

#include <OgreHardwareIndexBuffer.h>
#include <OgreMaterialManager.h>
#include <OgreVertexIndexData.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <utility>

namespace
{
const char* const DEBUG_MATERIAL = "DEBUG/TestMap";

// The vector's size says how many indices are read, so it must be resized beforehand. With a base
// vertex of 100, index 5 becomes 105.
template <typename Index>
void readIndices(const void* source, std::vector<std::int32_t>& indices, std::int32_t baseVertex)
{
    const auto* from = static_cast<const Index*>(source);
    for (std::int32_t& index : indices)
        index = static_cast<std::int32_t>(*from++) + baseVertex;
}
}

TLSOIndexInfo::TLSOIndexInfo(const Ogre::MaterialPtr& material, const Ogre::IndexData& indexData,
                             std::int32_t baseVertex)
    : mMaterial(material)
{
    const std::size_t count = indexData.indexCount;
    // An empty range gives an empty list and needs no index buffer.
    if (count == 0)
        return;
    const Ogre::HardwareIndexBufferSharedPtr& buffer = indexData.indexBuffer;
    if (!buffer || indexData.indexStart + count > buffer->getNumIndexes())
        QM_THROW(9, "Index range " + std::to_string(indexData.indexStart) + "+" + std::to_string(count) +
                        " lies outside the mesh's index buffer", "TLSOIndexInfo::TLSOIndexInfo");
    mIndices.resize(count);
    const std::size_t size = buffer->getIndexSize();
    // The lock takes bytes, hence the factor `size`; the guard unlocks when the constructor is
    // left.
    Ogre::HardwareBufferLockGuard lock(buffer, indexData.indexStart * size, count * size,
                                       Ogre::HardwareBuffer::HBL_READ_ONLY);
    if (buffer->getType() == Ogre::HardwareIndexBuffer::IT_16BIT)
        readIndices<std::uint16_t>(lock.pData, mIndices, baseVertex);
    else
        readIndices<std::uint32_t>(lock.pData, mIndices, baseVertex);
}

TLSOIndexInfo::TLSOIndexInfo(const Ogre::MaterialPtr& material, std::vector<std::int32_t> indices)
    : mIndices(std::move(indices)), mMaterial(material)
{
}

// Count and indices go out as raw memory, so the record has the byte order of the machine that
// wrote it. `read` must take the fields in this same order.
void TLSOIndexInfo::write(std::ostream& out) const
{
    writeCountedString(out, mMaterial ? mMaterial->getName() : std::string());
    const std::uint32_t count = getCount();
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    out.write(reinterpret_cast<const char*>(mIndices.data()),
              static_cast<std::streamsize>(mIndices.size() * sizeof(std::int32_t)));
}

TLSOIndexInfo* TLSOIndexInfo::read(std::istream& in, bool& ok)
{
    const std::string materialName = readCountedString(in, ok);
    std::uint32_t count = 0;
    if (!ok || !in.read(reinterpret_cast<char*>(&count), sizeof count))
    {
        ok = false;
        return nullptr;
    }
    // Grown as the stream really holds indices: a corrupt count costs nothing.
    std::vector<std::int32_t> indices;
    constexpr std::uint32_t STEP = 4096;
    // A count of 10,000 is read as 4096, 4096 and 1808 indices. A count of 0 skips the loop and
    // gives an empty list.
    for (std::uint32_t done = 0; done < count;)
    {
        const std::uint32_t n = std::min(STEP, count - done);
        indices.resize(done + n);
        const auto bytes = static_cast<std::streamsize>(n * sizeof(std::int32_t));
        // A block that is only partly there fails the whole record; the indices read so far are
        // dropped.
        if (!in.read(reinterpret_cast<char*>(indices.data() + done), bytes))
        {
            ok = false;
            return nullptr;
        }
        done += n;
    }
    ok = true;
    Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().getByName(materialName);
    if (!material)
        material = standInMaterial(materialName, "TLSOIndexInfo::readFromFile");
    material->load();
    // The caller owns the new object.
    return new TLSOIndexInfo(material, std::move(indices));
}

Ogre::MaterialPtr TLSOIndexInfo::standInMaterial(const std::string& wanted, const char* source)
{
    logError(source, "Can't find material: " + wanted);
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    if (Ogre::MaterialPtr made = wanted.empty() ? Ogre::MaterialPtr() : materials.getByName(wanted))
        return made;
    const Ogre::MaterialPtr debug = materials.getByName(DEBUG_MATERIAL);
    if (!debug)
        QM_THROW(7, std::string("Can't find material ") + DEBUG_MATERIAL + "!!!", source);
    // An empty name cannot be cloned under: such a list draws as the debug map itself.
    return wanted.empty() ? debug : debug->clone(wanted);
}
