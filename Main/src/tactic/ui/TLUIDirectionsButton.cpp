/*
 * Supplies the shared minimap button with its element name and four pictures, and reads its state
 * from the unit manager.
 */
#include "TLUIDirectionsButton.h"

#include "TLUnitManager.h"

TLUIDirectionsButton::TLUIDirectionsButton()
    : TLUIMinimapButton(ELEMENT_NAME, {"TL/Main/Minimap/FireDirection1", "TL/Main/Minimap/FireDirection2",
                                       "TL/Main/Minimap/FireDirection1Dn", "TL/Main/Minimap/FireDirection2Dn"})
{
}

bool TLUIDirectionsButton::isDisplayOn(const TLUnitManager& units) const
{
    return units.isDirectionDisplayOn();
}
