#pragma once

#include "OgreExt/Math.h"
#include "QMCC.h"
#include "UnitTestScene.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every named unit comes back as a loaded battle brings it back: saved, taken
// out of the battle with its sub-units, made again by `make` and loaded from
// its node, its links found again; then what the battle's own load sets back
// once every unit exists (`SavedBattleCounters`).  A unit left standing would keep
// pointing at the units gone, so the caller names them all.
// `beforeRemoval`, when given, lets go of what else holds the units (the
// battle's AI nodes) once they are saved.
inline void saveAndRebuildUnits(TLUnitManager& manager, const std::vector<std::string>& names,
                                const std::function<TLUnit*(const std::string&)>& make,
                                const std::function<void()>& beforeRemoval = {})
{
    std::vector<ObjectAttributeRef> nodes;
    std::vector<std::string> rebuilt;
    for (const std::string& name : names)
        if (TLUnit* saved = manager.getUnit(name).get())
        {
            nodes.push_back(writtenUnitNode(*saved));
            rebuilt.push_back(name);
        }
    const SavedBattleCounters counters(manager);
    if (beforeRemoval)
        beforeRemoval();
    for (const std::string& name : rebuilt)
    {
        std::vector<TLUnit*> tree;
        manager.getUnit(name)->collectSubUnits(tree);
        for (TLUnit* sub : tree)
            manager.remove(sub->getName());
        manager.remove(name);
    }
    std::vector<TLUnit*> loaded;
    for (const std::string& name : rebuilt)
        loaded.push_back(make(name));
    RecordingLogSink log;
    for (std::size_t i = 0; i < loaded.size(); ++i)
    {
        ASSERT_NE(nullptr, loaded[i]) << rebuilt[i];
        ASSERT_TRUE(loaded[i]->load(nodes[i])) << rebuilt[i] << testing::PrintToString(log.lines);
    }
    for (TLUnit* built : loaded)
    {
        std::vector<TLUnit*> tree;
        built->collectSubUnits(tree);
        for (TLUnit* sub : tree)
            EXPECT_TRUE(sub->resolveUnitLinks());
        EXPECT_TRUE(built->resolveUnitLinks());
    }
    counters.restore(manager);
}
