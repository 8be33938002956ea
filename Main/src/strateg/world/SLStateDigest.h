#pragma once

// One number for the whole strategic state, so that two runs (or a run and
// its continuation from a save) can be compared hour by hour without
// keeping their trees.  It covers what the managers write to a campaign
// save: the loop's minute count and the players, every unit (fuel, health,
// hold), every formation (position, course, orders, route, units), the zones
// and every base (stores, builder, cargo orders, docks, men), and the
// government tasks.  Each manager
// writes its records in id order, so equal states give equal digests.

#include <cstdint>
#include <string>

class SLMainAI;
class SLUnitManager;
class SLFormationManager;
class SLZoneManager;
class SLBaseManager;
class SLRandomTaskManager;

struct SLStateSources
{
    const SLMainAI* ai = nullptr;
    const SLUnitManager* units = nullptr;
    const SLFormationManager* formations = nullptr;
    const SLZoneManager* zones = nullptr;
    const SLBaseManager* bases = nullptr;
    const SLRandomTaskManager* tasks = nullptr;

    // The campaign's managers as they stand (missing ones are null).
    static SLStateSources current();
};

class SLStateDigest
{
public:
    // The text the digest is taken over; a missing manager leaves its
    // section out.
    static std::string stateText(const SLStateSources& sources);
    static std::uint64_t compute(const SLStateSources& sources);
    // 64-bit FNV-1a: stable across platforms and runs, unlike std::hash.
    static std::uint64_t hashText(const std::string& text);
    // Sixteen hex digits, as the debug log prints it.
    static std::string toHex(std::uint64_t digest);
};
