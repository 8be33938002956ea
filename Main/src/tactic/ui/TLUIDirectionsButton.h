#pragma once

#include "TLUIMinimapButton.h"

// The minimap's button of the units' fire directions.
class TLUIDirectionsButton : public TLUIMinimapButton
{
public:
    static constexpr const char* ELEMENT_NAME = "DirectionsButton";

    TLUIDirectionsButton();

protected:
    bool isDisplayOn(const TLUnitManager& units) const override;
};
