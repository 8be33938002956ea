/*
 * Drives MemoryStats with scripted tick, memory and scene-node sources and checks the text it
 * logs. The usual path is to set the start figures, build the stats object, which takes its
 * baseline, change the figures and then call report while a recording sink is installed. The
 * sources hold references into the fixture, so a change to a fixture field is seen at the next
 * query. One report is seven lines, and the fixed indexes in the tests count on that order.
 */
#include "MemoryStats.h"

#include "Log.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class FakeMemory : public MemoryStatusSource
{
public:
    bool query(MemoryStatus& status) override
    {
        status.availablePhysical = available;
        return true;
    }
    std::uint64_t available = 0;
};

// Installs itself as the global log sink for its own lifetime, so it must be created after any
// setup whose log lines should not be counted.
class RecordingSink : public LogSink
{
public:
    RecordingSink() { setLogSink(this); }
    ~RecordingSink() override { setLogSink(nullptr); }
    void write(const std::string& line, int level) override
    {
        lines.push_back(line);
        levels.push_back(level);
    }
    std::vector<std::string> lines;
    std::vector<int> levels;
};

// The lambdas capture this and the memory pointer aims at a member, so a copied or moved fixture
// would leave them on the old object.
struct Fixture
{
    Fixture()
    {
        sources.ticks = [this] { return ticks; };
        sources.memory = &memory;
        sources.sceneNodes = [this](int& count) {
            count = nodes;
            return hasScene;
        };
    }
    std::uint32_t ticks = 1000;
    int nodes = 0;
    bool hasScene = true;
    FakeMemory memory;
    MemoryStats::Sources sources;
};
}

TEST(MemoryStats, reportLinesForTakenAndFreedMemory)
{
    struct Case
    {
        std::uint64_t startAvailable, nowAvailable;
        std::uint32_t startTicks, nowTicks;
        int startNodes, nowNodes;
        bool sceneAtReport;
        std::vector<std::string> middle;   // lines 3 to 6
    };
    // Kilobytes are cut toward zero: 5000 bytes taken print as 4, and 3572 bytes freed print as -3
    // rather than -4.
    const Case cases[] = {
        {10 * 1024 * 1024, 10 * 1024 * 1024 - 5000, 1000, 1250, 3, 10, true,
         {"Time: 250 ms", "Memory allocated (Kb): 4", "Available memory (Kb): 10235",
          "SceneNodes added: 7"}},
        {2048 * 1024, 2048 * 1024 + 3 * 1024 + 500, 0, 0, 0, 0, true,
         {"Time: 0 ms", "Memory freed (Kb): -3", "Available memory (Kb): 2051",
          "SceneNodes added: 0"}},
        // The tick counter wraps; without a scene the count now is 0.
        {4096, 4096, 0xFFFFFFF0u, 0x10u, 5, 99, false,
         {"Time: 32 ms", "Memory allocated (Kb): 0", "Available memory (Kb): 4",
          "SceneNodes added: -5"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.middle[0]);
        Fixture f;
        f.memory.available = c.startAvailable;
        f.ticks = c.startTicks;
        f.nodes = c.startNodes;
        MemoryStats stats(f.sources);
        f.memory.available = c.nowAvailable;
        f.ticks = c.nowTicks;
        f.nodes = c.nowNodes;
        f.hasScene = c.sceneAtReport;

        RecordingSink sink;
        stats.report("Loading terrain");
        const std::string rule(69, '*');
        std::vector<std::string> expected = {rule, "Loading terrain"};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        expected.push_back(rule);
        EXPECT_EQ(expected, sink.lines);
        // Seven lines, all at level 2.
        EXPECT_EQ(std::vector<int>(7, 2), sink.levels);
    }
}

TEST(MemoryStats, restartWithoutASceneKeepsTheNodeCount)
{
    Fixture f;
    f.nodes = 4;
    MemoryStats stats(f.sources);
    f.hasScene = false;
    f.nodes = 100;
    // With no scene the baseline stays 4, so the later count of 6 gives 2; taking over 100 would
    // give -94.
    stats.restart();
    f.hasScene = true;
    f.nodes = 6;
    RecordingSink sink;
    stats.report("x");
    EXPECT_EQ("SceneNodes added: 2", sink.lines.at(5));
}

TEST(MemoryStats, reportDoesNotRestartTheTimer)
{
    Fixture f;
    MemoryStats stats(f.sources);
    f.ticks += 40;
    RecordingSink sink;
    stats.report("a");
    f.ticks += 60;
    stats.report("b");
    EXPECT_EQ("Time: 40 ms", sink.lines.at(2));
    // The second report begins at index 7, which puts its time at 9; 40 + 60 ticks show that the
    // first report left the start time alone.
    EXPECT_EQ("Time: 100 ms", sink.lines.at(9));
}

TEST(MemoryStats, systemSourcesUseTheRegisteredSceneCounter)
{
    MemoryStats::setSceneNodeCounter([](int& count) {
        count = 12;
        return true;
    });
    MemoryStats stats;
    // The stats object was built while the counter gave 12. Replacing it now yields 20 - 12 = 8
    // only if report asks the counter registered at that moment.
    MemoryStats::setSceneNodeCounter([](int& count) {
        count = 20;
        return true;
    });
    RecordingSink sink;
    stats.report("stage");
    // The counter is static, so it is cleared before the assertions, one of which can leave the
    // test early.
    MemoryStats::setSceneNodeCounter({});
    ASSERT_EQ(7u, sink.lines.size());
    EXPECT_EQ("SceneNodes added: 8", sink.lines[5]);
    EXPECT_EQ(0u, sink.lines[4].find("Available memory (Kb): "));
}
