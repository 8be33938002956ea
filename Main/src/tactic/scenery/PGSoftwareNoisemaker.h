#pragma once

#include "PGParameters.h"

#include <OgreMaterial.h>
#include <OgreMatrix4.h>
#include <OgreTexture.h>
#include <OgreVector.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Ogre
{
class Root;
}

// One vertex of the water grid as the surface draws it: position, normal and
// one set of texture coordinates, 32 bytes.
struct PGVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(PGVertex) == 32, "the sea's vertex is 32 bytes");

// The sea's moving height field.  On the processor it animates a table of
// smoothed random noise per octave, packs four octaves into each 128 x 128
// map and gives every vertex of the water grid its height; on the graphics
// card it keeps the two noise textures and renders from them the height map
// and the normal map the water shader reads.  Owned by the water surface;
// main thread.  Fixed-point noise, 14 fraction bits; scenery only, nothing of
// it reaches the battle's logic.
class PGSoftwareNoisemaker
{
public:
    static constexpr int TILE = 16;
    static constexpr int TILE_TEXELS = TILE * TILE;
    static constexpr int LAYERS = 256;
    static constexpr int MAP_SIZE = 128;
    static constexpr int MAX_OCTAVES = 16;
    static constexpr int MAX_MAPS = MAX_OCTAVES / 4;
    static constexpr int HEIGHT_MAP_WIDTH = 256;
    static constexpr int HEIGHT_MAP_HEIGHT = 512;

    using Tile = std::array<std::int32_t, TILE_TEXELS>;
    using PackedMap = std::array<std::int32_t, MAP_SIZE * MAP_SIZE>;
    // One texture level's 16-bit texels, row after row.
    using Level = std::vector<std::uint16_t>;
    using RandFunction = int (*)();

    // `device` is the engine root whose render system holds the textures;
    // null keeps the noise maker on the processor alone (nothing uploaded or
    // rendered).  Draws 65,536 values of the C generator.  Throws the engine
    // exception 9 when an effect's program does not compile.
    PGSoftwareNoisemaker(int sizeX, int sizeY, const PGParameters* parameters, Ogre::Root* device);
    ~PGSoftwareNoisemaker();
    PGSoftwareNoisemaker(const PGSoftwareNoisemaker&) = delete;
    PGSoftwareNoisemaker& operator=(const PGSoftwareNoisemaker&) = delete;

    // One frame: animates the noise by `timeStep` (25 per frame at game
    // speed 1), lays the grid over the water that `rangeMatrix` maps the
    // unit square onto (column vectors: world = range * (u, v, z, 1)), gives
    // the vertices their heights and uploads the noise.  Always true.
    bool prepareVertices(const Ogre::Matrix4& rangeMatrix, float timeStep);
    void calcNoise(float timeStep);
    // Renders the height map, then the normal map from it.
    void generateNormalMap();

    // The height at fixed-point water coordinates (world x, z times scale x
    // 2048, truncated).
    float getHeightAt(int u, int v) const;

    bool _onDeviceLost();
    // False when a texture, render target or effect could not be made.
    bool _onDeviceRestored();
    void loadEffects();

    bool isEnabled() const { return mEnabled; }
    const std::vector<PGVertex>& getVertices() const { return mVertices; }
    const Tile& getNoiseLayer(int layer) const { return mNoiseTable[layer]; }
    const Tile& getOctave(int octave) const { return mOctaves[octave]; }
    const PackedMap& getPackedMap(int map) const { return mPackedNoise[map]; }
    int getOctaveCount() const { return mOctaveCount; }
    float getAmplitude(int octave) const { return mAmplitudes[octave]; }
    double getTime() const { return mTime; }
    const Ogre::Vector4& getCorner(int row, int column) const { return mCorners[row * 2 + column]; }
    const Ogre::TexturePtr& getNoiseTexture(int index) const { return mNoise[index]; }
    const Ogre::TexturePtr& getHeightMap() const { return mHeightMap; }
    const Ogre::TexturePtr& getNormalMap() const { return mNormalMap; }

    // The step every noise maker animates by, smoothed over frames.
    static double getSmoothedTimeStep();
    static void resetSmoothedTimeStep();
    // The generator of the noise table; null restores the C library's.
    static void setRandFunction(RandFunction rand);

    // Octaves beyond the packed storage or outside a whole map are dropped.
    static int effectiveOctaves(int requested);
    // The weights of an octave's three layers at `fraction` of its cycle;
    // `amplitude` is the octave's share times 16384.
    static std::array<std::int32_t, 3> blendWeights(float fraction, float amplitude);
    // One packed map sampled at fixed-point water coordinates.
    static std::int32_t samplePacked(const PackedMap& map, std::int32_t u, std::int32_t v);
    // The texels of every level of a noise texture, 128 x 128 down to 1 x 1.
    static std::vector<Level> noiseLevels(const PackedMap& map);

private:
    class Grid;
    // The grid's type is the device file's own; a deleter defined there lets
    // every other source build and destroy the noise maker without it.
    struct GridDeleter
    {
        void operator()(Grid* grid) const;
    };

    void generateNoiseTable();
    void calcAmplitudes();
    void animateOctave(int octave, double cycle);
    void packOctaves(int firstOctave, PackedMap& map) const;
    Ogre::Vector4 calcWorldPos(const Ogre::Matrix4& range, float u, float v) const;
    void layGrid(const Ogre::Matrix4& range);
    void smoothHeights();

    bool createNoiseTextures();
    bool createRenderTargets();
    void uploadNoise();
    void buildScene();
    void renderPass(const Ogre::MaterialPtr& effect, const Ogre::TexturePtr& target);
    void releaseDeviceObjects();

    int mSizeX;
    int mSizeY;
    float mLastX;
    float mLastY;
    std::vector<Tile> mNoiseTable;
    std::array<Tile, MAX_OCTAVES> mOctaves{};
    std::array<PackedMap, MAX_MAPS> mPackedNoise{};
    int mOctaveCount = 4;
    const PGParameters* mParameters;
    std::array<float, MAX_OCTAVES> mAmplitudes{};
    double mTime = 0.0;
    std::array<Ogre::Vector4, 4> mCorners;

    Ogre::Root* mDevice;
    Ogre::TexturePtr mNoise[2];
    Ogre::TexturePtr mHeightMap;
    Ogre::TexturePtr mNormalMap;
    Ogre::MaterialPtr mHeightEffect;
    Ogre::MaterialPtr mNormalEffect;
    std::unique_ptr<Grid, GridDeleter> mGrid;

    bool mEnabled = false;
    std::vector<PGVertex> mVertices;

    static double msSmoothedTimeStep;
    static RandFunction msRand;
};
