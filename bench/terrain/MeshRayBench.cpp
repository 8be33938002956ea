// A downward ray over mesh terrain must cost what lies under it, not the size
// of the piece: a generated piece of ten times the sample islet's area at the
// islet's triangle density (a quad of 200 x 200 units, two triangles) against
// one of the islet's size, the rays spread alike over both.  Run side by side with
//   scripts/bench-ratio.sh build/bench/terrain/bench_mesh_ray meshRay/area:1 meshRay/area:10
// "triangle_tests" and "nodes" count the octree's work per ray.

#include "TLTerrainOctree.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const float QUAD = 200.0f;
// The islet is six quads square.
const int ISLET_QUADS = 6;
const Ogre::AxisAlignedBox ROOT_BOX(Ogre::Vector3(-50000.0f), Ogre::Vector3(50000.0f));
const int RAYS = 256;

// A gently rolling ground of quads x quads, centred on the origin.
struct GeneratedGround
{
    explicit GeneratedGround(int quads) : side(float(quads) * QUAD)
    {
        const float origin = -side / 2.0f;
        const int row = quads + 1;
        for (int j = 0; j <= quads; ++j)
            for (int i = 0; i <= quads; ++i)
            {
                const float x = origin + float(i) * QUAD;
                const float z = origin + float(j) * QUAD;
                positions.emplace_back(x, 20.0f * std::sin(x * 0.003f) * std::cos(z * 0.002f), z);
            }
        for (int j = 0; j < quads; ++j)
            for (int i = 0; i < quads; ++i)
            {
                const auto a = std::uint32_t(j * row + i);
                const auto b = a + 1;
                const auto c = a + std::uint32_t(row);
                const auto d = c + 1;
                for (const TLTerrainTriangle& t : {TLTerrainTriangle{a, d, b}, TLTerrainTriangle{a, c, d}})
                    root.insert(SharedRef<TLTerrainTriangle>(new TLTerrainTriangle(t)), positions);
            }
    }

    float side;
    std::vector<Ogre::Vector3> positions;
    TLTerrainOctreeNode root{ROOT_BOX, nullptr};
};

void meshRay(benchmark::State& state)
{
    // Ten times the area: the side grows by the square root of ten.
    const int quads = int(std::lround(ISLET_QUADS * std::sqrt(double(state.range(0)))));
    const GeneratedGround ground(quads);
    // The rays fall on a 16 x 16 lattice over the whole piece.
    std::vector<Ogre::Ray> rays;
    for (int k = 0; k < RAYS; ++k)
    {
        const float u = (float(k % 16) + 0.37f) / 16.0f - 0.5f;
        const float v = (float(k / 16) + 0.61f) / 16.0f - 0.5f;
        rays.emplace_back(Ogre::Vector3(u * ground.side, 500.0f, v * ground.side), Ogre::Vector3::NEGATIVE_UNIT_Y);
    }
    TLOctreeQueryCount count;
    std::size_t queries = 0;
    for (auto _ : state)
        for (const Ogre::Ray& ray : rays)
        {
            benchmark::DoNotOptimize(ground.root.rayIntersect(ray, false, ground.positions, &count));
            ++queries;
        }
    state.counters["triangle_tests"] = double(count.triangles) / double(queries);
    state.counters["nodes"] = double(count.nodes) / double(queries);
    state.counters["triangles"] = double(quads * quads * 2);
}
}

BENCHMARK(meshRay)->ArgName("area")->Arg(1)->Arg(10);

BENCHMARK_MAIN();
