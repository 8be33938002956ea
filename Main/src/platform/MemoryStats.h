#pragma once

#include "MemoryStatusSource.h"

#include <cstdint>
#include <functional>
#include <string>

// Stage timer and memory report that start-up and level loading write to the
// log: how long a stage took, how much memory it took or gave back and how
// many scene nodes it added.  Main thread.
class MemoryStats
{
public:
    // Counts the nodes of the current level's scene; false when there is no
    // scene to count.
    using SceneNodeCounter = std::function<bool(int& count)>;

    struct Sources
    {
        std::function<std::uint32_t()> ticks;   // milliseconds; may wrap
        MemoryStatusSource* memory = nullptr;   // not owned; null reads nothing
        SceneNodeCounter sceneNodes;            // empty: no scene
    };

    // The steady clock, "/proc/meminfo" and the registered scene-node counter.
    MemoryStats();
    explicit MemoryStats(Sources sources);

    // Starts timing the next stage.  Without a scene the node count of the
    // previous start stays.
    void restart();
    // Seven lines at warning level: a rule of asterisks, the label, the time,
    // the memory taken or freed, the memory available, the scene nodes added,
    // the rule again.  Does not restart the timer.
    void report(const std::string& label) const;

    // The level that owns a scene registers its counter and clears it (an
    // empty function) when the scene goes.
    static void setSceneNodeCounter(SceneNodeCounter counter);

private:
    std::uint64_t availableNow() const;

    Sources mSources;
    std::uint64_t mStartAvailable = 0;
    std::uint32_t mStartTicks = 0;
    int mStartSceneNodes = 0;
};
