// One rendered frame of 50 sample cruisers, their small fixed parts merged
// by material (option on) or left out (off), both measured in one run.  With
// the option on each cruiser within 400 of the camera draws exactly two
// batches more (one per material of its parts) and every cruiser beyond
// draws none more; the run stops with an error otherwise.  The two frame
// times give the cost of the merged parts.  Run under a display (xvfb-run).
#include "TLUnitManager.h"
#include "UnitMeshBatch.h"
#include "UnitWindowScene.h"

#include <OgreRenderWindow.h>

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int CRUISERS = 50;
constexpr int NEAR_CRUISERS = 10;
const Ogre::Vector3 EYE(0, 80, 0);

// Near cruisers from 200 to 362 ahead of the camera, the others from 450
// out to beyond 2000: all of them in view.
Ogre::Vector3 placeOf(int index)
{
    const float side = index % 2 == 0 ? -10.0f : 10.0f;
    if (index < NEAR_CRUISERS)
        return Ogre::Vector3(-200.0f - 18.0f * float(index), 0.0f, side);
    return Ogre::Vector3(-450.0f - 40.0f * float(index - NEAR_CRUISERS), 0.0f, 3.0f * side);
}

std::optional<std::size_t>& batchesWithoutMerging()
{
    static std::optional<std::size_t> batches;
    return batches;
}

void cruiserFrame(benchmark::State& state)
{
    const bool merged = state.range(0) != 0;
    GuiTestWindow::Options options;
    options.pluginFolder = QM_OGRE_PLUGIN_FOLDER;
    GuiTestWindow window(options);
    if (!window.available())
    {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    UnitWindowScene scene(window);
    scene.setOption("UnitDPortsEnabled", merged);
    scene.look(EYE, Ogre::Vector3(-300, 0, 0));
    TLUnitManager manager(makeObjectAttribute("UnitManager"), window.sceneManager(),
                          window.sceneManager()->getRootSceneNode());
    std::vector<TLUnitRef> fleet;
    int near = 0;
    for (int i = 0; i < CRUISERS; ++i)
    {
        fleet.push_back(manager.instantiate(window.sceneManager()->getRootSceneNode(), "SampleCruiser",
                                            "Cruiser" + std::to_string(i), true));
        if (!fleet.back())
        {
            state.SkipWithError("the sample cruiser cannot be built");
            return;
        }
        fleet.back()->setPosition(placeOf(i));
        near += EYE.distance(placeOf(i)) < 400.0f ? 1 : 0;
    }
    const auto frame = [&] {
        for (const TLUnitRef& unit : fleet)
            unit->graphUpdate();
        window.frame();
    };
    // The first frames load what the cruisers show.
    for (int i = 0; i < 3; ++i)
        frame();
    for (auto _ : state)
        frame();
    const std::size_t batches = window.engine.window->getStatistics().batchCount;
    state.counters["batches"] = double(batches);
    state.counters["near"] = near;
    if (!merged)
    {
        batchesWithoutMerging() = batches;
        return;
    }
    if (!batchesWithoutMerging())
        state.SkipWithError("the frame without merged parts was not measured first");
    else if (batches != *batchesWithoutMerging() + 2u * std::size_t(near))
        state.SkipWithError(("merged parts drew " + std::to_string(batches) + " batches against " +
                             std::to_string(*batchesWithoutMerging()) + " without, not two more per near cruiser")
                                .c_str());
}
}

BENCHMARK(cruiserFrame)->ArgName("merged")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
