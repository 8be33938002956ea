#include "TLSynchroMismatchRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A parted battle: two mismatches in cycle 10, one in every cycle to 250, a
// clean cycle; then mismatches in 254 and 256 with a clean cycle between, and
// one more in 257.  What the log gets, by cycle: "full", a count, or the
// count still unwritten when a run ends ("end").
TEST(TLSynchroMismatchRun, aRunIsWrittenInFullOnceThenCountedAtMostEveryHundredCycles)
{
    TLSynchroMismatchRun run;
    std::vector<std::string> written;
    const auto mismatch = [&](std::uint32_t cycle) {
        const TLSynchroMismatchRun::Verdict verdict = run.add(cycle);
        if (verdict.full)
            written.push_back(std::to_string(cycle) + " full");
        if (verdict.count > 0)
            written.push_back(std::to_string(cycle) + " count " + std::to_string(verdict.count));
    };
    const auto checked = [&](std::uint32_t cycle) {
        if (const std::uint32_t count = run.endCycle(cycle))
            written.push_back(std::to_string(cycle) + " end " + std::to_string(count));
    };
    mismatch(10);
    for (std::uint32_t cycle = 10; cycle <= 250; ++cycle)
    {
        mismatch(cycle);
        checked(cycle);
    }
    checked(251);
    checked(252);
    mismatch(254);
    checked(254);
    checked(255);
    mismatch(256);
    checked(256);
    mismatch(257);
    checked(257);
    checked(258);
    const std::vector<std::string> expected = {"10 full", "110 count 101", "210 count 100", "251 end 40",
                                               "254 full", "256 full", "258 end 1"};
    EXPECT_EQ(expected, written);
}
