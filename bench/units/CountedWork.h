#pragma once

// Counted work for the growth benchmarks, independent of what else the
// machine runs: under callgrind started with --collect-atstart=no only what
// lies between two toggles is counted, and each dump carries its label, e.g.
//   valgrind --tool=callgrind --collect-atstart=no build/bench/units/bench_unit_step
//   scripts/callgrind-totals.sh callgrind.out.*
// Outside valgrind both do nothing.

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QM_COUNTED_WORK_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#define QM_COUNTED_WORK_DUMP(label) CALLGRIND_DUMP_STATS_AT(label)
#else
#define QM_COUNTED_WORK_TOGGLE() ((void)0)
#define QM_COUNTED_WORK_DUMP(label) ((void)(label))
#endif

#include <string>

namespace CountedWork
{
// Counting starts or stops.
inline void toggle() { QM_COUNTED_WORK_TOGGLE(); }
// What was counted since the last dump, under `label`.
inline void dump(const std::string& label)
{
    // The request reads the text after the statement that makes it.
    const char* text = label.c_str();
    QM_COUNTED_WORK_DUMP(text);
}
} // namespace CountedWork
