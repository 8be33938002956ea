// Restoring a 10 MB data tree against TinyXML's own parse of the same file,
// and a tree of a few hundred bytes, the size of most inputs a fuzz run reads.
#include "BenchFolder.h"
#include "QMCC.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <filesystem>

namespace
{
// About 10 MB of XML: units with a mix of every leaf type, two levels deep.
const std::string& treeFile()
{
    // Static, so the folder and its file outlive this call and serve every benchmark that asks for
    // them. It must be declared before path, whose initialiser writes into it.
    static BenchFolder folder("bench_tree");
    static const std::string path = [] {
        ObjectAttributeRef root = makeObjectAttribute("Units");
        const std::string file = folder.path("tree.xml");
        // The size is known only after a save, so each pass adds 2000 units to the same root,
        // saves the whole tree and measures the file again. The first pass runs because there is
        // no file yet; the loop ends once the file reaches 10,485,760 bytes.
        for (int unit = 0; std::filesystem::exists(file) ? std::filesystem::file_size(file) < 10u << 20 : true;
             unit += 2000)
        {
            for (int i = unit; i < unit + 2000; ++i)
            {
                // Values derive from i alone, so every run writes the same data: unit 2000 gets
                // Destroyer_11, crew 200, speed 740, alive true and position (3000, -500, 2000).
                ObjectAttributeRef u = getChildObject(root, "Unit" + std::to_string(i), true);
                getChildAttribute<StringAttribute>(u, "Template", true)->setValue("Destroyer_" + std::to_string(i % 17));
                getChildAttribute<IntegerAttribute>(u, "Crew", true)->setValue(i % 300);
                getChildAttribute<FloatAttribute>(u, "Speed", true)->setValue(i * 0.37);
                getChildAttribute<BooleanAttribute>(u, "Alive", true)->setValue(i % 3 != 0);
                getChildAttribute<WideStringAttribute>(u, "Title", true)->setValue(u"Ship name");
                ObjectAttributeRef pos = getChildObject(u, "Position", true);
                getChildAttribute<FloatAttribute>(pos, "X", true)->setValue(i * 1.5);
                getChildAttribute<FloatAttribute>(pos, "Y", true)->setValue(-i * 0.25);
                getChildAttribute<FloatAttribute>(pos, "Z", true)->setValue(i);
            }
            QMCC::saveTree(file, root);
        }
        return file;
    }();
    return path;
}

void restoreObject(benchmark::State& state)
{
    // The first call generates the file, which is slow, so it has to stay ahead of the timed loop.
    const std::string& file = treeFile();
    for (auto _ : state)
    {
        // The tree is released at the end of each pass, so the time covers restoring and freeing
        // it.
        AttributeRef tree = QMCC::restoreObject(file);
        if (!tree)
            state.SkipWithError("restore failed");
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
}

void restoreSmallObject(benchmark::State& state)
{
    // The library may call this function several times while it settles on an iteration count; the
    // static folder is then reused and the small file written again with the same content.
    static BenchFolder folder("bench_small_tree");
    const std::string file = folder.path("small.xml");
    ObjectAttributeRef root = makeObjectAttribute("Unit");
    getChildAttribute<StringAttribute>(root, "Template", true)->setValue("Destroyer_1");
    getChildAttribute<IntegerAttribute>(root, "Crew", true)->setValue(120);
    QMCC::saveTree(file, root);
    for (auto _ : state)
    {
        AttributeRef tree = QMCC::restoreObject(file);
        if (!tree)
            state.SkipWithError("restore failed");
        benchmark::DoNotOptimize(tree.get());
    }
}

void tinyXmlLoadFile(benchmark::State& state)
{
    const std::string& file = treeFile();
    for (auto _ : state)
    {
        // A new document per pass keeps nodes from piling up and puts its destruction inside the
        // timing, as in restoreObject.
        TiXmlDocument document;
        if (!document.LoadFile(file.c_str()))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
}
}

BENCHMARK(restoreObject)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreSmallObject)->Unit(benchmark::kMicrosecond);
BENCHMARK(tinyXmlLoadFile)->Unit(benchmark::kMillisecond);
