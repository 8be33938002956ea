#include "TLSOIndexInfo.h"

#include "OgreExt/Exception.h"

#include <OgreHardwareIndexBuffer.h>
#include <OgreVertexIndexData.h>

namespace
{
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
    if (count == 0)
        return;
    const Ogre::HardwareIndexBufferSharedPtr& buffer = indexData.indexBuffer;
    if (!buffer || indexData.indexStart + count > buffer->getNumIndexes())
        QM_THROW(9, "Index range " + std::to_string(indexData.indexStart) + "+" + std::to_string(count) +
                        " lies outside the mesh's index buffer", "TLSOIndexInfo::TLSOIndexInfo");
    mIndices.resize(count);
    const std::size_t size = buffer->getIndexSize();
    Ogre::HardwareBufferLockGuard lock(buffer, indexData.indexStart * size, count * size,
                                       Ogre::HardwareBuffer::HBL_READ_ONLY);
    if (buffer->getType() == Ogre::HardwareIndexBuffer::IT_16BIT)
        readIndices<std::uint16_t>(lock.pData, mIndices, baseVertex);
    else
        readIndices<std::uint32_t>(lock.pData, mIndices, baseVertex);
}
