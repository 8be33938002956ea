// The sample battle's frame in the staged game's 1024 × 768 window, each
// case one game of the battle, both in one run of the program:
// - frameByFeature: the frame taken apart by what it shows.  The battle
//   runs on while blocks of frames are drawn with everything shown and with
//   one feature left out in turn (sky, sea with its reflection, clouds,
//   coast, forests, units, effects, panels), the blocks interleaved so that
//   each feature is measured over the same stretch of the battle.  A
//   feature's counter is what leaving it out saves of a frame, in ms; the
//   sea's reflection draws the others again, so what they save includes
//   their share of it, and the counters overlap.
// - worstFrame: four minutes of the battle at the staged game's frame time,
//   every frame timed, by the clock and by this thread's processor time:
//   the worst frame may cost at most twice the median.
// Leaving a feature out only stops it being drawn; the battle steps as it
// would.  Run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/tacticlevel/bench_battle_frame

#include "WorldBenchGame.h"

#include "TLExplosionManager.h"
#include "TLForest.h"
#include "TLStaticObjectManager.h"
#include "TLUnitManager.h"
#include "TLWeather.h"

#include <OgreMovableObject.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>
#include <OgreViewport.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr std::uint32_t SEED = 20;
// The first frames load what the view shows; they are not a frame's cost.
constexpr int WARM_UP_FRAMES = 30;
constexpr int ROUNDS = 6;
constexpr int BLOCK_FRAMES = 20;
constexpr std::uint32_t BATTLE_MS = 4 * 60 * 1000;
// Over the fleets towards the island, as a player watches the fight.
const Ogre::Vector3 EYE(4200.0f, 250.0f, 1200.0f);
const Ogre::Vector3 TARGET(0.0f, 100.0f, 0.0f);

enum Feature
{
    SKY,
    SEA,
    CLOUDS,
    COAST,
    FORESTS,
    UNITS,
    EFFECTS,
    PANELS,
    FEATURE_COUNT,
    REST = FEATURE_COUNT
};
const char* const FEATURE_NAMES[FEATURE_COUNT] = {"sky ms",     "sea and reflection ms", "clouds ms",  "coast ms",
                                                  "forests ms", "units ms",              "effects ms", "panels ms"};

// The render queues the level's world puts each feature in.
Feature featureOfQueue(std::uint8_t queue)
{
    switch (queue)
    {
    case 23: case 29: case 95: case 98: case 99: return SKY;   // dome, sun, its flares and their probes
    case 8: case 20: case 25: return SEA;                      // bottom, water discs, horizon
    case 55: return CLOUDS;
    case 30: case 44: return COAST;                            // waves, rivers, the coast line
    case 85: return FORESTS;                                   // the trees' shadows
    case 89: case 91: return EFFECTS;                          // bomb paths, tracers
    default: return REST;
    }
}

bool isEffect(const Ogre::MovableObject& object)
{
    const std::string& type = object.getMovableType();
    return type == "ParticleSystem" || type == "BillboardSet" || type == "BillboardChain" || type == "RibbonTrail";
}

Feature featureOf(const Ogre::MovableObject& object, bool underUnit)
{
    const Feature byQueue = featureOfQueue(object.getRenderQueueGroup());
    if (byQueue != REST)
        return byQueue;
    if (isEffect(object))
        return EFFECTS;
    if (underUnit)
        return UNITS;
    if (dynamic_cast<const TLForest*>(&object) != nullptr)
        return FORESTS;
    return REST;
}

// Keeps the objects of a feature left out from every camera's picture.  It
// stands in each object's listener chain: another listener the object had,
// or gets later, still hears everything.
class FeatureSwitch : public Ogre::MovableObject::Listener
{
public:
    FeatureSwitch() { mShown.fill(true); }

    // Every object of the scene sorted, those sorted before as they were.
    void sortScene(Ogre::SceneManager& scene, const TLUnitManager* units)
    {
        std::vector<const Ogre::Node*> unitNodes;
        if (units != nullptr)
            for (const TLUnitRef& unit : units->getUpdateList())
                if (unit->getSceneNode() != nullptr)
                    unitNodes.push_back(unit->getSceneNode());
        std::sort(unitNodes.begin(), unitNodes.end());
        sortBelow(*scene.getRootSceneNode(), unitNodes, false);
    }

    void show(Feature feature, bool shown) { mShown[feature] = shown; }

    bool objectRendering(const Ogre::MovableObject* object, const Ogre::Camera* camera) override
    {
        const auto it = mObjects.find(object);
        if (it == mObjects.end())
            return true;
        if (it->second.feature != REST && !mShown[it->second.feature])
            return false;
        return it->second.previous == nullptr || it->second.previous->objectRendering(object, camera);
    }
    void objectDestroyed(Ogre::MovableObject* object) override
    {
        const auto it = mObjects.find(object);
        if (it == mObjects.end())
            return;
        Ogre::MovableObject::Listener* previous = it->second.previous;
        mObjects.erase(it);
        if (previous != nullptr)
            previous->objectDestroyed(object);
    }
    void objectAttached(Ogre::MovableObject* object) override
    {
        if (Ogre::MovableObject::Listener* previous = previousOf(object))
            previous->objectAttached(object);
    }
    void objectDetached(Ogre::MovableObject* object) override
    {
        if (Ogre::MovableObject::Listener* previous = previousOf(object))
            previous->objectDetached(object);
    }
    void objectMoved(Ogre::MovableObject* object) override
    {
        if (Ogre::MovableObject::Listener* previous = previousOf(object))
            previous->objectMoved(object);
    }
    const Ogre::LightList* objectQueryLights(const Ogre::MovableObject* object) override
    {
        Ogre::MovableObject::Listener* previous = previousOf(object);
        return previous != nullptr ? previous->objectQueryLights(object) : nullptr;
    }

private:
    struct Entry
    {
        Feature feature = REST;
        Ogre::MovableObject::Listener* previous = nullptr;
    };

    Ogre::MovableObject::Listener* previousOf(const Ogre::MovableObject* object) const
    {
        const auto it = mObjects.find(object);
        return it != mObjects.end() ? it->second.previous : nullptr;
    }

    void sortBelow(const Ogre::SceneNode& node, const std::vector<const Ogre::Node*>& unitNodes, bool underUnit)
    {
        underUnit = underUnit || std::binary_search(unitNodes.begin(), unitNodes.end(), &node);
        for (Ogre::MovableObject* object : node.getAttachedObjects())
            sortObject(*object, underUnit);
        for (const Ogre::Node* child : node.getChildren())
            if (const auto* childNode = dynamic_cast<const Ogre::SceneNode*>(child))
                sortBelow(*childNode, unitNodes, underUnit);
    }

    void sortObject(Ogre::MovableObject& object, bool underUnit)
    {
        // An object that now lives where a destroyed one lived is new.
        if (object.getListener() == this && mObjects.count(&object) != 0)
            return;
        Entry entry;
        entry.feature = featureOf(object, underUnit);
        entry.previous = object.getListener() == this ? nullptr : object.getListener();
        mObjects[&object] = entry;
        if (object.getListener() != this)
            object.setListener(this);
    }

    std::map<const Ogre::MovableObject*, Entry> mObjects;
    std::array<bool, FEATURE_COUNT> mShown{};
};

// The sea's reflection is a picture of its own, drawn before the window's.
void showReflection(bool shown)
{
    Ogre::RenderSystem* system = Ogre::Root::getSingleton().getRenderSystem();
    if (Ogre::RenderTarget* reflection = system != nullptr ? system->getRenderTarget("Reflection") : nullptr)
        reflection->setActive(shown);
}

void show(StagedGame& game, FeatureSwitch& features, int feature, bool shown)
{
    if (feature < 0)
        return;
    features.show(static_cast<Feature>(feature), shown);
    if (feature == SEA)
        showReflection(shown);
    if (feature == PANELS)
        if (Ogre::Viewport* view = game.level->getCamera()->getViewport())
            view->setOverlaysEnabled(shown);
}

// The sample configuration's world, clouds included (the staged game
// leaves them out for its pictures' probes).
void everythingOn(StagedGame& game)
{
    world_views::setLevelOption<BooleanAttribute>(game, "ShowClouds", true);
    world_views::setLevelOption<BooleanAttribute>(game, "ShowCoast", true);
    world_views::setLevelOption<BooleanAttribute>(game, "ShowTrees", true);
    world_views::setLevelOption<BooleanAttribute>(game, "HaveHouses", true);
    world_views::setLevelOption<BooleanAttribute>(game, "ExplosionsEnabled", true);
    TLExplosionManager::resetRunSettings();
    TLStaticObjectManager::resetRunSettings();
    TLWeather::resetRunSettings();
}

bool startBattle(benchmark::State& state, StagedGame& game)
{
    if (!world_bench::canRun(state, game))
        return false;
    everythingOn(game);
    sample_fight::startMission(game, "sample_battle.mis", SEED);
    look(*game.level->getCamera(), EYE, TARGET);
    return true;
}

// `frames` frames drawn; their seconds, or a negative number when the
// battle ended first.
double timedFrames(StagedGame& game, int frames)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        if (!game.frame())
            return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void frameByFeature(benchmark::State& state)
{
    // Made first: the game's objects still call it while they go.
    FeatureSwitch features;
    StagedGame game;
    if (!startBattle(state, game))
        return;
    for (int i = 0; i < WARM_UP_FRAMES; ++i)
        game.frame();
    // Index 0 is everything shown; index f + 1 is feature f left out.
    std::array<double, FEATURE_COUNT + 1> seconds{};
    for (auto _ : state)
        for (int round = 0; round < ROUNDS; ++round)
            for (int left = -1; left < FEATURE_COUNT; ++left)
            {
                features.sortScene(*game.level->getSceneManager(), game.level->getUnitManager());
                show(game, features, left, false);
                const double spent = timedFrames(game, BLOCK_FRAMES);
                show(game, features, left, true);
                if (spent < 0.0)
                {
                    state.SkipWithError("the battle ended before its frames were drawn");
                    return;
                }
                seconds[left + 1] += spent;
            }
    const double frames = double(ROUNDS) * BLOCK_FRAMES * double(state.iterations());
    state.counters["frame ms"] = 1000.0 * seconds[0] / frames;
    for (int f = 0; f < FEATURE_COUNT; ++f)
        state.counters[FEATURE_NAMES[f]] = 1000.0 * (seconds[0] - seconds[f + 1]) / frames;
    world_bench::keepPicture(game, "frameByFeature");
    game.deactivate();
}

// The processor time this thread has spent, in ms: on a machine shared
// with other work a frame may wait for the processor, which is no cost of
// its own.  The software renderer draws on this thread when it is told to
// use none of its own (LP_NUM_THREADS=0).
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return 1000.0 * double(now.tv_sec) + double(now.tv_nsec) / 1.0e6;
}

// The median, 99th percentile and worst of `values` under `name`, and where
// the worst lies (counted from the battle's first frame).
void reportFrames(benchmark::State& state, const std::string& name, std::vector<double> values, int offset)
{
    if (values.empty())
        return;
    const auto worst = std::max_element(values.begin(), values.end());
    const double worstMs = *worst;
    state.counters["worst " + name + " frame"] = double(worst - values.begin() + offset);
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    state.counters["median " + name + " ms"] = median;
    state.counters["99th percentile " + name + " ms"] = values[values.size() * 99 / 100];
    state.counters["worst " + name + " ms"] = worstMs;
    state.counters["worst/median " + name] = median > 0.0 ? worstMs / median : 0.0;
}

// What a frame did beyond drawing: the units listed after it and the log
// lines it wrote.
struct FrameTrace
{
    std::size_t units = 0;
    std::uintmax_t logEnd = 0;
};

FrameTrace traceOf(StagedGame& game)
{
    FrameTrace trace;
    if (const TLUnitManager* units = game.level->getUnitManager())
        trace.units = units->getUpdateList().size();
    std::error_code error;
    trace.logEnd = std::filesystem::file_size(game.installation.root / "Quillmar.log", error);
    return trace;
}

// The dearest frames by processor time, with what each did, on the error
// stream: what the counters cannot say.
void describeWorst(StagedGame& game, const std::vector<double>& processor, const std::vector<FrameTrace>& traces)
{
    std::vector<std::size_t> order(processor.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const std::size_t shown = std::min<std::size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(shown), order.end(),
                      [&](std::size_t a, std::size_t b) { return processor[a] > processor[b]; });
    const std::string log = game.installation.log();
    for (std::size_t k = 0; k < shown; ++k)
    {
        const std::size_t i = order[k];
        const FrameTrace& before = traces[i];
        const FrameTrace& after = traces[i + 1];
        std::cerr << "frame " << i + WARM_UP_FRAMES << ": " << processor[i] << " ms, units " << before.units << " -> "
                  << after.units << '\n';
        if (before.logEnd < after.logEnd && after.logEnd <= log.size())
            std::cerr << log.substr(std::size_t(before.logEnd), std::size_t(after.logEnd - before.logEnd));
    }
}

void worstFrame(benchmark::State& state)
{
    StagedGame game;
    if (!startBattle(state, game))
        return;
    const int frames = int(BATTLE_MS / game.frameMs);
    std::vector<double> wall;
    std::vector<double> processor;
    // One more than the frames measured: the state before the first.
    std::vector<FrameTrace> traces;
    for (auto _ : state)
        for (int i = 0; i < frames; ++i)
        {
            if (i == WARM_UP_FRAMES)
                traces.push_back(traceOf(game));
            const double before = threadMs();
            const double spent = timedFrames(game, 1);
            const double spentProcessor = threadMs() - before;
            if (spent < 0.0)
            {
                state.SkipWithError("the battle ended before its four minutes");
                return;
            }
            // The first frames load what the view shows, as any battle's do.
            if (i < WARM_UP_FRAMES)
                continue;
            processor.push_back(spentProcessor);
            wall.push_back(1000.0 * spent);
            traces.push_back(traceOf(game));
        }
    reportFrames(state, "wall", wall, WARM_UP_FRAMES);
    reportFrames(state, "processor", processor, WARM_UP_FRAMES);
    describeWorst(game, processor, traces);
    game.deactivate();
}
} // namespace

BENCHMARK(frameByFeature)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(worstFrame)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
