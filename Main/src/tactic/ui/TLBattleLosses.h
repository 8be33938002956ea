#pragma once

#include "TextConvert.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What a loss is charged to; a loss counts as caused when it is not NONE.
enum TLLossCause
{
    LC_NONE = 0,
    LC_MISSILE = 1,
    LC_TORPEDO = 2,
    LC_BOMB = 3,
    LC_OTHER_WEAPON = 4,
};

// The losses of one battle as the statistics window keeps them.  Side 1 is
// the local player's, side 0 everybody else's.  Texts only: no logic of the
// battle reads them, so keeping them changes nothing a peer compares.
struct TLBattleLosses
{
    struct Named
    {
        StringW text;
        std::string typeName;
        std::int32_t cause = LC_NONE;
    };
    struct Counted
    {
        StringW label;
        std::int32_t count = 0;
        std::int32_t countWithCause = 0;

        void add(const StringW& newLabel, bool caused);
    };
    using CountMap = std::map<std::string, Counted>;

    std::array<std::vector<Named>, 2> namedLosses;    // ships, in the order they sank
    std::array<CountMap, 2> typeLosses;               // aircraft by type
    CountMap buildingLosses;                          // buildings and ground units, both sides
    std::array<std::vector<StringW>, 2> killedCommanders;
};

// Damaged but living units and buildings of one side: ships (0), aircraft
// (1), ground units and buildings (2), each with the sum of their health
// fractions (0 to 1).
struct TLDamageTally
{
    static constexpr int SHIPS = 0;
    static constexpr int AIRCRAFT = 1;
    static constexpr int GROUND = 2;
    // Above this share of its health a unit counts as whole.  Single
    // precision, as the health is kept: 99 of 100 must compare as damaged.
    static constexpr float WHOLE = 0.99f;

    std::array<std::int32_t, 3> count{};
    std::array<double, 3> healthSum{};

    // Counts the fraction in `kind` unless it is above WHOLE.
    void add(int kind, float fraction);
};

using TLTextLookup = std::function<StringW(const std::string& key)>;

// The text the statistics window shows for one side: ships by name, the
// aircraft block (always), the buildings block when `showBuildings`, the
// damaged units and the killed commanders.  The cause of a loss is named in
// the others' text only: it is what the local player did to them.
StringW buildLossesText(const TLBattleLosses& losses, int side, bool showBuildings, const TLDamageTally& damaged,
                        const TLTextLookup& text);
