// One "Gravity" step over many falling bodies (bombs, wrecks and debris by
// turns): 500 bodies must cost at most 12 times 50.  The share of the 0.03 s
// logic step is the time per iteration over 30 ms.

#include "ModelTestScene.h"
#include "TLGravityUnitController.h"
#include "TLUnitTemplateInfo.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// The windowless engine and a scene for the bodies, made once.  The test
// host's ground is open sea everywhere, so the debris never comes to rest.
struct FallWorld
{
    FallWorld() { bomb.ExploPower = 300.0f; }

    static FallWorld& get()
    {
        static FallWorld world;
        return world;
    }

    std::vector<TLUnitRef> drop(int count)
    {
        std::vector<TLUnitRef> bodies;
        for (int i = 0; i < count; ++i)
        {
            TLUnitRef body(new TLUnit("fall" + std::to_string(count) + "_" + std::to_string(i),
                                      makeObjectAttribute("plain"), engine.scene->getRootSceneNode()));
            const float f = static_cast<float>(i);
            body->setPosition(Ogre::Vector3(f * 10.0f, 3000.0f, -f * 7.0f));
            body->Speed = Ogre::Vector3(80.0f, 0.0f, 20.0f);
            body->setTemplateParams(&bomb);
            switch (i % 3)
            {
            case 0:
                body->Flags = TLUnit::UF_DROPPED_ROUND;
                body->RandomNumber = i % 2 == 0 ? 0.5f : -0.5f;
                body->MissVector = Ogre::Vector3(3.0f, 0.0f, -2.0f);
                break;
            case 1:
                body->Flags = TLUnit::UF_IS_PLANE;
                body->setRotation(20.0f, -10.0f, 5.0f);
                break;
            default:
                body->TemplateName = "debris_unit";
                body->setRotation(40.0f, 30.0f, -20.0f);
                break;
            }
            body->setController(&gravity);
            bodies.push_back(body);
        }
        return bodies;
    }

    ModelTestScene engine;
    TLUnitTemplateInfo bomb;
    TLGravityUnitController gravity;
};

void BM_GravityStep(benchmark::State& state)
{
    FallWorld& world = FallWorld::get();
    std::vector<TLUnitRef> bodies = world.drop(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const TLUnitRef& body : bodies)
        {
            // The lifetime count walks through the early steps' special cases
            // and then stays past them, as a long fall does.
            body->LifetimeFramesCount = body->LifetimeFramesCount < 400 ? body->LifetimeFramesCount + 1 : 200;
            world.gravity.update(body.get(), 0.02f);
        }
    benchmark::DoNotOptimize(bodies.front()->getPosition());
    state.counters["bodies"] = static_cast<double>(bodies.size());
}
}

BENCHMARK(BM_GravityStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
