#pragma once

#include "TLUIMinimapButton.h"

// The minimap's button of the weapon-range circles.
class TLUIRangeButton : public TLUIMinimapButton
{
public:
    static constexpr const char* ELEMENT_NAME = "RangeButton";

    TLUIRangeButton();

protected:
    bool isDisplayOn(const TLUnitManager& units) const override;
};
