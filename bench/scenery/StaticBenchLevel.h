#pragma once

// A level of bench houses for the static-object benches, made without
// prototypes: each house is a cache record whose lists name vertices of its
// cluster (a house of two materials), read back by a manager whose clusters
// are then given the houses' geometry and marked loaded.

#include "ByteBuffer.h"
#include "GzipFile.h"
#include "TLStaticCluster.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"
#include "TLStaticRenderable.h"

#include <OgreMaterialManager.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace StaticBenchLevel
{
// Each object's share of its cluster's geometry.
constexpr int VERTICES = 24;
constexpr const char* MATERIALS[] = {"Bench/Wall", "Bench/Roof"};

// Houses in rows of `row`, `spacing` apart, the first at (origin, origin).
struct Layout
{
    int row;
    float spacing;
    float origin;

    Ogre::Vector3 position(int i) const
    {
        return Ogre::Vector3(static_cast<float>(i % row) * spacing + origin, 0.0f,
                             static_cast<float>(i / row) * spacing + origin);
    }
};

inline void makeMaterials()
{
    for (const char* material : MATERIALS)
        if (!Ogre::MaterialManager::getSingleton().resourceExists(material))
            Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
}

template <class T>
void put(std::ostream& out, const T& value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

// The cache record of house `i` at `at`: seen from 3,000, its box 16 × 8 × 12.
inline void writeRecord(std::ostream& out, int i, const Ogre::Vector3& at)
{
    const float x = at.x;
    const float z = at.z;
    writeCountedString(out, "house_" + std::to_string(100000 + i));
    writeCountedString(out, "bench_house");
    for (float value : {3000.0f, x, 0.0f, z, 1.0f, 0.0f, 0.0f, 0.0f, 12.0f, x, 4.0f, z, x - 8, 0.0f, z - 6, x + 8,
                        8.0f, z + 6})
        put(out, value);
    put(out, std::uint8_t(0));
    for (float value : {1.0e6f, 4.0e6f, 100.0f, 1.0f})
        put(out, value);
    put(out, std::uint8_t(1));
    for (int list = 0; list < TLStaticObject::LIST_COUNT; ++list)
    {
        put(out, std::uint32_t(list == 0 ? 2 : 0));
        if (list != 0)
            continue;
        for (const char* material : MATERIALS)
        {
            writeCountedString(out, material);
            put(out, std::uint32_t(36));
            for (std::int32_t index = 0; index < 36; ++index)
                put(out, index % VERTICES);
        }
    }
}

// A manager holding `count` houses read from their records (the seed file
// goes to `stem` + "_seed.sog"), each cluster loaded with its houses' geometry.
inline std::unique_ptr<TLStaticObjectManager> build(const std::string& stem, int count, const Layout& layout)
{
    makeMaterials();
    std::ostringstream records;
    put(records, std::uint32_t(count));
    for (int i = 0; i < count; ++i)
        writeRecord(records, i, layout.position(i));
    const std::string path = stem + "_seed.sog";
    std::string error;
    GzipFile::write(path, records.str(), error);
    auto manager = std::make_unique<TLStaticObjectManager>();
    manager->setCacheStem(stem);
    manager->restoreObjectsFromCache(path);
    const std::vector<char> vertices(VERTICES * TLStaticRenderableImpl::VERTEX_SIZE, 0);
    manager->getRoot().forEachCluster([&](TLStaticCluster& cluster) {
        for (const char* material : MATERIALS)
        {
            TLStaticRenderable* renderable =
                cluster.getRenderable(Ogre::MaterialManager::getSingleton().getByName(material));
            std::vector<char> all;
            for (std::size_t i = 0; i < cluster.getObjects().size(); ++i)
                all.insert(all.end(), vertices.begin(), vertices.end());
            renderable->getImpl().readVertices(all.data(), cluster.getObjects().size() * VERTICES,
                                               renderable->boundingBox());
        }
        cluster.setState(TLStaticCluster::STATE_LOADED);
    });
    return manager;
}
}
