#pragma once

#include "AICJustFly.h"

#include <cstdint>

// Flies straight on and releases the unit's current ammunition at a fixed
// rhythm: the first at its first update, then every DropsDelay steps.  It
// finishes with its last release, or once nothing of the type is left; a
// quantity of 0 or less releases until the type is used up.
class AICDropBomb : public AICJustFly
{
public:
    AICDropBomb() = default;
    AICDropBomb(std::int32_t quantityToDrop, std::int32_t dropsDelay, std::int32_t bombtorp)
        : mQuantityToDrop(quantityToDrop), mDropsDelay(dropsDelay), mBombtorp(bombtorp)
    {
    }

    int update() override;
    const std::string& getName() const override;
    bool save(const ObjectAttributeRef& node) const override;
    bool load(const ObjectAttributeRef& node) override;

    std::int32_t getQuantityToDrop() const { return mQuantityToDrop; }

private:
    std::int32_t mFramesToDrop = 1;
    std::int32_t mQuantityToDrop = 0;
    std::int32_t mDropsDelay = 30;
    // Carried for the order that built it; the drop never reads it.
    std::int32_t mBombtorp = 0;
};
