/*
 * Turns each border point into six vertices, flat at height 0 and in the colour packed at that
 * moment, and supplies the type name its factory goes by.
 */
#include "TLOutlinedAreaAppearance.h"

void TLOutlinedAreaAppearance::addPoint(float x, float z)
{
    // Six vertices a point make the limit 393216; points past it are dropped without a message.
    if (getVertices().size() >= MAX_POINTS * 6)
        return;
    const float h = POINT_SIZE / 2.0f;
    const std::uint32_t c = getPackedColour();
    // Two triangles of one flat square, wound as the material's culling expects.
    appendVertex({x - h, 0.0f, z - h, c, 0.0f, 0.0f});
    appendVertex({x - h, 0.0f, z + h, c, 0.0f, 1.0f});
    appendVertex({x + h, 0.0f, z + h, c, 1.0f, 1.0f});
    appendVertex({x + h, 0.0f, z + h, c, 1.0f, 1.0f});
    appendVertex({x + h, 0.0f, z - h, c, 1.0f, 0.0f});
    appendVertex({x - h, 0.0f, z - h, c, 0.0f, 0.0f});
}

const std::string& TLOutlinedAppearanceFactory::getType() const
{
    static const std::string TYPE = "Outlined";
    return TYPE;
}
