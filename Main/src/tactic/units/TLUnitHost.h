#pragma once

#include "Attribute.h"
#include "ObjectAttribute.h"

#include <string>

// What the tactical level lends its units: the configuration, the game
// parameters, whether the battle is the main menu's background, the editor
// flag and the distance scale of the level-of-detail and visibility ranges.
// The level installs itself while it is active; without a host units take
// the defaults (no configuration or game parameters, a plain battle, scale
// 1).  Main thread only.
class TLUnitHost
{
public:
    virtual ~TLUnitHost() = default;

    // The stored value at a dotted path ("TLevel.FiringTime"), or null.
    virtual AttributeRef getConfigValue(const std::string& path) const = 0;
    // The root of the game parameters, or null.
    virtual ObjectAttributeRef getGameParams() const = 0;
    // The running battle is the main menu's background.
    virtual bool isMainMenuActive() const = 0;
    virtual bool isEditorMode() const = 0;
    // Multiplies the ranges that templates give; 1 unless the level sets it.
    virtual double getDistanceScale() const = 0;

    // Not owned; null removes the host.
    static void install(TLUnitHost* host) { msHost = host; }
    static TLUnitHost* get() { return msHost; }

private:
    static inline TLUnitHost* msHost = nullptr;
};
