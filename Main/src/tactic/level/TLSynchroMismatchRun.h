#pragma once

#include <cstdint>

// Decides how much of a string mismatch the log gets.  Once two machines
// have parted, every later cycle's strings differ: the first mismatch of a
// run of cycles is reported in full, the rest are counted, and the count is
// written at most once every COUNT_CYCLES cycles and when the run ends (a
// cycle without a mismatch).  A mismatch after a clean cycle opens a new
// run.  The module's, on the main thread; the cycles are the battle's.
class TLSynchroMismatchRun
{
public:
    static constexpr std::uint32_t COUNT_CYCLES = 100;

    // What to do about a mismatch in `cycle`: report it in full, or write
    // a count of this many mismatches (this one included), or (0) nothing.
    struct Verdict
    {
        bool full = false;
        std::uint32_t count = 0;
    };
    Verdict add(std::uint32_t cycle);
    // Called once a cycle has run all its strings: the count still
    // unwritten when the run ended with that cycle, else 0.
    std::uint32_t endCycle(std::uint32_t cycle);
    // The open run's latest mismatch.
    std::uint32_t getLastCycle() const { return mLastCycle; }
    // A new battle: no run is open.
    void reset() { *this = TLSynchroMismatchRun(); }

private:
    bool mOpen = false;
    std::uint32_t mLastCycle = 0;      // the run's latest mismatch
    std::uint32_t mWrittenCycle = 0;   // where the run's last line went
    std::uint32_t mPending = 0;        // mismatches counted, not yet written
};
