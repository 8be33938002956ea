/*
 * Hands the base minimap button its element name and four picture names, and reports on while
 * either range flag is set.
 */
#include "TLUIRangeButton.h"

#include "TLUnitManager.h"

TLUIRangeButton::TLUIRangeButton()
    : TLUIMinimapButton(ELEMENT_NAME, {"TL/Main/Minimap/Circles1", "TL/Main/Minimap/Circles2",
                                       "TL/Main/Minimap/Circles1Dn", "TL/Main/Minimap/Circles2Dn"})
{
}

bool TLUIRangeButton::isDisplayOn(const TLUnitManager& units) const
{
    return units.ShowRanges || units.ShowRangesMomentary;
}
