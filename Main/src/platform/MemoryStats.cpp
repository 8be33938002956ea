/*
 * Measures a stage by differences: restart() stores the ticks, the available memory and the node
 * count, and report() reads the same sources again and logs the change. The default sources share
 * one process-wide node counter that is set from outside; sources passed to the constructor
 * replace them. A source that is absent or cannot answer counts as zero in a report.
 */
#include "MemoryStats.h"

#include "Log.h"
#include "ProcMemoryStatus.h"

#include <chrono>

namespace
{
// Built on first use, so registering a counter does not depend on the order of static
// initialisation.
MemoryStats::SceneNodeCounter& registeredCounter()
{
    static MemoryStats::SceneNodeCounter counter;
    return counter;
}

std::uint32_t steadyTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

MemoryStats::Sources systemSources()
{
    // Static because Sources keeps only a pointer to it, which must outlive the MemoryStats
    // object.
    static ProcMemoryStatus procMemory;
    MemoryStats::Sources sources;
    sources.ticks = steadyTicks;
    sources.memory = &procMemory;
    // Looks the counter up at each call, so one registered or cleared after construction takes
    // effect.
    sources.sceneNodes = [](int& count) {
        const MemoryStats::SceneNodeCounter& counter = registeredCounter();
        return counter && counter(count);
    };
    return sources;
}

void writeLine(const std::string& line)
{
    // The report's lines go to the log as they are, without a function name.
    if (LogSink* sink = getLogSink())
        sink->write(line, 2);
}
}

MemoryStats::MemoryStats() : MemoryStats(systemSources())
{
}

MemoryStats::MemoryStats(Sources sources) : mSources(std::move(sources))
{
    restart();
}

void MemoryStats::setSceneNodeCounter(SceneNodeCounter counter)
{
    registeredCounter() = std::move(counter);
}

std::uint64_t MemoryStats::availableNow() const
{
    MemoryStatus status;
    if (mSources.memory)
        mSources.memory->query(status);
    return status.availablePhysical;
}

void MemoryStats::restart()
{
    mStartTicks = mSources.ticks ? mSources.ticks() : 0;
    mStartAvailable = availableNow();
    int count = 0;
    if (mSources.sceneNodes && mSources.sceneNodes(count))
        mStartSceneNodes = count;
}

void MemoryStats::report(const std::string& label) const
{
    const std::uint32_t ticks = mSources.ticks ? mSources.ticks() : 0;
    const std::uint64_t available = availableNow();
    int sceneNodes = 0;
    if (!mSources.sceneNodes || !mSources.sceneNodes(sceneNodes))
        sceneNodes = 0;

    // Signed, because free memory can also rise during a stage. With 10240 bytes available at the
    // start and 4096 now, 6144 are taken and 6 is printed.
    const std::int64_t taken =
        static_cast<std::int64_t>(mStartAvailable) - static_cast<std::int64_t>(available);
    const std::string rule(69, '*');
    writeLine(rule);
    writeLine(label);
    // Unsigned subtraction survives a wrap of the clock: a start of 4294967290 and 4 now give 10
    // ms.
    writeLine("Time: " + std::to_string(static_cast<std::uint32_t>(ticks - mStartTicks)) + " ms");
    writeLine((taken >= 0 ? "Memory allocated (Kb): " : "Memory freed (Kb): ") +
              std::to_string(taken / 1024));
    writeLine("Available memory (Kb): " + std::to_string(available / 1024));
    writeLine("SceneNodes added: " + std::to_string(sceneNodes - mStartSceneNodes));
    writeLine(rule);
}
