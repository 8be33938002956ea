#pragma once

#include <cstdint>
#include <vector>

class SLFormation;

// The docks of a base, where transporters load and unload and units are
// supplied.  Main thread only.
class SLDocker
{
public:
    // The formation's own units, in unit order, that are tankers (with
    // `wantTankers`) or transports (with `wantTransports`).
    static void collectTransporters(const SLFormation& formation, std::vector<std::int32_t>& ids, bool wantTankers,
                                    bool wantTransports);
};
