#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <string>

// The click action a message of the strategic log carries: a value record,
// copied freely.  The kind decides which of the other values count: a map
// point for "point", a base id for the base pages, a battle id for "battle".
// Main thread only.
class SLMessageHandler
{
public:
    enum Kind : std::int32_t
    {
        KIND_NONE = 0,
        KIND_POINT = 1,
        KIND_BASE_BUILDINGS = 2,
        KIND_BASE_FORMATIONS = 3,
        KIND_BASE_STORE = 4,
        KIND_METROPOLY_UPGRADE = 5,
        KIND_BATTLE = 6
    };

    SLMessageHandler() = default;
    SLMessageHandler(std::int32_t type, float px, float py, std::int32_t base, std::int32_t battleId);

    // The kind a script names ("point", "base_store"…); KIND_NONE for any
    // other name.
    static std::int32_t kindOfName(const std::string& name);

    // Performs the click action; `ctrl` is the Control key held.
    void makeWork(bool ctrl) const;

    // The five values as children of `node` ("mType", "x", "y", "mBase",
    // "mBattleId"); a missing child loads as 0, a missing battle id as -1.
    void save(const ObjectAttributeRef& node) const;
    void load(const ObjectAttributeRef& node);

    bool operator==(const SLMessageHandler& other) const;
    bool operator!=(const SLMessageHandler& other) const { return !(*this == other); }

    std::int32_t mType = KIND_NONE;
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t mBase = -1;
    std::int32_t mBattleId = -1;

    // How many indicator updates the marker of a point stays.
    static constexpr int MARKER_UPDATES = 50;

private:
    void showPoint() const;
    // The base window on an own base (unless Ctrl), else the camera over it.
    void openBasePage(bool ctrl) const;
};

// An indicator over the map point for a while, also while the game is
// paused; nothing without the level's indicator manager.
void showMapPointMarker(float x, float y);
