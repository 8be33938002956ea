#pragma once

#include "SLFormationAction.h"
#include "SLStrikeOrder.h"

#include <cstdint>

// Marches the formation on an enemy base (a march in front brings it
// there).  Battles on the map are not fought yet: arrived, the order ends
// where the battle would begin.
class AttackBaseAction : public SLFormationAction, public SLStrikeOrder
{
public:
    static constexpr const char* NAME = "AttackBase";

    // The factory's defaults: no actor, no base.
    AttackBaseAction();
    // The march to the base, tolerance 10, goes in front; a base that does
    // not exist gets none.
    AttackBaseAction(MovableFormation* actor, std::int32_t baseId);

    int execute(unsigned int counter) override;
    std::string getName() const override { return NAME; }
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    std::int32_t getTargetBaseId() const override { return mBaseId; }
    std::unique_ptr<SLFormationAction> makeForGroup(SLFormation& group) const override;

private:
    std::int32_t mBaseId = -1;
};
