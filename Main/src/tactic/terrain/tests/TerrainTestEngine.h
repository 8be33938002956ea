#pragma once

#include "ForwardingBufferManager.h"
#include "ROAMMesh.h"

#include <OgreDefaultHardwareBufferManager.h>
#include <OgreImage.h>
#include <OgreLogManager.h>
#include <OgreMaterial.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreResourceGroupManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef QM_OGRE_PLUGIN_FOLDER
#define QM_OGRE_PLUGIN_FOLDER "/usr/lib/x86_64-linux-gnu/OGRE"
#endif

// Software buffers that can tell how many are still alive, so that a test
// sees whether the terrain frees what it made.
class CountingBufferManagerBase : public Ogre::DefaultHardwareBufferManagerBase
{
public:
    Ogre::HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t count,
                                                           Ogre::HardwareBuffer::Usage usage,
                                                           bool shadow = false) override
    {
        Ogre::HardwareVertexBufferSharedPtr made =
            DefaultHardwareBufferManagerBase::createVertexBuffer(vertexSize, count, usage, shadow);
        mVertexMade.push_back(made);
        return made;
    }
    Ogre::HardwareIndexBufferSharedPtr createIndexBuffer(Ogre::HardwareIndexBuffer::IndexType type, size_t count,
                                                         Ogre::HardwareBuffer::Usage usage,
                                                         bool shadow = false) override
    {
        Ogre::HardwareIndexBufferSharedPtr made =
            DefaultHardwareBufferManagerBase::createIndexBuffer(type, count, usage, shadow);
        mIndexMade.push_back(made);
        return made;
    }

    std::size_t vertexBuffers() const { return alive(mVertexMade); }
    std::size_t indexBuffers() const { return alive(mIndexMade); }

private:
    template <class T>
    static std::size_t alive(const std::vector<std::weak_ptr<T>>& made)
    {
        std::size_t count = 0;
        for (const std::weak_ptr<T>& buffer : made)
            count += buffer.expired() ? 0 : 1;
        return count;
    }

    std::vector<std::weak_ptr<Ogre::HardwareVertexBuffer>> mVertexMade;
    std::vector<std::weak_ptr<Ogre::HardwareIndexBuffer>> mIndexMade;
};

class CountingBufferManager : public ForwardingBufferManager<CountingBufferManagerBase>
{
public:
    const CountingBufferManagerBase& counts() const { return base(); }
};

struct TestLeaf
{
    ROAMPoint left, right, apex;

    // Hypotenuse length along the axes, and width along x.
    int hypotenuse() const { return std::abs(left.x - right.x) + std::abs(left.z - right.z); }
    int extent() const
    {
        return std::max({std::abs(left.x - right.x), std::abs(left.x - apex.x), std::abs(right.x - apex.x)});
    }
};

inline std::vector<TestLeaf> leavesOf(const ROAMPatch& patch)
{
    std::vector<TestLeaf> leaves;
    patch.visitLeaves([&](const ROAMPoint& l, const ROAMPoint& r, const ROAMPoint& a) { leaves.push_back({l, r, a}); });
    return leaves;
}

inline std::vector<TestLeaf> leavesOf(const ROAMMesh& mesh)
{
    std::vector<TestLeaf> leaves;
    for (const auto& patch : mesh.getPatches())
    {
        const std::vector<TestLeaf> own = leavesOf(*patch);
        leaves.insert(leaves.end(), own.begin(), own.end());
    }
    return leaves;
}

// The engine without a window for the terrain's tests: a scene manager, the
// image codecs, the generated sample maps and a scratch folder as resource
// locations, and the unlit material "Test/Terrain".
class TerrainTestEngine
{
public:
    TerrainTestEngine()
    {
        mLogs = new Ogre::LogManager();
        mLogs->createLog("terrain-tests.log", true, false, true);
        mRoot = new Ogre::Root("", "", "");
        mBuffers = new CountingBufferManager();
        Ogre::MaterialManager::getSingleton().initialise();
        mRoot->loadPlugin(QM_OGRE_PLUGIN_FOLDER "/Codec_STBI");
        std::filesystem::create_directories(mScratch);
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.addResourceLocation(QM_TERRAIN_SAMPLES, "FileSystem", "General");
        groups.addResourceLocation(mScratch.string(), "FileSystem", "General");
        groups.initialiseAllResourceGroups();
        Ogre::MaterialPtr material = Ogre::MaterialManager::getSingleton().create("Test/Terrain", "General");
        material->getTechnique(0)->getPass(0)->setLightingEnabled(false);
        scene = mRoot->createSceneManager();
    }

    ~TerrainTestEngine()
    {
        mRoot->destroySceneManager(scene);
        delete mRoot;   // before the buffer manager, whose buffers it still references
        delete mBuffers;
        delete mLogs;
        std::error_code ignored;
        std::filesystem::remove_all(mScratch, ignored);
    }

    TerrainTestEngine(const TerrainTestEngine&) = delete;
    TerrainTestEngine& operator=(const TerrainTestEngine&) = delete;

    const CountingBufferManagerBase& buffers() const { return mBuffers->counts(); }

    // A grayscale image of width x height whose sample (x, z) is value(x, z).
    static Ogre::Image grayImage(int width, int height, const std::function<float(int, int)>& value)
    {
        Ogre::Image image(Ogre::PF_L8, Ogre::uint32(width), Ogre::uint32(height));
        for (int z = 0; z < height; ++z)
            for (int x = 0; x < width; ++x)
                image.getData()[z * width + x] = Ogre::uchar(value(x, z));
        return image;
    }
    static Ogre::Image flatImage(int size, float value)
    {
        return grayImage(size, size, [value](int, int) { return value; });
    }

    // One of the generated sample maps ("sample_isle.png", "sample_isle512.png").
    static Ogre::Image sample(const std::string& name)
    {
        Ogre::Image image;
        image.load(name, "General");
        return image;
    }

    // Writes a binary PGM of the image into the scratch folder; its file name
    // is what the resource system finds it by.
    std::string writeScratch(const std::string& name, const Ogre::Image& image) const
    {
        std::string bytes = "P5\n" + std::to_string(image.getWidth()) + " " + std::to_string(image.getHeight()) +
                            "\n255\n";
        bytes.append(reinterpret_cast<const char*>(image.getData()), image.getSize());
        return writeScratchBytes(name, bytes);
    }

    // A greyscale PNG of the given sample depth whose samples are all
    // `value`; only the first `rows` rows are stored, so a file can claim a
    // size its data does not hold.
    static std::string greyPng(std::uint32_t width, std::uint32_t height, int bits, std::uint32_t rows,
                               unsigned value)
    {
        std::string raw;
        for (std::uint32_t r = 0; r < rows; ++r)
        {
            raw.push_back('\0');
            for (std::uint32_t c = 0; c < width; ++c)
            {
                if (bits == 16)
                    raw.push_back(char(value >> 8));
                raw.push_back(char(value & 0xFF));
            }
        }
        uLongf packedSize = compressBound(uLong(raw.size()));
        std::string packed(packedSize, '\0');
        compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                 uLong(raw.size()));
        packed.resize(packedSize);
        std::string header;
        putPngWord(header, width);
        putPngWord(header, height);
        header += {char(bits), '\0', '\0', '\0', '\0'};
        std::string png("\x89PNG\r\n\x1a\n", 8);
        putPngChunk(png, "IHDR", header);
        putPngChunk(png, "IDAT", packed);
        putPngChunk(png, "IEND", std::string());
        return png;
    }

    // Writes the bytes into the scratch folder under `name`, which the
    // resource system then finds.
    std::string writeScratchBytes(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(mScratch / name, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        // The folder's index was read when it was added.
        Ogre::ResourceGroupManager& groups = Ogre::ResourceGroupManager::getSingleton();
        groups.removeResourceLocation(mScratch.string(), "General");
        groups.addResourceLocation(mScratch.string(), "FileSystem", "General");
        return name;
    }

    Ogre::SceneManager* scene = nullptr;

private:
    static void putPngWord(std::string& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(char((value >> shift) & 0xFF));
    }
    static void putPngChunk(std::string& out, const char* type, const std::string& data)
    {
        putPngWord(out, std::uint32_t(data.size()));
        const std::string body = std::string(type, 4) + data;
        out += body;
        putPngWord(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    }

    std::filesystem::path mScratch =
        std::filesystem::temp_directory_path() / ("qm-terrain-test-" + std::to_string(::getpid()));
    Ogre::LogManager* mLogs = nullptr;
    Ogre::Root* mRoot = nullptr;
    CountingBufferManager* mBuffers = nullptr;
};
