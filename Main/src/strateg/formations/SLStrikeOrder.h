#pragma once

#include <cstdint>
#include <memory>

class SLFormation;
class SLFormationAction;

// What a carrier group's air strike needs of the order it follows: the
// order's target, and the same order for an air group that takes off.  The
// attack and battle orders carry it beside SLFormationAction.
class SLStrikeOrder
{
public:
    virtual ~SLStrikeOrder() = default;

    // -1 when the order names none.
    virtual std::int32_t getTargetBaseId() const { return -1; }
    virtual std::int32_t getTargetFormationId() const { return -1; }
    virtual std::int32_t getTargetBattleId() const { return -1; }
    // The same order against the same target for `group`; null when none
    // can be made.
    virtual std::unique_ptr<SLFormationAction> makeForGroup(SLFormation& group) const = 0;
};
