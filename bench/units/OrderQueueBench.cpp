// One update of many units' order queues, each running a plan of one
// command that never ends, as a unit flying a long leg does.  The cost must
// grow linearly with the number of queues: 1000 at most 12 times 100.
#include "AICommand.h"
#include "AIOExecuteCommands.h"
#include "AIOrdersQueue.h"
#include "TLUnit.h"
#include "UnitTestScene.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class EndlessCommand : public AICommand
{
public:
    int update() override { return RUNNING; }
    const std::string& getName() const override
    {
        static const std::string name = "BenchEndlessCommand";
        return name;
    }
    bool save(const ObjectAttributeRef&) const override { return true; }
    bool load(const ObjectAttributeRef&) override { return true; }
};

// `count` plain units, each with its plan queued and started.
struct Squadron
{
    explicit Squadron(int count)
    {
        const ObjectAttributeRef plain = makeObjectAttribute("BenchPlain");
        for (int i = 0; i < count; ++i)
        {
            units.push_back(std::make_unique<TLUnit>("unit" + std::to_string(i), plain, world.root()));
            AIOrder* order = new AIOExecuteCommands();
            order->addCommand(new EndlessCommand());
            units.back()->getOrdersQueue()->addOrder(order, false);
            queues.push_back(units.back()->getOrdersQueue());
            queues.back()->update();
        }
    }

    UnitTestScene world;
    std::vector<std::unique_ptr<TLUnit>> units;
    std::vector<AIOrdersQueue*> queues;
};

void updateOrderQueues(benchmark::State& state)
{
    Squadron squadron(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (AIOrdersQueue* queue : squadron.queues)
            queue->update();
    state.SetComplexityN(state.range(0));
}
}

BENCHMARK(updateOrderQueues)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
