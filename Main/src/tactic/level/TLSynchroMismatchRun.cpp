/*
 * Tracks one run of mismatching cycles, opened and extended by add() and closed by endCycle().
 */
#include "TLSynchroMismatchRun.h"

TLSynchroMismatchRun::Verdict TLSynchroMismatchRun::add(std::uint32_t cycle)
{
    Verdict verdict;
    if (!mOpen || cycle > mLastCycle + 1)
    {
        mOpen = true;
        mLastCycle = cycle;
        mWrittenCycle = cycle;
        mPending = 0;
        verdict.full = true;
        return verdict;
    }
    mLastCycle = cycle;
    ++mPending;
    // Mismatches in every cycle from 10 on: 10 is reported in full, and 110 writes a count of 100.
    if (cycle - mWrittenCycle >= COUNT_CYCLES)
    {
        verdict.count = mPending;
        mPending = 0;
        mWrittenCycle = cycle;
    }
    return verdict;
}

std::uint32_t TLSynchroMismatchRun::endCycle(std::uint32_t cycle)
{
    // A cycle that had a mismatch itself leaves the run open.
    if (!mOpen || cycle <= mLastCycle)
        return 0;
    const std::uint32_t pending = mPending;
    *this = TLSynchroMismatchRun();
    return pending;
}
