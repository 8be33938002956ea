// One explosion manager step over many running explosions of three effects
// each: 1000 explosions must step at most 11 times the effects and take at
// most 14 times the time of 100.  The effects count their own steps, so the
// growth of the work done is read beside the time ("effectUpdates").

#include "ObjectAttribute.h"
#include "QMCC.h"
#include "TLExplosion.h"
#include "TLExplosionManager.h"
#include "UnitTestScene.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{
std::uint64_t gEffectUpdates = 0;

// Runs without end and does nothing but count its steps.
class CountingEffect : public TLExplosionEffect
{
public:
    using TLExplosionEffect::TLExplosionEffect;
    void _notifyUpdate(std::uint32_t) override { ++gEffectUpdates; }
    bool isFinished() const override { return false; }
};

class CountingFactory : public ExplosionEffectFactory
{
public:
    CountingFactory() : ExplosionEffectFactory("Counting") {}
    TLExplosionEffectRef createEffect(const ObjectAttributeRef& description, TLExplosion& explosion) override
    {
        return TLExplosionEffectRef(new CountingEffect(description, explosion));
    }
};

// Every explosion is built wherever it lies, as in a network battle.
class NetworkHost : public FakeUnitHost
{
public:
    bool hasNetClient() const override { return true; }
};

std::string effect(const char* name, int start)
{
    return std::string("<object name=\"") + name + "\"><string name=\"Type\" value=\"Counting\" />"
           "<integer name=\"Start\" value=\"" + std::to_string(start) + "\" />"
           "<integer name=\"Duration\" value=\"2000000000\" /></object>";
}

struct ExplosionWorld
{
    ExplosionWorld()
    {
        TLUnitHost::install(&host);
        host.config->getOrCreateByPath(AttributePath("TLevel.ExplosionsEnabled"), ATTR_BOOLEAN)->fromString("true");
        templates = ObjectAttributeRef(QMCC::parseText(
            "<?xml version=\"1.0\" ?><root><object name=\"Explosions\"><object name=\"Bench\">"
            "<object name=\"Effects\">" + effect("A", 0) + effect("B", 1) + effect("C", 2) +
            "</object></object></object></root>"));
    }
    static ExplosionWorld& get()
    {
        static ExplosionWorld world;
        return world;
    }

    std::unique_ptr<TLExplosionManager> make(int count)
    {
        auto manager = std::make_unique<TLExplosionManager>(templates, scene.root());
        manager->registerEffectFactory(ExplosionEffectFactoryRef(new CountingFactory()));
        for (int i = 0; i < count; ++i)
            manager->createExplosion("Bench", Ogre::Vector3(static_cast<float>(i), 0.0f, 0.0f), nullptr, "", 1.0f,
                                     false, -1);
        // Past the last start: every effect runs.
        for (int i = 0; i < 3; ++i)
            manager->update();
        return manager;
    }

    UnitTestScene scene;
    NetworkHost host;
    ObjectAttributeRef templates;
};

void BM_ExplosionManagerUpdate(benchmark::State& state)
{
    ExplosionWorld& world = ExplosionWorld::get();
    const std::unique_ptr<TLExplosionManager> manager = world.make(static_cast<int>(state.range(0)));
    gEffectUpdates = 0;
    for (auto _ : state)
        manager->update();
    state.counters["explosions"] = static_cast<double>(manager->getExplosions().size());
    state.counters["effectUpdates"] =
        static_cast<double>(gEffectUpdates) / static_cast<double>(state.iterations());
}
}

BENCHMARK(BM_ExplosionManagerUpdate)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
