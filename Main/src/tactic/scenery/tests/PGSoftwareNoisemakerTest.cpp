/*
 * Checks the processor side of the noise maker against values the tests work out themselves: the
 * random table, the animated octaves, the packed maps, sampling, the vertex grid and the texture
 * levels. A null root leaves the effects off, so no display is needed. The table is drawn during
 * construction, so the random function and its state must be set before a noise maker is built.
 * calcNoise, or prepareVertices through it, then turns the table into octaves and packed maps,
 * from which heights are sampled.
 */
#include "PGSoftwareNoisemaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// The C generator as the noise table sees it: a sequence of the test's own.
std::uint32_t noiseRandState = 0;
// The unsigned state wraps at 32 bits by definition, so the sequence is the same on each platform.
// Bits 16 to 30 give 0 to 32767: from state 7 the first draw is 19564.
int noiseTestRand()
{
    noiseRandState = noiseRandState * 1103515245u + 12345u;
    return static_cast<int>((noiseRandState >> 16) & 0x7fffu);
}
// Equal draws make a flat table, as smoothing equal neighbours changes nothing. 24000 becomes
// (24000 / 32767 - 0.5) * 4, about 0.93, or some 15233 in 14 fraction bits.
int noiseConstantRand()
{
    return 24000;
}

using N = PGSoftwareNoisemaker;

class PGSoftwareNoisemakerTest : public ::testing::Test
{
protected:
    PGSoftwareNoisemakerTest()
    {
        // The generator, its state and the smoothed step are shared by the whole process, so they
        // are set before each test and put back after it to keep the tests independent of their
        // order.
        noiseRandState = 7;
        N::setRandFunction(&noiseTestRand);
        N::resetSmoothedTimeStep();
    }
    ~PGSoftwareNoisemakerTest() override
    {
        // Null brings back the C library's generator.
        N::setRandFunction(nullptr);
        N::resetSmoothedTimeStep();
    }

    // The unit square onto (-100 ... 100) x (-100 ... 100) of the water plane:
    // (u, v, z, 1) -> (200 u - 100, z, 200 v - 100, 1), every part times `w`.
    static Ogre::Matrix4 squareRange(float w = 1.0f)
    {
        // Scaling the whole matrix scales w along with x, y and z, so the points after the
        // division by w stay the same.
        return Ogre::Matrix4(200, 0, 0, -100, 0, 0, 1, 0, 0, 200, 0, -100, 0, 0, 0, 1) * w;
    }

    PGParameters parameters;
};

std::int32_t texelOf(const N::PackedMap& map, int x, int y)
{
    return map[y * N::MAP_SIZE + x];
}

bool allZero(const N::PackedMap& map)
{
    // Stops at the first entry that is not zero; an untouched map counts as all zero.
    for (std::int32_t value : map)
        if (value != 0)
            return false;
    return true;
}
}

TEST_F(PGSoftwareNoisemakerTest, noiseTableIsEachDrawSmoothedWithItsEightNeighboursInItsLayer)
{
    // 256 layers of 16 by 16 entries.
    std::vector<float> r(65536);
    noiseRandState = 7;
    // Maps a draw from 0 ... 32767 onto -2 ... 2. The draws are taken in the order layer, row,
    // column, which is the order the constructor must follow too.
    for (float& value : r)
        value = (static_cast<float>(noiseTestRand()) * (1.0f / 32767.0f) - 0.5f) * 4.0f;
    // Winds the sequence back, so that the constructor gets the very draws recorded above.
    noiseRandState = 7;
    const N noise(65, 33, &parameters, nullptr);
    // Neighbours wrap within their own layer. Adding 16 first matters because the remainder of a
    // negative number is negative in C++: row -1 becomes 15.
    const auto at = [&r](int layer, int y, int x) { return r[256 * layer + 16 * ((y + 16) % 16) + (x + 16) % 16]; };
    for (int layer = 0; layer < 256; ++layer)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const float neighbours = at(layer, y - 1, x - 1) + at(layer, y - 1, x) + at(layer, y - 1, x + 1) +
                                         at(layer, y, x - 1) + at(layer, y, x + 1) + at(layer, y + 1, x - 1) +
                                         at(layer, y + 1, x) + at(layer, y + 1, x + 1);
                // The entry weighs six and its eight neighbours one each, fourteen together, hence
                // the division by 14.
                const float sum = 6.0f * at(layer, y, x) + neighbours;
                // The cast cuts towards zero, and the comparison is exact, so the float operations
                // here have to stay in step with those of the noise maker.
                const auto expected = static_cast<std::int32_t>(sum * (1.0f / 14.0f) * 16384.0f);
                ASSERT_EQ(expected, noise.getNoiseLayer(layer)[16 * y + x])
                    << "layer " << layer << " row " << y << " column " << x;
            }
}

TEST_F(PGSoftwareNoisemakerTest, theCLibrarysGeneratorGivesDrawsBetweenMinusTwoAndTwo)
{
    // Smoothing keeps a table entry within the range of its draws: +-2 in
    // 14 fraction bits.
    N::setRandFunction(nullptr);
    // A fixed seed keeps the run repeatable on a given C library.
    std::srand(11);
    const N noise(9, 9, &parameters, nullptr);
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    for (int layer = 0; layer < 256; ++layer)
        for (std::int32_t entry : noise.getNoiseLayer(layer))
        {
            lowest = std::min(lowest, entry);
            highest = std::max(highest, entry);
        }
    // Where RAND_MAX is above 32767, a draw used whole would go far beyond 2 and break these
    // bounds.
    EXPECT_GE(lowest, -32768);
    EXPECT_LE(highest, 32768);
    // Draws spread over the whole range reach well beyond half of it.
    EXPECT_LT(lowest, -8192);
    // 8192 is 0.5 in 14 fraction bits, so draws kept between -0.5 and 0.5 could not pass.
    EXPECT_GT(highest, 8192);
}

TEST_F(PGSoftwareNoisemakerTest, threeWeightsOfAnOctaveAddUpToItsAmplitude)
{
    // 16384 stands for an amplitude of one; zero must give three weights that are as good as
    // nothing and not negative.
    for (float amplitude : {16384.0f, 16384.0f * 0.4f, 1638.4f, 0.0f})
        for (float f : {0.0f, 0.25f, 0.5f, 0.99f})
        {
            SCOPED_TRACE(testing::Message() << "amplitude " << amplitude << " f " << f);
            const auto w = N::blendWeights(f, amplitude);
            // Each weight is cut to a whole number and may lose up to one, so three weights may
            // miss the amplitude by three.
            EXPECT_NEAR(amplitude, float(w[0] + w[1] + w[2]), 3.0f);
            for (std::int32_t weight : w)
                EXPECT_GE(weight, 0);
        }
    // The layer that comes next fades in as the cycle runs on.
    EXPECT_LT(N::blendWeights(0.0f, 16384.0f)[2], N::blendWeights(0.5f, 16384.0f)[2]);
}

TEST_F(PGSoftwareNoisemakerTest, aFlatTableGivesEachOctaveHalfItsShareWhateverTheTime)
{
    N::setRandFunction(&noiseConstantRand);
    parameters.setInt(PGParameters::P_OCTAVES, 8);
    N noise(65, 33, &parameters, nullptr);
    // With all draws equal, this entry speaks for the whole table. Blending different layers as
    // time passes then cannot change the result, which leaves only the amplitude to test.
    const std::int32_t flat = noise.getNoiseLayer(0)[0];
    for (float step : {0.0f, 25.0f, 25.0f, 400.0f})
    {
        noise.calcNoise(step);
        float shares = 0.0f;
        for (int octave = 0; octave < 8; ++octave)
        {
            SCOPED_TRACE(testing::Message() << "time " << noise.getTime() << " octave " << octave);
            // An octave keeps half its share: with the table at 15233, a share of 0.4 gives about
            // 3047.
            const float share = noise.getAmplitude(octave);
            shares += share;
            // The weights' truncations lose at most one each, a product's
            // shift one more.
            EXPECT_NEAR(flat * share * 0.5f, float(noise.getOctave(octave)[37]), 3.0f);
        }
        // The shares are normalised, so adding octaves spreads the height over more of them and
        // does not raise the whole.
        EXPECT_NEAR(1.0f, shares, 1e-5f);
        EXPECT_GT(noise.getAmplitude(0), noise.getAmplitude(7));
    }
}

TEST_F(PGSoftwareNoisemakerTest, aTimeStepOfZeroDecaysTheSharedStepWhileTheTimeRunsOn)
{
    // No parameter is set here, so the expected numbers rest on the default animation speed of
    // 1.4.
    N noise(65, 33, &parameters, nullptr);
    N other(9, 9, &parameters, nullptr);
    noise.calcNoise(25.0f);
    // The smoothed step keeps 0.99 of its old value and takes in 0.01 of the new one. From zero,
    // 25 milliseconds at speed 1.4 give 0.035 * 0.01 = 0.00035.
    const double first = 25.0 * 1.4f * 0.001 * 0.01;
    EXPECT_NEAR(first, N::getSmoothedTimeStep(), 1e-9);
    EXPECT_NEAR(first, noise.getTime(), 1e-9);
    // The step is one for every noise maker: the other one's frame decays it too.
    other.calcNoise(0.0f);
    // The other noise maker's frame has decayed the shared step once, to 0.0003465, but has not
    // moved this one's time.
    double expectedTime = first;
    double expectedStep = first * 0.99;
    for (int frame = 0; frame < 3; ++frame)
    {
        // The step decays before it is added to the time: the first pass adds 0.000343035, not
        // 0.0003465.
        expectedStep *= 0.99;
        expectedTime += expectedStep;
        noise.calcNoise(0.0f);
        EXPECT_NEAR(expectedStep, N::getSmoothedTimeStep(), 1e-9) << frame;
        EXPECT_NEAR(expectedTime, noise.getTime(), 1e-9) << frame;
    }
}

TEST_F(PGSoftwareNoisemakerTest, octaveCountsFillWholeMapsOfTheStorageAlone)
{
    struct Case
    {
        int requested;
        int effective;
    };
    // Requests are cut down to a multiple of four and held between 4 and 16: 6 gives 4, 20 gives
    // 16, and 3, 0 or a negative count still gives 4.
    const Case cases[] = {{4, 4}, {8, 8}, {6, 4}, {20, 16}, {16, 16}, {0, 4}, {-5, 4}, {3, 4}, {1000, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        parameters.setInt(PGParameters::P_OCTAVES, c.requested);
        N noise(17, 17, &parameters, nullptr);
        noise.calcNoise(25.0f);
        EXPECT_EQ(c.effective, noise.getOctaveCount());
        // Eight octaves fill maps 0 and 1; the maps after them must stay zero.
        for (int map = 0; map < N::MAX_MAPS; ++map)
            EXPECT_EQ(map < c.effective / 4, !allZero(noise.getPackedMap(map))) << "map " << map;
    }
}

TEST_F(PGSoftwareNoisemakerTest, packingAddsTheCoarserOctavesUpsampledByEightFourAndTwo)
{
    N::setRandFunction(&noiseConstantRand);
    N noise(17, 17, &parameters, nullptr);
    noise.calcNoise(25.0f);
    // A flat octave stays flat however far it is stretched.
    std::int32_t expected = 0;
    // One packed map is the sum of its four octaves, and in a flat octave the first entry stands
    // for the others.
    for (int octave = 0; octave < 4; ++octave)
        expected += noise.getOctave(octave)[0];
    // Column and row 127 need the neighbour beyond the edge, so they also show that the stretching
    // wraps round. Equality is exact: interpolating equal values may lose nothing to rounding.
    for (int y : {0, 7, 64, 127})
        for (int x : {0, 1, 100, 127})
            EXPECT_EQ(expected, texelOf(noise.getPackedMap(0), x, y)) << x << ", " << y;
}

TEST_F(PGSoftwareNoisemakerTest, packedTexelsRepeatEveryTileWidthOfTheFinestOctave)
{
    N noise(17, 17, &parameters, nullptr);
    noise.calcNoise(25.0f);
    const N::PackedMap& map = noise.getPackedMap(0);
    // The coarsest octave repeats only across the whole map; where its cells
    // and the finer ones line up the stretched parts are the tiles' texels.
    const auto tile = [&noise](int octave, int x, int y) { return noise.getOctave(octave)[16 * (y % 16) + x % 16]; };
    // The positions are multiples of eight, so the divisions below leave no remainder and no
    // octave is read between two cells.
    for (int y : {0, 8, 120})
        for (int x : {0, 16, 40, 112})
        {
            // At (40, 8) this adds entry (8, 8) of octave 3, (5, 1) of octave 0, (10, 2) of octave
            // 1 and (4, 4) of octave 2, whose column 20 wraps to 4.
            const std::int32_t expected = tile(3, x, y) + tile(0, x / 8, y / 8) + tile(1, x / 4, y / 4) + tile(2, x / 2, y / 2);
            EXPECT_EQ(expected, texelOf(map, x, y)) << x << ", " << y;
        }
    // Halfway between two cells of the coarsest octave it reads their mean.
    const std::int32_t a = tile(0, 0, 0);
    const std::int32_t b = tile(0, 1, 0);
    // Column 4 falls on whole cells of the three finer octaves: 4 of octave 3, 1 of octave 1 and 2
    // of octave 2.
    const std::int32_t finer = tile(3, 4, 0) + tile(1, 1, 0) + tile(2, 2, 0);
    // The weights add up to 8 each way, so the shift by 6 divides by 64. It rounds down before the
    // finer parts are added: for 3 and 4 it is 224 >> 6 = 3.
    EXPECT_EQ(finer + ((8 * (4 * a + 4 * b)) >> 6), texelOf(map, 4, 0));
}

TEST_F(PGSoftwareNoisemakerTest, samplingAHandMadeMapWeighsItsTexelsAndWrapsTheCell)
{
    auto map = std::make_unique<N::PackedMap>();
    map->fill(0);
    (*map)[0] = 4000;       // (0, 0)
    (*map)[1] = 8000;       // (1, 0)
    (*map)[127] = 12000;    // (127, 0)
    (*map)[128] = 16000;    // (0, 1)
    struct Case
    {
        const char* what;
        std::int32_t u, v;
        // Written as the bilinear value and its quarter, so 4000 and 8000 at even weights give
        // 6000 / 4 = 1500.
        std::int32_t expected;
    };
    // A cell is 4096 units wide and its fraction 11 bits: a sample is a
    // quarter of the bilinear value.
    const Case cases[] = {
        {"the first texel", 0, 0, 4000 / 4},
        {"halfway along x", 1024, 0, (4000 + 8000) / 2 / 4},
        {"halfway along y", 0, 1024, (4000 + 16000) / 2 / 4},
        {"the next cell", 4096, 0, 8000 / 4},
        {"the cell 128 over", 128 * 4096, 0, 4000 / 4},
        {"the cell before the first", -4096, 0, 12000 / 4},
        {"between the last and the first", 127 * 4096 + 1024, 0, (12000 + 4000) / 2 / 4},
        {"a row 128 down", 0, 128 * 4096, 4000 / 4},
    };
    // The cells wrap in both directions: -4096 is cell -1 and reads column 127, and 128 cells on
    // is the first one again.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, N::samplePacked(*map, c.u, c.v)) << c.what;
}

TEST_F(PGSoftwareNoisemakerTest, heightSumsOneSampleOfEachMapSixteenTimesFinerTimesStrength)
{
    for (int octaves : {4, 8, 16})
    {
        SCOPED_TRACE(octaves);
        parameters.setInt(PGParameters::P_OCTAVES, octaves);
        parameters.setFloat(PGParameters::P_STRENGTH, 3.0f);
        N noise(17, 17, &parameters, nullptr);
        noise.calcNoise(25.0f);
        for (const auto& point : {std::make_pair(0, 0), std::make_pair(5000, -70000), std::make_pair(-1, 123456789)})
        {
            std::int32_t sum = 0;
            // Kept in 64 bits because 123456789 * 256 is already 31604937984. Taking the low 32
            // bits for each sample gives the wrapped coordinate without a signed overflow.
            std::int64_t u = point.first;
            std::int64_t v = point.second;
            for (int map = 0; map < octaves / 4; ++map)
            {
                // Each further map is read at coordinates 16 times larger, so its pattern repeats
                // 16 times as often over the same water.
                sum += N::samplePacked(noise.getPackedMap(map), std::int32_t(u & 0xffffffff), std::int32_t(v & 0xffffffff));
                u *= 16;
                v *= 16;
            }
            // The sum has 14 fraction bits; dividing by 16384 brings it back to a plain number
            // before the strength counts.
            EXPECT_FLOAT_EQ(3.0f * sum / 16384.0f, noise.getHeightAt(point.first, point.second));
        }
    }
}

TEST_F(PGSoftwareNoisemakerTest, gridsBelowTwoByTwoAreMadeTwoByTwo)
{
    for (const auto& size : {std::make_pair(0, 0), std::make_pair(1, 7), std::make_pair(-5, 2)})
    {
        N noise(size.first, size.second, &parameters, nullptr);
        noise.prepareVertices(squareRange(), 25.0f);
        // Each side is raised on its own: 1 by 7 becomes 2 by 7 with 14 vertices, -5 by 2 becomes
        // 2 by 2 with four.
        const std::size_t expected = std::size_t(std::max(2, size.first)) * std::size_t(std::max(2, size.second));
        ASSERT_EQ(expected, noise.getVertices().size());
        // With two or more vertices a side, the last one lies exactly on the far edge of the
        // range, at x = 100 and u = 1.
        EXPECT_FLOAT_EQ(100.0f, noise.getVertices().back().x);
        EXPECT_FLOAT_EQ(1.0f, noise.getVertices().back().u);
    }
}

TEST_F(PGSoftwareNoisemakerTest, constructionLaysTheGridsNormalsAndTextureCoordinates)
{
    const N noise(5, 3, &parameters, nullptr);
    ASSERT_EQ(15u, noise.getVertices().size());
    // Without a root there are no effects, but the grid is still built.
    EXPECT_FALSE(noise.isEnabled());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const PGVertex& vertex = noise.getVertices()[y * 5 + x];
            EXPECT_EQ(Ogre::Vector3(0, 1, 0), Ogre::Vector3(vertex.nx, vertex.ny, vertex.nz));
            // Five columns make four steps, so u runs 0, 0.25, 0.5, 0.75, 1 and reaches both ends.
            EXPECT_FLOAT_EQ(x / 4.0f, vertex.u);
            EXPECT_FLOAT_EQ(y / 2.0f, vertex.v);
        }
}

TEST_F(PGSoftwareNoisemakerTest, verticesLieOnTheBilinearGridOverTheRangesWaterWithTheirHeights)
{
    // Every part of the range times 2 is the same projective map: the grid
    // must divide by w.
    for (float w : {1.0f, 2.0f})
    {
        SCOPED_TRACE(w);
        N noise(9, 5, &parameters, nullptr);
        ASSERT_TRUE(noise.prepareVertices(squareRange(w), 25.0f));
        const Ogre::Vector3 corners[4] = {{-100, 0, -100}, {100, 0, -100}, {-100, 0, 100}, {100, 0, 100}};
        for (int k = 0; k < 4; ++k)
        {
            // Row k / 2 and column k % 2: k = 2 is the corner at x = -100, z = 100. Corners are
            // kept before the division by w, so the checks divide.
            const Ogre::Vector4& corner = noise.getCorner(k / 2, k % 2);
            EXPECT_NEAR(corners[k].x, corner.x / corner.w, 1e-3f) << k;
            EXPECT_NEAR(0.0f, corner.y, 1e-3f) << k;
            EXPECT_NEAR(corners[k].z, corner.z / corner.w, 1e-3f) << k;
        }
        // Noise units for one unit of water at the default scale of 0.38, about 778.
        const float s = 0.38f * 2048.0f;
        bool someHeight = false;
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 9; ++i)
            {
                const PGVertex& vertex = noise.getVertices()[j * 9 + i];
                EXPECT_NEAR(-100.0f + 200.0f * i / 8.0f, vertex.x, 1e-3f) << i << ", " << j;
                EXPECT_NEAR(-100.0f + 200.0f * j / 4.0f, vertex.z, 1e-3f) << i << ", " << j;
                someHeight = someHeight || vertex.y != 0.0f;
                if (i == 0 || j == 0 || i == 8 || j == 4)
                {
                    // Border vertices lack a neighbour on one side and keep the sampled height, so
                    // they can be compared exactly; the inner ones are smoothed.
                    EXPECT_EQ(noise.getHeightAt(int(vertex.x * s), int(vertex.z * s)), vertex.y) << i << ", " << j;
                }
            }
        EXPECT_TRUE(someHeight);
    }
}

TEST_F(PGSoftwareNoisemakerTest, innerHeightsAreSmoothedInPlaceRowByRow)
{
    // Four by three vertices: two inner ones, the second reading the first
    // already smoothed.
    N noise(4, 3, &parameters, nullptr);
    noise.prepareVertices(squareRange(), 25.0f);
    const float s = 0.38f * 2048.0f;
    // Samples the noise again at the vertex's place, because the smoothed height has already
    // replaced the raw one in the vertex.
    const auto raw = [&](int i, int j) {
        const PGVertex& vertex = noise.getVertices()[j * 4 + i];
        return noise.getHeightAt(int(vertex.x * s), int(vertex.z * s));
    };
    const float first = (raw(1, 0) + raw(1, 2) + raw(2, 1) + raw(0, 1) + raw(1, 1)) * 0.2f;
    // The left neighbour is the smoothed value and not the raw one, so a pass through a copy of
    // the heights, or from right to left, would give another result.
    const float second = (raw(2, 0) + raw(2, 2) + raw(3, 1) + first + raw(2, 1)) * 0.2f;
    EXPECT_FLOAT_EQ(first, noise.getVertices()[5].y);
    EXPECT_FLOAT_EQ(second, noise.getVertices()[6].y);
    // Guards against a pass that changes nothing.
    EXPECT_NE(raw(1, 1), noise.getVertices()[5].y);
}

TEST_F(PGSoftwareNoisemakerTest, withoutDisplaceEveryHeightIsZero)
{
    parameters.setBool(PGParameters::P_DISPLACE, false);
    N noise(9, 5, &parameters, nullptr);
    noise.prepareVertices(squareRange(), 25.0f);
    for (const PGVertex& vertex : noise.getVertices())
        EXPECT_EQ(0.0f, vertex.y);
    // Displacing concerns the grid alone; the noise is still computed and can still be asked for
    // its height.
    EXPECT_NE(0.0f, noise.getHeightAt(1000, 1000));
}

TEST_F(PGSoftwareNoisemakerTest, hostileParametersAndRangesGiveNumbersNotFaults)
{
    // Scripts set these values; a degenerate projector gives such ranges.
    struct Case
    {
        float falloff, speed, scale;
        Ogre::Matrix4 range;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {-1.0f, 1.4f, 0.38f, squareRange()},
        {-0.999f, 1.4f, 0.38f, squareRange()},
        {0.607f, 1e30f, 0.38f, squareRange()},
        {std::nanf(""), inf, inf, squareRange()},
        {0.607f, 1.4f, 1e9f, squareRange()},
        {0.607f, 1.4f, 0.38f, Ogre::Matrix4::ZERO},
        {0.607f, 1.4f, 0.38f, squareRange(inf)},
    };
    for (const Case& c : cases)
    {
        parameters.setFloat(PGParameters::P_FALLOFF, c.falloff);
        parameters.setFloat(PGParameters::P_ANIM_SPEED, c.speed);
        parameters.setFloat(PGParameters::P_SCALE, c.scale);
        parameters.setInt(PGParameters::P_OCTAVES, 16);
        N noise(9, 5, &parameters, nullptr);
        // Several frames, because the smoothed step carries over from one to the next. It also
        // carries over from case to case, so a step spoilt by an infinite speed would show in the
        // later cases.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_TRUE(noise.prepareVertices(c.range, 25.0f));
        // A comparison with a NaN is false, so this fails for a NaN amplitude as well as for one
        // that is too large.
        for (int octave = 0; octave < 16; ++octave)
            EXPECT_LE(std::fabs(noise.getAmplitude(octave)), 1.0f);
        EXPECT_TRUE(std::isfinite(noise.getTime()));
    }
}

TEST_F(PGSoftwareNoisemakerTest, noiseLevelsOffsetTheLowSixteenBitsAndAverageDownToOneTexel)
{
    auto map = std::make_unique<N::PackedMap>();
    map->fill(0);
    struct Case
    {
        std::int32_t value;
        std::uint16_t texel;
    };
    // Only the low 16 bits count, read as a signed number and raised by 32768: 70000 leaves 4464
    // and gives 37232, while 65535 reads as -1 and gives 32767.
    const Case cases[] = {{0, 32768}, {-1, 32767}, {65535, 32767}, {1, 32769}, {32767, 65535}, {-32768, 0}, {70000, 37232}};
    for (int k = 0; k < 7; ++k)
        (*map)[256 + k] = cases[k].value;   // row 2
    // Two blocks of the second level: 4, 8, 12, 16 and -1, -2, -3, -4.
    const std::int32_t block[2][4] = {{4, 8, 12, 16}, {-1, -2, -3, -4}};
    // The blocks start at even columns and an even row, 20 and 22 in row 10, so each shrinks to
    // one texel: columns 10 and 11 of row 5.
    for (int b = 0; b < 2; ++b)
    {
        const int x = 20 + 2 * b;
        (*map)[128 * 10 + x] = block[b][0];
        (*map)[128 * 10 + x + 1] = block[b][1];
        (*map)[128 * 11 + x] = block[b][2];
        (*map)[128 * 11 + x + 1] = block[b][3];
    }
    const std::vector<N::Level> levels = N::noiseLevels(*map);
    // 128 halves seven times to reach 1, which makes eight levels with the first.
    ASSERT_EQ(8u, levels.size());
    for (std::size_t level = 0; level < levels.size(); ++level)
        EXPECT_EQ(std::size_t(128 >> level) * std::size_t(128 >> level), levels[level].size()) << level;
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(cases[k].texel, levels[0][256 + k]) << cases[k].value;
    // (4 + 8 + 12 + 16) >> 2 is 10, and the offset of 32768 is still there once.
    EXPECT_EQ(32768 + 10, levels[1][64 * 5 + 10]);
    // The average shifts arithmetically: -10 >> 2 is -3.
    EXPECT_EQ(32768 - 3, levels[1][64 * 5 + 11]);
    // A block of zeros stays at the offset, so averaging does not shift the middle level.
    EXPECT_EQ(32768, levels[1][0]);
}
