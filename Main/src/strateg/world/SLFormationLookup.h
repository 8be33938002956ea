#pragma once

class TrackingTarget;

// How the strategic world finds a formation by id when it relinks saved
// references: the formation manager installs itself while it exists.  Without
// one nothing is found.  Main thread only.
class SLFormationLookup
{
public:
    virtual ~SLFormationLookup() = default;
    // Null when no formation has the id.
    virtual TrackingTarget* findFormation(int id) const = 0;

    // Not owned; null removes the lookup.
    static void install(SLFormationLookup* lookup) { msLookup = lookup; }
    static SLFormationLookup* get() { return msLookup; }

private:
    static inline SLFormationLookup* msLookup = nullptr;
};
