#pragma once

#include "AICommand.h"

#include <string>

// Hangs the unit's scene node under another unit's node in one step, so that
// it keeps its place and attitude in the world and moves with its new
// parent from then on.  Only loading builds it; the parent is kept by name,
// and a parent no longer in the battle leaves the unit where it is.
class AICAddAsSubUnit : public virtual AICommand
{
public:
    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

private:
    std::string mParentName;
};
