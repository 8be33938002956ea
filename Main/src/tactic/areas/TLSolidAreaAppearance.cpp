/*
 * Appends each triangle as three vertices at height 0, in the order given and with one packed
 * colour for all three.
 */
#include "TLSolidAreaAppearance.h"

void TLSolidAreaAppearance::addTriangle(float x1, float z1, float x2, float z2, float x3, float z3)
{
    const std::uint32_t colour = getPackedColour();
    appendVertex({x1, 0.0f, z1, colour});
    appendVertex({x2, 0.0f, z2, colour});
    appendVertex({x3, 0.0f, z3, colour});
}

const std::string& TLSolidAppearanceFactory::getType() const
{
    static const std::string TYPE = "Solid";
    return TYPE;
}
