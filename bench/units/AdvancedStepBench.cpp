// One "DMPlaneAdvanced" step over many aircraft of ten aerodynamic
// components each: 500 aircraft must cost at most 12 times 50.  The share of
// the 0.03 s logic step is the time per iteration over 30 ms.

#include "ModelTestScene.h"
#include "TLAISupervisor.h"
#include "TLPlaneAdvancedDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "UnitTestScene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The last part is the tail and the other nine form the span. The offset of 4 in the z formula
// below centres exactly nine, so a new count needs a new offset.
constexpr int ADVANCED_BENCH_PARTS = 10;

// A wing polar from -10° to 14° and the windowless scene, made once.
struct AdvancedWorld
{
    AdvancedWorld()
    {
        // The key "1" is the number that each panel's ProfileID carries below.
        const ObjectAttributeRef polar =
            getChildObject(getChildObject(host.gameParams, "Polares", true), "1", true);
        for (int row = 0; row < 13; ++row)
        {
            // Padded to two digits, "00" to "12", so that text order is also the order of rising
            // angle.
            const ObjectAttributeRef entry = getChildObject(polar, (row < 10 ? "0" : "") + std::to_string(row), true);
            const double alpha = -10.0 + 2.0 * row;
            ModelTestScene::setNumber(entry, "Alpha", alpha);
            // Drag is a parabola and lift a straight line over the angle in degrees: row 0 gives
            // alpha -10, Cx 0.07 and Cy -0.6; row 12 gives alpha 14, Cx 0.118 and Cy 1.32.
            ModelTestScene::setNumber(entry, "Cx", 0.02 + 0.0005 * alpha * alpha);
            ModelTestScene::setNumber(entry, "Cy", 0.08 * alpha + 0.2);
        }
        TLUnitHost::install(&host);
        TLAISupervisor::setSideModifications(0, makeObjectAttribute("Modifications"));
        UnitTestScene::makeMesh("advanced_bench_part.mesh");
        // Held by pointer so that it is made here, after the host is installed; a plain member
        // would be built before this body runs.
        model = std::make_unique<TLPlaneAdvancedDynamicModel>();
        // Ten panels along the span and a tail, each with its profile.
        const ObjectAttributeRef parts = getChildObject(airframe, "Components", true);
        for (int i = 0; i < ADVANCED_BENCH_PARTS; ++i)
        {
            const ObjectAttributeRef part = getChildObject(parts, "Panel" + std::to_string(i), true);
            ModelTestScene::setText(part, "Type", "mesh");
            ModelTestScene::setText(part, "Mesh", "advanced_bench_part.mesh");
            const ObjectAttributeRef data = getChildObject(part, "DynamicData", true);
            static_cast<IntegerAttribute*>(data->getChildOrCreate("ProfileID", ATTR_INTEGER).get())->setValue(1);
            ModelTestScene::setNumber(data, "Mass", 60.0);
            ModelTestScene::setNumber(data, "Area", 2.0);
            ModelTestScene::setNumber(data, "DihedralAngle", i < 5 ? 4.0 : -4.0);
            // Parts 0 to 8 stand 1.2 apart from z = -4.8 to 4.8; part 9 sits on the centre line,
            // 4.5 behind the origin.
            const float z = i < ADVANCED_BENCH_PARTS - 1 ? static_cast<float>(i - 4) * 1.2f : 0.0f;
            const float x = i < ADVANCED_BENCH_PARTS - 1 ? -0.2f : -4.5f;
            ModelTestScene::setVector(data, "ComponentCG", Ogre::Vector3(x, 0.0f, z));
            ModelTestScene::setVector(data, "ComponentInertia", Ogre::Vector3(10, 10, 5));
        }
    }

    static AdvancedWorld& get()
    {
        static AdvancedWorld world;
        return world;
    }

    // Builds each aircraft in a set order: pose, components from the shared airframe, attachUnit,
    // prepareUnit, and last the motion, which needs the plane data and the final heading.
    std::vector<TLUnitRef> launch(int count)
    {
        std::vector<TLUnitRef> planes;
        const ObjectAttributeRef parts = getChildObject(airframe, "Components", false);
        for (int i = 0; i < count; ++i)
        {
            TLUnitRef plane(new TLUnit("advanced" + std::to_string(count) + "_" + std::to_string(i), airframe,
                                       engine.scene->getRootSceneNode()));
            const float f = static_cast<float>(i);
            plane->Flags = TLUnit::UF_IS_PLANE;
            plane->setMaxHealth(100.0f);
            plane->setPosition(Ogre::Vector3(f * 40.0f, 2000.0f + f, -f * 25.0f));
            // Headings differ by 13 degrees and wrap: aircraft 28 is turned by 364, which is 4.
            plane->getSceneNode()->yaw(Ogre::Degree(f * 13.0f));
            for (auto part = parts->childrenBegin(); part != parts->childrenEnd(); ++part)
                plane->createComponent(ObjectAttributeRef(part->second), nullptr, std::string(), false);
            model->attachUnit(plane.get());
            model->prepareUnit(plane.get());
            TLPlaneUnitData::RigidBodyState& body = plane->getPlaneData()->rigidBody;
            // Turns the velocity from the aircraft's own axes into world axes, so the yaw above
            // must already be set.
            body.velocity = plane->getSceneNode()->getOrientation() * body.bodyVelocity;
            body.angularVelocity = Ogre::Vector3(0.05f * std::sin(f), 0.0f, 0.02f);
            planes.push_back(plane);
        }
        return planes;
    }

    // Declared first, so the engine exists before the other members and is destroyed after them.
    ModelTestScene engine;
    FakeUnitHost host;
    ObjectAttributeRef airframe = makeObjectAttribute("advanced_bench_plane");
    std::unique_ptr<TLPlaneAdvancedDynamicModel> model;
};

void BM_AdvancedStep(benchmark::State& state)
{
    AdvancedWorld& world = AdvancedWorld::get();
    // Launching stays outside the timed loop. Each iteration steps the whole flight once and
    // carries on from where the last one left it, so the time is for all aircraft together.
    std::vector<TLUnitRef> planes = world.launch(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const TLUnitRef& plane : planes)
            world.model->updateUnit(plane.get(), 0.03f);
    benchmark::DoNotOptimize(planes.front()->getPosition());
    state.counters["aircraft"] = static_cast<double>(planes.size());
    // Read from the first aircraft, so it reports the components actually attached rather than the
    // constant. front() needs a count of at least one.
    state.counters["components"] = static_cast<double>(planes.front()->getPlaneData()->components.size());
}
}

// In microseconds the logic step is 30000, so a reading of 3000 would be a tenth of it.
BENCHMARK(BM_AdvancedStep)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
