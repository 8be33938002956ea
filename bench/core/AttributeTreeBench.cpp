// Building a data tree and looking values up by dotted path: what every
// configuration read and save game does.
#include "ObjectAttribute.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// 100 sections × 100 groups × 10 leaves = 100,000 leaves (plus 10,100 objects).
ObjectAttributeRef buildTree()
{
    ObjectAttributeRef root = makeObjectAttribute("root");
    for (int s = 0; s < 100; ++s)
    {
        // The true argument asks getChildObject to create the missing object, so one call both
        // adds the section and returns it for filling.
        ObjectAttributeRef section = getChildObject(root, "Section" + std::to_string(s), true);
        for (int g = 0; g < 100; ++g)
        {
            ObjectAttributeRef group = getChildObject(section, "Group" + std::to_string(g), true);
            for (int v = 0; v < 10; ++v)
                group->createChild(v % 2 ? ATTR_INTEGER : ATTR_FLOAT, "Value" + std::to_string(v));
        }
    }
    return root;
}

void BM_BuildTree100k(benchmark::State& state)
{
    for (auto _ : state)
    {
        // root goes out of scope on every pass, so releasing the tree is timed along with building
        // it.
        ObjectAttributeRef root = buildTree();
        benchmark::DoNotOptimize(root.get());
    }
    // Counts leaves only; the 10,100 objects are built in the same time but not reported as items.
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_BuildTree100k)->Unit(benchmark::kMillisecond);

void BM_DottedPathLookups1M(benchmark::State& state)
{
    ObjectAttributeRef root = buildTree();
    std::vector<AttributePath> paths;
    // Paths are built before timing starts, so the loop measures lookup alone. For example, i =
    // 123 gives Section23.Group61.Value3. All three parts depend on i % 100, so the 1000 entries
    // name 100 distinct leaves, each present in the tree.
    for (int i = 0; i < 1000; ++i)
        paths.emplace_back("Section" + std::to_string(i % 100) + ".Group" + std::to_string((i * 7) % 100)
                           + ".Value" + std::to_string(i % 10));
    for (auto _ : state)
    {
        int found = 0;
        for (int n = 0; n < 1000000; ++n)
            found += root->findByPath(paths[n % paths.size()]) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_DottedPathLookups1M)->Unit(benchmark::kMillisecond);
}
