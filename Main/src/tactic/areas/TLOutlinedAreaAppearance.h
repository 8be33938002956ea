#pragma once

#include "TLDrawnAreaAppearance.h"

// Draws the area's border as a dotted line of small textured squares, one
// per point the shape emits.
class TLOutlinedAreaAppearance : public TLDrawnAreaAppearance<TLAreaTexturedVertex>
{
public:
    static constexpr const char* MATERIAL = "TL/Area/Outlined";
    static constexpr std::uint8_t RENDER_GROUP = 22;
    // World units of a square's side.
    static constexpr float POINT_SIZE = 25.0f;
    // More squares than this are not drawn: a script's huge area stays a
    // few megabytes, and the squares then lie too far apart to be seen.
    static constexpr std::size_t MAX_POINTS = 65536;

    explicit TLOutlinedAreaAppearance(TLAreaAppearanceFactory* factory)
        : TLDrawnAreaAppearance(factory, MATERIAL, RENDER_GROUP)
    {
    }

    int getPrimitiveType() const override { return PT_POINTS; }
    void addPoint(float x, float z) override;
};

class TLOutlinedAppearanceFactory : public TLAreaAppearanceFactory
{
public:
    TLAreaAppearance* create() override { return new TLOutlinedAreaAppearance(this); }
    const std::string& getType() const override;
};
