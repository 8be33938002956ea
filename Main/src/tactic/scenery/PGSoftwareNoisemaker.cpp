// The noise maker's work on the processor: the noise table, the octaves of
// a frame, their packing and the grid's heights.  What it keeps on the
// graphics card is in PGSoftwareNoisemakerDevice.cpp.

#include "PGSoftwareNoisemaker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double PGSoftwareNoisemaker::msSmoothedTimeStep = 0.0;
PGSoftwareNoisemaker::RandFunction PGSoftwareNoisemaker::msRand = nullptr;

namespace
{
const float ONE = 16384.0f;
const int SAMPLE_CELL_BITS = 12;
const std::int32_t SAMPLE_FRACTION_MASK = 2047;
const std::int32_t SAMPLE_FRACTION_ONE = 2048;
const double PI = 3.14159265358979323846;

// The noise's draws are 15-bit, as its scale of 1/32767 was made for; the C
// library here gives 31 bits, which would blow every draw up 65536 times.
int drawRand()
{
    return std::rand() % 32768;
}

// Truncation toward zero that a value out of range (a hostile parameter, a
// grid corner at infinity) cannot make undefined: such a value reads 0.
std::int32_t truncated(double value)
{
    if (!(value > -2147483648.0 && value < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(value);
}

int wrapTile(int index)
{
    return index & (PGSoftwareNoisemaker::TILE - 1);
}

// An octave's tile stretched by 2^s over the map, at texel (x, y).
std::int32_t upsampled(const PGSoftwareNoisemaker::Tile& tile, int x, int y, int s)
{
    using N = PGSoftwareNoisemaker;
    const int e = 1 << s;
    const int cx = wrapTile(x >> s);
    const int cy = wrapTile(y >> s);
    const int nx = wrapTile(cx + 1);
    const int ny = wrapTile(cy + 1);
    const int fx = x & (e - 1);
    const int fy = y & (e - 1);
    const std::int32_t a = tile[cy * N::TILE + cx];
    const std::int32_t b = tile[cy * N::TILE + nx];
    const std::int32_t c = tile[ny * N::TILE + cx];
    const std::int32_t d = tile[ny * N::TILE + nx];
    return ((e - fy) * ((e - fx) * a + fx * b) + fy * ((e - fx) * c + fx * d)) >> (2 * s);
}
}

PGSoftwareNoisemaker::PGSoftwareNoisemaker(int sizeX, int sizeY, const PGParameters* parameters,
                                           Ogre::Root* device)
    : mSizeX(std::max(2, sizeX)),
      mSizeY(std::max(2, sizeY)),
      mLastX(static_cast<float>(mSizeX - 1)),
      mLastY(static_cast<float>(mSizeY - 1)),
      mNoiseTable(LAYERS),
      mParameters(parameters),
      // The unit square until the first frame lays the grid on the water.
      mCorners{Ogre::Vector4(0, 0, 0, 1), Ogre::Vector4(1, 0, 0, 1), Ogre::Vector4(0, 0, 1, 1), Ogre::Vector4(1, 0, 1, 1)},
      mDevice(device),
      mVertices(static_cast<std::size_t>(mSizeX) * static_cast<std::size_t>(mSizeY))
{
    for (int y = 0; y < mSizeY; ++y)
        for (int x = 0; x < mSizeX; ++x)
            mVertices[y * mSizeX + x] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, x / mLastX, y / mLastY};
    generateNoiseTable();
    try
    {
        mEnabled = _onDeviceRestored();
    }
    catch (...)
    {
        // The textures carry fixed names: none may outlive a failed start.
        releaseDeviceObjects();
        throw;
    }
}

double PGSoftwareNoisemaker::getSmoothedTimeStep()
{
    return msSmoothedTimeStep;
}

void PGSoftwareNoisemaker::resetSmoothedTimeStep()
{
    msSmoothedTimeStep = 0.0;
}

void PGSoftwareNoisemaker::setRandFunction(RandFunction rand)
{
    msRand = rand;
}

void PGSoftwareNoisemaker::generateNoiseTable()
{
    const RandFunction draw = msRand != nullptr ? msRand : &drawRand;
    std::vector<float> r(LAYERS * TILE_TEXELS);
    for (float& value : r)
        value = (static_cast<float>(draw()) * (1.0f / 32767.0f) - 0.5f) * 4.0f;
    const float weight = 1.0f / 14.0f;
    for (int layer = 0; layer < LAYERS; ++layer)
    {
        const float* noise = &r[layer * TILE_TEXELS];
        for (int y = 0; y < TILE; ++y)
            for (int x = 0; x < TILE; ++x)
            {
                float neighbours = 0.0f;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx != 0 || dy != 0)
                            neighbours += noise[wrapTile(y + dy) * TILE + wrapTile(x + dx)];
                const float sum = 6.0f * noise[y * TILE + x] + neighbours;
                mNoiseTable[layer][y * TILE + x] = truncated(sum * weight * ONE);
            }
    }
}

int PGSoftwareNoisemaker::effectiveOctaves(int requested)
{
    return std::max(4, std::min(requested, MAX_OCTAVES) / 4 * 4);
}

void PGSoftwareNoisemaker::calcAmplitudes()
{
    const float falloff = mParameters->getFloat(PGParameters::P_FALLOFF);
    float sum = 0.0f;
    for (int i = 0; i < mOctaveCount; ++i)
    {
        mAmplitudes[i] = std::pow(falloff, static_cast<float>(i));
        sum += mAmplitudes[i];
    }
    // A falloff whose powers cancel or overflow gives a flat sea; one that
    // alternates in sign could give shares beyond the whole, which the
    // fixed-point products have no room for.
    for (int i = 0; i < mOctaveCount; ++i)
    {
        const float share = mAmplitudes[i] / sum;
        mAmplitudes[i] = std::isfinite(share) ? std::max(-1.0f, std::min(share, 1.0f)) : 0.0f;
    }
}

std::array<std::int32_t, 3> PGSoftwareNoisemaker::blendWeights(float fraction, float amplitude)
{
    std::array<std::int32_t, 3> weights{};
    for (int i = 0; i < 3; ++i)
    {
        // Layer i lags layer i + 1 by a third of a cycle: sin^2 of three
        // angles pi/3 apart sums to 3/2, so the weights keep the amplitude.
        const double s = std::sin((fraction + 2 - i) * PI / 3.0);
        weights[i] = truncated(s * s * (2.0 / 3.0) * amplitude);
    }
    return weights;
}

void PGSoftwareNoisemaker::animateOctave(int octave, double cycle)
{
    double whole = 0.0;
    double fraction = 0.0;
    if (std::isfinite(cycle))
    {
        whole = std::floor(cycle);
        fraction = cycle - whole;
    }
    const auto w = blendWeights(static_cast<float>(fraction), mAmplitudes[octave] * ONE);
    const int first = static_cast<int>(std::fmod(whole, static_cast<double>(LAYERS)) + LAYERS) % LAYERS;
    const Tile& l0 = mNoiseTable[first];
    const Tile& l1 = mNoiseTable[(first + 1) % LAYERS];
    const Tile& l2 = mNoiseTable[(first + 2) % LAYERS];
    Tile& out = mOctaves[octave];
    for (int k = 0; k < TILE_TEXELS; ++k)
        out[k] = ((l1[k] * w[1]) >> 15) + ((l2[k] * w[2]) >> 15) + ((l0[k] * w[0]) >> 15);
}

void PGSoftwareNoisemaker::packOctaves(int firstOctave, PackedMap& map) const
{
    const Tile& finest = mOctaves[firstOctave + 3];
    for (int y = 0; y < MAP_SIZE; ++y)
        for (int x = 0; x < MAP_SIZE; ++x)
            map[y * MAP_SIZE + x] = finest[wrapTile(y) * TILE + wrapTile(x)] +
                                    upsampled(mOctaves[firstOctave], x, y, 3) +
                                    upsampled(mOctaves[firstOctave + 1], x, y, 2) +
                                    upsampled(mOctaves[firstOctave + 2], x, y, 1);
}

void PGSoftwareNoisemaker::calcNoise(float timeStep)
{
    mOctaveCount = effectiveOctaves(mParameters->getInt(PGParameters::P_OCTAVES));
    calcAmplitudes();
    msSmoothedTimeStep = timeStep * mParameters->getFloat(PGParameters::P_ANIM_SPEED) * 0.001 * 0.01 +
                         msSmoothedTimeStep * 0.99;
    if (!std::isfinite(msSmoothedTimeStep))
        msSmoothedTimeStep = 0.0;
    mTime += msSmoothedTimeStep;
    const double multiplier = mParameters->getFloat(PGParameters::P_TIME_MULTI);
    double m = 1.0;
    for (int i = 0; i < mOctaveCount; ++i)
    {
        animateOctave(i, m * mTime);
        m *= multiplier;
    }
    for (int g = 0; g < mOctaveCount; g += 4)
        packOctaves(g, mPackedNoise[g / 4]);
}

std::int32_t PGSoftwareNoisemaker::samplePacked(const PackedMap& map, std::int32_t u, std::int32_t v)
{
    // Cells are 4096 units wide while the fraction keeps 11 bits: a sample
    // carries a quarter of its texels' weight, and the height pass on the
    // graphics card scales its noise alike.
    const int mask = MAP_SIZE - 1;
    const int cx = (u >> SAMPLE_CELL_BITS) & mask;
    const int cy = (v >> SAMPLE_CELL_BITS) & mask;
    const int nx = (cx + 1) & mask;
    const int ny = (cy + 1) & mask;
    const std::int32_t fx = u & SAMPLE_FRACTION_MASK;
    const std::int32_t fy = v & SAMPLE_FRACTION_MASK;
    const std::int32_t first =
        (map[cy * MAP_SIZE + cx] * (SAMPLE_FRACTION_ONE - fx) + map[cy * MAP_SIZE + nx] * fx) >> SAMPLE_CELL_BITS;
    const std::int32_t second =
        (map[ny * MAP_SIZE + cx] * (SAMPLE_FRACTION_ONE - fx) + map[ny * MAP_SIZE + nx] * fx) >> SAMPLE_CELL_BITS;
    return (first * (SAMPLE_FRACTION_ONE - fy) + second * fy) >> SAMPLE_CELL_BITS;
}

float PGSoftwareNoisemaker::getHeightAt(int u, int v) const
{
    std::int32_t sum = 0;
    // Each map's octaves are sixteen times finer than the last's.  The
    // coordinates wrap as they grow: only their low bits choose the sample.
    std::uint32_t pu = static_cast<std::uint32_t>(u);
    std::uint32_t pv = static_cast<std::uint32_t>(v);
    for (int j = 0; j < mOctaveCount / 4; ++j)
    {
        sum += samplePacked(mPackedNoise[j], static_cast<std::int32_t>(pu), static_cast<std::int32_t>(pv));
        pu *= 16u;
        pv *= 16u;
    }
    return mParameters->getFloat(PGParameters::P_STRENGTH) * static_cast<float>(sum) * (1.0f / ONE);
}

Ogre::Vector4 PGSoftwareNoisemaker::calcWorldPos(const Ogre::Matrix4& range, float u, float v) const
{
    const Ogre::Vector4 origin = range * Ogre::Vector4(u, v, -1.0f, 1.0f);
    const Ogre::Vector4 end = range * Ogre::Vector4(u, v, 1.0f, 1.0f);
    const float t = -origin.y / (end.y - origin.y);
    return origin + t * (end - origin);
}

void PGSoftwareNoisemaker::layGrid(const Ogre::Matrix4& range)
{
    mCorners = {calcWorldPos(range, 0.0f, 0.0f), calcWorldPos(range, 1.0f, 0.0f), calcWorldPos(range, 0.0f, 1.0f),
                calcWorldPos(range, 1.0f, 1.0f)};
    const float s = mParameters->getFloat(PGParameters::P_SCALE) * 2048.0f;
    for (int j = 0; j < mSizeY; ++j)
    {
        const float v = j / mLastY;
        for (int i = 0; i < mSizeX; ++i)
        {
            const float u = i / mLastX;
            const Ogre::Vector4 p =
                (1.0f - v) * ((1.0f - u) * mCorners[0] + u * mCorners[1]) + v * ((1.0f - u) * mCorners[2] + u * mCorners[3]);
            PGVertex& vertex = mVertices[j * mSizeX + i];
            vertex.x = p.x / p.w;
            vertex.z = p.z / p.w;
            vertex.y = getHeightAt(truncated(vertex.x * s), truncated(vertex.z * s));
        }
    }
}

void PGSoftwareNoisemaker::smoothHeights()
{
    // In place: the row above and the vertex to the left are already smoothed.
    for (int j = 1; j < mSizeY - 1; ++j)
        for (int i = 1; i < mSizeX - 1; ++i)
        {
            const int k = j * mSizeX + i;
            mVertices[k].y = (mVertices[k - mSizeX].y + mVertices[k + mSizeX].y + mVertices[k + 1].y +
                              mVertices[k - 1].y + mVertices[k].y) *
                             0.2f;
        }
}

bool PGSoftwareNoisemaker::prepareVertices(const Ogre::Matrix4& rangeMatrix, float timeStep)
{
    calcNoise(timeStep);
    layGrid(rangeMatrix);
    smoothHeights();
    if (!mParameters->getBool(PGParameters::P_DISPLACE))
        for (PGVertex& vertex : mVertices)
            vertex.y = 0.0f;
    uploadNoise();
    return true;
}

std::vector<PGSoftwareNoisemaker::Level> PGSoftwareNoisemaker::noiseLevels(const PackedMap& map)
{
    // The texture keeps the value's low 16 bits offset by half their range.
    const auto texel = [](std::int32_t value) {
        return static_cast<std::uint16_t>((static_cast<std::uint32_t>(value) + 32768u) & 0xffffu);
    };
    std::vector<Level> levels;
    std::vector<std::int32_t> values(map.begin(), map.end());
    for (int size = MAP_SIZE; size >= 1; size /= 2)
    {
        if (size < MAP_SIZE)
        {
            std::vector<std::int32_t> below(std::move(values));
            values.assign(static_cast<std::size_t>(size) * size, 0);
            const int wide = size * 2;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const int k = 2 * y * wide + 2 * x;
                    values[y * size + x] = (below[k] + below[k + 1] + below[k + wide] + below[k + wide + 1]) >> 2;
                }
        }
        Level level(values.size());
        std::transform(values.begin(), values.end(), level.begin(), texel);
        levels.push_back(std::move(level));
    }
    return levels;
}
